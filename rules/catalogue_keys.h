#pragma once

#include <string_view>

// Keys of the screen's message catalogue that the rules report with. The
// texts themselves belong to the screen's catalogue; the rules name only keys.
namespace rules::catalogue_keys {

inline constexpr std::string_view Servico_inf = "Servico_inf";
inline constexpr std::string_view Dieta_inf = "Dieta_inf";
inline constexpr std::string_view DtIni_Deve = "DtIni_Deve";
inline constexpr std::string_view DtFin_Deve = "DtFin_Deve";
inline constexpr std::string_view DtIni_menor_DtFin = "DtIni<DtFin";
inline constexpr std::string_view Hora_Invalida = "Hora_Invalida";
inline constexpr std::string_view ValCons_Inv = "ValCons_Inv";
inline constexpr std::string_view HoraIni_Inf = "HoraIni_Inf";
inline constexpr std::string_view HoraFim_Inf = "HoraFim_Inf";

}  // namespace rules::catalogue_keys

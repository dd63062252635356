#pragma once
// Package Pkg_VMQ35000, unit Cli_Vmq35000: the screen "Mapa de
// Enteral/Parenteral" (VMQ35000) and its public module state.
#include "module/export.h"

namespace Cli_Vmq35000 {

class TfrmMapaEnteParen;

inline constexpr const char* kPackageName = "Pkg_VMQ35000";
inline constexpr const char* kUnitName = "Cli_Vmq35000";

// The current screen, or the last one after it closed; read only while
// boStCriado is true.
PKG_VMQ35000_API extern TfrmMapaEnteParen* frmMapaEnteParen;
// A screen instance exists.
PKG_VMQ35000_API extern bool boStCriado;
// The first activation of the current instance is still to come.
PKG_VMQ35000_API extern bool boPrimVez;

// Creates the screen once and shows it in its normal window state.
PKG_VMQ35000_API void CriaMapaEnteParen();

}  // namespace Cli_Vmq35000

// The module's entry: opens the screen or brings back the open one.
extern "C" PKG_VMQ35000_API void IniProc();

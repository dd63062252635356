#pragma once
// A date field: dd/mm/yyyy typed through a mask, the weekday shown beside
// a valid date in ValidDateColor.
#include <string>
#include <vector>

#include "host/db/date_time.h"
#include "host/vcl/mask_edit.h"

namespace host {

class TDateEditPlus : public vcl::TMaskEdit {
 public:
  explicit TDateEditPlus(vcl::TComponent* AOwner, std::string name = {});
  std::string ClassName() const override { return "TDateEditPlus"; }

  // "dd/mm/yyyy" as typed (blanks where unfilled); the empty text when no
  // digit is given, so a field without a date reads blank.
  std::string Text() const override;
  void Text(const std::string& value) override;

  bool SaveTime() const { return save_time_; }
  void SaveTime(bool value) { save_time_ = value; }
  vcl::TColor ValidDateColor() const { return valid_date_color_; }
  void ValidDateColor(vcl::TColor value) { valid_date_color_ = value; }
  // Weekday names, Sunday first.
  const std::vector<std::string>& NomeSemana() const { return nome_semana_; }
  void NomeSemana(std::vector<std::string> names) { nome_semana_ = std::move(names); }

  bool IsBlank() const;
  bool HasValidDate() const;
  // Returns when the field is blank or holds a valid date; otherwise puts
  // the focus on the field, shows "'<text>' não é uma data válida." and
  // ends the action.
  void CheckValidDate();
  // The date; a blank or invalid field gives 0 (30/12/1899), the value of
  // "no date".
  TDateTime GetDate() const;
  void SetDate(TDateTime value);  // 0 empties the field
  // The weekday name of a valid date, else "".
  std::string WeekdayName() const;

 private:
  bool save_time_{true};
  vcl::TColor valid_date_color_{vcl::TColor::clBlue};
  std::vector<std::string> nome_semana_{"Domingo", "Segunda", "Terça", "Quarta", "Quinta", "Sexta", "Sábado"};
};

}  // namespace host

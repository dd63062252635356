/*
 * Reads and writes a masked date field as text and converts it on demand. No parsed date is
 * stored: validity, date and weekday name are each worked out afresh from Text(), whose override
 * decides what counts as blank.
 */
#include "host/fw/date_edit_plus.h"

#include <cmath>

#include "host/fw/mens_erro.h"
#include "host/fw/messages.h"

namespace host {

namespace {
constexpr const char* kDateMask = "!99/99/9999;1; ";

bool has_digit(const std::string& text) { return text.find_first_of("0123456789") != std::string::npos; }
}  // namespace

TDateEditPlus::TDateEditPlus(vcl::TComponent* AOwner, std::string name) : vcl::TMaskEdit(AOwner, std::move(name)) {
  EditMask(kDateMask);
  MaxLength(10);
}

std::string TDateEditPlus::Text() const {
  // The qualified call reaches the base reader; an unqualified one would call this override again.
  const std::string text = vcl::TMaskEdit::Text();
  return has_digit(text) ? text : std::string{};
}

void TDateEditPlus::Text(const std::string& value) { vcl::TMaskEdit::Text(value); }

bool TDateEditPlus::IsBlank() const { return Text().empty(); }

bool TDateEditPlus::HasValidDate() const { return parse_br_date(Text()).has_value(); }

void TDateEditPlus::CheckValidDate() {
  if (IsBlank() || HasValidDate()) return;
  // Focus moves first because this form of MensErro does not return.
  if (CanFocus()) SetFocus();
  MensErro(Format("'%s' não é uma data válida.", {DisplayText()}));
}

TDateTime TDateEditPlus::GetDate() const {
  const auto date = parse_br_date(Text());
  // Without save_time_ the fraction of the day is dropped: 45000.75 gives 45000.
  return date ? (save_time_ ? *date : std::floor(*date)) : 0.0;
}

void TDateEditPlus::SetDate(TDateTime value) { Text(value == 0.0 ? std::string{} : format_br_date(value)); }

std::string TDateEditPlus::WeekdayName() const {
  const auto date = parse_br_date(Text());
  if (!date) return {};
  const auto index = static_cast<std::size_t>(DayOfWeek(*date) - 1);
  // The bound check covers a shorter list set through NomeSemana.
  return index < nome_semana_.size() ? nome_semana_[index] : std::string{};
}

}  // namespace host

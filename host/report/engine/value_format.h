#pragma once
// How values of the report look. Shown values follow Brazilian Portuguese
// use (dd/mm/yyyy, decimal comma, "." between thousands); flat exports drop
// the thousands separator so spreadsheets read the numbers back.
#include <optional>
#include <string>
#include <string_view>

#include "host/db/driver.h"
#include "host/report/engine/report_definition.h"

namespace host::report {

struct DateParts {
  int year{}, month{}, day{};
  int hour{}, minute{}, second{};
};

// "yyyy-mm-dd" or "yyyy-mm-dd hh:mm[:ss]" (also with a 'T').
std::optional<DateParts> parse_iso_datetime(std::string_view text);
std::optional<double> parse_number(std::string_view text);
// Days since 30/12/1899 with the time as the fraction (the spreadsheet serial).
double date_serial(const DateParts& date);

std::string format_number(double value, int decimals, bool thousands);
// Shortest decimal form with a comma: 8.5 -> "8,5", 17 -> "17".
std::string format_shortest(double value);
// Decimal hours to "HH:MM", rounded to the minute: 23.98333333 -> "23:59".
std::string format_hours(double hours);

enum class ValueTarget { Display, Flat };

// Appends the column's text for a stored value. A value the format can not
// read (a date column holding "n/d") is shown as stored.
void append_value(std::string& out, const ColumnDefinition& column, std::string_view text, bool is_null,
                  ValueTarget target);
std::string format_value(ColumnFormat format, std::string_view text, int decimals = 2);

// A Number or Hours column's text for a number (nothing for an infinity or
// a NaN), without the column's suffix: what append_value shows of a stored
// value that reads as that number.
void append_number(std::string& out, const ColumnDefinition& column, double number, ValueTarget target);
inline bool shows_number(const ColumnDefinition& column) {
  return column.format == ColumnFormat::Number || column.format == ColumnFormat::Hours;
}
// The number a cell holds or its text reads as; none for null.
std::optional<double> number_of(const db::CellValue& value);

}  // namespace host::report

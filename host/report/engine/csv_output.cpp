// CSV as Brazilian spreadsheets read it: UTF-8 with a byte order mark (without
// it Excel takes the file for Windows-1252 and garbles the accents), ';'
// between fields, decimal comma, CRLF line ends; a field holding ';', '"' or
// a line break is quoted with its quotes doubled. One header line, then one
// line per row of the main query; no group or total lines. A text cell that
// a spreadsheet would take for a formula (it starts with = + - @, a tab or a
// carriage return: a patient name "=HYPERLINK(...)") gets an apostrophe in
// front, so it stays text; numbers are written as they are.
#include <cmath>
#include <utility>

#include "host/report/engine/flat_outputs.h"
#include "host/report/engine/value_format.h"

namespace host::report::detail {
namespace {

constexpr std::size_t kFlushAt = 1 << 16;

void append_field(std::string& line, std::string_view field) {
  if (field.find_first_of(";\"\r\n") == std::string_view::npos) {
    line.append(field);
    return;
  }
  line += '"';
  for (const char c : field) {
    if (c == '"') line += '"';
    line += c;
  }
  line += '"';
}

bool looks_like_formula(std::string_view text) {
  return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

bool is_number_cell(const ColumnDefinition& column, std::string_view stored) {
  if (column.format != ColumnFormat::Number && column.format != ColumnFormat::Hours) return false;
  const auto number = parse_number(stored);
  return number && std::isfinite(*number);
}

void append_text_field(std::string& line, std::string& field) {
  if (looks_like_formula(field)) field.insert(0, 1, '\'');
  append_field(line, field);
}

class CsvOutput : public RunVisitor {
 public:
  CsvOutput(ReportRun& run, AtomicFile& file) : run_(run), file_(file) { buffer_.reserve(kFlushAt * 2); }

  void begin() override {
    buffer_ += "\xEF\xBB\xBF";
    bool first = true;
    for (const auto& bound : run_.flat_columns()) {
      if (!std::exchange(first, false)) buffer_ += ';';
      value_ = bound.column->title;
      append_text_field(buffer_, value_);
    }
    buffer_ += "\r\n";
  }

  void row(const RowView& row) override {
    bool first = true;
    for (const auto& bound : run_.flat_columns()) {
      if (!std::exchange(first, false)) buffer_ += ';';
      value_.clear();
      const auto stored = row.text(bound);
      append_value(value_, *bound.column, stored, row.is_null(bound), ValueTarget::Flat);
      if (is_number_cell(*bound.column, stored)) append_field(buffer_, value_);
      else append_text_field(buffer_, value_);
    }
    buffer_ += "\r\n";
    if (buffer_.size() >= kFlushAt) flush();
  }

  void end(const std::string&) override { flush(); }

 private:
  void flush() {
    file_.write(buffer_);
    buffer_.clear();
  }

  ReportRun& run_;
  AtomicFile& file_;
  std::string buffer_;
  std::string value_;
};

}  // namespace

std::int64_t write_csv(ReportRun& run, AtomicFile& file) {
  CsvOutput output(run, file);
  return run.execute(output);
}

}  // namespace host::report::detail

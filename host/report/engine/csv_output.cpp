// CSV as Brazilian spreadsheets read it: UTF-8 with a byte order mark (without
// it Excel takes the file for Windows-1252 and garbles the accents), ';'
// between fields, decimal comma, CRLF line ends; a field holding ';', '"' or
// a line break is quoted with its quotes doubled. One header line, then one
// line per row of the main query; no group or total lines. A text cell that
// a spreadsheet would take for a formula (it starts with = + - @, a tab or a
// carriage return: a patient name "=HYPERLINK(...)") gets an apostrophe in
// front, so it stays text; numbers are written as they are.
//
// Fields are formatted straight into the output buffer: a row costs no
// allocation, and a number the driver holds is never turned into text and
// read back.
#include "host/report/engine/flat_outputs.h"
#include "host/report/engine/row_handoff.h"
#include "host/report/engine/value_format.h"

namespace host::report::detail {
namespace {

constexpr std::size_t kFlushAt = 1 << 16;

bool looks_like_formula(char first) { return std::string_view("=+-@\t\r").find(first) != std::string_view::npos; }

bool needs_quotes(char c) { return c == ';' || c == '"' || c == '\r' || c == '\n'; }

// The text field appended to `out` from `start` on, made safe to read back.
void protect_text_field(std::string& out, std::size_t start) {
  if (out.size() == start) return;
  if (looks_like_formula(out[start])) out.insert(start, 1, '\'');
  std::size_t at = start;
  while (at < out.size() && !needs_quotes(out[at])) ++at;
  if (at == out.size()) return;
  const std::string field = out.substr(start);
  out.resize(start);
  out += '"';
  for (const char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

class CsvOutput : public RunVisitor {
 public:
  CsvOutput(ReportRun& run, AtomicFile& file) : run_(run), file_(file) { buffer_.reserve(kFlushAt * 2); }

  void begin() override {
    buffer_ += "\xEF\xBB\xBF";
    bool first = true;
    for (const auto& bound : run_.flat_columns()) {
      if (!std::exchange(first, false)) buffer_ += ';';
      const auto start = buffer_.size();
      buffer_ += bound.column->title;
      protect_text_field(buffer_, start);
    }
    buffer_ += "\r\n";
  }

  void row(const RowView& row) override {
    bool first = true;
    for (const auto& bound : run_.flat_columns()) {
      if (!std::exchange(first, false)) buffer_ += ';';
      append_cell(row, bound);
    }
    buffer_ += "\r\n";
    if (buffer_.size() >= kFlushAt) flush();
  }

  void end(const std::string&) override { flush(); }
  bool takes_groups() const override { return false; }

 private:
  void append_cell(const RowView& row, const BoundColumn& bound) {
    const auto& column = *bound.column;
    const auto value = row.value(bound);
    if (shows_number(column)) {
      if (const auto number = number_of(value)) {
        // Digits, a sign and a comma: nothing to quote or to guard.
        append_number(buffer_, column, *number, ValueTarget::Flat);
        return;
      }
    }
    const auto start = buffer_.size();
    if (value.kind == db::CellValue::Kind::Null) {
      append_value(buffer_, column, {}, true, ValueTarget::Flat);
    } else {
      const auto text = value.kind == db::CellValue::Kind::Text ? value.text : row.text(bound);
      append_value(buffer_, column, text, false, ValueTarget::Flat);
    }
    protect_text_field(buffer_, start);
  }

  void flush() {
    file_.write(buffer_);
    buffer_.clear();
  }

  ReportRun& run_;
  AtomicFile& file_;
  std::string buffer_;
};

}  // namespace

std::int64_t write_csv(ReportRun& run, AtomicFile& file, std::size_t cpus) {
  CsvOutput output(run, file);
  return execute_streamed(run, output, RowHandoff::Columns::Flat, cpus);
}

}  // namespace host::report::detail

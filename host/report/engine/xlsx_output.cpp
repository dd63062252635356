// One worksheet holding the flat table of the CSV, with real numbers, dates
// and times so the spreadsheet can compute with them. constant_memory makes
// libxlsxwriter flush each finished row, so memory does not grow with rows.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>

#include "host/report/engine/flat_outputs.h"
#include "host/report/engine/row_handoff.h"
#include "host/report/engine/system_error_text.h"
#include "host/report/engine/value_format.h"
#include "host/report/engine/xlsx_library.h"

namespace host::report::detail {
namespace {

constexpr lxw_row_t kMaxRows = 1048576;
// Past 2^53 a double no longer holds every whole number of minutes.
constexpr double kMaxExactMinutes = 9007199254740992.0;

// Dropping a workbook that was not finished: free it without assembling the file.
struct WorkbookDiscarder {
  void operator()(lxw_workbook* workbook) const { xlsx_library().lxw_workbook_free(workbook); }
};

std::string sheet_name(const std::string& code) {
  std::string name;
  for (const char c : code) {
    if (std::string_view("[]:*?/\\").find(c) == std::string_view::npos) name += c;
  }
  if (name.empty()) name = "Relatorio";
  return name.substr(0, 31);
}

class XlsxOutput : public RunVisitor {
 public:
  XlsxOutput(ReportRun& run, AtomicFile& file) : run_(run), file_(file), lib_(library(file)) {
    file_.release_handle();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    const auto directory = file_.temp_path().parent_path().string();
    // Its scratch files go next to the output, where we know we may write.
    tmpdir_ = directory.empty() ? std::string(".") : directory;
    options.tmpdir = tmpdir_.data();
    workbook_.reset(lib_.workbook_new_opt(file_.temp_path().c_str(), &options));
    if (!workbook_) file_.fail("a planilha não pôde ser criada");
    sheet_ = lib_.workbook_add_worksheet(workbook_.get(), sheet_name(run_.definition().code).c_str());
    if (sheet_ == nullptr) file_.fail("a planilha não pôde ser criada");
    bold_ = lib_.workbook_add_format(workbook_.get());
    lib_.format_set_bold(bold_);
    date_ = number_format("dd/mm/yyyy");
    datetime_ = number_format("dd/mm/yyyy hh:mm");
    hours_ = number_format("[hh]:mm");
  }

  bool takes_groups() const override { return false; }

  void begin() override {
    lxw_col_t column = 0;
    for (const auto& bound : run_.flat_columns()) {
      // Column width in characters; about two millimetres each.
      lib_.worksheet_set_column(sheet_, column, column, std::max(8.0, bound.column->width / 2.0), nullptr);
      check(lib_.worksheet_write_string(sheet_, 0, column++, bound.column->title.c_str(), bold_));
    }
    lib_.worksheet_freeze_panes(sheet_, 1, 0);
  }

  void row(const RowView& row) override {
    if (++row_ >= kMaxRows) {
      file_.fail("o relatório tem mais linhas do que uma planilha comporta (1.048.575)");
    }
    lxw_col_t column = 0;
    for (const auto& bound : run_.flat_columns()) {
      write_cell(column++, *bound.column, row, bound);
    }
    check_scratch_file();
  }

  void finish() {
    if (sheet_->optimize_tmpfile != nullptr && std::fflush(sheet_->optimize_tmpfile) != 0) scratch_file_failed();
    check_scratch_file();
    const auto result = lib_.workbook_close(workbook_.release());
    if (result != LXW_NO_ERROR) file_.fail(lib_.lxw_strerror(result));
  }

 private:
  lxw_format* number_format(const char* pattern) {
    auto* format = lib_.workbook_add_format(workbook_.get());
    lib_.format_set_num_format(format, pattern);
    return format;
  }

  lxw_format* decimals_format(int decimals) {
    auto& format = decimals_[decimals];
    if (format == nullptr) {
      std::string pattern = "#,##0";
      if (decimals > 0) pattern += "." + std::string(static_cast<std::size_t>(decimals), '0');
      format = number_format(pattern.c_str());
    }
    return format;
  }

  void write_cell(lxw_col_t column, const ColumnDefinition& definition, const RowView& row, const BoundColumn& bound) {
    const auto value = row.value(bound);
    if (value.kind == db::CellValue::Kind::Null) {
      if (!definition.null_text.empty())
        check(lib_.worksheet_write_string(sheet_, row_, column, definition.null_text.c_str(), nullptr));
      return;
    }
    // A number's text only where a format shows it as text.
    const auto text = [&] { return value.kind == db::CellValue::Kind::Text ? value.text : row.text(bound); };
    switch (definition.format) {
      case ColumnFormat::Date:
      case ColumnFormat::DateTime:
        if (const auto date = parse_iso_datetime(text())) {
          const auto serial = date_serial(*date);
          const bool whole = definition.format == ColumnFormat::Date;
          check(lib_.worksheet_write_number(sheet_, row_, column,
                                            whole ? static_cast<double>(static_cast<long>(serial)) : serial,
                                            whole ? date_ : datetime_));
          return;
        }
        break;
      case ColumnFormat::Number:
        if (const auto number = number_of(value)) {
          // A spreadsheet has no infinity or NaN: such a cell stays empty.
          if (std::isfinite(*number))
            check(lib_.worksheet_write_number(sheet_, row_, column, *number, decimals_format(definition.decimals)));
          return;
        }
        break;
      case ColumnFormat::Hours:
        if (const auto number = number_of(value)) {
          if (!std::isfinite(*number)) return;
          // A day fraction, rounded to the minute as the other outputs show
          // it; a value no clock can show stays the plain number.
          const double minutes = std::round(*number * 60.0);
          if (*number >= 0 && minutes <= kMaxExactMinutes)
            check(lib_.worksheet_write_number(sheet_, row_, column, minutes / 1440.0, hours_));
          else
            check(lib_.worksheet_write_number(sheet_, row_, column, *number, nullptr));
          return;
        }
        break;
      case ColumnFormat::Text:
      case ColumnFormat::Map:
        break;
    }
    scratch_.clear();
    append_value(scratch_, definition, text(), false, ValueTarget::Flat);
    check(lib_.worksheet_write_string(sheet_, row_, column, scratch_.c_str(), nullptr));
  }

  // In constant-memory mode the finished rows go to a scratch file whose
  // writes libxlsxwriter does not check: on a full disk it would close a
  // workbook missing its rows without an error. The stream's error flag
  // tells; the row that set it was written by the cell just before.
  void check_scratch_file() const {
    if (sheet_->optimize_tmpfile != nullptr && std::ferror(sheet_->optimize_tmpfile)) scratch_file_failed();
  }
  [[noreturn]] void scratch_file_failed() const {
    file_.fail(errno != 0 ? system_error_text(errno) : "a gravação do arquivo temporário da planilha falhou");
  }

  void check(lxw_error error) const {
    if (error != LXW_NO_ERROR) file_.fail(lib_.lxw_strerror(error));
  }

  static const XlsxLibrary& library(const AtomicFile& file) {
    try {
      return xlsx_library();
    } catch (const std::runtime_error& error) {
      file.fail(error.what());
    }
  }

  ReportRun& run_;
  AtomicFile& file_;
  const XlsxLibrary& lib_;
  std::string tmpdir_;
  std::unique_ptr<lxw_workbook, WorkbookDiscarder> workbook_;
  lxw_worksheet* sheet_{nullptr};
  lxw_format* bold_{nullptr};
  lxw_format* date_{nullptr};
  lxw_format* datetime_{nullptr};
  lxw_format* hours_{nullptr};
  std::map<int, lxw_format*> decimals_;
  lxw_row_t row_{0};
  std::string scratch_;
};

}  // namespace

std::int64_t write_xlsx(ReportRun& run, AtomicFile& file, std::size_t cpus) {
  XlsxOutput output(run, file);
  const auto rows = execute_streamed(run, output, RowHandoff::Columns::Flat, cpus);
  output.finish();
  return rows;
}

}  // namespace host::report::detail

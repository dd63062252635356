#pragma once
// libxlsxwriter, opened on the first XLSX output instead of with the
// program: it brings a TLS library and its thousands of relocations with
// it, and most runs (a search, a PDF, a preview) never write a workbook.
// Once open it stays open for the rest of the process.
#include <xlsxwriter.h>

namespace host::report::detail {

// The functions the XLSX output calls, typed as the header declares them.
struct XlsxLibrary {
  decltype(&::workbook_new_opt) workbook_new_opt;
  decltype(&::workbook_add_worksheet) workbook_add_worksheet;
  decltype(&::workbook_add_format) workbook_add_format;
  decltype(&::workbook_close) workbook_close;
  decltype(&::lxw_workbook_free) lxw_workbook_free;
  decltype(&::format_set_bold) format_set_bold;
  decltype(&::format_set_num_format) format_set_num_format;
  decltype(&::worksheet_set_column) worksheet_set_column;
  decltype(&::worksheet_freeze_panes) worksheet_freeze_panes;
  decltype(&::worksheet_write_string) worksheet_write_string;
  decltype(&::worksheet_write_number) worksheet_write_number;
  decltype(&::lxw_strerror) lxw_strerror;
};

// Opens the library on the first call. Throws std::runtime_error whose
// text says what is missing and which package brings it; a later call
// tries again.
const XlsxLibrary& xlsx_library();

}  // namespace host::report::detail

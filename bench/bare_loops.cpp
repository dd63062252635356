/*
 * Runs one query and writes its rows straight to a CSV, XLSX or PDF file. The three writers share
 * each_row, which opens the database read-only, binds the fixed filters and the branch, and calls
 * back once per row. Each writer keeps its own place in the file between callbacks and closes the
 * file after the loop. The count from each_row is the result, and a failed closing step turns it
 * into -1.
 */
#include "bare_loops.h"

#include <sqlite3.h>
#include <xlsxwriter.h>

#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace bench {
namespace {

// The widest selection: every row of the branch.
struct Filter {
  const char* name;
  const char* text;  // null: a number
  double number;
};
const Filter kFilters[] = {
    {"P_DTINI", "1900-01-01", 0},    {"P_DTFIN", "2999-12-31", 0},
    {"P_CDSERVFILI", "", 0},         {"P_TCDSERVFILI", "T", 0},
    {"P_CDDIETPAD", "", 0},          {"P_TCDDIETPAD", "T", 0},
    {"P_HRCONSCONFINI", nullptr, 0}, {"P_HRCONSCONFFIM", nullptr, 23.98333333},
    {"P_DTINIMAIOR", "N", 0},        {"P_HRPREPARO", nullptr, 1.0},
};

// Steps the report's statement, handing each row to `row`.
long long each_row(const Query& query, const std::function<void(sqlite3_stmt*, int columns)>& row) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(query.db.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return -1;
  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db_owner(db, sqlite3_close);
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, query.sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) return -1;
  // Declared after db_owner and so destroyed first: sqlite3_close refuses a connection that still
  // has an unfinalised statement.
  std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement_owner(statement, sqlite3_finalize);
  for (const auto& filter : kFilters) {
    const int index = sqlite3_bind_parameter_index(statement, (std::string(":") + filter.name).c_str());
    if (filter.text != nullptr)
      sqlite3_bind_text(statement, index, filter.text, -1, SQLITE_STATIC);
    else
      sqlite3_bind_double(statement, index, filter.number);
  }
  sqlite3_bind_text(statement, sqlite3_bind_parameter_index(statement, ":P_CDFILIAL"), query.branch.c_str(), -1,
                    SQLITE_TRANSIENT);
  long long rows = 0;
  const int columns = sqlite3_column_count(statement);
  while (sqlite3_step(statement) == SQLITE_ROW) {
    row(statement, columns);
    ++rows;
  }
  return rows;
}

// A null column becomes an empty string, so callers get a C string either way. The pointer lasts
// only until the next step.
const char* text_of(sqlite3_stmt* statement, int column) {
  const auto* text = sqlite3_column_text(statement, column);
  return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

}  // namespace

long long bare_csv(const Query& query, const std::string& out) {
  FILE* file = std::fopen(out.c_str(), "wb");
  if (file == nullptr) return -1;
  const auto rows = each_row(query, [&](sqlite3_stmt* statement, int columns) {
    for (int i = 0; i < columns; ++i) {
      if (i > 0) std::fputc(';', file);
      // The text is fetched before its length, because the conversion to text can change what
      // sqlite3_column_bytes reports.
      const auto* text = sqlite3_column_text(statement, i);
      if (text != nullptr) std::fwrite(text, 1, static_cast<std::size_t>(sqlite3_column_bytes(statement, i)), file);
    }
    std::fputs("\r\n", file);
  });
  // fclose writes out the buffered tail, so a failure there gives -1 even when the rows were
  // stepped.
  return std::fclose(file) == 0 ? rows : -1;
}

long long bare_xlsx(const Query& query, const std::string& out) {
  lxw_workbook_options options{};
  // Each row is flushed once a later one starts, which keeps memory flat but means rows must be
  // written in ascending order, as the callback does.
  options.constant_memory = LXW_TRUE;
  lxw_workbook* workbook = workbook_new_opt(out.c_str(), &options);
  if (workbook == nullptr) return -1;
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, "VMQ350");
  lxw_row_t row = 0;
  const auto rows = each_row(query, [&](sqlite3_stmt* statement, int columns) {
    for (int i = 0; i < columns; ++i) {
      const auto column = static_cast<lxw_col_t>(i);
      if (sqlite3_column_type(statement, i) == SQLITE_TEXT) {
        worksheet_write_string(sheet, row, column, text_of(statement, i), nullptr);
      } else if (sqlite3_column_type(statement, i) != SQLITE_NULL) {
        worksheet_write_number(sheet, row, column, sqlite3_column_double(statement, i), nullptr);
      }
    }
    ++row;
  });
  // Closing both writes the file and frees the workbook, so it is called even when each_row
  // returned -1.
  return workbook_close(workbook) == LXW_NO_ERROR ? rows : -1;
}

long long bare_qt_pdf(const Query& query, const std::string& out) {
  int argc = 1;
  char name[] = "report_bench";
  char* argv[] = {name, nullptr};
  QGuiApplication application(argc, argv);
  QPdfWriter writer(QString::fromStdString(out));
  writer.setResolution(600);
  writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                                   QPageLayout::Millimeter));
  QPainter painter(&writer);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPointSizeF(8);
  painter.setFont(font);
  // Line height in device dots: 8 * 1.17 * 1.15 is 10.764 points, and at 600 dpi that makes 89.7
  // dots.
  const double line = 8 * 1.17 * 1.15 * 600 / 72;
  const double column = writer.width() / 8.0;
  double y = 0;
  const auto rows = each_row(query, [&](sqlite3_stmt* statement, int columns) {
    // Tested before drawing, so a row is not split and no blank page follows the last one.
    if (y + line > writer.height()) {
      writer.newPage();
      y = 0;
    }
    // The body's six columns: date, diet, route, volume, flow, time.
    int x = 0;
    // A column the statement lacks is skipped without moving x, so the remaining cells close up to
    // the left.
    for (const int i : {6, 8, 9, 10, 11, 12}) {
      if (i >= columns) continue;
      painter.drawText(QRectF(x * column, y, column, line), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       QString::fromUtf8(text_of(statement, i)));
      ++x;
    }
    y += line;
  });
  // Ending the painter finishes the PDF, and must happen while the writer still exists.
  return painter.end() ? rows : -1;
}

}  // namespace bench

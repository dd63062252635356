#pragma once
// The baselines the report's outputs are measured against: bare loops over
// SQLite's C API stepping the report's own statement and handing each row's
// raw texts to the bare writer of each format, without any formatting,
// grouping or layout.
#include <string>

namespace bench {

struct Query {
  std::string db;
  std::string sql;
  std::string branch;
};

// Each returns the rows written, -1 on failure.
long long bare_csv(const Query& query, const std::string& out);
// libxlsxwriter in constant-memory mode, one cell per column.
long long bare_xlsx(const Query& query, const std::string& out);
// QPdfWriter and QPainter::drawText, one call per cell, the report's fonts
// and line height, a new page whenever the page is full.
long long bare_qt_pdf(const Query& query, const std::string& out);

}  // namespace bench

// The streamed outputs copy each row into a batch that another thread
// formats: every kind of cell must read back from the batch as the driver
// gave it, and group headers and footers must reach the output exactly
// between the rows they separate, wherever a batch ends.
#include <algorithm>
#include <cmath>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "host/db/text_util.h"
#include "host/report/engine/atomic_file.h"
#include "host/report/engine/flat_outputs.h"
#include "host/report/engine/report_engine.h"
#include "host/report/engine/report_run.h"
#include "host/report/engine/row_batch.h"
#include "report_fixture.h"

namespace report_test {
namespace {

using host::db::CellValue;
using host::report::RowBatch;
using host::report::RowCells;

// Cells as the driver hands them out: null, a number, or a text.
class DriverCells final : public RowCells {
 public:
  explicit DriverCells(std::vector<CellValue> values) : values_(std::move(values)) {
    for (const auto& value : values_)
      texts_.push_back(value.kind == CellValue::Kind::Number ? host::db::shortest_number(value.number)
                                                             : std::string(value.text));
  }
  bool is_null(int column) const override {
    return values_.at(static_cast<std::size_t>(column)).kind == CellValue::Kind::Null;
  }
  std::string_view text(int column) const override { return texts_.at(static_cast<std::size_t>(column)); }
  CellValue value(int column) const override { return values_.at(static_cast<std::size_t>(column)); }

 private:
  std::vector<CellValue> values_;
  std::vector<std::string> texts_;
};

TEST(RowBatches, EveryKindOfCellReadsBackAsTheDriverGaveIt) {
  using Use = RowBatch::Use;
  const std::string huge(3 << 20, 'h');
  const std::string with_nul("a\0b;\"", 5);
  // Columns: read as a number, as a text, as a text, as a text, not read, as a number.
  RowBatch batch({Use::Number, Use::Text, Use::Text, Use::Text, Use::None, Use::Number});
  const std::vector<std::vector<CellValue>> rows{
      {{CellValue::Kind::Number, 8.5, {}},
       {CellValue::Kind::Number, 0.1, {}},
       {CellValue::Kind::Text, 0, huge},
       {CellValue::Kind::Null, 0, {}},
       {CellValue::Kind::Text, 0, "never copied"},
       {CellValue::Kind::Text, 0, "12,5"}},
      {{CellValue::Kind::Null, 0, {}},
       {CellValue::Kind::Text, 0, ""},
       {CellValue::Kind::Text, 0, with_nul},
       {CellValue::Kind::Number, -1e300, {}},
       {CellValue::Kind::Null, 0, {}},
       {CellValue::Kind::Number, -0.0, {}}},
  };
  // Filled twice: a batch is cleared and filled again with its buffers.
  for (int fill = 0; fill < 2; ++fill) {
    batch.clear();
    for (std::size_t i = 0; i < rows.size(); ++i) batch.add(DriverCells(rows[i]), static_cast<std::int64_t>(i + 40));
    ASSERT_EQ(batch.rows(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE("row " + std::to_string(i));
      const auto row = batch.row(i);
      const DriverCells given(rows[i]);
      EXPECT_EQ(row.index(), static_cast<std::int64_t>(i + 40));
      for (const int column : {0, 1, 2, 3, 5}) {
        SCOPED_TRACE("column " + std::to_string(column));
        const auto expected = given.value(column);
        const auto copied = row.value(column);
        EXPECT_EQ(row.is_null(column), given.is_null(column));
        EXPECT_EQ(row.text(column), given.text(column));
        if (column == 1 || column == 2 || column == 3) {
          // Read as a text: a number is copied as its text.
          EXPECT_EQ(copied.kind,
                    expected.kind == CellValue::Kind::Null ? CellValue::Kind::Null : CellValue::Kind::Text);
          if (copied.kind == CellValue::Kind::Text) {
            EXPECT_EQ(copied.text, given.text(column));
          }
        } else {
          EXPECT_EQ(copied.kind, expected.kind);
          if (copied.kind == CellValue::Kind::Number) {
            EXPECT_EQ(copied.number, expected.number);
            EXPECT_EQ(std::signbit(copied.number), std::signbit(expected.number));
          }
          if (copied.kind == CellValue::Kind::Text) {
            EXPECT_EQ(copied.text, expected.text);
          }
        }
      }
      // A column the batch did not copy, and one past the result, read as null.
      for (const int column : {4, 6, 100}) {
        EXPECT_TRUE(row.is_null(column));
        EXPECT_EQ(row.value(column).kind, CellValue::Kind::Null);
      }
    }
  }
}

// Three thousand rows in groups of seven, each in sub-groups of three, so
// group events fall on and around every batch's first and last rows.
class GroupedRows : public testing::Test {
 protected:
  static constexpr int kRows = 3000;

  void SetUp() override {
    std::ostringstream sql;
    sql << "CREATE TABLE T (G TEXT, H TEXT, N INTEGER, V REAL, S TEXT);"
           "WITH RECURSIVE K(I) AS (SELECT 0 UNION ALL SELECT I + 1 FROM K WHERE I + 1 < "
        << kRows
        << ") INSERT INTO T SELECT printf('g%04d', I / 7), printf('h%04d', I / 3), I, I + 0.25,"
           " CASE WHEN I % 5 = 0 THEN NULL ELSE 'texto <' || I || '>' END FROM K;";
    execute_sql(dir_ / "rows.db", sql.str());
    write_file(dir_ / "TST001.json", R"({
      "code": "TST001", "title": "Grupos",
      "queries": [{"name": "q", "main": true, "sql": "SELECT G, H, N, V, S FROM T ORDER BY N"}],
      "groups": [
        {"key": ["G"], "header": "Grupo {G}", "footer": "Fim de {G}: {count}",
         "columns": [{"field": "G", "title": "G", "width": 10}]},
        {"key": ["H"], "header": "Sub {H}", "footer": "Fim de {H}: {count}"}
      ],
      "columns": [
        {"field": "N", "title": "N", "width": 10},
        {"field": "V", "title": "V", "width": 10, "format": "number", "decimals": 2},
        {"field": "S", "title": "S", "width": 30, "null_text": "nada"}
      ],
      "footer": "Total: {count}"
    })");
    host::db::ConnectionSettings settings;
    settings.database = (dir_ / "rows.db").string();
    connection_ = host::db::open_connection(settings);
    definition_ = host::report::load_definition(dir_ / "TST001.json");
  }

  std::string save(const std::string& name) {
    host::report::RunContext context;
    context.connection = connection_.get();
    EXPECT_EQ(host::report::save_report(definition_, context, dir_ / name).rows, kRows);
    return read_file(dir_ / name);
  }

  // Through the output's own writer, formatting beside the run when
  // `cpus` > 1 and on the run's thread when not.
  std::string write(const std::string& name, std::size_t cpus) {
    host::report::RunContext context;
    context.connection = connection_.get();
    host::report::detail::ReportRun run(definition_, context);
    const auto path = dir_ / name;
    host::report::AtomicFile file(path);
    std::int64_t rows = 0;
    if (name.ends_with(".csv"))
      rows = host::report::detail::write_csv(run, file, cpus);
    else if (name.ends_with(".html"))
      rows = host::report::detail::write_html(run, file, cpus);
    else
      rows = host::report::detail::write_xlsx(run, file, cpus);
    file.commit();
    EXPECT_EQ(rows, kRows);
    if (name.ends_with(".xlsx")) return run_command("unzip -p '" + path.string() + "' xl/worksheets/sheet1.xml");
    return read_file(path);
  }

  TempDir dir_;
  std::unique_ptr<host::db::Connection> connection_;
  host::report::ReportDefinition definition_;
};

std::string group_of(int row, int size, char prefix) {
  std::string text(1, prefix);
  const auto number = std::to_string(row / size);
  return text + std::string(4 - number.size(), '0') + number;
}

TEST_F(GroupedRows, HtmlTellsEachGroupBetweenExactlyItsRows) {
  const auto html = save("grupos.html");
  // What the page must say, event by event, built from the rows themselves:
  // a sub-group also ends where its group does.
  std::vector<std::string> expected;
  int in_sub = 0;
  std::string sub;
  for (int i = 0; i <= kRows; ++i) {
    const bool last = i == kRows;
    const bool new_group = last || i % 7 == 0, new_sub = new_group || i % 3 == 0;
    if (i > 0 && new_sub) expected.push_back("footer Fim de " + sub + ": " + std::to_string(in_sub));
    if (i > 0 && new_group) expected.push_back("section end");
    if (last) break;
    if (new_group) expected.push_back("section Grupo " + group_of(i, 7, 'g'));
    if (new_sub) {
      sub = group_of(i, 3, 'h');
      in_sub = 0;
      expected.push_back("header Sub " + sub);
    }
    ++in_sub;
    expected.push_back("row " + std::to_string(i));
  }
  std::vector<std::string> told;
  const std::regex event(
      R"(<h2 class="group">([^<]*)</h2>|</section>|<tr class="group-(header|footer) level-1"><t[hd][^>]* colspan="3">([^<]*)</t[hd]>|<tr><td>(\d+)</td>)");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), event); it != std::sregex_iterator(); ++it) {
    const auto& match = *it;
    if (match[1].matched)
      told.push_back("section " + match[1].str());
    else if (match[2].matched)
      told.push_back(match[2].str() + " " + match[3].str());
    else if (match[4].matched)
      told.push_back("row " + match[4].str());
    else
      told.push_back("section end");
  }
  EXPECT_EQ(told, expected);
  EXPECT_NE(html.find("<p class=\"total\">Total: 3.000</p>"), std::string::npos);
  EXPECT_NE(html.find("texto &lt;2999&gt;"), std::string::npos);
  EXPECT_NE(html.find("<tr><td>2999</td><td>2.999,25</td><td>texto &lt;2999&gt;</td></tr>"), std::string::npos);
  EXPECT_NE(html.find("<td>nada</td>"), std::string::npos);
}

TEST_F(GroupedRows, CsvHasEveryRowInOrderAndNoGroupLines) {
  const auto csv = save("grupos.csv");
  std::istringstream lines(csv);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "\xEF\xBB\xBFG;N;V;S\r");
  for (int i = 0; i < kRows; ++i) {
    ASSERT_TRUE(std::getline(lines, line));
    std::ostringstream expected;
    expected << group_of(i, 7, 'g') << ';' << i << ';' << i << ",25;"
             << (i % 5 == 0 ? std::string("nada") : "texto <" + std::to_string(i) + ">") << '\r';
    ASSERT_EQ(line, expected.str());
  }
  EXPECT_FALSE(std::getline(lines, line));
}

// With one CPU to use, the output formats on the run's thread: the same
// bytes, groups and all, as when it formats beside the run.
TEST_F(GroupedRows, OneCpuWritesWhatSeveralDo) {
  for (const std::string name : {"um.csv", "um.html", "um.xlsx"}) {
    SCOPED_TRACE(name);
    const auto alone = write(name, 1);
    EXPECT_NE(alone.find("2999"), std::string::npos);
    EXPECT_EQ(write("varios-" + name, 4), alone);
  }
}

// A large file is sent on to the disk while it is written: the bytes must
// still be exactly those written, in order, across those points, and a
// rewind after one of them must leave only what came after it.
TEST(AtomicFiles, ALargeFileKeepsExactlyItsBytesAcrossRewinds) {
  struct Case {
    const char* name;
    std::vector<std::size_t> before_rewind;  // piece sizes, none: no rewind
    std::vector<std::size_t> after;
  };
  constexpr std::size_t kMiB = 1 << 20;
  const Case cases[] = {
      {"pieces across several hand-downs", {}, {3 * kMiB, 5 * kMiB, 1, 7 * kMiB + 3, 64 * 1024, 9 * kMiB}},
      {"rewound after a hand-down", {9 * kMiB, 2 * kMiB}, {5, 8 * kMiB, 17}},
      {"rewound before any", {1024}, {10 * kMiB}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir / "grande.csv";
    host::report::AtomicFile file(path);
    char next = 'a';
    auto piece = [&next](std::size_t size) {
      std::string bytes(size, next);
      if (size > 0) bytes.back() = '\n';
      next = next == 'z' ? 'a' : static_cast<char>(next + 1);
      return bytes;
    };
    for (const auto size : c.before_rewind) file.write(piece(size));
    if (!c.before_rewind.empty()) file.rewind();
    std::string expected;
    for (const auto size : c.after) {
      const auto bytes = piece(size);
      file.write(bytes);
      expected += bytes;
    }
    file.commit();
    const auto written = read_file(path);
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected);
  }
}

// What a run tells its visitor of the footers: the flat exports skip the
// rows' sums when no footer they get reads one, and a footer that does must
// still add every row.
class FooterTexts final : public host::report::detail::RunVisitor {
 public:
  explicit FooterTexts(bool takes) : takes_groups_(takes) {}
  void row(const host::report::detail::RowView&) override {}
  void group_footer(std::size_t, const std::string& text) override { groups.push_back(text); }
  void end(const std::string& footer) override { report = footer; }
  bool takes_groups() const override { return takes_groups_; }

  std::vector<std::string> groups;
  std::string report;

 private:
  bool takes_groups_;
};

TEST(FooterSums, EveryRowIsAddedWhereAFooterReadsTheSum) {
  TempDir dir;
  execute_sql(dir / "sums.db",
              "CREATE TABLE T (G TEXT, V REAL);"
              "INSERT INTO T VALUES ('a', 0.1), ('a', 0.2), ('b', 2.5), ('b', NULL), ('b', 1);");
  const std::string queries = R"("queries": [{"name": "q", "main": true, "sql": "SELECT G, V FROM T ORDER BY G"}],
      "columns": [{"field": "V", "title": "V", "width": 10}])";
  struct Case {
    const char* name;
    const char* group_footer;
    const char* report_footer;
    bool takes_groups;
    std::vector<std::string> groups;
    const char* report;
  };
  const Case cases[] = {
      {"groups and report", "{G}: {sum(V)}", "Total: {sum(V)}", true, {"a: 0,3", "b: 3,5"}, "Total: 3,8"},
      {"report only, no groups taken", "{G}: {sum(V)}", "Total: {sum(V)} em {count}", false, {}, "Total: 3,8 em 5"},
      {"the report's own sum, no group reads one", "{G}: {count}", "Total: {sum(V)}", false, {}, "Total: 3,8"},
      {"no footer delivered reads a sum", "{G}: {sum(V)}", "Total: {count}", false, {}, "Total: 5"},
      {"groups read a sum, the report does not",
       "{G}: {sum(V)}",
       "Total: {count}",
       true,
       {"a: 0,3", "b: 3,5"},
       "Total: 5"},
  };
  host::db::ConnectionSettings settings;
  settings.database = (dir / "sums.db").string();
  const auto connection = host::db::open_connection(settings);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir / "TST002.json", std::string(R"({"code": "TST002", "title": "Somas", )") + queries +
                                        R"(, "groups": [{"key": ["G"], "header": "{G}", "footer": ")" + c.group_footer +
                                        R"("}], "footer": ")" + c.report_footer + R"("})");
    const auto definition = host::report::load_definition(dir / "TST002.json");
    host::report::RunContext context;
    context.connection = connection.get();
    host::report::detail::ReportRun run(definition, context);
    FooterTexts footers(c.takes_groups);
    EXPECT_EQ(run.execute(footers), 5);
    EXPECT_EQ(footers.groups, c.groups);
    EXPECT_EQ(footers.report, c.report);
  }
}

}  // namespace
}  // namespace report_test

/*
 * Tests the spool that keeps a report's rows in a temporary file, first alone and then through the
 * paged outputs. The direct tests append rows, flush, and read them back through cursors, either
 * intact or after bytes of the file were overwritten behind the spool's back. The report tests
 * count before_query calls to show that laying out and painting pages share one query's rows. They
 * also check that the spool's folder is gone after finished and cancelled runs.
 */
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "host/report/engine/report_error.h"
#include "host/report/engine/row_spool.h"
#include "host/report/pages/paged_document.h"
#include "report_fixture.h"

namespace report_test {
namespace {

using host::report::RowCells;
using host::report::RowSpool;

// Cells given as optional texts: nullopt is null.
class Cells final : public RowCells {
 public:
  explicit Cells(std::vector<std::optional<std::string>> values) : values_(std::move(values)) {}
  bool is_null(int column) const override { return !values_[static_cast<std::size_t>(column)]; }
  // The view points into values_, so it lives only as long as this object. A null reads as empty
  // text; is_null is what tells it from a real empty string.
  std::string_view text(int column) const override {
    const auto& value = values_[static_cast<std::size_t>(column)];
    return value ? std::string_view(*value) : std::string_view{};
  }

 private:
  std::vector<std::optional<std::string>> values_;
};

// Row i: a value repeated across rows, a value of its own, a long text
// (never shared), and a null every third row.
std::vector<std::optional<std::string>> row_values(int i) {
  // Row 7 is "diet 0", "patient 7", 302 times x and "7,5"; row 9 is "diet 2", "patient 9", 304
  // times x and null.
  return {"diet " + std::to_string(i % 7), "patient " + std::to_string(i), std::string(300 + i % 5, 'x'),
          i % 3 == 0 ? std::nullopt : std::optional<std::string>(std::to_string(i) + ",5")};
}

// Computes the expected row again from its number, so the large test need not keep its rows in
// memory.
void expect_row(const RowCells& cells, int i) {
  const auto expected = row_values(i);
  for (int column = 0; column < 4; ++column) {
    const auto& value = expected[static_cast<std::size_t>(column)];
    EXPECT_EQ(cells.is_null(column), !value) << "row " << i << " column " << column;
    EXPECT_EQ(cells.text(column), value ? *value : std::string{}) << "row " << i << " column " << column;
  }
}

// The spool's own descriptor, found the way another process's damage
// would reach it: through the file the descriptor names.
int spool_descriptor(const std::filesystem::path& parent) {
  // Linux shows each open descriptor as a link to its file. For an unlinked file the link still
  // begins with the old path, followed by " (deleted)", so a prefix match finds it.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const auto target = std::filesystem::read_symlink(entry.path(), error);
    if (!error && target.string().starts_with(parent.string() + "/.vmq-spool-"))
      return std::stoi(entry.path().filename().string());
  }
  // No spool is open under this parent; callers assert on it before writing.
  return -1;
}

TEST(RowSpoolTest, ADamagedSpoolGivesAMessageInsteadOfAReadOutOfBounds) {
  // One row, two columns, both from the dictionary: length 2, then the
  // codes 1 and 1 (entry 0 of each column).
  struct Damage {
    const char* what;
    std::size_t offset;
    std::string bytes;
  };
  // The offsets index the three bytes 2, 1, 1: 0 is the row length, 1 the code of "a" and 2 the
  // code of "b". Each case replaces a single byte, so the file keeps its size.
  const Damage damages[] = {
      {"a dictionary id past the column's entries", 1, "\x0b"},
      {"an inline text longer than its row", 2, "\x7e"},
      {"a row longer than the file", 0, "\x7f"},
      {"a number that never ends inside its row", 2, "\x80"},
  };
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.what);
    TempDir parent;
    // A new spool for each case, so one damage cannot hide another.
    RowSpool spool(2, parent.path());
    spool.append(Cells({"a", "b"}));
    spool.flush();
    // Shows that the intact row reads well, so the error expected below can only come from the
    // damage.
    ASSERT_EQ(spool.cursor().text(1), "b");
    const int fd = spool_descriptor(parent.path());
    ASSERT_GE(fd, 0);
    // Writes at an absolute offset without moving the descriptor's file position, which the spool
    // shares.
    ASSERT_EQ(::pwrite(fd, damage.bytes.data(), damage.bytes.size(), static_cast<off_t>(damage.offset)),
              static_cast<ssize_t>(damage.bytes.size()));
    // Creating the cursor must already fail, as it is put on row 0 at once.
    try {
      (void)spool.cursor();
      ADD_FAILURE() << "the damaged row was read";
    } catch (const host::report::ReportError& error) {
      EXPECT_NE(std::string(error.what()).find("arquivo temporário do relatório"), std::string::npos) << error.what();
    }
  }
}

TEST(RowSpoolTest, ADamagedRowSteppedOverOnTheWayToAnotherGivesAMessage) {
  // A cursor put on row 1 steps over row 0 by its length: one longer than
  // the file is found there too.
  TempDir parent;
  RowSpool spool(2, parent.path());
  spool.append(Cells({"a", "b"}));
  spool.append(Cells({"c", "d"}));
  spool.flush();
  ASSERT_EQ(spool.cursor(1).text(1), "d");
  const int fd = spool_descriptor(parent.path());
  ASSERT_GE(fd, 0);
  // Changes only the length byte of row 0; the bytes of row 1 stay as they were written.
  ASSERT_EQ(::pwrite(fd, "\x7f", 1, 0), 1);
  EXPECT_THROW((void)spool.cursor(1), host::report::ReportError);
}

TEST(RowSpoolTest, GivesBackEveryRowFromAnyRowOnAndLeavesNoFile) {
  TempDir parent;
  // More distinct values than one column's dictionary takes, so shared and
  // inline values both occur in the same column.
  constexpr int kRows = 70000;
  {
    RowSpool spool(4, parent.path());
    // Column 1 has 70000 distinct texts, while column 0 repeats the same seven.
    for (int i = 0; i < kRows; ++i) spool.append(Cells(row_values(i)));
    spool.flush();
    ASSERT_EQ(spool.rows(), kRows);
    // The rows file is unlinked at once; only its private folder shows.
    ASSERT_EQ(parent.names().size(), 1u);
    EXPECT_TRUE(std::filesystem::is_empty(parent.path() / parent.names().front()));

    int count = 0;
    for (auto cursor = spool.cursor(); cursor.valid(); cursor.next(), ++count) expect_row(cursor, count);
    EXPECT_EQ(count, kRows);
    // Starts at both ends and on either side of 64 and 65536, where an error in finding a row by
    // its number would show.
    for (const int start : {0, 1, 63, 64, 65, 4095, 65535, 65536, kRows - 1}) {
      SCOPED_TRACE(start);
      auto cursor = spool.cursor(start);
      // Three rows from each start, cut at the end: starting at 69999 checks just one.
      for (int i = start; i < std::min(start + 3, kRows); ++i, cursor.next()) {
        ASSERT_TRUE(cursor.valid());
        expect_row(cursor, i);
      }
    }
    // A start equal to the row count is allowed and gives a cursor that is already at its end.
    EXPECT_FALSE(spool.cursor(kRows).valid());
  }
  // Checked after the inner block, because the spool's destructor is what removes the folder.
  EXPECT_TRUE(parent.names().empty()) << "the spool's folder stayed";
}

class OneQueryPerRun : public ReportTest {};

TEST_F(OneQueryPerRun, PagedOutputsQueryOnceAndLeaveNoSpool) {
  use_database(1200);
  // Kept apart from dir_, which holds the database and the outputs, so an empty listing proves
  // that the spool left nothing.
  TempDir spool_parent;
  struct Case {
    const char* what;
    std::function<void(host::report::RunContext&)> run;
  };
  const Case cases[] = {
      {"pdf", [&](auto& run) { host::report::save_report(definition_, run, dir_ / "mapa.pdf"); }},
      {"png", [&](auto& run) { host::report::render_png_pages(definition_, run, dir_ / "pages", 48); }},
      {"cancelled while painting",
       [&](auto& run) {
         // Lets pages 1 and 2 pass and cancels at page 3, when the query has long been read; the
         // 1200 extra rows make sure there is such a page.
         run.page_progress = [](int page, int) { return page < 3; };
         EXPECT_THROW(host::report::save_report(definition_, run, dir_ / "other.pdf"), host::report::RunCancelled);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The counter belongs to the fixture and would otherwise add up over the cases.
    before_query_calls_ = 0;
    // A fresh context, so the cancelling callback of one case cannot reach another.
    auto run = context();
    run.spool_directory = spool_parent.path();
    c.run(run);
    EXPECT_EQ(before_query_calls_, 1);
    EXPECT_TRUE(spool_parent.names().empty()) << "spool left behind";
  }
}

TEST_F(OneQueryPerRun, EmptySelectionStillGivesOnePageWithItsTotal) {
  // No such branch exists in the fixture, so the query succeeds with no rows.
  filters_.branch = "F009";
  auto run = context();
  const auto pdf = host::report::save_report(definition_, run, dir_ / "vazio.pdf");
  EXPECT_EQ(pdf.rows, 0);
  EXPECT_EQ(pdf.pages, 1);
  const auto text = run_command("pdftotext -layout '" + (dir_ / "vazio.pdf").string() + "' -");
  EXPECT_NE(text.find("Total de administrações: 0"), std::string::npos) << text;
  EXPECT_NE(text.find("página 1 de 1"), std::string::npos) << text;
  const auto png = host::report::render_png_pages(definition_, run, dir_ / "vazio", 48);
  EXPECT_EQ(png.files.size(), 1u);
}

TEST_F(OneQueryPerRun, AnotherPageSetupLaysTheSpoolOutAgain) {
  use_database(1200);
  auto run = context();
  host::report::PagedDocument document(definition_, run);
  const int landscape = document.pages();
  auto portrait = document.page_setup();
  portrait.orientation = host::report::PageOrientation::Portrait;
  document.set_page_setup(portrait);
  // Still one query after two layouts. This has to come before the second document below, which
  // runs a query of its own.
  EXPECT_EQ(before_query_calls_, 1);
  EXPECT_LT(document.pages(), landscape);  // a portrait page holds more lines
  // At 30 dots per inch, the last page's image must be as wide as the new layout says, so painting
  // follows the changed setup too.
  EXPECT_EQ(document.page_image(document.pages(), 30).width(), document.page_layout().fullRectPixels(30).width());

  // The same definition laid out portrait from the start breaks alike.
  auto definition = definition_;
  definition.page.orientation = host::report::PageOrientation::Portrait;
  auto again = context();
  host::report::PagedDocument direct(definition, again);
  // Equal page counts show that nothing of the landscape layout lingers in the document that was
  // switched.
  EXPECT_EQ(direct.pages(), document.pages());
}

}  // namespace
}  // namespace report_test

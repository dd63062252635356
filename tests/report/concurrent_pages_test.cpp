// Pages painted on several threads at once, each thread with a replay of
// its own, come out as the pages painted one by one on a single thread:
// every layout (bands, summary, labels), whatever the number of threads.
#include <QImage>

#include <atomic>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/report/engine/atomic_file.h"
#include "host/report/pages/ordered_pages.h"
#include "host/report/pages/page_files.h"
#include "host/report/pages/paged_document.h"
#include "host/report/pages/paged_outputs.h"
#include "report_fixture.h"

namespace report_test {
namespace {

namespace fs = std::filesystem;

struct Case {
  const char* name;
  const char* variant;  // nullptr: the sample definition
  int extra_rows;
  std::size_t threads;
};

class ConcurrentPages : public ReportTest, public testing::WithParamInterface<Case> {};

// Grey pixels, the encoder's output, whatever format the image is held in.
QImage grey(const QImage& image) { return image.convertToFormat(QImage::Format_Grayscale8); }

TEST_P(ConcurrentPages, EqualPagesPaintedOneByOne) {
  const auto& param = GetParam();
  if (param.variant != nullptr) definition_ = host::report::load_definition(fs::path(VMQ_REPORTS_DIR) / param.variant);
  use_database(param.extra_rows);
  auto run = context();
  host::report::PagedDocument document(definition_, run);
  ASSERT_GE(document.pages(), 3) << "too few pages to paint at once";
  constexpr int dpi = 60;

  std::vector<QImage> one_by_one;
  for (int page = 1; page <= document.pages(); ++page) one_by_one.push_back(grey(document.page_image(page, dpi)));

  const auto folder = dir_ / "pages";
  fs::create_directories(folder);
  {
    host::report::detail::PageFileWriter writer(
        folder, [&] { return std::make_unique<host::report::PagedDocument::ImagePainter>(document, dpi); },
        param.threads);
    for (int page = 1; page <= document.pages(); ++page) {
      const auto file = folder / ("page-" + std::to_string(page) + ".png");
      writer.write(page, file, file);
    }
    writer.finish();
  }
  for (int page = 1; page <= document.pages(); ++page) {
    SCOPED_TRACE(page);
    const QImage written(QString::fromStdString((folder / ("page-" + std::to_string(page) + ".png")).string()));
    ASSERT_FALSE(written.isNull());
    EXPECT_EQ(grey(written), one_by_one[static_cast<std::size_t>(page - 1)]);
  }
  // Pages differ from each other, so a page painted in another's place shows.
  EXPECT_NE(one_by_one.front(), one_by_one.back());
}

INSTANTIATE_TEST_SUITE_P(Layouts, ConcurrentPages,
                         testing::Values(Case{"BandsOneThread", nullptr, 200, 1},
                                         Case{"BandsThreeThreads", nullptr, 200, 3},
                                         Case{"BandsEightThreads", nullptr, 200, 8},
                                         Case{"SummaryFourThreads", "VMQ350.1.json", 400, 4},
                                         Case{"LabelsFourThreads", "VMQ350.2.json", 200, 4}),
                         [](const testing::TestParamInfo<Case>& row) { return std::string(row.param.name); });

// The public path, with as many threads as the machine gives.
class SavedPages : public ReportTest {};

TEST_F(SavedPages, EqualPagesPaintedOneByOne) {
  use_database(200);
  auto run = context();
  host::report::PagedDocument document(definition_, run);
  ASSERT_GE(document.pages(), 3);
  const auto files = host::report::save_png_pages(document, dir_ / "preview", 60);
  ASSERT_EQ(files.size(), static_cast<std::size_t>(document.pages()));
  for (int page = 1; page <= document.pages(); ++page) {
    SCOPED_TRACE(page);
    const QImage written(QString::fromStdString(files[static_cast<std::size_t>(page - 1)].string()));
    EXPECT_EQ(grey(written), grey(document.page_image(page, 60)));
  }
}

// One thread a core, however many, within what their pages' images and
// buffers may hold (an image and half of one each, 96 MiB in all): at
// least one, and never more than kMaxThreads.
struct Threads {
  std::size_t image_bytes, cores, expected;
};

// Pages painted in any order show what they show painted in order: the
// totals of the groups open where a page begins (a day's count and volume
// in its footer), which a replay carries on from the page painted before,
// start again where it does not follow on.
class PageOrder : public ReportTest {};

TEST_F(PageOrder, PagesPaintedBackwardsAreThePagesPaintedInOrder) {
  use_database(300);
  auto run = context();
  host::report::PagedDocument document(definition_, run);
  ASSERT_GE(document.pages(), 4) << "too few pages for a group to run over several";
  constexpr int dpi = 150;
  std::vector<QImage> in_order;
  for (int page = 1; page <= document.pages(); ++page) in_order.push_back(grey(document.page_image(page, dpi)));
  for (int page = document.pages(); page >= 1; --page) {
    SCOPED_TRACE(page);
    EXPECT_EQ(grey(document.page_image(page, dpi)), in_order[static_cast<std::size_t>(page - 1)]);
  }
}

// A label PDF whose pages were painted on several threads is the file
// painted on one, byte for byte: each thread numbers the fonts and codes
// it meets itself, and the document's numbers follow the pages. Names in
// a script of another face, and characters no font draws (missing-glyph
// boxes), come on some labels and not on the first page's alone.
class ConcurrentPdf : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    definition_ = host::report::load_definition(fs::path(VMQ_REPORTS_DIR) / "VMQ350.2.json");
    use_database(300);
    execute_sql(dir_ / "fixture-300.db",
                "UPDATE PACIENTE SET NMPACIENTE = NMPACIENTE || ' \u05D3\u05D9\u05D0\u05E1' WHERE rowid % 3 = 1;"
                "UPDATE PACIENTE SET NMPACIENTE = NMPACIENTE || ' \uE000\uE001' WHERE rowid % 4 = 2;"
                "UPDATE PACIENTE SET NMPACIENTE = NMPACIENTE || ' \u00C1gua A\u0301gua' WHERE rowid % 5 = 3;"
                // Diets whose names bring letters of their own, a diet every
                // few labels: pages far into the sheet show glyphs no page
                // before showed, and each painter numbers them its own way.
                "INSERT INTO DIETPADR SELECT 'X' || printf('%02d', n), 'Dieta ' || char(256 + 2 * n) || "
                "char(1024 + n), IDFORMDIET, QTHRVALIDADE, DSCONSERVACAO, QTKCALML FROM DIETPADR, "
                "(WITH RECURSIVE k(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM k WHERE n < 39) SELECT n FROM k) "
                "WHERE CDDIETPAD = 'D03';"
                "UPDATE PRESCDIETA SET CDDIETPAD = 'X' || printf('%02d', ((CDPRESCDIETA - 100) / 7) % 40) "
                "WHERE CDPRESCDIETA >= 100;");
    ::setenv("SOURCE_DATE_EPOCH", "1709294400", 1);
  }
  void TearDown() override { ::unsetenv("SOURCE_DATE_EPOCH"); }
};

TEST_F(ConcurrentPdf, LabelsPaintedOnSeveralThreadsAreTheFilePaintedOnOne) {
  auto run = context();
  host::report::PagedDocument document(definition_, run);
  ASSERT_GE(document.pages(), 6) << "too few pages to paint at once";
  const auto written = [&](unsigned painters) {
    const auto path = dir_ / ("etiquetas-" + std::to_string(painters) + ".pdf");
    host::report::AtomicFile file(path);
    document.write_pdf(file, painters);
    file.commit();
    return std::pair{read_file(path), document.shortened_labels()};
  };
  const auto one = written(1);
  ASSERT_FALSE(one.first.empty());
  for (const unsigned painters : {2U, 3U, 7U}) {
    SCOPED_TRACE(testing::Message() << painters << " painters");
    const auto several = written(painters);
    EXPECT_TRUE(several.first == one.first) << "the files differ";
    EXPECT_EQ(several.second, one.second);
  }
  const auto text = run_command("pdftotext '" + (dir_ / "etiquetas-3.pdf").string() + "' -");
  EXPECT_NE(text.find("\u05E1\u05D0\u05D9\u05D3"), std::string::npos);  // as drawn, right to left
  EXPECT_NE(text.find("\uE000\uE001"), std::string::npos);
  EXPECT_NE(text.find("Dieta \u0112\u0409"), std::string::npos);  // the tenth diet's
}

// Pages made on several threads come to the taker in page order, never
// further ahead of it than asked; a thread's failure reaches the taker,
// and dropping the pages early stops the threads.
TEST(OrderedPages, ComeInPageOrderWithinTheirLead) {
  constexpr int kRun = 3, kAhead = 7;
  std::atomic<int> taken{0}, furthest_lead{0};
  host::report::detail::OrderedPages<int> pages(1, 200, 4, kRun, kAhead, [&](unsigned, int page) {
    const int lead = page - taken.load();
    int seen = furthest_lead.load();
    while (lead > seen && !furthest_lead.compare_exchange_weak(seen, lead)) {
    }
    return page * 10;
  });
  for (int page = 1; page <= 200; ++page) {
    ASSERT_EQ(pages.take(page), page * 10);
    taken = page;
  }
  // Counted here once take returns, a page after the pages' own count.
  EXPECT_LE(furthest_lead.load(), kAhead + 1);
}

TEST(OrderedPages, AThreadsFailureReachesTheTaker) {
  host::report::detail::OrderedPages<int> pages(1, 50, 3, 2, 6, [](unsigned, int page) {
    if (page == 9) throw std::runtime_error("página 9");
    return page;
  });
  int page = 1;
  try {
    for (; page <= 50; ++page) ASSERT_EQ(pages.take(page), page);
    FAIL() << "no failure";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "página 9");
  }
  EXPECT_LE(page, 9);
}

TEST(OrderedPages, DroppedEarlyTheThreadsStop) {
  std::atomic<int> made{0};
  {
    host::report::detail::OrderedPages<int> pages(1, 100000, 4, 2, 8, [&](unsigned, int page) {
      ++made;
      return page;
    });
    EXPECT_EQ(pages.take(1), 1);
    EXPECT_EQ(pages.take(2), 2);
  }
  // What was handed out before the stop, at most: the lead past page 2.
  EXPECT_LE(made.load(), 2 + 8 + 4 * 2);
}

TEST(PageThreads, OneACoreWithinTheBudget) {
  using host::report::detail::PageFileWriter;
  constexpr std::size_t a4_at_96_dpi = 3'566'448, a4_at_600_dpi = 557'000'000, budget = std::size_t{96} << 20;
  for (const auto& [image_bytes, cores, expected] : std::initializer_list<Threads>{
           {a4_at_96_dpi, 15, 15},  // every core, not a fixed few
           {a4_at_96_dpi, 4, 4},
           {a4_at_96_dpi, 64, 18},  // 18 pages and their buffers fit
           {a4_at_96_dpi, 1, 1},
           {a4_at_96_dpi, 0, 1},    // cores unknown
           {a4_at_600_dpi, 15, 1},  // past the budget alone
           {budget / 3, 15, 2},
           {0, 15, 15},
           {0, 1000, PageFileWriter::kMaxThreads},
       }) {
    SCOPED_TRACE(testing::Message() << image_bytes << " bytes, " << cores << " cores");
    EXPECT_EQ(PageFileWriter::threads_for(image_bytes, cores), expected);
  }
  // This machine's count, within the same bounds.
  const auto here = PageFileWriter::threads_for(a4_at_96_dpi);
  EXPECT_GE(here, 1U);
  EXPECT_LE(here, PageFileWriter::kMaxThreads);
}

}  // namespace
}  // namespace report_test

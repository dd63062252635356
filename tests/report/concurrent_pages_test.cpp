// Pages painted on several threads at once, each thread with a replay of
// its own, come out as the pages painted one by one on a single thread:
// every layout (bands, summary, labels), whatever the number of threads.
#include <QImage>

#include <initializer_list>
#include <string>
#include <vector>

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

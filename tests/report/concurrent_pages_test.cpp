// Pages painted on several threads at once, each thread with a replay of
// its own, come out as the pages painted one by one on a single thread:
// every layout (bands, summary, labels), whatever the number of threads.
#include <QImage>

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

// However many cores: at least one thread, at most 8, and their page
// images within 96 MiB (a page at 600 dpi gets one thread).
TEST(PageThreads, KeepTheirImagesWithinBudget) {
  constexpr std::size_t budget = std::size_t{96} << 20;
  for (const std::size_t bytes : {std::size_t{0}, std::size_t{1}, std::size_t{3'566'448}, std::size_t{35'000'000},
                                  budget / 2, budget, std::size_t{557'000'000}}) {
    SCOPED_TRACE(bytes);
    const auto threads = host::report::detail::PageFileWriter::threads_for(bytes);
    EXPECT_GE(threads, 1U);
    EXPECT_LE(threads, 8U);
    if (threads > 1) {
      EXPECT_LE(threads * bytes, budget);
    }
  }
  EXPECT_EQ(host::report::detail::PageFileWriter::threads_for(557'000'000), 1U);
}

}  // namespace
}  // namespace report_test

#include <QImage>

#include <regex>

#include "report_fixture.h"

namespace report_test {
namespace {

class Paged : public ReportTest {
 protected:
  std::string pdf_text(const std::filesystem::path& file) {
    return run_command("pdftotext -layout '" + file.string() + "' -");
  }
};

TEST_F(Paged, PdfCarriesRealTextOfTitleBranchAndRows) {
  auto run = context();
  const auto file = dir_ / "mapa.pdf";
  const auto summary = host::report::save_report(definition_, run, file);
  EXPECT_EQ(summary.rows, 10);
  EXPECT_EQ(summary.pages, 1);
  // The measuring pass runs the query again.
  EXPECT_EQ(before_query_calls_, 2);
  const auto text = pdf_text(file);
  for (const char* expected :
       {"Mapa de Enteral/Parenteral", "Período: 01/03/2024 a 02/03/2024", "Filial: F001 - Hospital Central",
        "Horário de administração: 00:00 a 23:59", "Serviço: S01 - UTI Adulto",
        "Paciente: Ana Souza (P001) - Leito L101", "Nutrison Energy", "Parenteral", "1.000,0", "62,5", "23:59",
        "Administrações do paciente: 4", "Total do serviço: 6", "Total de administrações: 10", "página 1 de 1"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
}

TEST_F(Paged, LongGroupsContinueOnNumberedPages) {
  use_database(150);
  auto run = context();
  const auto file = dir_ / "mapa.pdf";
  const auto summary = host::report::save_report(definition_, run, file);
  EXPECT_EQ(summary.rows, 160);
  ASSERT_GE(summary.pages, 3);
  const auto text = pdf_text(file);
  const auto pages = std::to_string(summary.pages);
  for (int page = 1; page <= summary.pages; ++page) {
    const auto footer = "página " + std::to_string(page) + " de " + pages;
    EXPECT_NE(text.find(footer), std::string::npos) << footer;
  }
  EXPECT_NE(text.find("Paciente: Ana Souza (P001) - Leito L101 (continuação)"), std::string::npos) << text;
  // Title and column titles on every page.
  const std::regex title("Mapa de Enteral/Parenteral");
  EXPECT_EQ(std::distance(std::sregex_iterator(text.begin(), text.end(), title), std::sregex_iterator()),
            summary.pages);
  EXPECT_EQ(run_command("pdfinfo '" + file.string() + "' | grep '^Pages:' | tr -s ' ' | cut -d' ' -f2"),
            pages + "\n");
}

TEST_F(Paged, PreviewAndPdfBreakPagesAlike) {
  use_database(1200);
  auto pdf_run = context();
  const auto pdf = host::report::save_report(definition_, pdf_run, dir_ / "mapa.pdf");
  for (int dpi : {72, 96, 150}) {
    SCOPED_TRACE(dpi);
    auto png_run = context();
    const auto pages = host::report::render_png_pages(definition_, png_run, dir_ / ("preview-" + std::to_string(dpi)), dpi);
    EXPECT_EQ(pages.pages, pdf.pages);
  }
}

bool blank(const QImage& image) {
  const auto white = image.pixel(0, 0);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) != white) return false;
    }
  }
  return true;
}

TEST_F(Paged, PngPagesReplaceThoseOfAnEarlierRun) {
  const auto pages_dir = dir_ / "preview";
  use_database(150);
  auto long_run = context();
  const auto many = host::report::render_png_pages(definition_, long_run, pages_dir);
  ASSERT_GE(many.pages, 3);
  ASSERT_EQ(many.files.size(), static_cast<std::size_t>(many.pages));
  EXPECT_EQ(many.files.front(), pages_dir / "page-0001.png");

  use_database(0);
  auto short_run = context();
  const auto one = host::report::render_png_pages(definition_, short_run, pages_dir, 72);
  ASSERT_EQ(one.pages, 1);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(pages_dir)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"page-0001.png"});
  QImage page(QString::fromStdString((pages_dir / "page-0001.png").string()));
  ASSERT_FALSE(page.isNull());
  // A4 landscape at 72 dpi.
  EXPECT_EQ(page.width(), 842);
  EXPECT_EQ(page.height(), 595);
  EXPECT_FALSE(blank(page));
}

TEST_F(Paged, FailedPreviewKeepsTheEarlierPages) {
  const auto pages_dir = dir_ / "preview";
  auto run = context();
  host::report::render_png_pages(definition_, run, pages_dir);
  const auto before = read_file(pages_dir / "page-0001.png");
  run.progress = [](std::int64_t) { return false; };
  EXPECT_THROW(host::report::render_png_pages(definition_, run, pages_dir), host::report::RunCancelled);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(pages_dir)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"page-0001.png"});
  EXPECT_EQ(read_file(pages_dir / "page-0001.png"), before);
}

}  // namespace
}  // namespace report_test

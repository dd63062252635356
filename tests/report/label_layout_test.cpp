// A label's text never leaves the label: long texts wrap, then shrink, and
// are cut only with an ellipsis. It is laid out once, in points, and every
// device shows the same lines: a preview page breaks where the PDF does.
#include <QImage>

#include "host/report/pages/label_layout.h"
#include "host/report/pages/paged_document.h"
#include "report_fixture.h"

namespace report_test {
namespace {

using host::report::LabelText;
using host::report::LabelTypesetter;

constexpr double kPointsPerMillimetre = 72.0 / 25.4;

TEST(LabelFit, NamesWrapThenShrinkThenEndInAnEllipsis) {
  struct Case {
    const char* name;
    int lines;           // lines the name takes
    bool full_size;      // still at the line's own size
    bool elided;
  };
  const Case cases[] = {
      {"Ana Souza", 1, true, false},
      {"Maria Aparecida dos Santos Figueiredo", 2, true, false},
      {"Maria Aparecida Conceição dos Santos Figueiredo de Albuquerque", 2, false, false},
      {"Maria Aparecida Conceição dos Santos Figueiredo de Albuquerque Cavalcanti Bragança e Orléans Sobrinho", 2,
       false, true},
      {"Wolfeschlegelsteinhausenbergerdorffwelchevoralternwarengewissenhaftschaferswessenschafe", 1, false, true},
  };
  LabelTypesetter typesetter;
  const double width = 64 * kPointsPerMillimetre;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto fitted = typesetter.fit_text(c.name, 12, true, 2, width);
    std::string shown;
    for (const auto& line : fitted.lines) shown += line + " | ";
    ASSERT_EQ(static_cast<int>(fitted.lines.size()), c.lines) << shown;
    EXPECT_EQ(fitted.points == 12.0, c.full_size) << fitted.points;
    EXPECT_GE(fitted.points, 12 * host::report::kSmallestShare - 1e-9);
    for (const auto& line : fitted.lines) EXPECT_LE(typesetter.measure().width(line, fitted.points, true), width) << line;
    EXPECT_EQ(fitted.lines.back().ends_with("\xE2\x80\xA6"), c.elided) << fitted.lines.back();
    if (!c.elided) {
      std::string joined;
      for (const auto& line : fitted.lines) joined += (joined.empty() ? "" : " ") + line;
      EXPECT_EQ(joined, c.name);
    }
  }
}

TEST(LabelFit, LinesTooTallTogetherShrinkTogetherAndStayInside) {
  const std::vector<LabelText> lines{{"Gonçalo Assunção Assunção de Magalhães", 14, true, 2},
                                     {"Pront. 100007 · Leito CIR-02", 11, false, 1},
                                     {"Dieta enteral polimérica hiperproteica", 12, true, 2},
                                     {"Enteral · 200,0 ml · gravitacional/bolus", 11, false, 1},
                                     {"10/12/2026 às 22:00", 13, true, 1}};
  LabelTypesetter typesetter;
  const QSizeF box(64 * kPointsPerMillimetre, 31 * kPointsPerMillimetre);
  const auto fitted = typesetter.fit_label(lines, box);
  ASSERT_EQ(fitted.size(), lines.size());
  for (const auto& text : fitted) {
    for (const auto& line : text.lines) {
      EXPECT_LE(typesetter.measure().width(line, text.points, text.bold), box.width()) << line;
    }
  }
  EXPECT_LE(host::report::fitted_height(fitted), box.height());
  EXPECT_LT(fitted.back().points, 13.0);
}

TEST(LabelFit, ALineThatFitsKeepsItsOwnSpacing) {
  LabelTypesetter typesetter;
  const auto fitted = typesetter.fit_text("Preparo: ___/___ ___:___  Resp.: ________", 7, false, 1, 200);
  ASSERT_EQ(fitted.lines.size(), 1u);
  EXPECT_EQ(fitted.lines[0], "Preparo: ___/___ ___:___  Resp.: ________");
  EXPECT_EQ(typesetter.fit_text("Ana\tSouza\nLima", 7, false, 1, 200).lines.at(0), "Ana Souza Lima");
}

// Where each text line of a label lies on a page image: the rows of ink
// between blank rows, and the ink's left and right ends on them.
struct InkLine {
  int top, bottom, left, right;
};

std::vector<InkLine> ink_lines(const QImage& page, QRect area) {
  std::vector<InkLine> lines;
  bool inside = false;
  for (int y = area.top(); y <= area.bottom() + 1; ++y) {
    int left = area.right() + 1, right = -1;
    if (y <= area.bottom()) {
      for (int x = area.left(); x <= area.right(); ++x) {
        if (qGray(page.pixel(x, y)) < 160) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
      }
    }
    if (right >= 0) {
      if (!inside) lines.push_back({y, y, left, right});
      auto& line = lines.back();
      line.bottom = y;
      line.left = std::min(line.left, left);
      line.right = std::max(line.right, right);
      inside = true;
    } else {
      inside = false;
    }
  }
  return lines;
}

class LabelDevices : public ReportTest {};

// A table of long names, one label each: the preview's page (our own
// painting at 96 dpi) shows each name on the same lines, as long, as the
// PDF drawn at the same resolution by an independent reader.
TEST_F(LabelDevices, PreviewBreaksNamesWhereThePdfDoes) {
  const char* names[] = {
      "Maria Aparecida Conceição dos Santos Figueiredo de Albuquerque",
      "Gonçalo Assunção Assunção de Magalhães Vasconcelos Cavalcanti de Albuquerque",
      "Célia Magalhães Antunes Falcão Guimarães Peixoto Patrício Nóbrega Simões Damião",
      "Sebastião Patrício Assunção Guimarães Nóbrega de Magalhães Figueiredo Brandão Simões",
      "Luís Araújo dos Santos Magalhães Figueiredo Vasconcelos Cavalcanti de Albuquerque e Silva",
      "Vitória Pereira Patrício Brandão Assunção Lemos Ribeiro Fagundes Gonçalves Araújo",
      "Wolfeschlegelsteinhausenbergerdorff Welchevoralternwarengewissenhaft Schaferswessenschafewarenwohlgepflege",
  };
  std::string sql;
  for (const char* name : names) sql += std::string(sql.empty() ? "SELECT " : " UNION ALL SELECT ") + "'" + name + "' AS NMPACIENTE";
  definition_ = host::report::load_definition(std::filesystem::path(VMQ_REPORTS_DIR) / "VMQ350.2.json");
  auto& query = definition_.queries.at(0);
  query.sql = sql;
  query.engine_sql.clear();
  query.params.clear();
  definition_.columns.resize(1);
  definition_.columns[0].field = "NMPACIENTE";
  auto& labels = *definition_.labels;
  labels.columns = 1;
  labels.rows = 7;
  labels.barcode.reset();
  labels.lines = {{"{NMPACIENTE}", 12, true, 2, {}, {}, {}, false}};

  auto run = context();
  const auto pdf = dir_ / "names.pdf";
  host::report::save_report(definition_, run, pdf);
  run_command("pdftoppm -r 96 -png -singlefile '" + pdf.string() + "' '" + (dir_ / "poppler").string() + "'");
  const QImage from_pdf(QString::fromStdString((dir_ / "poppler.png").string()));
  run = context();
  host::report::PagedDocument document(definition_, run);
  const QImage preview = document.page_image(1, 96);
  if (std::getenv("VMQ_KEEP_LABEL_PAGES")) {
    preview.save("/tmp/labels-preview.png");
    std::filesystem::copy_file(dir_ / "poppler.png", "/tmp/labels-poppler.png", std::filesystem::copy_options::overwrite_existing);
  }
  // The same page, to the pixel's rounding of its size.
  ASSERT_LE(std::abs(preview.width() - from_pdf.width()), 1);

  const double px = 96 / 25.4;
  const double top = (297 - 7 * 37.0) / 2;
  for (int i = 0; i < static_cast<int>(std::size(names)); ++i) {
    SCOPED_TRACE(names[i]);
    const QRect area(static_cast<int>(70 * px), static_cast<int>((top + i * 37) * px), static_cast<int>(70 * px),
                     static_cast<int>(37 * px));
    const auto ours = ink_lines(preview, area);
    const auto theirs = ink_lines(from_pdf, area);
    ASSERT_EQ(ours.size(), theirs.size());
    for (std::size_t line = 0; line < ours.size(); ++line) {
      // A word more or less, or another size, moves the line's end by
      // several pixels; the two rasterisers differ by one at most.
      EXPECT_NEAR(ours[line].left, theirs[line].left, 2) << "line " << line;
      EXPECT_NEAR(ours[line].right, theirs[line].right, 2) << "line " << line;
      EXPECT_NEAR(ours[line].top, theirs[line].top, 2) << "line " << line;
    }
  }
}

}  // namespace
}  // namespace report_test

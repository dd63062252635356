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
    int lines;       // lines the name takes
    bool full_size;  // still at the line's own size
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
    for (const auto& line : fitted.lines)
      EXPECT_LE(typesetter.measure().width(line, fitted.points, true), width) << line;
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

// The sizes a label takes are the largest common share of its lines'
// sizes (in steps of 2 %, none below its floor) at which they fit: found
// here by trying every step from the top, line by line.
TEST(LabelFit, LinesTakeTheLargestShareOfTheirSizesThatFits) {
  struct Case {
    const char* name;
    std::vector<LabelText> lines;
    double height_mm;
    double width;  // points
  };
  const double width = 59 * kPointsPerMillimetre;
  const std::vector<LabelText> sheet{{"Maria Aparecida Conceição dos Santos Figueiredo", 9.5, true, 2, 8},
                                     {"Pront. 100007 · Leito CIR-02 · Clínica Cirúrgica", 7.5, false, 1, 7},
                                     {"Dieta enteral polimérica hiperproteica · 1,2 kcal/ml", 7.5, true, 2, 6},
                                     {"Enteral · 250,0 ml · gravitacional/bolus", 7, false, 1, 6},
                                     {"Administração 10/12/2026 às 22:00", 7.5, true, 1, 7},
                                     {"Validade 11/12/2026 02:00", 7.5, false, 1, 7}};
  // A diet's name that wraps at its own size and fits on one line at 92 %.
  const std::string diet = "Dieta enteral polimérica hiperproteica · 1,2 kcal/ml";
  const double narrow = LabelTypesetter().measure().width(diet, 9.2, true);
  const std::vector<LabelText> wrapping{{diet, 10, true, 2}, {"Administração 10/12/2026 às 22:00", 10, true, 1, 7}};
  const Case cases[] = {
      {"room to spare", sheet, 40, width},
      {"a little short", sheet, 24.5, width},
      {"down to the floors", sheet, 22.8, width},
      // The wrapped lines' height overstates what the label needs: a
      // one-way estimate from it would stop near 70 %.
      {"a line that stops wrapping", wrapping, 25 / kPointsPerMillimetre, narrow},
      {"lines without floors",
       {{"Gonçalo Assunção de Magalhães", 14, true, 2}, {"10/12/2026 às 22:00", 13, true, 1}},
       8,
       width},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LabelTypesetter typesetter;
    const QSizeF box(c.width, c.height_mm * kPointsPerMillimetre);
    const auto fitted = typesetter.fit_label(c.lines, box);
    ASSERT_EQ(fitted.size(), c.lines.size());
    EXPECT_FALSE(typesetter.shortened());
    EXPECT_LE(host::report::fitted_height(fitted), box.height() + 1e-6);
    int expected = 0;
    for (int steps = 50; steps >= 1 && expected == 0; --steps) {
      double height = 0;
      for (const auto& line : c.lines) {
        const double points = std::max(line.points * steps / 50.0, line.smallest());
        height += host::report::fitted_height(
            {typesetter.fit_text(line.text, points, line.bold, line.max_lines, box.width(), line.smallest())});
      }
      if (height <= box.height() + 1e-6) expected = steps;
    }
    ASSERT_GT(expected, 0);
    if (std::string(c.name) == "a line that stops wrapping") {
      EXPECT_EQ(expected, 46);
    }
    for (std::size_t i = 0; i < fitted.size(); ++i) {
      const auto& line = c.lines[i];
      const double start = std::max(line.points * expected / 50.0, line.smallest());
      EXPECT_LE(fitted[i].points, start + 1e-9) << line.text;
      EXPECT_GE(fitted[i].points, line.smallest() - 1e-9) << line.text;
      // A line fitted from its start shrinks only if it must to fit its width.
      EXPECT_EQ(fitted[i].points,
                typesetter.fit_text(line.text, start, line.bold, line.max_lines, box.width(), line.smallest()).points)
          << line.text;
    }
  }
}

// Where even the floors do not fit, the lines marked as the least
// important give way, from the last one up: first to one line, then
// entirely; the others keep their floors and every word.
TEST(LabelFit, TooLittleRoomShortensTheMarkedLinesFromTheLastUp) {
  const std::vector<LabelText> lines{
      {"Maria Aparecida Conceição dos Santos Figueiredo", 9.5, true, 2, 8},
      {"Dieta enteral polimérica hiperproteica com fibras · 1,2 kcal/ml", 7.5, true, 2, 6, true},
      {"Administração 10/12/2026 às 22:00", 7.5, true, 1, 7},
      {"Refrigerar de 2 °C a 8 °C até o uso, protegida da luz e do calor excessivo", 6.5, false, 2, 5, true},
      {"Validade 11/12/2026 02:00", 7.5, false, 1, 7}};
  const double width = 50 * kPointsPerMillimetre;
  // Each line's height at its floor, on as many lines as it may take and on one.
  LabelTypesetter measure;
  std::vector<double> full, one;
  for (const auto& line : lines) {
    const auto at_floor = [&](int max_lines) {
      return host::report::fitted_height(
          {measure.fit_text(line.text, line.smallest(), line.bold, max_lines, width, line.smallest())});
    };
    full.push_back(at_floor(line.max_lines));
    one.push_back(at_floor(1));
  }
  double all = 0;
  for (const double height : full) all += height;
  ASSERT_GT(full[1], one[1]);
  ASSERT_GT(full[3], one[3]);
  struct Case {
    const char* name;
    double height;                 // points
    std::vector<int> shown_lines;  // per input line; 0: left out
  };
  const double slack = 0.01;
  const Case cases[] = {
      {"everything at the floors", all + slack, {2, 2, 1, 2, 1}},
      {"the storage to one line", all - full[3] + one[3] + slack, {2, 2, 1, 1, 1}},
      {"then the diet to one line", all - full[3] + one[3] - full[1] + one[1] + slack, {2, 1, 1, 1, 1}},
      {"then the storage left out", all - full[3] - full[1] + one[1] + slack, {2, 1, 1, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LabelTypesetter typesetter;
    const QSizeF box(width, c.height);
    const auto fitted = typesetter.fit_label(lines, box);
    const std::vector<int> whole{2, 2, 1, 2, 1};
    EXPECT_EQ(typesetter.shortened(), c.shown_lines != whole);
    EXPECT_LE(host::report::fitted_height(fitted), box.height() + 1e-6);
    std::size_t next = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (c.shown_lines[i] == 0) continue;
      ASSERT_LT(next, fitted.size());
      const auto& text = fitted[next++];
      EXPECT_EQ(static_cast<int>(text.lines.size()), c.shown_lines[i]) << lines[i].text;
      EXPECT_GE(text.points, lines[i].smallest() - 1e-9) << lines[i].text;
      if (!lines[i].shorten) {
        std::string joined;
        for (const auto& part : text.lines) joined += (joined.empty() ? "" : " ") + part;
        EXPECT_EQ(joined, lines[i].text);
      }
    }
    EXPECT_EQ(next, fitted.size());
  }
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
  for (const char* name : names)
    sql += std::string(sql.empty() ? "SELECT " : " UNION ALL SELECT ") + "'" + name + "' AS NMPACIENTE";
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
    std::filesystem::copy_file(dir_ / "poppler.png", "/tmp/labels-poppler.png",
                               std::filesystem::copy_options::overwrite_existing);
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

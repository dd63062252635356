// A label's text never leaves the label: long texts wrap, then shrink, and
// are cut only with an ellipsis.
#include <QFontMetricsF>
#include <QImage>

#include "host/report/pages/label_layout.h"
#include "report_fixture.h"

namespace report_test {
namespace {

using host::report::fit_label;
using host::report::fit_text;
using host::report::LabelText;

class LabelFit : public testing::Test {
 protected:
  LabelFit() : device_(10, 10, QImage::Format_RGB32) {
    device_.setDotsPerMeterX(11811);  // 300 dpi
    device_.setDotsPerMeterY(11811);
  }
  double mm(double millimetres) const { return millimetres * device_.logicalDpiX() / 25.4; }
  double advance(const host::report::FittedText& fitted, const QString& line) {
    return QFontMetricsF(fitted.font, &device_).horizontalAdvance(line);
  }
  QImage device_;
};

TEST_F(LabelFit, NamesWrapThenShrinkThenEndInAnEllipsis) {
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
  const double width = mm(64);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto fitted = fit_text(QString::fromUtf8(c.name), 12, true, 2, width, &device_);
    ASSERT_EQ(fitted.lines.size(), c.lines) << fitted.lines.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(fitted.font.pointSizeF() == 12.0, c.full_size) << fitted.font.pointSizeF();
    EXPECT_GE(fitted.font.pointSizeF(), 12 * host::report::kSmallestShare - 1e-9);
    for (const auto& line : fitted.lines) EXPECT_LE(advance(fitted, line), width) << line.toStdString();
    EXPECT_EQ(fitted.lines.back().endsWith(QChar(0x2026)), c.elided) << fitted.lines.back().toStdString();
    if (!c.elided) {
      EXPECT_EQ(fitted.lines.join(QLatin1Char(' ')), QString::fromUtf8(c.name));
    }
  }
}

TEST_F(LabelFit, LinesTooTallTogetherShrinkTogetherAndStayInside) {
  const std::vector<LabelText> lines{{"Gonçalo Assunção Assunção de Magalhães", 14, true, 2},
                                     {"Pront. 100007 · Leito CIR-02", 11, false, 1},
                                     {"Dieta enteral polimérica hiperproteica", 12, true, 2},
                                     {"Enteral · 200,0 ml · gravitacional/bolus", 11, false, 1},
                                     {"10/12/2026 às 22:00", 13, true, 1}};
  const QRectF box(0, 0, mm(64), mm(31));
  const auto fitted = fit_label(lines, box, &device_);
  ASSERT_EQ(fitted.size(), lines.size());
  double height = 0;
  for (const auto& text : fitted) {
    height += text.line_height * static_cast<double>(text.lines.size());
    for (const auto& line : text.lines) EXPECT_LE(advance(text, line), box.width()) << line.toStdString();
  }
  EXPECT_LE(height, box.height());
  EXPECT_LT(fitted.back().font.pointSizeF(), 13.0);
}

}  // namespace
}  // namespace report_test

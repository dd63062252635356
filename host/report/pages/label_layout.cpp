#include "host/report/pages/label_layout.h"

#include <QFontMetricsF>
#include <QPaintDevice>

#include <algorithm>
#include <optional>

#include "host/report/pages/shaped_text.h"

namespace host::report {
namespace {

// As on the report's pages: heights from the point size, so a label sheet
// breaks the same on a preview, a printer and a PDF.
constexpr double kLineHeightPerPoint = 1.17;

double line_height(double points, const QPaintDevice* device) {
  return points * kLineHeightPerPoint * device->logicalDpiY() / 72.0;
}

// Greedy word wrap; nullopt when the text needs more lines than allowed or
// a single word is wider than the line.
std::optional<QStringList> wrap(const QString& text, const QFontMetricsF& metrics, double width, int max_lines) {
  // Most texts fit as they are: one measure, not one per word.
  if (metrics.horizontalAdvance(text) <= width) return QStringList{text.simplified()};
  if (max_lines == 1) return std::nullopt;
  QStringList lines;
  QString current;
  for (const auto& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    if (metrics.horizontalAdvance(word) > width) return std::nullopt;
    const QString candidate = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
    if (metrics.horizontalAdvance(candidate) <= width) {
      current = candidate;
      continue;
    }
    lines.append(current);
    current = word;
    if (lines.size() >= max_lines) return std::nullopt;
  }
  if (!current.isEmpty()) lines.append(current);
  if (lines.size() > max_lines) return std::nullopt;
  return lines;
}

// At the smallest size: the lines that fit, and the rest elided into the last.
QStringList wrap_elided(const QString& text, const QFontMetricsF& metrics, double width, int max_lines) {
  QStringList lines;
  QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  while (lines.size() < max_lines - 1 && !words.isEmpty()) {
    QString current;
    while (!words.isEmpty()) {
      const QString candidate = current.isEmpty() ? words.front() : current + QLatin1Char(' ') + words.front();
      if (metrics.horizontalAdvance(candidate) > width) break;
      current = candidate;
      words.pop_front();
    }
    if (current.isEmpty()) break;  // a word wider than the line: it goes to the elided rest
    lines.append(current);
  }
  if (!words.isEmpty()) lines.append(metrics.elidedText(words.join(QLatin1Char(' ')), Qt::ElideRight, width));
  return lines;
}

}  // namespace

QFont label_font(double points, bool bold) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

FittedText fit_text(const QString& text, double points, bool bold, int max_lines, double width,
                    QPaintDevice* device) {
  const double smallest = points * kSmallestShare;
  for (double size = points; size >= smallest - 1e-9; size -= 0.25) {
    QFont font = label_font(size, bold);
    const QFontMetricsF metrics(font, device);
    if (auto lines = wrap(text, metrics, width, max_lines)) return {font, *lines, line_height(size, device)};
  }
  QFont font = label_font(smallest, bold);
  const QFontMetricsF metrics(font, device);
  return {font, wrap_elided(text, metrics, width, max_lines), line_height(smallest, device)};
}

std::vector<FittedText> fit_label(const std::vector<LabelText>& lines, const QRectF& box, QPaintDevice* device) {
  double scale = 1.0;
  std::vector<FittedText> fitted;
  for (int attempt = 0; attempt < 4; ++attempt) {
    fitted.clear();
    double height = 0;
    for (const auto& line : lines) {
      fitted.push_back(fit_text(QString::fromStdString(line.text), line.points * scale, line.bold, line.max_lines,
                                box.width(), device));
      height += fitted.back().line_height * std::max<qsizetype>(1, fitted.back().lines.size());
    }
    if (height <= box.height() + 1e-6) return fitted;
    scale *= box.height() / height * 0.98;
  }
  // Still too tall (a label far too small for its lines): the lines that do
  // not fit are left out rather than drawn over the next label.
  double height = 0;
  std::size_t keep = 0;
  for (; keep < fitted.size(); ++keep) {
    height += fitted[keep].line_height * std::max<qsizetype>(1, fitted[keep].lines.size());
    if (height > box.height() + 1e-6) break;
  }
  fitted.resize(keep);
  return fitted;
}

void draw_label(detail::PageCanvas& canvas, detail::ShapedTextCache& cache, QPaintDevice* device, const QRectF& box,
                const std::vector<LabelText>& lines) {
  double y = box.top();
  std::string key;
  for (const auto& text : fit_label(lines, box, device)) {
    // Fitted lines already keep within the width: shaped whole, one entry
    // per font and text.
    const auto font_key = text.font.key().toStdString();
    for (const auto& line : text.lines) {
      key = font_key;
      key += '\n';
      key += line.toStdString();
      const auto& shaped = cache.get(0, key, text.font, 0, [&line] { return line; });
      detail::ShapedTextCache::draw(canvas, shaped, QRectF(box.left(), y, box.width(), text.line_height),
                                    Qt::AlignLeft);
      y += text.line_height;
    }
    if (text.lines.isEmpty()) y += text.line_height;
  }
}

}  // namespace host::report

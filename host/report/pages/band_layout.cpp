// The report as bands: title, header lines and column titles on every
// page, group headers and footers around the rows, a group going on over a
// page break repeating its header with " (continuação)", the report's
// footer, and a page footer with the code and "página N de M".
#include <QFont>
#include <QFontMetricsF>

#include "host/report/pages/page_layout.h"
#include "host/report/pages/shaped_text.h"

#include <algorithm>

#include "host/report/engine/value_format.h"
#include "host/report/pages/label_sheet.h"

namespace host::report::detail {
namespace {

QFont report_font(double points, bool bold = false, bool italic = false) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(points);
  font.setBold(bold);
  font.setItalic(italic);
  return font;
}

QString qs(const std::string& text) { return QString::fromStdString(text); }

Qt::Alignment alignment(Alignment align) {
  switch (align) {
    case Alignment::Right:
      return Qt::AlignRight;
    case Alignment::Center:
      return Qt::AlignHCenter;
    case Alignment::Left:
      break;
  }
  return Qt::AlignLeft;
}

// Line heights come from the point size alone, not from the device's
// hinted metrics: a page then holds the same lines on a 96 dpi preview, a
// printer and a PDF, and "página N de M" means the same page everywhere.
constexpr double kLineHeightPerPoint = 1.17;  // ascent + descent of DejaVu Sans per point

struct Style {
  int id;
  QFont font;
  double height{};  // of one line, spacing included, in device units
  Style(int style_id, QFont f, QPaintDevice* device, double spacing) : id(style_id), font(std::move(f)) {
    height = font.pointSizeF() * kLineHeightPerPoint * spacing * device->logicalDpiY() / 72.0;
  }
};

class BandLayout final : public PageLayout {
 public:
  BandLayout(const ReportRun& run, const PageGeometry& geometry)
      : run_(run),
        area_(geometry.area),
        mm_(geometry.metrics->logicalDpiX() / 25.4),
        title_(1, report_font(13, true), geometry.metrics, 1.2),
        header_(2, report_font(9), geometry.metrics, 1.15),
        column_title_(3, report_font(8, true), geometry.metrics, 1.3),
        body_(4, report_font(8), geometry.metrics, 1.15),
        group_(5, report_font(8, true), geometry.metrics, 1.35),
        footer_(6, report_font(8, false, true), geometry.metrics, 1.3),
        page_footer_(7, report_font(7), geometry.metrics, 1.2),
        texts_(geometry.metrics, geometry.one_form_canvas, geometry.text_cache_bytes) {}

  void start_paginating(PageBreaks& breaks) override { breaks_ = &breaks; }
  void start_painting(PageCanvas& canvas, int page, int pages) override {
    painter_ = &canvas;
    page_ = page - 1;
    pages_total_ = pages;
  }

  void begin() override {
    columns_.clear();
    open_.clear();
    double total = 0;
    for (const auto& bound : run_.body_columns()) total += bound.column->width * mm_;
    const double scale = total > area_.width() ? area_.width() / total : 1.0;
    double x = area_.left();
    for (const auto& bound : run_.body_columns()) {
      const double width = bound.column->width * mm_ * scale;
      columns_.push_back({x, width});
      x += width;
    }
    start_page();
  }

  void resume(const std::vector<std::string>& open_headers) override {
    open_ = open_headers;
    continuation_lines();
  }

  void group_header(std::size_t level, const std::string& text) override {
    if (open_.size() <= level) open_.resize(level + 1);
    // A header whose template gives nothing takes no line, here or where
    // the group goes on after a page break.
    if (text.empty()) {
      open_[level].clear();
      return;
    }
    // Keep a header with at least its first row.
    ensure(group_.height + body_.height);
    open_[level] = text;
    // The outline: the outer two levels (the map's services and patients).
    if (painter_ != nullptr && level < 2) painter_->outline(level, text);
    draw_group_line(level, text, group_);
  }

  void row(const RowView& row) override {
    // A group's footer never stands alone under "(continuação)" headings:
    // the line before it goes along to the next page.
    ensure(body_.height + footers_height(row.footers_after()));
    at_body_top_ = false;
    if (painter_ != nullptr) {
      const double pad = 0.8 * mm_;
      for (std::size_t i = 0; i < columns_.size(); ++i) {
        const auto& bound = run_.body_columns()[i];
        const bool is_null = row.is_null(bound);
        const auto raw = row.text(bound);
        const QRectF cell(columns_[i].x + pad, y_, columns_[i].width - 2 * pad, body_.height);
        // A cell's look follows from its column and stored value alone, so
        // both are the key: a repeated value is neither formatted nor
        // shaped again.
        const int slot = static_cast<int>(i) * 2 + (is_null ? 1 : 0);
        const auto& shaped = texts_.get(slot, raw, body_.font, cell.width(), [&] {
          value_.clear();
          append_value(value_, *bound.column, raw, is_null, ValueTarget::Display);
          return qs(value_);
        });
        if (!shaped.blank()) ShapedTextCache::draw(*painter_, shaped, cell, alignment(bound.column->align));
      }
    }
    y_ += body_.height;
  }

  void group_footer(std::size_t level, const std::string& text) override {
    if (!text.empty()) {
      ensure(footer_.height);
      draw_group_line(level, text, footer_);
    }
    open_.resize(level);
  }

  void totals_header(const std::string& text) override {
    ensure(2 * group_.height + body_.height);
    y_ += group_.height / 2;
    open_ = {text};
    draw_group_line(0, text, group_);
  }

  void total_line(const RowView& line) override { row(line); }

  void end(const std::string& footer) override {
    if (!footer.empty()) {
      ensure(footer_.height + mm_);
      y_ += mm_ * 0.5;
      rule(y_);
      draw_text(area_.left(), y_, area_.width(), footer_, footer, Qt::AlignLeft, true);
      y_ += footer_.height;
    }
  }

  void finish_page() override {
    const double top = area_.bottom() - page_footer_.height;
    rule(top);
    draw_text(area_.left(), top, area_.width() / 2, page_footer_, run_.definition().code, Qt::AlignLeft, true);
    const auto numbering = "página " + std::to_string(page_) + " de " + std::to_string(std::max(pages_total_, page_));
    draw_text(area_.center().x(), top, area_.width() / 2, page_footer_, numbering, Qt::AlignRight, true);
  }

 private:
  struct Column {
    double x, width;
  };

  double body_bottom() const { return area_.bottom() - page_footer_.height - mm_; }

  // The lines that `count` footers, innermost first, take.
  double footers_height(std::size_t count) const {
    const auto& groups = run_.definition().groups;
    double height = 0;
    for (std::size_t i = 0; i < count && i < groups.size(); ++i) {
      if (!groups[groups.size() - 1 - i].footer.empty()) height += footer_.height;
    }
    return height;
  }

  // Paginating, a line that does not fit begins a new page; painting, the
  // pages are known and every line of the replay fits.
  void ensure(double height) {
    if (breaks_ == nullptr || y_ + height <= body_bottom() || at_body_top_) return;
    start_page();
    continuation_lines();
  }

  void continuation_lines() {
    for (std::size_t level = 0; level < open_.size(); ++level) {
      if (!open_[level].empty()) draw_group_line(level, open_[level] + " (continuação)", group_);
    }
  }

  void start_page() {
    ++page_;
    if (breaks_ != nullptr) breaks_->page_begins();
    y_ = area_.top();
    const Counters counters{0, page_, pages_total_};
    draw_text(area_.left(), y_, area_.width(), title_, run_.title(counters), Qt::AlignLeft, false);
    y_ += title_.height;
    for (std::size_t i = 0; i < run_.header_lines(); ++i) {
      draw_text(area_.left(), y_, area_.width(), header_, run_.header_line(i, counters), Qt::AlignLeft, false);
      y_ += header_.height;
    }
    y_ += mm_;
    rule(y_);
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      const auto& bound = run_.body_columns()[i];
      draw_text(columns_[i].x + 0.8 * mm_, y_, columns_[i].width - 1.6 * mm_, column_title_, bound.column->title,
                alignment(bound.column->align), true);
    }
    y_ += column_title_.height;
    rule(y_);
    at_body_top_ = true;
  }

  void draw_group_line(std::size_t level, const std::string& text, const Style& style) {
    const double indent = static_cast<double>(level) * 3 * mm_;
    draw_text(area_.left() + indent, y_, area_.width() - indent, style, text, Qt::AlignLeft, true);
    y_ += style.height;
  }

  void draw_text(double x, double y, double width, const Style& style, const std::string& text, Qt::Alignment align,
                 bool elide) {
    at_body_top_ = false;
    if (painter_ == nullptr || text.empty()) return;
    // Titles, headers, column titles and footers come back page after
    // page; a patient's group line or a page number hardly ever does.
    const bool repeats = &style != &group_ && &style != &page_footer_;
    // Slots after the body columns': one per style and width.
    const int slot = 1 << 20 | style.id << 16 | (elide ? static_cast<int>(width) & 0xffff : 0);
    const QRectF box(x, y, width, style.height);
    if (repeats) {
      ShapedTextCache::draw(
          *painter_, texts_.get(slot, text, style.font, elide ? width : 0.0, [&] { return qs(text); }), box, align);
      return;
    }
    // Their words do come again (names, codes, "Leito", "(continuação)").
    const int word_slot = 1 << 21 | style.id << 16;
    if (texts_.draw_words(*painter_, word_slot, style.font, elide ? width : 0.0, text, box, align)) return;
    ShapedTextCache::draw(*painter_, texts_.shape_once(style.font, elide ? width : 0.0, qs(text)), box, align);
  }

  void rule(double y) {
    if (painter_ == nullptr) return;
    painter_->draw_line(QPointF(area_.left(), y), QPointF(area_.right(), y), 0.2 * mm_);
  }

  const ReportRun& run_;
  QRectF area_;
  PageBreaks* breaks_{nullptr};
  int pages_total_{0};
  double mm_;
  Style title_, header_, column_title_, body_, group_, footer_, page_footer_;
  ShapedTextCache texts_;
  std::vector<Column> columns_;
  std::vector<std::string> open_;
  std::string value_;
  PageCanvas* painter_{nullptr};  // painting only
  double y_{0};
  int page_{0};
  bool at_body_top_{false};
};

}  // namespace

std::unique_ptr<PageLayout> make_page_layout(const ReportRun& run, const PageGeometry& geometry) {
  if (run.definition().labels) return make_label_layout(run, geometry);
  return std::make_unique<BandLayout>(run, geometry);
}

}  // namespace host::report::detail

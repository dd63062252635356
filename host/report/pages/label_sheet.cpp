#include "host/report/pages/label_sheet.h"

#include <QPaintDevice>

#include "host/report/pages/label_layout.h"
#include "host/report/pages/shaped_text.h"

namespace host::report::detail {
namespace {

class LabelSheet final : public PageLayout {
 public:
  LabelSheet(const ReportRun& run, const PageGeometry& geometry)
      : run_(run), labels_(*run.definition().labels), area_(geometry.area),
        mm_(geometry.metrics->logicalDpiX() / 25.4),
        device_(geometry.metrics),
        shaped_(geometry.metrics) {
    const auto sheet = page_millimetres(run.definition().page);
    const double across = labels_.columns * labels_.width + (labels_.columns - 1) * labels_.gap_x;
    const double down = labels_.rows * labels_.height + (labels_.rows - 1) * labels_.gap_y;
    left_ = labels_.margin_left.value_or((sheet.width - across) / 2);
    top_ = labels_.margin_top.value_or((sheet.height - down) / 2);
  }

  void start_paginating(PageBreaks& breaks) override { breaks_ = &breaks; }
  void start_painting(PageCanvas& canvas, int, int) override { canvas_ = &canvas; }
  void finish_page() override {}

  // Page 1 exists even for an empty selection, so every output exists.
  void begin() override {
    slot_ = 0;
    if (breaks_ != nullptr) breaks_->page_begins();
  }

  void row(const RowView& row) override {
    if (slot_ == per_page()) {
      if (breaks_ != nullptr) breaks_->page_begins();
      slot_ = 0;
    }
    if (canvas_ != nullptr) draw(row, slot_);
    ++slot_;
  }

 private:
  int per_page() const { return labels_.columns * labels_.rows; }

  void draw(const RowView& row, int slot) {
    const int column = slot % labels_.columns;
    const int line = slot / labels_.columns;
    const QRectF label(area_.left() + (left_ + column * (labels_.width + labels_.gap_x)) * mm_,
                       area_.top() + (top_ + line * (labels_.height + labels_.gap_y)) * mm_, labels_.width * mm_,
                       labels_.height * mm_);
    const double pad = labels_.padding * mm_;
    texts_.clear();
    for (std::size_t i = 0; i < labels_.lines.size(); ++i) {
      const auto& definition = labels_.lines[i];
      texts_.push_back({run_.label_lines()[i].expand(row), definition.size, definition.bold, definition.max_lines});
    }
    draw_label(*canvas_, shaped_, device_, label.adjusted(pad, pad, -pad, -pad), texts_);
  }

  const ReportRun& run_;
  const LabelLayout& labels_;
  QRectF area_;
  double mm_;
  double left_{0};
  double top_{0};
  PageBreaks* breaks_{nullptr};
  QPaintDevice* device_;
  ShapedTextCache shaped_;
  PageCanvas* canvas_{nullptr};
  std::vector<LabelText> texts_;
  int slot_{0};
};

}  // namespace

std::unique_ptr<PageLayout> make_label_layout(const ReportRun& run, const PageGeometry& geometry) {
  return std::make_unique<LabelSheet>(run, geometry);
}

}  // namespace host::report::detail

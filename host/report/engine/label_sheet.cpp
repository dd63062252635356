/*
 * Places each row of a run as one label in a grid, scaling positions from millimetres to painter
 * units. A sheet is opened only when a label needs it and closed once its last slot is filled, or
 * at the end if partly filled. Between rows, slot_ holds the next free place and painter_ is set
 * only while a sheet is open.
 */
#include "host/report/engine/label_sheet.h"

#include <QPaintDevice>

#include "host/report/engine/label_layout.h"

namespace host::report::detail {
namespace {

class LabelSheet : public RunVisitor {
 public:
  LabelSheet(ReportRun& run, const PageGeometry& geometry, PageCanvas& canvas)
      : run_(run),
        labels_(*run.definition().labels),
        area_(geometry.area),
        canvas_(canvas),
        mm_(geometry.metrics->logicalDpiX() / 25.4) {
    const auto sheet = page_millimetres(run.definition().page);
    // Gaps lie only between labels: 3 columns of 60 mm with 3 mm gaps take 186 mm, so on a 210 mm
    // sheet without a set margin left_ is 12.
    const double across = labels_.columns * labels_.width + (labels_.columns - 1) * labels_.gap_x;
    const double down = labels_.rows * labels_.height + (labels_.rows - 1) * labels_.gap_y;
    left_ = labels_.margin_left.value_or((sheet.width - across) / 2);
    top_ = labels_.margin_top.value_or((sheet.height - down) / 2);
  }

  int pages() const { return pages_; }

  void row(const RowView& row) override {
    if (slot_ == 0) start_page();
    const int column = slot_ % labels_.columns;
    const int line = slot_ / labels_.columns;
    const QRectF label(area_.left() + (left_ + column * (labels_.width + labels_.gap_x)) * mm_,
                       area_.top() + (top_ + line * (labels_.height + labels_.gap_y)) * mm_,
                       labels_.width * mm_, labels_.height * mm_);
    const double pad = labels_.padding * mm_;
    texts_.clear();
    for (std::size_t i = 0; i < labels_.lines.size(); ++i) {
      const auto& definition = labels_.lines[i];
      texts_.push_back({run_.label_lines()[i].expand(row), definition.size, definition.bold, definition.max_lines});
    }
    draw_label(*painter_, label.adjusted(pad, pad, -pad, -pad), texts_);
    if (++slot_ == labels_.columns * labels_.rows) finish_page();
  }

  void end(const std::string&) override {
    // An empty selection still gives one (blank) sheet, so every output exists.
    if (pages_ == 0) start_page();
    // Null when the last row filled its sheet, which row() has already finished.
    if (painter_ != nullptr) finish_page();
  }

 private:
  void start_page() {
    painter_ = &canvas_.start_page();
    ++pages_;
  }

  void finish_page() {
    canvas_.finish_page();
    painter_ = nullptr;
    slot_ = 0;
  }

  ReportRun& run_;
  const LabelLayout& labels_;
  QRectF area_;
  PageCanvas& canvas_;
  double mm_;
  double left_{0};
  double top_{0};
  QPainter* painter_{nullptr};
  std::vector<LabelText> texts_;
  int slot_{0};
  int pages_{0};
};

}  // namespace

// One pass is enough, as no label text uses the page count; pages() is final only after execute
// returns.
PagedResult lay_out_labels(ReportRun& run, const PageGeometry& geometry, PageCanvas& canvas) {
  LabelSheet sheet(run, geometry, canvas);
  const auto rows = run.execute(sheet);
  return {rows, sheet.pages()};
}

}  // namespace host::report::detail

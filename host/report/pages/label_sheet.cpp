#include "host/report/pages/label_sheet.h"

#include <QPaintDevice>

#include <algorithm>
#include <cmath>
#include <optional>

#include "host/report/pages/barcode.h"
#include "host/report/pages/label_layout.h"
#include "host/report/pages/shaped_text.h"

namespace host::report::detail {
namespace {

constexpr double kPointsPerMillimetre = 72.0 / 25.4;
// Between the text and the barcode strip.
constexpr double kStripGap = 1.0;
// Code 128 wants ten modules of white on either side of its bars.
constexpr int kQuietModules = 10;

class LabelSheet final : public PageLayout {
 public:
  LabelSheet(const ReportRun& run, const PageGeometry& geometry)
      : run_(run),
        labels_(*run.definition().labels),
        area_(geometry.area),
        mm_(geometry.metrics->logicalDpiX() / 25.4),
        // The label font draws nearly every line: what it lacks (another
        // script) takes a quarter of the bound.
        shaped_(geometry.metrics, false, geometry.text_cache_bytes / 4),
        typesetter_(geometry.text_cache_bytes == 0 ? 1.0
                                                   : static_cast<double>(geometry.text_cache_bytes) /
                                                         static_cast<double>(LabelTypesetter::kCacheBytes)) {
    if (labels_.roll) return;  // the page is the label
    const auto sheet = page_millimetres(run.definition().page);
    const double across = labels_.columns * labels_.width + (labels_.columns - 1) * labels_.gap_x;
    const double down = labels_.rows * labels_.height + (labels_.rows - 1) * labels_.gap_y;
    left_ = labels_.margin_left.value_or((sheet.width - across) / 2);
    top_ = labels_.margin_top.value_or((sheet.height - down) / 2);
  }

  void start_paginating(PageBreaks& breaks) override { breaks_ = &breaks; }
  void start_painting(PageCanvas& canvas, int, int) override { canvas_ = &canvas; }
  void finish_page() override {}
  std::int64_t shortened_labels() const override { return shortened_; }

  // Page 1 exists even for an empty selection, so every output exists.
  void begin() override {
    slot_ = 0;
    if (breaks_ != nullptr) breaks_->page_begins();
  }

  void row(const RowView& row) override {
    // The next page opens only when a row needs it, so a last sheet that is exactly full leaves no
    // empty page behind. With 24 labels a sheet, the 25th row opens page two.
    if (slot_ == per_page()) {
      if (breaks_ != nullptr) breaks_->page_begins();
      slot_ = 0;
    }
    if (canvas_ != nullptr) draw(row, slot_);
    ++slot_;
  }

 private:
  int per_page() const { return labels_.columns * labels_.rows; }

  // Millimetres from the area's top left to device units.
  QPointF at(double x, double y) const { return {area_.left() + x * mm_, area_.top() + y * mm_}; }

  void draw(const RowView& row, int slot) {
    const int column = slot % labels_.columns;
    const int line = slot / labels_.columns;
    // The label's text box, in millimetres from the area's top left.
    const double left = left_ + column * (labels_.width + labels_.gap_x) + labels_.padding;
    const double top = top_ + line * (labels_.height + labels_.gap_y) + labels_.padding;
    const double width = labels_.width - 2 * labels_.padding;
    const double height = labels_.height - 2 * labels_.padding;
    const auto& barcode = labels_.barcode;
    const double strip = barcode ? std::max(barcode->height, barcode->datamatrix) : 0.0;
    // The DataMatrix wants a module of white above it too.
    std::optional<BarcodeModules> matrix;
    double gap = kStripGap;
    if (barcode && barcode->datamatrix > 0) {
      matrix = encoder_.encode(Symbology::DataMatrix, run_.barcode_text().expand(row));
      if (matrix) gap = std::max(gap, barcode->datamatrix / matrix->columns);
    }
    const double text_height = barcode ? height - strip - gap : height;

    texts_.clear();
    for (std::size_t i = 0; i < labels_.lines.size(); ++i) {
      if (!run_.label_line_shown(i, row)) continue;
      const auto& definition = labels_.lines[i];
      texts_.push_back({run_.label_lines()[i].expand(row), definition.size, definition.bold, definition.max_lines,
                        definition.min_size.value_or(0.0), definition.shorten});
    }
    const double scale = mm_ / kPointsPerMillimetre;  // device units per point
    const auto fitted = typesetter_.fit_label(
        texts_, QSizeF(width * kPointsPerMillimetre, std::max(0.0, text_height) * kPointsPerMillimetre));
    if (typesetter_.shortened()) ++shortened_;
    draw_label(*canvas_, shaped_, typesetter_, at(left, top), scale, fitted);
    if (barcode) draw_strip(row, *barcode, matrix, left, top + height - strip, width, strip);
  }

  // The strip along the label's bottom: the bars and their caption at the
  // left, the DataMatrix at the right. The bars keep their quiet zones in
  // whole modules as drawn (a device rounds a module to its own units): from
  // the label's edge and before the caption.
  void draw_strip(const RowView& row, const LabelBarcode& barcode, const std::optional<BarcodeModules>& matrix,
                  double left, double top, double width, double strip) {
    const auto data = run_.barcode_text().expand(row);
    double bars_width = width;
    if (barcode.datamatrix > 0) {
      bars_width -= barcode.datamatrix + kQuietModules * barcode.module;
      if (matrix) {
        const double module = barcode.datamatrix / matrix->columns;
        draw_barcode(*canvas_, *matrix, at(left + width - barcode.datamatrix, top + strip - barcode.datamatrix),
                     module * mm_, module * mm_);
      }
    }
    double caption_left = left;
    const double bars_top = top + strip - barcode.height;
    if (const auto bars = encoder_.encode(Symbology::Code128, data)) {
      const auto placed = place_bars(barcode.module, bars->columns, bars_width, labels_.padding);
      // On a whole device unit, never left of where the quiet zone ends,
      // and the caption its quiet zone after the bars as drawn.
      QPointF origin = at(left + placed.inset, bars_top);
      origin.setX(std::ceil(origin.x()));
      draw_barcode(*canvas_, *bars, origin, placed.module * mm_, barcode.height * mm_);
      const double bars_end = origin.x() + (bars->columns + kQuietModules) * snapped_module(placed.module * mm_);
      caption_left = (bars_end - area_.left()) / mm_;
    }
    const double caption_width = left + bars_width - caption_left;
    if (caption_width <= 0) return;
    const auto& caption = typesetter_.fit_text(run_.barcode_caption().expand(row), barcode.caption_size, true, 1,
                                               caption_width * kPointsPerMillimetre);
    const double middle = bars_top + barcode.height / 2 - caption.line_height / kPointsPerMillimetre / 2;
    draw_label(*canvas_, shaped_, typesetter_, at(caption_left, middle), mm_ / kPointsPerMillimetre, {caption}, false);
  }

  struct PlacedBars {
    double module;  // asked of the device, mm
    double drawn;   // as the device draws it, mm
    double inset;   // from the text box's left to the first bar, mm
  };

  // The widest module up to `wanted` whose symbol and quiet zones fit
  // `room` mm, the quiet zone before the bars counting the `edge` mm of the
  // label left of the text box.
  PlacedBars place_bars(double wanted, int columns, double room, double edge) const {
    const auto placed = [&](double module) {
      const double drawn = snapped_module(module * mm_) / mm_;
      // A device unit more: the bars begin on a whole one.
      const double inset = std::max(0.0, kQuietModules * drawn - edge) + 1 / mm_;
      return PlacedBars{module, drawn, inset};
    };
    const auto fits = [&](const PlacedBars& bars) {
      return bars.inset + (columns + kQuietModules) * bars.drawn <= room + 1e-9;
    };
    auto bars = placed(wanted);
    if (fits(bars)) return bars;
    // Narrower bars where the symbol would not fit, never wider ones: step
    // down a device unit at a time.
    for (double units = snapped_module(wanted * mm_) - 1; units >= 1; --units) {
      bars = placed(units / mm_);
      if (fits(bars)) return bars;
    }
    return placed(1 / mm_);
  }

  const ReportRun& run_;
  const LabelLayout& labels_;
  QRectF area_;
  double mm_;
  double left_{0};
  double top_{0};
  PageBreaks* breaks_{nullptr};
  ShapedTextCache shaped_;
  LabelTypesetter typesetter_;
  BarcodeEncoder encoder_;
  PageCanvas* canvas_{nullptr};
  std::vector<LabelText> texts_;
  int slot_{0};
  std::int64_t shortened_{0};
};

}  // namespace

std::unique_ptr<PageLayout> make_label_layout(const ReportRun& run, const PageGeometry& geometry) {
  return std::make_unique<LabelSheet>(run, geometry);
}

}  // namespace host::report::detail

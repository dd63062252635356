/*
 * Encodes text through zint into dark rectangles counted in whole modules, then paints them at
 * device size. The encoder keeps one zint symbol and clears it for each encode; the result copies
 * the rectangles out, so it stays valid after the next call.
 */
#include "host/report/pages/barcode.h"

#include <zint.h>

#include <algorithm>
#include <cmath>

#include "host/report/pages/page_canvas.h"

namespace host::report::detail {

struct BarcodeEncoder::Symbol {
  zint_symbol* symbol{ZBarcode_Create()};
  ~Symbol() { ZBarcode_Delete(symbol); }
};

BarcodeEncoder::BarcodeEncoder() : symbol_(std::make_unique<Symbol>()) {
  if (symbol_->symbol == nullptr) throw std::bad_alloc();
}

BarcodeEncoder::~BarcodeEncoder() = default;

std::optional<BarcodeModules> BarcodeEncoder::encode(Symbology symbology, std::string_view data) {
  // Empty data returns nothing and leaves error_ empty, while a failed encoding returns nothing
  // with zint's message in it.
  error_.clear();
  if (data.empty()) return std::nullopt;
  zint_symbol* symbol = symbol_->symbol;
  ZBarcode_Clear(symbol);
  symbol->symbology = symbology == Symbology::Code128 ? BARCODE_CODE128 : BARCODE_DATAMATRIX;
  symbol->show_hrt = 0;  // the layout prints the caption in its own font
  symbol->input_mode = UNICODE_MODE;
  // Quiet zones are the layout's: the label's padding and the gap before
  // the caption.
  symbol->output_options = BARCODE_NO_QUIET_ZONES;
  symbol->whitespace_width = 0;
  symbol->whitespace_height = 0;
  symbol->border_width = 0;
  if (symbology == Symbology::DataMatrix) symbol->option_3 = DM_SQUARE;
  const int status = ZBarcode_Encode_and_Buffer_Vector(symbol, reinterpret_cast<const unsigned char*>(data.data()),
                                                       static_cast<int>(data.size()), 0);
  // Status values below ZINT_ERROR are warnings and the symbol is still used. The size checks also
  // keep the divisions below from dividing by zero.
  if (status >= ZINT_ERROR || symbol->vector == nullptr || symbol->width <= 0 || symbol->rows <= 0) {
    error_ = symbol->errtxt;
    return std::nullopt;
  }
  // Vector output is in its own scale: back to modules.
  BarcodeModules modules;
  modules.columns = symbol->width;
  // Code 128 counts as one row, so unit_y is the full height and a full-height bar comes out 1
  // high; draw_barcode stretches a single row to row_height.
  modules.rows = symbology == Symbology::Code128 ? 1 : symbol->rows;
  const double unit_x = symbol->vector->width / symbol->width;
  const double unit_y = symbol->vector->height / modules.rows;
  for (const auto* rect = symbol->vector->rectangles; rect != nullptr; rect = rect->next) {
    modules.dark.emplace_back(std::round(rect->x / unit_x), std::round(rect->y / unit_y),
                              std::round(rect->width / unit_x), std::round(rect->height / unit_y));
  }
  return modules;
}

// Rounds down unless the size is within a quarter of the next whole unit: 2.8 gives 3, 2.7 gives
// 2, and 0.4 is raised to 1.
double snapped_module(double module) { return std::max(1.0, std::floor(module + 0.25)); }

void draw_barcode(PageCanvas& canvas, const BarcodeModules& modules, QPointF origin, double module, double row_height) {
  const double unit = snapped_module(module);
  const double row = modules.rows == 1 ? std::max(1.0, std::round(row_height)) : unit;
  // A whole origin and whole unit sizes put every edge on a whole coordinate, so equal modules are
  // painted equally wide.
  const double left = std::round(origin.x());
  const double top = std::round(origin.y());
  std::vector<QRectF> rects;
  rects.reserve(modules.dark.size());
  for (const auto& dark : modules.dark) {
    rects.emplace_back(left + dark.x() * unit, top + dark.y() * row, dark.width() * unit, dark.height() * row);
  }
  canvas.fill_rects(rects);
}

}  // namespace host::report::detail

#pragma once
// Barcodes as modules: libzint encodes, the layout places, and a canvas
// fills the bars as rectangles (vectors in a PDF or on a printer, pixels on
// an image).
#include <QPointF>
#include <QRectF>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::report::detail {

class PageCanvas;

enum class Symbology { Code128, DataMatrix };

// A symbol's dark parts, in modules from its top left: `columns` x `rows`
// modules (a linear symbol has one row, as tall as the layout makes it).
struct BarcodeModules {
  int columns{0};
  int rows{0};
  std::vector<QRectF> dark;
};

// One libzint symbol, reused from text to text.
class BarcodeEncoder {
 public:
  BarcodeEncoder();
  ~BarcodeEncoder();
  BarcodeEncoder(const BarcodeEncoder&) = delete;
  BarcodeEncoder& operator=(const BarcodeEncoder&) = delete;

  // The modules of `data`; nullopt for an empty text or one the symbology
  // can not hold (libzint's reason in error()).
  std::optional<BarcodeModules> encode(Symbology symbology, std::string_view data);
  const std::string& error() const { return error_; }

 private:
  struct Symbol;
  std::unique_ptr<Symbol> symbol_;
  std::string error_;
};

// Fills the modules at `origin` (device units), each `module` units wide
// and `row_height` tall. Edges and module widths are whole device units
// (at least one): a module that straddles a pixel would blur into grey on
// an image and scan as a wider or narrower bar.
void draw_barcode(PageCanvas& canvas, const BarcodeModules& modules, QPointF origin, double module, double row_height);
// The width `draw_barcode` gives `columns` modules of `module` device units.
double snapped_module(double module);

}  // namespace host::report::detail

#include "host/report/printing/system_printer.h"

#include <QPrinter>

#include <cmath>
#include <cstdio>
#include <vector>

#include "host/report/engine/report_error.h"
#include "host/report/pages/paged_document.h"
#include "host/report/printing/print_service.h"

namespace host::report::printing {
namespace {

// The parts of a page that hold something, in millimetres from the
// sheet's top left corner: each label's area inside its padding, or the
// page's text area.
struct Part {
  QRectF area;
  int row{0}, column{0};  // of a label, from 1; 0 for the text area
};

std::vector<Part> content_of(const PagedDocument& document) {
  const QRectF sheet = document.page_layout().fullRect(QPageLayout::Millimeter);
  const auto& labels = document.definition().labels;
  if (!labels) {
    return {{sheet.marginsRemoved(
        QMarginsF(kMarginMillimetres, kMarginMillimetres, kMarginMillimetres, kMarginMillimetres))}};
  }
  // Placed as the label sheet places them: margins not given centre the grid.
  const double across = labels->columns * labels->width + (labels->columns - 1) * labels->gap_x;
  const double down = labels->rows * labels->height + (labels->rows - 1) * labels->gap_y;
  const double left = labels->margin_left.value_or((sheet.width() - across) / 2);
  const double top = labels->margin_top.value_or((sheet.height() - down) / 2);
  std::vector<Part> parts;
  for (int row = 0; row < labels->rows; ++row) {
    for (int column = 0; column < labels->columns; ++column) {
      const QRectF label(left + column * (labels->width + labels->gap_x), top + row * (labels->height + labels->gap_y),
                         labels->width, labels->height);
      const double padding = labels->padding;
      parts.push_back({label.marginsRemoved(QMarginsF(padding, padding, padding, padding)), row + 1, column + 1});
    }
  }
  return parts;
}

std::string millimetres(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  std::string shown = text;
  for (auto& c : shown)
    if (c == '.') c = ',';
  return shown;
}

// The message for the parts the printer cannot reach, or empty.
std::string unreachable(const PagedDocument& document, const QPrinter& printer, const std::string& queue) {
  const QPageLayout layout = printer.pageLayout();
  QPageLayout in_mm(layout.pageSize(), layout.orientation(), layout.minimumMargins(), layout.units());
  in_mm.setUnits(QPageLayout::Millimeter);
  const QMarginsF hardware = in_mm.margins();
  const QRectF sheet = document.page_layout().fullRect(QPageLayout::Millimeter);
  const QRectF printable = sheet.marginsRemoved(hardware);
  // A hundredth of a millimetre is rounding, not a lost line.
  const QRectF tolerant = printable.marginsAdded(QMarginsF(0.01, 0.01, 0.01, 0.01));
  int cut = 0;
  const Part* first = nullptr;
  const auto parts = content_of(document);
  for (const auto& part : parts) {
    if (tolerant.contains(part.area)) continue;
    ++cut;
    if (first == nullptr) first = &part;
  }
  if (cut == 0) return {};
  const std::string edges = "a impressora '" + queue + "' não imprime a menos de " + millimetres(hardware.left()) +
                            " mm (esquerda), " + millimetres(hardware.top()) + " mm (topo), " +
                            millimetres(hardware.right()) + " mm (direita) e " + millimetres(hardware.bottom()) +
                            " mm (base) da borda da folha";
  if (first->row == 0) return "Parte do texto das páginas não será impressa: " + edges + ".";
  return "Parte de " + std::to_string(cut) + " de " + std::to_string(parts.size()) +
         " etiquetas de cada folha não será impressa (a primeira na linha " + std::to_string(first->row) + ", coluna " +
         std::to_string(first->column) + "): " + edges + ". As etiquetas não são deslocadas.";
}

}  // namespace

void check_printer_ready(const std::string& queue) { check_queue_accepts(queue); }

void print_on_system_printer(PagedDocument& document, QPrinter& printer,
                             const std::function<void(const std::string&)>& warn, bool refuse_cut) {
  const std::string queue = printer.printerName().toStdString();
  const std::string title = printer.docName().toStdString();
  check_queue_accepts(queue);
  const int before = newest_job(queue);
  // The pages are laid out from the sheet's edge (PagedDocument::print):
  // in the printer's own mode its margins would move them.
  printer.setFullPage(true);
  QPageLayout layout = document.page_layout();
  layout.setMode(QPageLayout::FullPageMode);
  printer.setPageLayout(layout);
  if (const auto message = unreachable(document, printer, queue); !message.empty()) {
    if (refuse_cut && document.definition().labels) {
      throw ReportError(message +
                        " Nada foi impresso (para imprimir assim mesmo, defina [labels] print_cut_labels = yes).");
    }
    if (warn) warn(message);
  }
  document.print(printer);
  const std::string refusal = last_refusal();
  if (printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted)
    throw ReportError("A impressão na impressora '" + queue + "' falhou" + (refusal.empty() ? "" : ": " + refusal) +
                      ".");
  check_job_taken(queue, before, title, refusal);
  // Taken, but a paused queue keeps it: printed is not what it is.
  if (const auto held = held_queue_message(queue); !held.empty() && warn) warn(held);
}

}  // namespace host::report::printing

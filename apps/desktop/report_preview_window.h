#pragma once
// The desktop preview of a report: its pages painted from the run's spool
// only as they are shown (the first one as soon as the query ends, whatever
// the report's size), the page count, zoom (fit width when it opens), page
// setup (the pages laid out again from the spool), and print or save as PDF
// from the same spool, without querying again.
#include <QDialog>
#include <QPointer>

#include <functional>

#include "host/report/pages/paged_document.h"
#include "host/report/pages/paged_outputs.h"

class QLabel;
class QScrollArea;
class QSpinBox;
class QToolBar;

namespace desktop {

class ReportPreviewWindow final : public QDialog {
 public:
  // What the window's print and save buttons run (the front-end's own
  // dialogs and progress); they throw as a run does.
  struct Outputs {
    std::function<void(host::report::PagedDocument&)> print;
    std::function<void(host::report::PagedDocument&)> save_pdf;
  };

  ReportPreviewWindow(host::report::PagedDocument& document, Outputs outputs, QWidget* parent = nullptr);

  int current_page() const { return page_; }
  void show_page(int page);
  // Zoom: device pixels per page pixel at 96 dpi; fit_width() chooses it.
  double zoom() const { return zoom_; }
  void set_zoom(double zoom);
  void fit_width();
  void set_orientation(host::report::PageOrientation orientation);
  // The text of the page counter ("Página 1 de 12").
  QString page_counter() const;

 protected:
  void done(int result) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void render();
  void run_output(const std::function<void(host::report::PagedDocument&)>& output);

  host::report::PagedDocument& document_;
  Outputs outputs_;
  QToolBar* tools_;
  QScrollArea* scroll_;
  QLabel* image_;
  QSpinBox* page_box_;
  QLabel* count_;
  int page_{1};
  double zoom_{1.0};
  bool fitting_width_{true};
};

}  // namespace desktop

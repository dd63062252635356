/*
 * Shows a paged document one page at a time and lets the user move, zoom, turn the paper, print or
 * save as PDF. Page, zoom and orientation changes lead to render(), which asks the document for an
 * image of page_ at the resolution zoom_ calls for and puts it in the label inside the scroll
 * area. fitting_width_ decides whether a resize chooses the zoom again or leaves the user's choice
 * alone. The output buttons go through run_output(), which turns exceptions into messages.
 */
#include "apps/desktop/report_preview_window.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "apps/desktop/qt_text.h"
#include "apps/desktop/status_line.h"
#include "apps/desktop/window_placement.h"

namespace desktop {
namespace {
// Zoom 1.0 means 96 pixels per inch, the base both for fitting the width and for the rendering
// resolution.
constexpr int kScreenDpi = 96;
constexpr double kMinZoom = 0.25, kMaxZoom = 4.0;
const QString kPlacement = QStringLiteral("visualizacao");
}  // namespace

// The document is held by reference and must outlive the window. The order below matters: the
// scroll area and the image label have to exist before the page box gets its range, because that
// can already paint a page.
ReportPreviewWindow::ReportPreviewWindow(host::report::PagedDocument& document, Outputs outputs, QWidget* parent)
    : QDialog(parent), document_(document), outputs_(std::move(outputs)) {
  setObjectName(QStringLiteral("reportPreview"));
  setWindowTitle(qt_text(document.definition().title));
  setWindowFlag(Qt::WindowMaximizeButtonHint);

  // Two rows, so that every tool stays in sight (and its keys working) in
  // a window as narrow as the smallest screen's: the outputs and the page
  // setup, then the pages and the zoom.
  auto* outputs_bar = new QToolBar(this);
  outputs_bar->setObjectName(QStringLiteral("previewOutputs"));
  tools_ = new QToolBar(this);
  tools_->setObjectName(QStringLiteral("previewPages"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(outputs_bar);
  layout->addWidget(tools_);

  auto add_to = [&](QToolBar* bar, const QString& text, const QString& name, QKeySequence key, auto&& slot) {
    QAction* action = bar->addAction(text);
    action->setObjectName(name);
    // A standard key may have no binding on some platform; the action then keeps its default
    // tooltip. With one, "&Imprimir..." gives "Imprimir... (Ctrl+P)".
    if (!key.isEmpty()) {
      action->setShortcut(key);
      // A tooltip is read as it stands: no access-key marks in it.
      action->setToolTip(QString(text).remove(QLatin1Char('&')) + QStringLiteral(" (") +
                         key.toString(QKeySequence::NativeText) + QStringLiteral(")"));
    }
    connect(action, &QAction::triggered, this, slot);
    return action;
  };
  auto add = [&](const QString& text, const QString& name, QKeySequence key, auto&& slot) {
    return add_to(tools_, text, name, key, slot);
  };
  add_to(outputs_bar, QStringLiteral("&Imprimir..."), QStringLiteral("previewPrint"), QKeySequence(QKeySequence::Print),
         [this] { run_output(outputs_.print); });
  add_to(outputs_bar, QStringLiteral("&Salvar PDF..."), QStringLiteral("previewSave"), QKeySequence(QKeySequence::Save),
         [this] { run_output(outputs_.save_pdf); });
  add(QStringLiteral("Primeira"), QStringLiteral("previewFirst"), QKeySequence(Qt::CTRL | Qt::Key_Home),
      [this] { show_page(1); });
  // The previous and next actions may ask for a page outside the document; show_page() brings the
  // number back into range.
  add(QStringLiteral("Anterior"), QStringLiteral("previewPrevious"), QKeySequence(Qt::Key_PageUp),
      [this] { show_page(page_ - 1); });
  page_box_ = new QSpinBox(this);
  page_box_->setObjectName(QStringLiteral("previewPage"));
  // The box reports a number when the entry is finished, not at each digit, so typing 12 does not
  // paint page 1 on the way.
  page_box_->setKeyboardTracking(false);
  page_box_->setAccessibleName(QStringLiteral("Página"));
  tools_->addWidget(page_box_);
  count_ = new QLabel(this);
  count_->setObjectName(QStringLiteral("previewCount"));
  tools_->addWidget(count_);
  connect(page_box_, &QSpinBox::valueChanged, this, [this](int page) { show_page(page); });
  add(QStringLiteral("Próxima"), QStringLiteral("previewNext"), QKeySequence(Qt::Key_PageDown),
      [this] { show_page(page_ + 1); });
  add(QStringLiteral("Última"), QStringLiteral("previewLast"), QKeySequence(Qt::CTRL | Qt::Key_End),
      [this] { show_page(document_.pages()); });
  tools_->addSeparator();
  add(QStringLiteral("Ajustar à largura"), QStringLiteral("previewFitWidth"), QKeySequence(Qt::CTRL | Qt::Key_0),
      [this] { fit_width(); });
  add(QStringLiteral("Ampliar"), QStringLiteral("previewZoomIn"), QKeySequence(QKeySequence::ZoomIn),
      [this] { set_zoom(zoom_ * 1.25); });
  add(QStringLiteral("Reduzir"), QStringLiteral("previewZoomOut"), QKeySequence(QKeySequence::ZoomOut),
      [this] { set_zoom(zoom_ / 1.25); });
  // Page setup as the spool can honour it: the pages are laid out again.
  // One choice of two, read and moved by arrows as a radio group.
  auto* orientation = new QWidget(this);
  orientation->setObjectName(QStringLiteral("previewOrientation"));
  orientation->setAccessibleName(QStringLiteral("Orientação"));
  auto* orientation_layout = new QHBoxLayout(orientation);
  orientation_layout->setContentsMargins(4, 0, 4, 0);
  for (const auto& [text, name, value] : {std::tuple{QStringLiteral("&Retrato"), QStringLiteral("previewPortrait"),
                                                     host::report::PageOrientation::Portrait},
                                          std::tuple{QStringLiteral("&Paisagem"), QStringLiteral("previewLandscape"),
                                                     host::report::PageOrientation::Landscape}}) {
    auto* choice = new QRadioButton(text, orientation);
    choice->setObjectName(name);
    // Set before the signal is connected, so showing the document's present orientation does not
    // count as a choice by the user.
    choice->setChecked(document.page_setup().orientation == value);
    orientation_layout->addWidget(choice);
    connect(choice, &QRadioButton::toggled, this, [this, value](bool on) {
      // A change makes both buttons emit toggled, one turning off and one turning on; acting on
      // the latter alone lays the pages out once.
      if (on) set_orientation(value);
    });
  }
  outputs_bar->addSeparator();
  outputs_bar->addWidget(orientation);
  outputs_bar->addSeparator();
  add_to(outputs_bar, QStringLiteral("&Fechar"), QStringLiteral("previewClose"), QKeySequence(Qt::Key_Escape),
         [this] { reject(); });

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("previewArea"));
  scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  scroll_->setBackgroundRole(QPalette::Dark);
  // Fit width follows the room the page has, whenever it changes.
  scroll_->viewport()->installEventFilter(this);
  image_ = new QLabel(scroll_);
  image_->setObjectName(QStringLiteral("previewImage"));
  scroll_->setWidget(image_);
  layout->addWidget(scroll_, 1);

  // As large as the main window the first time, within the screen always.
  const QWidget* main = parent != nullptr ? parent->window() : nullptr;
  place_window(*this, kPlacement, main != nullptr ? main->size() : QSize(1024, 720), main);
  // The box starts at 0, so the new minimum moves it to 1 and its signal calls show_page(). The
  // upper bound is at least 1 to keep the range valid for a document without pages.
  page_box_->setRange(1, std::max(1, document.pages()));
  count_->setText(page_counter());
  page_box_->setAccessibleDescription(count_->text().trimmed());
  page_box_->installEventFilter(this);
  fit_width();
}

QString ReportPreviewWindow::page_counter() const {
  return QStringLiteral(" de %1 ").arg(QLocale().toString(document_.pages()));
}

void ReportPreviewWindow::show_page(int page) {
  // std::clamp needs a lower bound not above the upper one, so a count of 0 is raised to 1. In a
  // report of 12 pages, 0 becomes 1 and 13 becomes 12.
  page = std::clamp(page, 1, std::max(1, document_.pages()));
  // page_ starts at 1, so the number alone cannot tell whether page 1 was painted; an empty pixmap
  // means it was not.
  if (page == page_ && !image_->pixmap().isNull()) return;
  page_ = page;
  render();
}

void ReportPreviewWindow::set_zoom(double zoom) {
  // A zoom chosen by the user ends fit width; otherwise the next resize would overwrite it.
  fitting_width_ = false;
  zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
  render();
}

void ReportPreviewWindow::fit_width() {
  fitting_width_ = true;
  const double page_width = document_.page_layout().fullRectPixels(kScreenDpi).width();
  // The viewport's width, less room for a vertical scroll bar that may come.
  const int room = scroll_->viewport()->width() - scroll_->verticalScrollBar()->sizeHint().width();
  // For example, a viewport of 1000 pixels and a scroll bar of 16 leave 984; an A4 portrait page
  // is about 794 pixels wide at 96 dpi, so the zoom is about 1.24.
  zoom_ = std::clamp(room / page_width, kMinZoom, kMaxZoom);
  render();
}

// Has the document lay its pages out again, then brings the page box, the counter and page_ in
// line with the new page count. If the document refuses, the error is shown and those three are
// left as they were.
void ReportPreviewWindow::set_orientation(host::report::PageOrientation orientation) {
  auto setup = document_.page_setup();
  if (setup.orientation == orientation) return;
  setup.orientation = orientation;
  try {
    document_.set_page_setup(setup);
  } catch (const std::exception& error) {
    QMessageBox::critical(this, windowTitle(), QString::fromUtf8(error.what()));
    return;
  }
  // If the new layout has fewer pages, the box lowers its own value: at page 12 with 9 pages left
  // it goes to 9, and its signal already moves page_ there.
  page_box_->setRange(1, std::max(1, document_.pages()));
  count_->setText(page_counter());
  page_box_->setAccessibleDescription(count_->text().trimmed());
  page_ = std::clamp(page_, 1, std::max(1, document_.pages()));
  // The page's width has changed, so fit width needs a new zoom. With a fixed zoom, render() is
  // called directly, because show_page() would return early for an unchanged number.
  if (fitting_width_)
    fit_width();
  else
    render();
}

void ReportPreviewWindow::render() {
  if (document_.pages() == 0) return;
  // Zoom 1.25 on a screen with pixel ratio 2 gives 96 * 1.25 * 2 = 240 dpi; the 0.5 rounds to the
  // nearest whole number. The result is kept between 24 and 1200, so zoom 4 at ratio 4, which
  // would be 1536, is painted at 1200.
  const int dpi = std::max(24, static_cast<int>(kScreenDpi * zoom_ * devicePixelRatioF() + 0.5));
  QImage page;
  try {
    page = document_.page_image(page_, std::min(dpi, 1200));
  } catch (const std::exception& error) {
    QMessageBox::critical(this, windowTitle(), QString::fromUtf8(error.what()));
    return;
  }
  // The image has physical pixels; without its ratio, a screen with ratio 2 would show the page at
  // twice the intended size.
  page.setDevicePixelRatio(devicePixelRatioF());
  image_->setPixmap(QPixmap::fromImage(page));
  // The scroll area does not resize its widget, so the label must take the new pixmap's size
  // itself for the scroll bars to match.
  image_->adjustSize();
  // Keeps the box in step with page_ without its signal calling show_page() again from inside the
  // painting.
  const QSignalBlocker quiet(page_box_);
  page_box_->setValue(page_);
}

void ReportPreviewWindow::run_output(const std::function<void(host::report::PagedDocument&)>& output) {
  if (!output) return;
  // Nothing may throw across Qt's signal: the error is shown here.
  try {
    output(document_);
  } catch (const host::report::RunCancelled&) {
    QMessageBox::information(this, windowTitle(), QStringLiteral("Geração do relatório cancelada."));
  } catch (const std::exception& error) {
    show_status(this, QString());
    QMessageBox::critical(this, windowTitle(), QString::fromUtf8(error.what()));
  }
}

void ReportPreviewWindow::done(int result) {
  // Closing passes through here whichever way it is asked for, so the placement is kept while the
  // window is still open.
  keep_placement(*this, kPlacement);
  QDialog::done(result);
}

void ReportPreviewWindow::keyPressEvent(QKeyEvent* event) {
  // Plain Home goes to the top of the page on view; with Ctrl it is the shortcut for the first
  // page and is left to the action.
  if (event->key() == Qt::Key_Home && event->modifiers() == Qt::NoModifier) {
    scroll_->verticalScrollBar()->setValue(0);
    return;
  }
  QDialog::keyPressEvent(event);
}

bool ReportPreviewWindow::eventFilter(QObject* watched, QEvent* event) {
  // The page number box has the focus when the window opens; its text
  // cursor must not keep the first and last page keys for itself.
  if (watched == page_box_ && event->type() == QEvent::ShortcutOverride) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() == Qt::ControlModifier && (key->key() == Qt::Key_Home || key->key() == Qt::Key_End)) {
      // A widget that accepts ShortcutOverride takes the key as ordinary input. Ignoring the event
      // and returning true keeps it from the page box, so Qt goes on to the Ctrl+Home or Ctrl+End
      // action.
      event->ignore();
      return true;
    }
  }
  // Also corrects the fit made in the constructor: the viewport gets its real size when the window
  // is first shown, and that resize arrives here.
  if (watched == scroll_->viewport() && event->type() == QEvent::Resize && fitting_width_) fit_width();
  return QDialog::eventFilter(watched, event);
}

}  // namespace desktop

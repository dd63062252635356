// Screenshots for the documentation, taken on a real X server: the main
// window with the screen open and filled in, the service list with its codes,
// the calendar of a date field, and the first page of the preview. Each
// image is checked before it is kept: the form whole, and not blank.
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QTest>

#include <filesystem>
#include <iostream>

#include "desktop_fixture.h"
#include "host/report/engine/report_definition.h"
#include "host/report/engine/report_engine.h"
#include "module/cli_vmq35000.h"

namespace {

// Enough different colours that something was drawn, not one flat fill.
bool looks_drawn(const QImage& image) {
  // Taking every other pixel in both directions reads about a quarter of the image, enough to
  // count colours. An empty image, as a failed grab gives, adds nothing to the set and so counts
  // as not drawn.
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
  return colours.size() > 16;
}

// What the X server shows around a window (a popup or a dialog included).
QImage screen_around(const QWidget& window, const QRect& also = {}) {
  // Window id 0 stands for the whole screen, so whatever lies on top in this rectangle gets into
  // the picture. The frame geometry brings in the title bar that the window manager draws.
  QRect area = window.frameGeometry();
  // The default rectangle is invalid and leaves the area alone; a valid one widens it to the
  // smallest rectangle around both.
  if (also.isValid()) area = area.united(also);
  return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

// The check comes first, so a blank image leaves no file behind. QImage picks the format from the
// path's suffix.
bool save(const QImage& image, const std::filesystem::path& path) {
  return looks_drawn(image) && image.save(QString::fromStdString(path.string()));
}

int fail(const std::string& why) {
  std::cerr << "desktop_screenshot: " << why << "\n";
  return 1;
}

// Fills a field as a user would: a click near its left edge gives it the focus, Ctrl+A selects the
// old text, and the keys replace it. Callers pass bare digits, 01112026 for 1 November 2026.
void fill(desktop_test::DesktopHost& host, const std::string& name, const QString& keys) {
  QWidget& widget = host.peer(name);
  QTest::mouseClick(&widget, Qt::LeftButton, {}, QPoint(4, widget.height() / 2));
  QApplication::processEvents();
  QTest::keyClick(&widget, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(&widget, keys);
  QApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc < 2) return fail("usage: desktop_screenshot OUTPUT_DIR");
  const std::filesystem::path out = argv[1];
  std::filesystem::create_directories(out);
  try {
    // Declared inside the try block, the host and its widgets are destroyed before the
    // QApplication they depend on, on an early return too.
    desktop_test::DesktopHost host(VMQ_REPORTS_DIR);
    host.window.resize(800, 560);
    if (!QTest::qWaitForWindowExposed(&host.window)) return fail("the main window never showed");
    host.open_screen();
    if (!host.screen_open()) return fail("the screen did not open");
    QTest::qWait(200);
    fill(host, "depIni", QStringLiteral("01112026"));
    fill(host, "depFin", QStringLiteral("30112026"));
    fill(host, "medHoraIni", QStringLiteral("0600"));
    fill(host, "medHoraFim", QStringLiteral("2200"));
    QTest::qWait(200);

    auto& window = host.screen_window();
    const double scale = host.view().scale();
    // The designed 381 × 270 grows with the form's scale: at 1.5 the window must be at least 572 ×
    // 405.
    if (window.width() < qRound(381 * scale) || window.height() < qRound(270 * scale))
      return fail("the screen's window is smaller than designed");
    if (window.scroll_area().viewport()->width() < host.view().width() ||
        window.scroll_area().viewport()->height() < host.view().height())
      return fail("the screen's window does not show the whole form");
    // grab() paints the widget itself, so windows above it do not show. The result is in device
    // pixels: at a pixel ratio of 2 its size would differ from the window's and stop the run here.
    const QImage child = window.grab().toImage();
    if (child.size() != window.size()) return fail("the screen's window was drawn at another size");
    const QImage main_shot = host.window.grab().toImage();
    if (main_shot.size() != host.window.size() || !looks_drawn(main_shot) || !looks_drawn(child))
      return fail("the main window screenshot is blank");
    const auto main_path = out / "screenshot-main.png";
    if (!main_shot.save(QString::fromStdString(main_path.string()))) return fail("can not write " + main_path.string());

    // The service list, its codes whole beside the check boxes.
    const auto list_path = out / "screenshot-search-list.png";
    bool list_saved = false;
    QTest::mouseClick(&host.peer("rbtListaServico"), Qt::LeftButton);
    QApplication::processEvents();
    // Set up before F2 is sent, because the key click returns after the dialog has closed;
    // list_saved is read straight after it.
    desktop_test::on_next_modal([&](QWidget& modal) {
      if (!modal.isVisible() || QApplication::activeWindow() != &modal) return false;
      // Ticks two rows with one left unticked between them, so the picture shows both states.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
      QTest::qWait(200);
      list_saved = save(screen_around(modal), list_path);
      if (auto* dialog = qobject_cast<QDialog*>(&modal)) dialog->reject();
      return true;
    });
    QTest::keyClick(&host.peer("rbtListaServico"), Qt::Key_F2);
    if (!list_saved) return fail("the search list screenshot failed");

    // The calendar of the start date, dropped down by F2.
    QTest::qWait(200);
    fill(host, "depIni", QStringLiteral("01112026"));
    QTest::keyClick(&host.peer("depIni"), Qt::Key_F2);
    QTest::qWait(300);
    // The calendar is a popup and not a modal dialog, so it is looked up here after the key
    // instead of in a handler.
    QWidget* popup = QApplication::activePopupWidget();
    if (popup == nullptr) return fail("the calendar did not open");
    const auto calendar_path = out / "screenshot-calendar.png";
    // The field in screen coordinates, with 8 pixels more at the left, top and right: a 90 × 20
    // field at 100,200 becomes 106 × 28 at 92,192. The picture then shows the calendar together
    // with its field.
    const QRect field(host.peer("depIni").mapToGlobal(QPoint(0, 0)), host.peer("depIni").size());
    if (!save(screen_around(*popup, field.adjusted(-8, -8, 8, 0)), calendar_path))
      return fail("the calendar screenshot failed");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTest::qWait(100);

    auto& screen = host.screen();
    const auto definition_path = screen.SelectedDefinitionPath();
    host::report::ReportJob job(screen, definition_path, host::report::load_definition(definition_path));
    host::report::RunContext context = job.context();
    const auto summary = host::report::render_png_pages(job.definition(), context, out / "preview-pages", 96);
    // Checked before front(), which must not be called on an empty list.
    if (summary.files.empty()) return fail("the preview has no page");
    const QImage page(QString::fromStdString(summary.files.front().string()));
    if (page.isNull() || !looks_drawn(page)) return fail("the preview page is blank");
    const auto preview_path = out / "screenshot-preview.png";
    // Without overwrite_existing a second run into the same folder would throw here.
    std::filesystem::copy_file(summary.files.front(), preview_path, std::filesystem::copy_options::overwrite_existing);
    std::cout << main_path.string() << "\n"
              << list_path.string() << "\n"
              << calendar_path.string() << "\n"
              << preview_path.string() << "\n";
  } catch (const std::exception& error) {
    return fail(error.what());
  }
  return 0;
}

/*
 * Builds the help menu and the two things it opens: a window that renders a Markdown guide and a
 * modal box with version and licence. Showing the guide first looks for a guide window that is
 * already open, then goes through the candidate paths and hands the first one that can be read,
 * with its folder, to a new window. That window places itself while it is built and stores its
 * placement when it ends, both under the same key. If no candidate can be read, a warning lists
 * the paths that were tried.
 */
#include "apps/desktop/help_menu.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

#include "apps/desktop/qt_text.h"
#include "apps/desktop/window_placement.h"
#include "apps/install_layout.h"
#include "apps/version.h"

namespace desktop {

namespace {

const QString kGuideName = QStringLiteral("userGuide");
const QString kGuidePlacement = QStringLiteral("guia");
// The heading the guide opens at: the screen's own section.
const QString kScreenHeading = QStringLiteral("A tela");

// A compressed copy (as a package installs it) goes through gzip, which
// every system that has the package also has.
std::optional<QByteArray> read_compressed(const std::filesystem::path& file) {
  // A gzip that cannot start, runs longer than ten seconds, crashes or ends with a non-zero code
  // gives nullopt, and read_user_guide then goes on to the next candidate.
  QProcess gzip;
  gzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), qt_text(file.string())});
  if (!gzip.waitForFinished(10000) || gzip.exitStatus() != QProcess::NormalExit || gzip.exitCode() != 0)
    return std::nullopt;
  return gzip.readAllStandardOutput();
}

class GuideWindow final : public QDialog {
 public:
  GuideWindow(const UserGuide& guide, QWidget* parent) : QDialog(parent) {
    setObjectName(kGuideName);
    setWindowTitle(QStringLiteral("Guia do usuário — VMQ35000"));
    // Closing frees the window, so the next search by name in show_user_guide finds nothing and
    // reads the guide afresh.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* text = new QTextBrowser(this);
    text->setObjectName(QStringLiteral("userGuideText"));
    text->setOpenExternalLinks(true);
    // Its pictures lie next to it.
    text->setSearchPaths({qt_text(guide.folder.string())});
    text->setMarkdown(guide.markdown);
    text->setAccessibleName(windowTitle());
    layout->addWidget(text);
    // Opened at the heading of the desktop's part.
    for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next()) {
      // Ordinary paragraphs have heading level 0, so the same words in running text do not match.
      // Without a matching heading the guide simply opens at its top.
      if (block.blockFormat().headingLevel() == 0 || block.text() != kScreenHeading) continue;
      QTextCursor cursor(block);
      text->setTextCursor(cursor);
      // The window is not shown yet and has no final layout; the zero timer waits for the event
      // loop, which comes after show(). With the text widget as context, the call is dropped if
      // the widget is gone by then.
      QTimer::singleShot(0, text, [text] { text->ensureCursorVisible(); });
      break;
    }
    place_window(*this, kGuidePlacement, QSize(800, 640), parent);
  }

 protected:
  // Escape and the title bar's close button arrive here too, through QDialog's reject(). The
  // placement is taken before the base class hides the window and its deletion is scheduled.
  void done(int result) override {
    keep_placement(*this, kGuidePlacement);
    QDialog::done(result);
  }
};

}  // namespace

std::vector<std::filesystem::path> user_guide_candidates() {
  const auto dir = app::shipped_files(model_text(QCoreApplication::applicationDirPath())).documentation_dir;
  // Installed next to the other documents; in the build tree, in the source tree's docs/.
  return {dir / "guia-do-usuario.md", dir / "guia-do-usuario.md.gz", dir / "docs" / "guia-do-usuario.md"};
}

std::optional<UserGuide> read_user_guide(const std::vector<std::filesystem::path>& candidates) {
  for (const auto& candidate : candidates) {
    std::error_code ignored;
    // The overload with an error code does not throw: a path that cannot be examined counts as a
    // missing file.
    if (!std::filesystem::is_regular_file(candidate, ignored)) continue;
    std::optional<QByteArray> bytes;
    // Only the last suffix counts: "guia-do-usuario.md.gz" gives ".gz" and is unpacked,
    // "guia-do-usuario.md" gives ".md" and is read as it is.
    if (candidate.extension() == ".gz") {
      bytes = read_compressed(candidate);
    } else if (QFile file(qt_text(candidate.string())); file.open(QIODevice::ReadOnly)) {
      bytes = file.readAll();
    }
    if (bytes) return UserGuide{QString::fromUtf8(*bytes), candidate.parent_path()};
  }
  return std::nullopt;
}

void show_user_guide(QWidget& parent) {
  // The guide window is created as a direct child of this same parent, so a second request raises
  // it instead of opening another.
  if (auto* open = parent.findChild<QDialog*>(kGuideName, Qt::FindDirectChildrenOnly)) {
    open->raise();
    open->activateWindow();
    return;
  }
  const auto candidates = user_guide_candidates();
  const auto guide = read_user_guide(candidates);
  if (!guide) {
    QStringList places;
    for (const auto& candidate : candidates) places << qt_text(candidate.string());
    QMessageBox::warning(&parent, QStringLiteral("Guia do usuário"),
                         QStringLiteral("O guia do usuário não foi encontrado em %1. O manual também está em "
                                        "\"man vmq35000\".")
                             .arg(places.join(QStringLiteral(", "))));
    return;
  }
  auto* window = new GuideWindow(*guide, &parent);
  window->show();
}

void show_about(QWidget& parent) {
  // The tags make the message box treat this string as rich text, hence the escaping of the
  // version text put into it.
  QMessageBox box(QMessageBox::Information, QStringLiteral("Sobre o VMQ35000"),
                  QStringLiteral("<b>VMQ35000 — Mapa de Enteral/Parenteral</b><br>%1")
                      .arg(qt_text(app::version_text()).toHtmlEscaped()),
                  QMessageBox::Ok, &parent);
  box.setObjectName(QStringLiteral("about"));
  box.setInformativeText(
      QStringLiteral("Licença: uso, cópia e alteração permitidos dentro do hospital que encomendou o programa; "
                     "qualquer outro uso precisa da permissão escrita dos detentores dos direitos. "
                     "O programa é fornecido \"como está\", sem garantia de qualquer tipo.\n"
                     "© 2026 desenvolvedores do VMQ35000"));
  box.exec();
}

void add_help_menu(QMainWindow& window) {
  QMenu* help = window.menuBar()->addMenu(QStringLiteral("Aj&uda"));
  help->setObjectName(QStringLiteral("menuAjuda"));
  QAction* guide = help->addAction(QStringLiteral("&Guia do usuário"));
  guide->setObjectName(QStringLiteral("actionGuia"));
  guide->setShortcut(QKeySequence::HelpContents);
  // With the application-wide context the key also works while another window of the program has
  // the focus, such as a form outside the MDI area.
  guide->setShortcutContext(Qt::ApplicationShortcut);
  QObject::connect(guide, &QAction::triggered, &window, [&window] { show_user_guide(window); });
  QAction* about = help->addAction(QStringLiteral("&Sobre o VMQ35000"));
  about->setObjectName(QStringLiteral("actionSobre"));
  QObject::connect(about, &QAction::triggered, &window, [&window] { show_about(window); });
}

}  // namespace desktop

/*
 * A filter in Qt's message handler swallows one font warning and hands the rest to the handler it
 * displaced.
 */
#include "apps/headless/font_warnings.h"

#include <QString>
#include <QtGlobal>

namespace app {
namespace {

QtMessageHandler previous = nullptr;

void filtered(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && message.trimmed().startsWith(QLatin1String("OpenType support missing for"))) return;
  if (previous != nullptr) previous(type, context, message);
}

}  // namespace

void drop_font_support_warnings() {
  const QtMessageHandler installed = qInstallMessageHandler(filtered);
  // Storing filtered itself on a second call would make it recurse forever.
  if (installed != filtered) previous = installed;
}

}  // namespace app

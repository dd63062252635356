/*
 * Tries candidates in turn and returns the first that really resolves to a fixed-pitch face: the
 * system font, a list of known families, then the whole font database.
 */
#include "apps/desktop/fixed_pitch_font.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

namespace desktop {

namespace {

// QFontInfo describes the face Qt actually matched, not the one requested, so a missing family
// replaced by a proportional one fails here.
bool is_fixed(const QFont& font) { return QFontInfo(font).fixedPitch(); }

}  // namespace

QFont fixed_pitch_font() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  if (is_fixed(font)) return font;
  const QStringList families = {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"),
                                QStringLiteral("Noto Sans Mono"),   QStringLiteral("Noto Mono"),
                                QStringLiteral("Droid Sans Mono"),  QStringLiteral("Ubuntu Mono"),
                                QStringLiteral("Source Code Pro"),  QStringLiteral("Courier New"),
                                QStringLiteral("Courier"),          QStringLiteral("monospace")};
  for (const QString& family : families) {
    // Copying the system font keeps its size; only the family changes.
    QFont candidate = font;
    candidate.setFamilies({family});
    candidate.setStyleHint(QFont::Monospace, QFont::PreferMatch);
    if (is_fixed(candidate)) return candidate;
  }
  // Any face the font database itself knows as fixed.
  for (const QString& family : QFontDatabase::families()) {
    if (!QFontDatabase::isFixedPitch(family)) continue;
    QFont candidate = font;
    candidate.setFamilies({family});
    if (is_fixed(candidate)) return candidate;
  }
  // Last resort: the caller may get a proportional font here.
  return font;
}

}  // namespace desktop

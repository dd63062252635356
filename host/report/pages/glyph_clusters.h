#pragma once
// Which characters each glyph of a shaped line shows, for a PDF's text to
// be found and copied as it was written.
#include <QGlyphRun>
#include <QList>
#include <QString>

#include <vector>

#include "host/report/pages/page_canvas.h"

class QTextLayout;

namespace host::report::detail {

// The clusters of `runs`, the glyph runs `layout` (of `text`, one line)
// made; by run, in glyph order, covering every glyph and every character.
std::vector<std::vector<GlyphCluster>> glyph_clusters(QTextLayout& layout, const QString& text,
                                                      const QList<QGlyphRun>& runs);

}  // namespace host::report::detail

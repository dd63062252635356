#pragma once
// PNG files of report pages. Pages are black text and lines on white, so
// an 8-bit grey image with no row filter is small and quick to write: the
// general-purpose image writer tries five filters on every row of a
// full-colour image and spent most of a preview's time there.
#include <QImage>

#include <string>

namespace host::report::detail {

// `page` in any format, black on white; it is written as 8-bit grey.
std::string encode_page_png(const QImage& page);

}  // namespace host::report::detail

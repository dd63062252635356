#pragma once
// PNG files of report pages. Pages are black text and lines on white, so
// an 8-bit grey image with no row filter, its rows told as copies of the
// row above or as runs, is small and quick; the general-purpose encoder
// tries five filters on every row of a full-colour image and spent most of
// a preview's time there, and a general deflate most of what remained.
#include <QImage>

#include <string>

namespace host::report::detail {

// `page` in any format, black on white; it is written as 8-bit grey.
std::string encode_page_png(const QImage& page);

}  // namespace host::report::detail

#pragma once
// Deflate in the zlib format, what a PDF's FlateDecode and a PNG's IDAT
// read, at one level of libdeflate (1 .. 12).
#include <cstddef>
#include <string>
#include <string_view>

struct libdeflate_compressor;

namespace host::report::detail {

class ZlibDeflate {
 public:
  // Throws std::bad_alloc when the compressor's state cannot be had.
  explicit ZlibDeflate(int level);
  ~ZlibDeflate();
  ZlibDeflate(const ZlibDeflate&) = delete;
  ZlibDeflate& operator=(const ZlibDeflate&) = delete;

  // `data` deflated at the start of `buffer`, grown to the worst case and
  // never shrunk (a buffer kept from call to call is made once); the
  // number of bytes written.
  std::size_t compress(std::string_view data, std::string& buffer) const;
  std::string compress(std::string_view data) const;

 private:
  libdeflate_compressor* handle_;
};

}  // namespace host::report::detail

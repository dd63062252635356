/*
 * Wraps one libdeflate compressor, allocated in the constructor and freed in the destructor; the
 * string-returning compress runs through the one that fills a caller's buffer.
 */
#include "host/report/pages/zlib_deflate.h"

#include <libdeflate.h>

#include <new>

namespace host::report::detail {

ZlibDeflate::ZlibDeflate(int level) : handle_(libdeflate_alloc_compressor(level)) {
  if (handle_ == nullptr) throw std::bad_alloc();
}

ZlibDeflate::~ZlibDeflate() { libdeflate_free_compressor(handle_); }

std::size_t ZlibDeflate::compress(std::string_view data, std::string& buffer) const {
  if (const auto bound = libdeflate_zlib_compress_bound(handle_, data.size()); buffer.size() < bound)
    buffer.resize(bound);
  const std::size_t size = libdeflate_zlib_compress(handle_, data.data(), data.size(), buffer.data(), buffer.size());
  // The bound holds for any input, so a zero (no room) cannot happen.
  if (size == 0) throw std::bad_alloc();
  return size;
}

std::string ZlibDeflate::compress(std::string_view data) const {
  std::string out;
  // The inner call first grows out to the worst case and reports the bytes written; the outer
  // resize then cuts off the unused tail.
  out.resize(compress(data, out));
  return out;
}

}  // namespace host::report::detail

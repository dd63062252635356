#include "host/report/engine/atomic_file_device.h"

#include "host/report/engine/report_error.h"

namespace host::report {

AtomicFileDevice::AtomicFileDevice(AtomicFile& file) : file_(file) { open(QIODevice::WriteOnly); }

qint64 AtomicFileDevice::readData(char* /*data*/, qint64 /*size*/) { return -1; }

qint64 AtomicFileDevice::writeData(const char* data, qint64 size) {
  if (error_) return -1;
  // No exception may cross Qt's writer: the error waits for check().
  try {
    file_.write(std::string_view(data, static_cast<std::size_t>(size)));
  } catch (const ReportError& error) {
    error_ = error.what();
    return -1;
  }
  return size;
}

void AtomicFileDevice::check() const {
  if (error_) throw ReportError(*error_);
}

}  // namespace host::report

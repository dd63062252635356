#pragma once
// An AtomicFile as a QIODevice, for Qt writers that take a device (the PDF
// writer, image writers). Qt's writers go on after a failed write and
// report nothing, so the device keeps the first error and check() raises it
// once the writer is done: a full disk or a file size limit is never taken
// for a complete file.
#include <QIODevice>

#include <optional>
#include <string>

#include "host/report/engine/atomic_file.h"

namespace host::report {

class AtomicFileDevice final : public QIODevice {
 public:
  explicit AtomicFileDevice(AtomicFile& file);
  bool isSequential() const override { return true; }
  // Throws the first write error (ReportError naming the file and the reason).
  void check() const;

 protected:
  qint64 readData(char* data, qint64 size) override;
  qint64 writeData(const char* data, qint64 size) override;

 private:
  AtomicFile& file_;
  std::optional<std::string> error_;
};

}  // namespace host::report

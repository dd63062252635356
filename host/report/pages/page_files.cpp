#include "host/report/pages/page_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/report/engine/report_error.h"
#include "host/report/engine/system_error_text.h"
#include "host/report/engine/usable_cpus.h"
#include "host/report/pages/png_encoder.h"

namespace host::report::detail {
namespace {
[[noreturn]] void fail(const std::filesystem::path& shown, int error) {
  throw ReportError("Não foi possível gravar o arquivo '" + shown.string() + "': " + system_error_text(error) + ".");
}

// A new file in the pages' staging folder: every write and the close
// checked; the folder is synced once for all pages in finish().
void write_new_file(const std::filesystem::path& path, const std::string& bytes, const std::filesystem::path& shown) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) fail(shown, errno);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const auto n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      fail(shown, error);
    }
    done += static_cast<std::size_t>(n);
  }
  // The disk starts on the page now, while the next ones are painted, so
  // the one sync at the end has little left to wait for. Only a start:
  // errors are the sync's to tell.
  ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  if (::close(fd) != 0) fail(shown, errno);
}

}  // namespace

std::size_t PageFileWriter::threads_for(std::size_t image_bytes) { return threads_for(image_bytes, usable_cpus()); }

std::size_t PageFileWriter::threads_for(std::size_t image_bytes, std::size_t cores) {
  constexpr std::size_t kBudget = std::size_t{96} << 20;
  // A thread holds its page image and, while encoding, the grey rows and
  // the compressed page: each at most a quarter of the image.
  const std::size_t per_thread = std::max<std::size_t>(image_bytes + image_bytes / 2, 1);
  return std::clamp<std::size_t>(std::min(cores, kBudget / per_thread), 1, kMaxThreads);
}

PageFileWriter::PageFileWriter(std::filesystem::path folder, MakePainter make_painter, std::size_t threads)
    : folder_(std::move(folder)), make_painter_(std::move(make_painter)) {
  for (std::size_t i = 0; i < std::max<std::size_t>(threads, 1); ++i) threads_.emplace_back([this] { work(); });
}

PageFileWriter::~PageFileWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  changed_.notify_all();
  threads_.clear();  // joins
}

void PageFileWriter::rethrow_locked() {
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

void PageFileWriter::write(int page, std::filesystem::path path, std::filesystem::path shown) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return queue_.size() < threads_.size() || error_; });
  rethrow_locked();
  queue_.push_back({page, std::move(path), std::move(shown)});
  changed_.notify_all();
}

void PageFileWriter::finish() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return (queue_.empty() && busy_ == 0) || error_; });
  rethrow_locked();
  // One sync for all the pages (a sync per page costs more than its
  // encoding); its error is the file system's first write error since.
  const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) fail(folder_, errno);
  const int synced = ::syncfs(fd);
  const int error = errno;
  ::close(fd);
  if (synced != 0) fail(folder_, error);
}

void PageFileWriter::work() {
  // Made here, so that everything this thread paints with (fonts, shaped
  // texts) is its own from the start.
  std::unique_ptr<PagedDocument::ImagePainter> painter;
  std::exception_ptr made;
  try {
    painter = make_painter_();
  } catch (...) {
    made = std::current_exception();
  }
  std::unique_lock lock(mutex_);
  if (made) {
    // A painter that can not be made fails the run as a page would.
    if (!error_) error_ = made;
    changed_.notify_all();
    return;
  }
  for (;;) {
    changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    ++busy_;
    lock.unlock();
    std::exception_ptr failure;
    try {
      write_new_file(job.path, encode_page_png(painter->paint(job.page)), job.shown);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    --busy_;
    if (failure && !error_) error_ = failure;
    changed_.notify_all();
  }
}

}  // namespace host::report::detail

#include "host/report/pages/paged_outputs.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <memory>
#include <string_view>
#include <system_error>
#include <thread>

#include <QGuiApplication>

#include "host/report/engine/atomic_file.h"
#include "host/report/engine/pages_library.h"
#include "host/report/engine/report_error.h"
#include "host/report/engine/scratch_directory.h"
#include "host/report/engine/usable_cpus.h"
#include "host/report/pages/page_files.h"
#include "host/report/pages/paged_document.h"

namespace host::report {
namespace {

// page-0001.png, page-12345.png: a page of an earlier preview.
bool is_page_file(std::string_view name) {
  constexpr std::string_view prefix = "page-", suffix = ".png";
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) return false;
  const auto digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  return digits.size() >= 4 && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The file name of page `page` (from 1).
std::string page_file_name(int page) {
  char name[32];
  std::snprintf(name, sizeof name, "page-%04d.png", page);
  return name;
}

// One of the `pages` pages just written: page-0007.png, not page-00007.png.
bool is_new_page(std::string_view name, int pages) {
  const auto digits = name.substr(5, name.size() - 9);
  if (digits.size() > 9) return false;
  int page = 0;
  for (const char c : digits) page = page * 10 + (c - '0');
  return page >= 1 && page <= pages && page_file_name(page) == name;
}

// Together, the painters keep this much of shaped texts, each at least
// the second figure: a page's own texts and the few hundred it repeats.
constexpr std::size_t kPaintersTextBytes = std::size_t{24} << 20;
constexpr std::size_t kPainterTextBytesAtLeast = std::size_t{2} << 20;

// Pages 1 to `pages` of `from` renamed to the same names in `to`, on a
// few threads: the file system frees the replaced pages faster when
// several ask at once (16,357 pages of an earlier run, on a disk mounted
// with online discard: 6.9 s in place of 9.5 s). Throws for the first
// page, in page order, that could not be renamed.
void rename_pages(const std::filesystem::path& from, const std::filesystem::path& to, int pages) {
  const auto count = static_cast<std::size_t>(pages);
  std::vector<std::error_code> errors(count);
  std::atomic<std::size_t> next{0};
  {
    const auto threads = std::clamp<std::size_t>(usable_cpus(), 1, 8);
    std::vector<std::jthread> renaming;
    for (std::size_t i = 0; i < std::min(threads, count); ++i) {
      renaming.emplace_back([&] {
        for (std::size_t page; (page = next++) < count;) {
          const auto name = page_file_name(static_cast<int>(page) + 1);
          std::filesystem::rename(from / name, to / name, errors[page]);
        }
      });
    }
  }
  for (std::size_t page = 0; page < count; ++page) {
    if (errors[page]) {
      throw ReportError("Não foi possível gravar a página '" +
                        (to / page_file_name(static_cast<int>(page) + 1)).string() + "': " + errors[page].message() +
                        ".");
    }
  }
}

}  // namespace

void save_pdf(PagedDocument& document, const std::filesystem::path& out) {
  AtomicFile file(out);
  write_pdf(document, file);
  file.commit();
}

void write_pdf(PagedDocument& document, AtomicFile& file) { document.write_pdf(file); }

std::vector<std::filesystem::path> save_png_pages(PagedDocument& document, const std::filesystem::path& directory,
                                                  int dpi) {
  std::error_code error;
  const bool created = !std::filesystem::exists(directory, error);
  std::filesystem::create_directories(directory, error);
  if (error) {
    throw ReportError("Não foi possível gravar as páginas em '" + directory.string() + "': " + error.message() + ".");
  }
  // A run that fails leaves no folder it made itself.
  struct RemoveIfFailed {
    const std::filesystem::path& directory;
    bool armed;
    ~RemoveIfFailed() {
      std::error_code ignored;
      if (armed && std::uncaught_exceptions() > 0) std::filesystem::remove(directory, ignored);
    }
  } remove_if_failed{directory, created};

  // The new pages wait in a folder of their own until all of them exist.
  ScratchDirectory scratch(directory, ".pages-");
  const int pages = document.pages();
  {
    // The libraries under Qt's text shaping (fontconfig, HarfBuzz) set their
    // globals up at first use without telling a thread sanitizer: one page
    // painted here first keeps that first use on one thread.
    PagedDocument::ImagePainter(document, dpi).paint(1);
    const auto page_size = document.page_layout().fullRectPixels(dpi).size();
    const auto image_bytes =
        static_cast<std::size_t>(page_size.width()) * static_cast<std::size_t>(page_size.height()) * 4;
    const auto threads = detail::PageFileWriter::threads_for(image_bytes);
    // The painters' shaped texts share one bound, so more threads keep no
    // more texts in all than one painter would.
    const auto text_cache_bytes = std::max(kPaintersTextBytes / threads, kPainterTextBytesAtLeast);
    detail::PageFileWriter writer(
        scratch.path(),
        [&document, dpi, text_cache_bytes] {
          return std::make_unique<PagedDocument::ImagePainter>(document, dpi, text_cache_bytes);
        },
        threads);
    for (int page = 1; page <= pages; ++page) {
      if (const auto& progress = document.context().page_progress; progress && !progress(page, pages)) {
        throw RunCancelled();
      }
      const auto name = page_file_name(page);
      writer.write(page, scratch.path() / name, directory / name);
    }
    writer.finish();
  }

  // Only now that every page exists do the pages of an earlier run go:
  // each new page replaces the old one of its name in one rename (so no
  // page of that name is ever missing), then the old pages past the new
  // last one are removed.
  rename_pages(scratch.path(), directory, pages);
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    const auto name = entry.path().filename().string();
    if (is_page_file(name) && !is_new_page(name, pages)) std::filesystem::remove(entry.path(), error);
  }
  std::vector<std::filesystem::path> files;
  files.reserve(static_cast<std::size_t>(pages));
  for (int page = 1; page <= pages; ++page) files.push_back(directory / page_file_name(page));
  return files;
}

RunSummary paint_report(const ReportDefinition& definition, RunContext& context, QPagedPaintDevice& device,
                        const std::function<void(const std::string&)>& name_job) {
  PagedDocument document(definition, context);
  if (name_job) name_job(document.title());
  document.print(device);
  return RunSummary{document.rows(), document.pages(), {}};
}

namespace {

RunSummary write_pdf_here(const ReportDefinition& definition, RunContext& context, AtomicFile& file) {
  PagedDocument document(definition, context);
  write_pdf(document, file);
  return RunSummary{document.rows(), document.pages(), {}, document.shortened_labels()};
}

RunSummary render_png_pages_here(const ReportDefinition& definition, RunContext& context,
                                 const std::filesystem::path& directory, int dpi) {
  require_gui("as páginas");
  if (dpi < 24 || dpi > 1200) throw ReportError("Resolução de página inválida: " + std::to_string(dpi) + " dpi.");
  PagedDocument document(definition, context);
  auto files = save_png_pages(document, directory, dpi);
  return RunSummary{document.rows(), document.pages(), std::move(files)};
}

std::unique_ptr<QCoreApplication> make_gui_application_here(int& argc, char** argv) {
  return std::make_unique<QGuiApplication>(argc, argv);
}

constexpr PagesLibrary kPagesLibrary{write_pdf_here, render_png_pages_here, make_gui_application_here};

}  // namespace

}  // namespace host::report

extern "C" __attribute__((visibility("default"))) const host::report::PagesLibrary* vmq_report_pages_library() {
  return &host::report::kPagesLibrary;
}

#include "host/report/engine/report_engine.h"

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPdfWriter>

#include <algorithm>
#include <cctype>
#include <exception>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "host/report/engine/atomic_file.h"
#include "host/report/engine/atomic_file_device.h"
#include "host/report/engine/flat_outputs.h"
#include "host/report/engine/paged_document.h"
#include "host/report/engine/page_files.h"
#include "host/report/engine/report_run.h"
#include "host/report/engine/scratch_directory.h"

namespace host::report {
namespace {

// page-0001.png, page-12345.png: a page of an earlier preview.
bool is_page_file(std::string_view name) {
  constexpr std::string_view prefix = "page-", suffix = ".png";
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) return false;
  const auto digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  return digits.size() >= 4 && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

OutputFormat format_for_path(const std::filesystem::path& path) {
  const auto extension = lower(path.extension().string());
  if (extension == ".pdf") return OutputFormat::Pdf;
  if (extension == ".xlsx") return OutputFormat::Xlsx;
  if (extension == ".csv") return OutputFormat::Csv;
  if (extension == ".html" || extension == ".htm") return OutputFormat::Html;
  throw ReportError("O arquivo '" + path.string() +
                    "' não tem uma extensão de relatório conhecida: use .pdf, .xlsx, .csv ou .html.");
}

RunSummary save_report(const ReportDefinition& definition, RunContext& context, const std::filesystem::path& out) {
  const auto format = format_for_path(out);
  AtomicFile file(out);
  RunSummary summary;
  detail::ReportRun run(definition, context);
  switch (format) {
    case OutputFormat::Csv: summary.rows = detail::write_csv(run, file); break;
    case OutputFormat::Xlsx: summary.rows = detail::write_xlsx(run, file); break;
    case OutputFormat::Html: summary.rows = detail::write_html(run, file); break;
    case OutputFormat::Pdf: {
      PagedDocument document(definition, context);
      write_pdf(document, file);
      summary.rows = document.rows();
      summary.pages = document.pages();
      break;
    }
  }
  file.commit();
  summary.files = {out};
  return summary;
}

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
  std::vector<std::filesystem::path> written;
  detail::PageFileWriter writer(scratch.path());
  for (int page = 1; page <= document.pages(); ++page) {
    if (const auto& progress = document.context().page_progress; progress && !progress(page, document.pages())) {
      throw RunCancelled();
    }
    char name[32];
    std::snprintf(name, sizeof name, "page-%04d.png", page);
    writer.write(document.page_image(page, dpi), scratch.path() / name, directory / name);
    written.push_back(scratch.path() / name);
  }
  writer.finish();

  // Only now that every page exists do the pages of an earlier run go.
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    if (is_page_file(entry.path().filename().string())) std::filesystem::remove(entry.path(), error);
  }
  std::vector<std::filesystem::path> files;
  for (const auto& page : written) {
    const auto target = directory / page.filename();
    std::filesystem::rename(page, target, error);
    if (error) {
      throw ReportError("Não foi possível gravar a página '" + target.string() + "': " + error.message() + ".");
    }
    files.push_back(target);
  }
  return files;
}

RunSummary paint_report(const ReportDefinition& definition, RunContext& context, QPagedPaintDevice& device) {
  PagedDocument document(definition, context);
  document.print(device);
  return RunSummary{document.rows(), document.pages(), {}};
}

RunSummary render_png_pages(const ReportDefinition& definition, RunContext& context,
                            const std::filesystem::path& directory, int dpi) {
  require_gui("as páginas");
  if (dpi < 24 || dpi > 1200) throw ReportError("Resolução de página inválida: " + std::to_string(dpi) + " dpi.");
  PagedDocument document(definition, context);
  auto files = save_png_pages(document, directory, dpi);
  return RunSummary{document.rows(), document.pages(), std::move(files)};
}

}  // namespace host::report

/*
 * Picks an output format from a path's extension and saves a report through an AtomicFile. PDF and
 * PNG work goes to the object that pages_library() returns, while CSV, XLSX and HTML come from a
 * ReportRun built for that one save. save_report keeps the order: format, file, content, the
 * caller's hook, commit.
 */
#include "host/report/engine/report_engine.h"

#include <algorithm>
#include <cctype>

#include "base/ascii_text.h"
#include "host/report/engine/atomic_file.h"
#include "host/report/engine/flat_outputs.h"
#include "host/report/engine/pages_library.h"
#include "host/report/engine/report_run.h"

namespace host::report {

OutputFormat format_for_path(const std::filesystem::path& path) {
  // Lower-casing first lets "Vendas.PDF" match ".pdf". The last extension alone counts, so
  // "a.pdf.csv" is CSV.
  const auto extension = base::to_lower_ascii(path.extension().string());
  if (extension == ".pdf") return OutputFormat::Pdf;
  if (extension == ".xlsx") return OutputFormat::Xlsx;
  if (extension == ".csv") return OutputFormat::Csv;
  if (extension == ".html" || extension == ".htm") return OutputFormat::Html;
  throw ReportError("O arquivo '" + path.string() +
                    "' não tem uma extensão de relatório conhecida: use .pdf, .xlsx, .csv ou .html.");
}

RunSummary save_report(const ReportDefinition& definition, RunContext& context, const std::filesystem::path& out,
                       const std::function<void()>& before_commit) {
  // An unknown extension throws here, before the AtomicFile exists.
  const auto format = format_for_path(out);
  AtomicFile file(out);
  RunSummary summary;
  if (format == OutputFormat::Pdf) {
    summary = write_pdf_report(definition, context, file);
  } else {
    detail::ReportRun run(definition, context);
    switch (format) {
      case OutputFormat::Csv:
        summary.rows = detail::write_csv(run, file);
        break;
      case OutputFormat::Xlsx:
        summary.rows = detail::write_xlsx(run, file);
        break;
      case OutputFormat::Html:
        summary.rows = detail::write_html(run, file);
        break;
      // PDF took the branch above; the case keeps the switch complete over the enumeration.
      case OutputFormat::Pdf:
        break;
    }
  }
  if (before_commit) before_commit();
  file.commit();
  // Set after the writers, so the page and label counts of a PDF run stay in the summary while
  // files names just this output.
  summary.files = {out};
  return summary;
}

RunSummary write_pdf_report(const ReportDefinition& definition, RunContext& context, AtomicFile& file) {
  return pages_library().write_pdf(definition, context, file);
}

RunSummary render_png_pages(const ReportDefinition& definition, RunContext& context,
                            const std::filesystem::path& directory, int dpi) {
  return pages_library().render_png_pages(definition, context, directory, dpi);
}

std::string shortened_labels_note(std::int64_t labels) {
  if (labels <= 0) return {};
  const std::string count = std::to_string(labels);
  return (labels == 1 ? "1 etiqueta foi encurtada" : count + " etiquetas foram encurtadas") +
         std::string(" para caber: as linhas menos importantes terminam em \u201c\u2026\u201d ou ficaram de fora.");
}

}  // namespace host::report

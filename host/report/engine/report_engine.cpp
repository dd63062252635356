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
#include <regex>
#include <system_error>

#include "host/report/engine/atomic_file.h"
#include "host/report/engine/flat_outputs.h"
#include "host/report/engine/paged_output.h"
#include "host/report/engine/report_run.h"

namespace host::report {
namespace {

constexpr double kMarginMillimetres = 10.0;
constexpr int kPdfResolution = 600;

QPageSize page_size(const PageSetup& page) {
  if (page.size == "A3") return QPageSize(QPageSize::A3);
  if (page.size == "A5") return QPageSize(QPageSize::A5);
  if (page.size == "Letter") return QPageSize(QPageSize::Letter);
  if (page.size == "Legal") return QPageSize(QPageSize::Legal);
  return QPageSize(QPageSize::A4);
}

// Label sheets are laid out from the sheet's edge: their own margins say where.
QPageLayout page_layout(const ReportDefinition& definition) {
  const auto& page = definition.page;
  const double margin = definition.labels ? 0.0 : kMarginMillimetres;
  return QPageLayout(page_size(page),
                     page.orientation == PageOrientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(margin, margin, margin, margin), QPageLayout::Millimeter);
}

class DeviceCanvas : public detail::PageCanvas {
 public:
  explicit DeviceCanvas(QPagedPaintDevice& device) : device_(device) {}

  QPainter& start_page() override {
    if (!painter_.isActive()) {
      if (!painter_.begin(&device_)) throw ReportError("Não foi possível iniciar a impressão do relatório.");
    } else if (!device_.newPage()) {
      throw ReportError("Não foi possível iniciar uma nova página do relatório.");
    }
    return painter_;
  }
  void finish_page() override {}
  bool end() { return painter_.end(); }

 private:
  QPagedPaintDevice& device_;
  QPainter painter_;
};

class ImageCanvas : public detail::PageCanvas {
 public:
  ImageCanvas(QSize size, int dpi, std::filesystem::path directory)
      : size_(size), dots_per_metre_(static_cast<int>(dpi / 0.0254 + 0.5)), directory_(std::move(directory)) {}

  QPainter& start_page() override {
    image_ = QImage(size_, QImage::Format_RGB32);
    image_.setDotsPerMeterX(dots_per_metre_);
    image_.setDotsPerMeterY(dots_per_metre_);
    image_.fill(Qt::white);
    painter_.begin(&image_);
    painter_.setRenderHint(QPainter::Antialiasing);
    painter_.setRenderHint(QPainter::TextAntialiasing);
    return painter_;
  }

  void finish_page() override {
    painter_.end();
    char name[32];
    std::snprintf(name, sizeof name, "page-%04zu.png", files_.size() + 1);
    const auto file = directory_ / name;
    if (!image_.save(QString::fromStdString(file.string()), "PNG")) {
      throw ReportError("Não foi possível gravar a página '" + file.string() + "'.");
    }
    files_.push_back(file);
  }

  const std::vector<std::filesystem::path>& files() const { return files_; }

 private:
  QSize size_;
  int dots_per_metre_;
  std::filesystem::path directory_;
  QImage image_;
  QPainter painter_;
  std::vector<std::filesystem::path> files_;
};

// A scratch directory removed with everything in it unless released.
class ScratchDirectory {
 public:
  explicit ScratchDirectory(const std::filesystem::path& parent) {
    std::string pattern = (parent / ".pages-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw ReportError("Não foi possível gravar as páginas em '" + parent.string() + "': " +
                        std::error_code(errno, std::generic_category()).message() + ".");
    }
    path_ = pattern;
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

RunSummary save_pdf(const ReportDefinition& definition, RunContext& context, AtomicFile& file) {
  detail::require_gui("o PDF");
  file.release_handle();
  QPdfWriter writer(QString::fromStdString(file.temp_path().string()));
  writer.setResolution(kPdfResolution);
  writer.setCreator(QStringLiteral("VMQ35000"));
  writer.setTitle(QString::fromStdString(definition.title));
  auto summary = paint_report(definition, context, writer);
  std::error_code error;
  if (std::filesystem::file_size(file.temp_path(), error) == 0 || error) file.fail("o PDF não foi gerado");
  return summary;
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
    case OutputFormat::Pdf: summary = save_pdf(definition, context, file); break;
  }
  file.commit();
  summary.files = {out};
  return summary;
}

RunSummary paint_report(const ReportDefinition& definition, RunContext& context, QPagedPaintDevice& device) {
  detail::require_gui("o relatório paginado");
  device.setPageLayout(page_layout(definition));
  detail::ReportRun run(definition, context);
  DeviceCanvas canvas(device);
  const detail::PageGeometry geometry{&device, QRectF(0, 0, device.width(), device.height())};
  const auto result = detail::lay_out(run, geometry, canvas);
  if (!canvas.end()) throw ReportError("Não foi possível concluir a impressão do relatório.");
  return RunSummary{result.rows, result.pages, {}};
}

RunSummary render_png_pages(const ReportDefinition& definition, RunContext& context,
                            const std::filesystem::path& directory, int dpi) {
  detail::require_gui("as páginas");
  if (dpi < 24 || dpi > 1200) throw ReportError("Resolução de página inválida: " + std::to_string(dpi) + " dpi.");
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
  const auto layout = page_layout(definition);
  const auto full = layout.fullRectPixels(dpi);
  const auto paint = layout.paintRectPixels(dpi);

  ScratchDirectory scratch(directory);
  ImageCanvas canvas(full.size(), dpi, scratch.path());
  QImage metrics(1, 1, QImage::Format_RGB32);
  metrics.setDotsPerMeterX(static_cast<int>(dpi / 0.0254 + 0.5));
  metrics.setDotsPerMeterY(static_cast<int>(dpi / 0.0254 + 0.5));
  detail::ReportRun run(definition, context);
  const auto result = detail::lay_out(run, detail::PageGeometry{&metrics, QRectF(paint)}, canvas);

  // Only now that every page exists do the pages of an earlier run go.
  static const std::regex page_name(R"(page-\d{4,}\.png)");
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    if (std::regex_match(entry.path().filename().string(), page_name)) std::filesystem::remove(entry.path(), error);
  }
  RunSummary summary{result.rows, result.pages, {}};
  for (const auto& page : canvas.files()) {
    const auto target = directory / page.filename();
    std::filesystem::rename(page, target, error);
    if (error) {
      throw ReportError("Não foi possível gravar a página '" + target.string() + "': " + error.message() + ".");
    }
    summary.files.push_back(target);
  }
  return summary;
}

}  // namespace host::report

// A hand-written report definition: loaded, and when it loads, run on the
// sample database into every output format. Refusals (of the definition, of
// a statement, of an output) are the expected outcomes; a crash, a leak of
// our own or an undefined behaviour is a finding.
#include <QGuiApplication>
#include <QJsonDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "host/db/driver.h"
#include "host/report/engine/report_definition.h"
#include "host/report/engine/report_engine.h"

namespace {

// The run's folder in TMPDIR: the outputs, and Qt's runtime folder, which
// Qt would otherwise make in TMPDIR itself. Removed when the process ends.
std::filesystem::path& run_folder() {
  static std::filesystem::path folder;
  return folder;
}

void remove_run_folder() {
  std::error_code ignored;
  if (!run_folder().empty()) std::filesystem::remove_all(run_folder(), ignored);
}

struct Environment {
  Environment() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vmq-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    folder = pattern;
    run_folder() = folder;
    // libFuzzer ends a timed run with exit(): the folder goes then.
    std::atexit(remove_run_folder);
    const auto runtime = folder / "runtime";
    std::error_code error;
    std::filesystem::create_directory(runtime, error);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, error);
    if (error) std::abort();
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Never destroyed: libFuzzer ends the process with exit(), after
    // Qt's own statics are gone, and a late destructor would crash there.
    static int argc = 1;
    static char name[] = "fuzz_definition";
    static char* argv[] = {name, nullptr};
    application = new QGuiApplication(argc, argv);
    connection = host::db::open_connection({.engine = "sqlite", .database = VMQ_SAMPLE_DB});
  }
  QGuiApplication* application;
  std::filesystem::path folder;
  std::unique_ptr<host::db::Connection> connection;
};

Environment& environment() {
  static Environment instance;
  return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto& env = environment();
  const auto document =
      QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  if (!document.isObject()) return 0;
  host::report::ReportDefinition definition;
  try {
    definition = host::report::definition_from_json(document.object(), "fuzz.json");
  } catch (const host::report::ReportError&) {
    return 0;
  }
  host::report::RunContext context;
  context.connection = env.connection.get();
  for (const char* name : {"out.csv", "out.xlsx", "out.html", "out.pdf"}) {
    try {
      host::report::save_report(definition, context, env.folder / name);
    } catch (const host::report::ReportError&) {
    } catch (const host::db::DatabaseError&) {
    }
  }
  return 0;
}

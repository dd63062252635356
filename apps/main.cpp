// vmq35000: the host of the screen module "Mapa de Enteral/Parenteral".
//
//   vmq35000 drive  [options] < script     the scripted driver
//   vmq35000 report [options] ...          the report in one batch run
//   vmq35000 gui    [options]              the desktop front-end
//   vmq35000 serve  [options]              the web host's server
//
// Exit status: 0 done; 1 the work failed (a refused filter, no database,
// no module); 2 the command line or the script was wrong, or it named an
// operator the database login is not.
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "apps/calendar_sample.h"
#include "apps/command_options.h"
#include "apps/headless/batch_report.h"
#include "apps/headless/driver.h"
#include "apps/headless/font_warnings.h"
#include "apps/headless/gui_on_demand.h"
#include "apps/headless/headless_front_end.h"
#include "apps/headless/headless_report_front_end.h"
#include "apps/headless/job_file.h"
#include "apps/host_startup.h"
#include "apps/install_layout.h"
#include "apps/interrupt.h"
#include "apps/module_loader.h"
#include "apps/settings.h"
#include "apps/version.h"
#include "apps/web/serve.h"
#include "host/fw/messages.h"
#include "host/fw/operator_identity.h"
#include "host/report/report_front_end.h"
#include "host/vcl/forms.h"
#ifdef VMQ_HAVE_DESKTOP
#include "apps/desktop_loader.h"
#endif

namespace {

constexpr const char* kUsage =
    "usage: vmq35000 drive  [options] < SCRIPT\n"
    "       vmq35000 report [options] [--from DATE --to DATE] [--time-from HH:MM --time-to HH:MM]\n"
    "                       [--services CODE,...] [--diets CODE,...] [--variant TITLE]\n"
    "                       (--out FILE.pdf|.xlsx|.csv|.html | --print [PRINTER] | --preview DIR)\n"
    "       vmq35000 report [options] --job FILE\n"
    "       vmq35000 gui    [options]\n"
    "       vmq35000 serve  [options]\n"
    "       vmq35000 [SUBCOMMAND] --help | --version\n";

constexpr const char* kDriveHelp =
    "Reads commands from standard input, one a line (\"...\" quotes an argument, \"\" is empty):\n"
    "  open | deactivate | minimize | maximize | close\n"
    "  type NAME TEXT | focus NAME | click NAME\n"
    "  select NAME ITEM              chooses the item of a combo box (select cbbReportNames \"...\")\n"
    "  pick N | pick none            answer of the next single-pick search (row N from 1)\n"
    "  choose CODE,CODE... | choose none | choose cancel   answer of the next multi-select search\n"
    "  file PATH | file none         answer of the next save-file dialog\n"
    "  input TEXT | input none       answer of the next text prompt\n"
    "  state                         prints the state as one line of JSON\n";

std::filesystem::path executable_dir(const char* argv0) {
  std::error_code error;
  auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) self = std::filesystem::absolute(argv0);
  return self.parent_path();
}

std::vector<app::OptionDeclaration> options_for(const std::string& subcommand) {
  using app::Arity;
  std::vector<app::OptionDeclaration> declarations = app::settings_options();
  declarations.push_back({"help", Arity::Flag, "", "this text"});
  declarations.push_back({"version", Arity::Flag, "", "the program's version"});
  if (subcommand == "report") {
    const auto& batch = app::batch_options();
    declarations.insert(declarations.end(), batch.begin(), batch.end());
  }
  return declarations;
}

// The headless subcommands share everything but what they do with the
// screen.
int run_headless(const std::string& subcommand, const app::ParsedOptions& options, const app::Settings& settings,
                 const std::filesystem::path& program_dir, bool from_job) {
  std::optional<app::BatchRequest> request;
  if (subcommand == "report") {
    request = app::parse_batch_request(options);
    request->job = from_job;
    app::drop_font_support_warnings();
  }
  // The report engine paints pages with Qt, hence an application object
  // even without a window, made only when a paged output is asked for
  // (print, preview, the designer, a save as PDF), in the batch run as in
  // the driver. The server engines make it at start: their Qt SQL drivers
  // are plugins that need it to load.
  app::GuiOnDemand qt;
  if (settings.database.engine != "sqlite") qt.ensure();
  app::pin_locale();
  app::HeadlessFrontEnd front;
  // Only a PDF paints; a name the engine will refuse needs nothing either.
  front.before_saving([&qt](const std::string& name) {
    if (app::saves_paged_output(name)) qt.ensure();
  });
  app::HeadlessReportFrontEnd report_front(std::cerr, app::shipped_files(program_dir).printer_library,
                                           [&qt] { qt.ensure(); });
  vcl::Application().SetFrontEnd(&front);
  host::report::SetReportFrontEnd(&report_front);

  // Whatever happens from here on, the screens go before the module's
  // code and the Qt application do.
  struct StopHost {
    ~StopHost() { app::stop_host(); }
  } stop_host;
  try {
    app::start_host(settings);
  } catch (const host::EOperatorRefused& error) {
    std::cerr << "vmq35000: " << host::EchoMessage(error.what()) << "\n";
    return 2;
  } catch (const std::exception& error) {
    std::cerr << "vmq35000: " << host::EchoMessage(error.what()) << "\n";
    return 1;
  }
  std::optional<app::ModuleLoader> module;
  try {
    module.emplace(settings.module_path);
  } catch (const app::ModuleError& error) {
    std::cerr << "vmq35000: " << host::EchoMessage(error.what()) << "\n";
    return 1;
  }

  app::Driver driver(*module, front, report_front, std::cout, std::cerr);
  if (request) return app::run_batch_report(*request, settings.branch, driver, front, std::cout, std::cerr);
  return driver.run(std::cin);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  const std::string subcommand = args.front();
  if (subcommand == "--help" || subcommand == "-h" || subcommand == "help") {
    std::cout << kUsage << "\noptions:\n" << app::describe_options(options_for("report"));
    return 0;
  }
  if (subcommand == "--version") {
    std::cout << app::version_text() << "\n";
    return 0;
  }
  if (subcommand != "drive" && subcommand != "report" && subcommand != "gui" && subcommand != "serve" &&
      subcommand != "web-session") {
    std::cerr << "vmq35000: unknown subcommand '" << host::EchoText(subcommand) << "'\n" << kUsage;
    return 2;
  }

  app::install_interrupt_handlers();
  try {
    const auto declarations = options_for(subcommand);
    std::vector<std::string> words(args.begin() + 1, args.end());
    // A scheduled run names its job file; the job's keys are the options.
    const auto typed = words;
    app::ExpandedJob job;
    if (subcommand == "report") {
      job = app::expand_job_file(words);
      words = job.words;
    }
    const auto options = app::parse_options(words, declarations);
    if (options.has("help")) {
      std::cout << kUsage << "\noptions of " << subcommand << ":\n" << app::describe_options(declarations);
      if (subcommand == "drive") std::cout << "\n" << kDriveHelp;
      if (subcommand == "serve") std::cout << "\n" << web::kServeHelp;
      return 0;
    }
    if (options.has("version")) {
      std::cout << app::version_text() << "\n";
      return 0;
    }
    const std::filesystem::path program_dir = executable_dir(argv[0]);
    app::Settings settings = app::load_settings(options, program_dir);
    if (job.gives_module(settings.module_named_by))
      settings.module_path =
          app::job_module(settings.module_path, app::shipped_files(program_dir).module.parent_path());
    app::RuntimeDirectory runtime_directory;
    std::optional<app::CalendarSample> sample;
    if (settings.bundled_sample && subcommand != "serve") {
      sample.emplace(settings.database.database, app::current_month());
      settings.database.database = sample->path().string();
    }

    if (subcommand == "gui") {
#ifdef VMQ_HAVE_DESKTOP
      app::choose_qt_platform(false);
      // The desktop connects once its application object exists.
      try {
        return app::run_desktop_library(app::shipped_files(program_dir).desktop_library, settings, argc, argv);
      } catch (const app::ModuleError& error) {
        std::cerr << "vmq35000: " << host::EchoMessage(error.what()) << "\n";
        return 1;
      }
#else
      std::cerr << "vmq35000: this build has no desktop front-end (it needs apps/desktop and -DVMQ_BUILD_DESKTOP=ON)\n";
      return 1;
#endif
    }
    app::choose_qt_platform(true);
    if (subcommand == "serve") return web::run_serve(settings, words);
    if (subcommand == "web-session") return web::run_web_session(settings, program_dir);
    return run_headless(subcommand, options, settings, program_dir, words != typed);
  } catch (const app::UsageError& error) {
    std::cerr << "vmq35000: " << host::EchoMessage(error.what()) << "\n";
    return 2;
  } catch (const app::SettingsError& error) {
    std::cerr << "vmq35000: " << host::EchoMessage(error.what()) << "\n";
    return 2;
  } catch (const std::exception& error) {
    std::cerr << "vmq35000: " << host::EchoMessage(error.what()) << "\n";
    return 1;
  }
}

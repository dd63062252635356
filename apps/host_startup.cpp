#include "apps/host_startup.h"

#include <clocale>
#include <cstdlib>
#include <locale>
#include <string>

#include "apps/interrupt.h"
#include "apps/system_paths.h"
#include "base/private_directory.h"
#include "host/audit/audit_log.h"
#include "host/db/data_module.h"
#include "host/fw/operator_identity.h"
#include "host/fw/session.h"
#include "host/fw/valida_filial.h"
#include "host/report/report_front_end.h"
#include "host/vcl/forms.h"

namespace app {

namespace {
bool unset_or_empty(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr || *value == '\0';
}
}  // namespace

RuntimeDirectory::RuntimeDirectory() {
  if (!unset_or_empty("XDG_RUNTIME_DIR")) return;
  made_ = base::make_private_directory({}, "vmq35000-runtime-").path;
  if (made_.empty()) return;  // Qt then only warns
  remove_at_interrupt(made_);
  ::setenv("XDG_RUNTIME_DIR", made_.c_str(), 1);
}

RuntimeDirectory::~RuntimeDirectory() {
  if (made_.empty()) return;
  forget_at_interrupt(made_);
  std::error_code ignored;
  std::filesystem::remove_all(made_, ignored);
}

void choose_qt_platform(bool headless) {
  if (!unset_or_empty("QT_QPA_PLATFORM")) return;
  if (headless || (unset_or_empty("DISPLAY") && unset_or_empty("WAYLAND_DISPLAY")))
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

void pin_locale() {
  if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) std::setlocale(LC_ALL, "C");
  try {
    std::locale::global(std::locale("C.UTF-8"));
  } catch (const std::runtime_error&) {
    std::locale::global(std::locale::classic());
  }
}

void start_host(const Settings& settings) {
  host::db::dtmDBGeral().Connect(settings.database);
  // Firebird's client library takes SIGINT and SIGTERM over at its first
  // attach and shuts itself down from a thread of its own, under the
  // report's feet; ours cancel the query and end the run cleanly.
  install_interrupt_handlers();
  // An audit file named relative to where the program started stays that
  // one, whatever folder a later dialog moves to.
  host::audit::Configure(
      {settings.audit_file.empty() ? settings.audit_file : std::filesystem::absolute(settings.audit_file),
       system_path(host::audit::kJournalSocket), system_path(host::audit::kSyslogSocket), settings.remote_address});
  host::Session session;
  session.branch = settings.branch;
  session.branch_name = host::BranchName(settings.branch);
  session.bound_to_branch = settings.bound_to_branch;
  auto identity = host::ResolveOperator(host::db::dtmDBGeral().connection(), settings.operator_code);
  session.operator_code = std::move(identity.operator_code);
  session.login = std::move(identity.login);
  session.authenticated = identity.authenticated;
  session.operator_named = identity.named;
  session.login_table = identity.login_table;
  host::SetSession(std::move(session));
  host::report::SetReportSettings(settings.reports);
}

void stop_host() {
  auto& application = vcl::Application();
  application.SetFrontEnd(nullptr);
  host::report::SetReportFrontEnd(nullptr);
  for (vcl::TForm* form : application.Forms()) application.DestroyComponent(*form);
  host::db::dtmDBGeral().Disconnect();
}

}  // namespace app

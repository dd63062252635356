/*
 * Sets up the global state a screen needs and then acts on it as a user would. start connects the
 * database, sets the session and report settings and attaches the front end before it opens the
 * screen, so opening already sees all of them. User actions run inside Dispatch, whose result
 * tells whether they ended normally. TearDown closes the screen before it detaches the front end.
 */
#include "screen_fixture.h"

namespace screen_test {

void ScreenTest::start(const SessionSetup& session) {
  host::db::ConnectionSettings settings;
  settings.engine = "sqlite";
  settings.database = VMQ_SAMPLE_DB;
  host::db::dtmDBGeral().Connect(settings);
  host::SetSession(
      {session.branch, session.branch_name, session.bound_to_branch, session.operator_code, session.operator_code});
  host::report::ReportSettings report_settings;
  report_settings.reports_dir = VMQ_REPORTS_DIR;
  host::report::SetReportSettings(report_settings);
  host::report::SetReportFrontEnd(nullptr);
  vcl::Application().SetFrontEnd(&front);
  open();
}

void ScreenTest::TearDown() {
  close();
  vcl::Application().SetFrontEnd(nullptr);
}

void ScreenTest::open() {
  vcl::Application().Dispatch([] { IniProc(); });
}

void ScreenTest::close() {
  if (!Cli_Vmq35000::boStCriado) return;
  vcl::Application().Dispatch([this] { screen().Close(); });
}

bool ScreenTest::focus(vcl::TWinControl& control) {
  return vcl::Application().Dispatch([&] { screen().FocusControl(&control); });
}

bool ScreenTest::type(vcl::TCustomEdit& field, const std::string& keys) {
  return vcl::Application().Dispatch([&] {
    screen().FocusControl(&field);
    // Keys are typed only if the field really took the focus; a silent refusal types nothing and
    // still returns true.
    if (screen().ActiveControl() == &field) field.TypeText(keys);
  });
}

bool ScreenTest::click(vcl::TControl& control) {
  return vcl::Application().Dispatch([&] {
    if (auto* win = dynamic_cast<vcl::TWinControl*>(&control); win != nullptr && win->CanFocus())
      screen().FocusControl(win);
    control.Click();
  });
}

std::string ScreenTest::focused_name() {
  auto* active = screen().ActiveControl();
  return active == nullptr ? std::string{"(none)"} : active->Name();
}

}  // namespace screen_test

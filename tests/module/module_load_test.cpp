// The package as the host meets it: loaded at run time, entered through
// IniProc, its public state read through the loader.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "host/db/data_module.h"
#include "host/fw/session.h"
#include "host/report/report_front_end.h"
#include "host/vcl/forms.h"

namespace {

// The tests share one loaded handle that is not closed between them, so the package's state
// carries over from one test to the next. Each test that opens the screen closes it at its end;
// the first relies on finding none open.
class LoadedPackage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    host::db::ConnectionSettings settings;
    settings.engine = "sqlite";
    settings.database = VMQ_SAMPLE_DB;
    // Connection, session and report folder are set before dlopen, so they are in place when any
    // package code first runs.
    host::db::dtmDBGeral().Connect(settings);
    host::SetSession({"0001", "Hospital Central", false, "ADMIN", "ADMIN"});
    host::report::ReportSettings report;
    report.reports_dir = VMQ_REPORTS_DIR;
    host::report::SetReportSettings(report);
    // RTLD_NOW binds every function here, so an unresolved one fails the assertion below instead
    // of a later call.
    handle = dlopen(VMQ_PACKAGE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
  }

  template <class T>
  static T* symbol(const char* name) {
    return reinterpret_cast<T*>(dlsym(handle, name));
  }
  // Mangled names carry lengths: 12 for Cli_Vmq35000, then 10 for boStCriado. Renaming either in
  // the package means changing this string too.
  static bool created() { return *symbol<bool>("_ZN12Cli_Vmq3500010boStCriadoE"); }
  static vcl::TForm* screen() { return *symbol<vcl::TForm*>("_ZN12Cli_Vmq3500016frmMapaEnteParenE"); }
  static void ini_proc() {
    auto* entry = reinterpret_cast<void (*)()>(dlsym(handle, "IniProc"));
    ASSERT_NE(entry, nullptr);
    vcl::Application().Dispatch(entry);
  }

  static inline void* handle = nullptr;
};

TEST_F(LoadedPackage, StartsWithoutAScreenAndOpensOneOnce) {
  EXPECT_FALSE(created());
  ini_proc();
  ASSERT_TRUE(created());
  vcl::TForm* first = screen();
  EXPECT_EQ(first->Caption(), "Mapa de Enteral/Parenteral");
  EXPECT_EQ(first->ClassName(), "TfrmMapaEnteParen");
  ini_proc();
  EXPECT_EQ(screen(), first);
  EXPECT_EQ(vcl::Application().Forms().size(), 1U);

  // Closing clears the flag and the form list, which is what lets the next IniProc build a new
  // screen.
  vcl::Application().Dispatch([] { screen()->Close(); });
  EXPECT_FALSE(created());
  EXPECT_TRUE(vcl::Application().Forms().empty());
  ini_proc();
  EXPECT_TRUE(created());
  EXPECT_EQ(vcl::Application().Forms().size(), 1U);
  vcl::Application().Dispatch([] { screen()->Close(); });
}

TEST_F(LoadedPackage, ReloadingDoesNotRunTheInitialisationAgain) {
  ini_proc();
  // A second dlopen of a loaded package maps nothing new: the state stays.
  void* again = dlopen(VMQ_PACKAGE_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_EQ(again, handle);
  EXPECT_TRUE(created());
  // Gives back only the reference the second dlopen took; the shared handle keeps the package
  // mapped.
  dlclose(again);
  vcl::Application().Dispatch([] { screen()->Close(); });
}

}  // namespace

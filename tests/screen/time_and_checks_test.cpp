// Leaving the time fields, and the checks in front of every output.
#include <gtest/gtest.h>

#include <filesystem>

#include "screen_fixture.h"

namespace screen_test {
namespace {

// The cases run one after another on the same open screen. Typing puts the focus back on
// medHoraIni, and moving to medHoraFim is what triggers the check, so a refused value shows up
// both as a false result and as focus that has not moved.
TEST_F(ScreenTest, LeavingATimeFieldNormalisesOrRefuses) {
  struct Case {
    const char* keys;
    const char* text_after;
    const char* message;  // "" when none
  };
  // Missing or blank positions count as zero within their own pair: "083" is hour 08 and minute 3,
  // giving "0803", and "  45" becomes "0045". Hours end at 23 and minutes at 59, so "2400" and
  // "2360" are refused and keep the text as typed.
  const Case cases[] = {
      {"", "", ""},
      {"0000", "0000", ""},
      {"0830", "0830", ""},
      {"08:30", "0830", ""},
      {"2359", "2359", ""},
      {"083", "0803", ""},
      {"  45", "0045", ""},
      {"08", "0800", ""},
      {"2300", "2300", ""},
      {"2400", "2400", "'24:00' hora inválida."},
      {"2360", "2360", "'23:60' hora inválida."},
      {"0975", "0975", "'09:75' hora inválida."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    front.messages.clear();
    ASSERT_TRUE(type(screen().medHoraIni, c.keys));
    const bool left = focus(screen().medHoraFim);
    EXPECT_EQ(screen().medHoraIni.Text(), c.text_after);
    if (*c.message) {
      EXPECT_FALSE(left);
      EXPECT_EQ(front.messages, std::vector<std::string>{c.message});
      EXPECT_EQ(focused_name(), "medHoraIni");
      // Leave the field valid for the next case.
      screen().medHoraIni.Text("");
    } else {
      EXPECT_TRUE(left);
      EXPECT_TRUE(front.messages.empty());
      EXPECT_EQ(focused_name(), "medHoraFim");
    }
  }
}

TEST_F(ScreenTest, ConversionToDecimalHours) {
  struct Case {
    const char* text;
    long double hours;
  };
  // The value is hours plus minutes divided by 60: "083" gives 8 + 3/60 = 8.05. No range is
  // checked here, so "2360" gives 23 + 60/60 = 24 where leaving the field would refuse it.
  const Case cases[] = {{"", 0},
                        {"    ", 0},
                        {"0000", 0},
                        {"0830", 8.5L},
                        {"1200", 12},
                        {"2359", 23.98333333L},
                        {"0001", 0.01666667L},
                        {"0759", 7.98333333L},
                        {"083", 8.05L},
                        {"  45", 0.75L},
                        {"08", 8},
                        {"2400", 24},
                        {"2360", 24}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The tolerance also demands rounding to eight decimals: for "2359" the unrounded 23 + 59/60
    // lies about 3.3e-9 from 23.98333333, which is more than 1e-9.
    EXPECT_NEAR(static_cast<double>(screen().StTimeToReal(c.text)), static_cast<double>(c.hours), 1e-9);
  }
  EXPECT_TRUE(front.messages.empty());
}

// The defaults describe a request that passes every check, so a case names just what it changes.
// Designated initializers must follow the declaration order, so reordering these fields breaks the
// cases below.
struct Filters {
  const char* start_date = "01/12/2026";
  const char* end_date = "31/12/2026";
  const char* start_time = "";
  const char* end_time = "";
  bool service_list = false;
  std::vector<std::string> services{};
  bool diet_list = false;
  std::vector<std::string> diets{};
};

class OutputChecksTest : public ScreenTest {
 protected:
  // Dates and times are set without moving the focus to them, so a bad value stays in place for
  // the output check to find. Lists are only switched on, never back off, which matters when fill
  // runs twice on one screen. A failed ASSERT leaves fill but not the calling test.
  void fill(const Filters& f) {
    auto& s = screen();
    if (f.service_list) {
      ASSERT_TRUE(click(s.rbtListaServico));
      if (!f.services.empty()) {
        // The answer must be queued before the click, because the front end takes it while the
        // selection dialog is being asked for; an empty queue counts as a cancelled dialog.
        front.choices.push_back(f.services);
        ASSERT_TRUE(click(s.btpServico));
      }
    }
    if (f.diet_list) {
      ASSERT_TRUE(click(s.rbtListaDieta));
      if (!f.diets.empty()) {
        front.choices.push_back(f.diets);
        ASSERT_TRUE(click(s.btpDieta));
      }
    }
    s.depIni.Text(f.start_date);
    s.depFin.Text(f.end_date);
    s.medHoraIni.TypeText(f.start_time);
    s.medHoraFim.TypeText(f.end_time);
    // Drops whatever the preparation itself produced, so that later expectations see the request
    // alone.
    front.messages.clear();
    s.ClearBaseCalls();
  }
};

TEST_F(OutputChecksTest, FirstFailingCheckWithItsFocus) {
  struct Case {
    const char* what;
    Filters filters;
    const char* message;  // "" passes
    const char* focus;
  };
  // The table fixes the order of the checks as well as their texts. Lists come before dates, and a
  // start time's validity comes before the missing end time: "2500" with a blank end reports the
  // hour, not the gap. Times may run backwards, as 2200 to 0600 does, while dates may not.
  const Case cases[] = {
      {"all given", {}, "", ""},
      {"same day", {.start_date = "15/12/2026", .end_date = "15/12/2026"}, "", ""},
      {"invalid start date", {.start_date = "31/02/2026"}, "'31/02/2026' não é uma data válida.", "depIni"},
      {"invalid end date", {.end_date = "32/12/2026"}, "'32/12/2026' não é uma data válida.", "depFin"},
      {"both lists empty", {.service_list = true, .diet_list = true}, "Serviço deve ser informado.", "rbtListaServico"},
      {"diet list empty", {.diet_list = true}, "Dieta deve ser informada.", "rbtListaDieta"},
      {"list before dates",
       {.start_date = "", .end_date = "", .service_list = true},
       "Serviço deve ser informado.",
       "rbtListaServico"},
      {"start date blank", {.start_date = ""}, "Data inicial deve ser informado.", "depIni"},
      {"end date blank", {.end_date = ""}, "Data final deve ser informada.", "depFin"},
      {"end before start",
       {.start_date = "02/12/2026", .end_date = "01/12/2026"},
       "Data inicial deve ser menor ou igual a data final.",
       "depIni"},
      {"window across midnight", {.start_time = "2200", .end_time = "0600"}, "", ""},
      {"start time only", {.start_time = "0800"}, "Hora de administração final deve ser informada.", "medHoraFim"},
      {"end time only", {.end_time = "0600"}, "Hora de administração inicial deve ser informada.", "medHoraIni"},
      {"invalid start, blank end", {.start_time = "2500"}, "'25:00' hora inválida.", "medHoraIni"},
      {"valid start, invalid end", {.start_time = "0800", .end_time = "0975"}, "'09:75' hora inválida.", "medHoraFim"},
      {"lists chosen",
       {.service_list = true, .services = {"UTI01", "CLM01"}, .diet_list = true, .diets = {"EP01"}},
       "",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh screen per case keeps list choices and focus from leaking into the next one.
    close();
    open();
    fill(c.filters);
    // The result is ignored because the message, the focus and the recorded calls decide the case.
    click(screen().sbtPrint);
    if (*c.message) {
      EXPECT_EQ(front.messages, std::vector<std::string>{c.message});
      EXPECT_EQ(focused_name(), c.focus);
      // An empty record proves that the failed check stopped the request before the output
      // routine.
      EXPECT_TRUE(screen().BaseCalls().empty());
    } else {
      EXPECT_EQ(front.messages, std::vector<std::string>{});
      EXPECT_EQ(screen().BaseCalls(), std::vector<std::string>{"sbtPrintClick"});
    }
  }
}

TEST_F(OutputChecksTest, TheThreeOutputsShareTheChecksAndReachTheirOwnRoutine) {
  fill({.start_time = "08", .end_time = ""});
  // The start time is "08" on the first click and already "0800" on the next two, and the missing
  // end time is reported each time.
  for (auto* button : {&screen().sbtPrint, &screen().sbtPreview, &screen().sbtSalvarComo}) {
    front.messages.clear();
    click(*button);
    EXPECT_EQ(last_message(), "Hora de administração final deve ser informada.");
  }
  // The start field kept its normalised text although the request failed.
  EXPECT_EQ(screen().medHoraIni.Text(), "0800");
  fill({});
  click(screen().sbtPreview);
  front.file_names.push_back(std::nullopt);  // the user cancels the file dialog
  click(screen().sbtSalvarComo);
  // The save routine is recorded even though its file dialog is cancelled: the checks had passed
  // and the routine was reached.
  EXPECT_EQ(screen().BaseCalls(), (std::vector<std::string>{"sbtPreviewClick", "sbtSalvarComoClick"}));
}

TEST_F(OutputChecksTest, StartTimeIsNormalisedEvenWhenTheRequestFails) {
  // Normalising comes before the test for a missing end time, so "08" is rewritten although the
  // request then fails.
  fill({.start_time = "08"});
  click(screen().sbtPrint);
  EXPECT_EQ(screen().medHoraIni.Text(), "0800");
  EXPECT_EQ(last_message(), "Hora de administração final deve ser informada.");
}

TEST_F(OutputChecksTest, ReportEditChecksTheDatesOnly) {
  // Blank dates, an empty service list and a lone start time would each stop the other outputs;
  // here they all pass.
  fill({.start_date = "", .end_date = "", .start_time = "22", .service_list = true});
  click(screen().sbtReportEdit);
  EXPECT_TRUE(front.messages.empty());
  EXPECT_EQ(screen().BaseCalls(), std::vector<std::string>{"sbtReportEditClick"});
  EXPECT_EQ(screen().medHoraIni.Text(), "22");  // not normalised on this path

  // The service list is still selected and empty from the first fill, yet the message is about the
  // date, since this path does not look at lists.
  fill({.start_date = "30/02/2026"});
  click(screen().sbtReportEdit);
  EXPECT_EQ(last_message(), "'30/02/2026' não é uma data válida.");
  EXPECT_TRUE(screen().BaseCalls().empty());
}

TEST_F(OutputChecksTest, LeavingADateFieldChecksItsDate) {
  ASSERT_TRUE(type(screen().depIni, "31/13/2026"));
  // The refusal keeps the focus on depIni, which lets the next step type over the bad date there.
  EXPECT_FALSE(focus(screen().depFin));
  EXPECT_EQ(last_message(), "'31/13/2026' não é uma data válida.");
  EXPECT_EQ(focused_name(), "depIni");
  ASSERT_TRUE(type(screen().depIni, ""));
  EXPECT_TRUE(focus(screen().depFin));  // a blank date passes
}

TEST_F(OutputChecksTest, AnOutputRefusesABranchTheOperatorMayNotUse) {
  // SetUp has already opened a screen for the default operator. It is closed first because start
  // opens another one under the new session.
  close();
  start({
      .operator_code = "RESTRITO",
  });
  fill({});
  // Typed into the field and never left: tool buttons take no focus.
  ASSERT_TRUE(type(screen().medFilial, "0001"));
  // The click has to check the branch itself, as the focus never left the field.
  click(screen().sbtPrint);
  EXPECT_EQ(last_message(), "O operador 'RESTRITO' não tem acesso à filial '0001'.");
  EXPECT_EQ(focused_name(), "medFilial");
  EXPECT_TRUE(screen().BaseCalls().empty());
}

}  // namespace
}  // namespace screen_test

namespace screen_test {
namespace {

// The report directory is a global setting, and the screen is reopened after the change so that it
// is built against the empty folder. The next test is not affected, because start sets the
// directory again.
TEST_F(OutputChecksTest, AMissingDefinitionNamesCodeAndDirectory) {
  const auto empty_dir = std::filesystem::temp_directory_path() / "vmq35000-no-reports";
  std::filesystem::create_directories(empty_dir);
  auto settings = host::report::CurrentReportSettings();
  settings.reports_dir = empty_dir;
  host::report::SetReportSettings(settings);
  close();
  open();
  fill({});
  click(screen().sbtPrint);
  EXPECT_EQ(last_message(),
            "O arquivo contendo a definição do relatório de código 'VMQ350' não foi encontrado "
            "no diretório '" +
                empty_dir.string() + "'.");
  EXPECT_TRUE(screen().cbbReportNames.Items().empty());
  // This call deletes a directory only when it is empty, which holds as nothing is written there.
  std::filesystem::remove(empty_dir);
}

}  // namespace
}  // namespace screen_test

// The scripted driver, run as its users run it: a script on standard input
// against the bundled sample database, the state read back as JSON.
#include <gtest/gtest.h>

#include <optional>

#include "run_host.h"

namespace {

using apps_test::drive;
using apps_test::Json;

// The state lines of a script that must run to its end.
std::vector<Json> states_of(const std::string& script, const std::vector<std::string>& args = {}) {
  // A helper that returns a value cannot use ASSERT_, so a failed run is only recorded here and
  // its states are still handed back. That is why the tests assert the number of states before
  // they index into them.
  const auto run = drive(script, args);
  EXPECT_EQ(run.status, 0) << run.err;
  return run.states();
}

// The reference points into the given state, so the vector from states_of has to outlive it.
const Json& control(const Json& state, const char* name) { return state["screen"]["controls"][name]; }

// Takes one state before the screen exists and one after. The key lists are compared as vectors,
// so the order of the keys counts as well as their names.
TEST(Driver, StateLineHasExactlyTheDocumentedKeys) {
  const auto states = states_of("state\nopen\nstate\n");
  ASSERT_EQ(states.size(), 2u);
  const std::vector<std::string> top{"module", "screen", "messages", "base_calls", "searches", "report"};
  EXPECT_EQ(states[0].keys(), top);
  EXPECT_EQ(states[0]["module"].keys(),
            (std::vector<std::string>{"loaded", "boStCriado", "boPrimVez", "forms_created"}));
  // Before the first open, the screen and the report are present as null rather than left out, so
  // a reader of the JSON finds the same top-level keys in both situations.
  EXPECT_TRUE(states[0]["screen"].is_null());
  EXPECT_TRUE(states[0]["report"].is_null());
  EXPECT_TRUE(states[0]["module"]["loaded"].boolean());
  EXPECT_FALSE(states[0]["module"]["boStCriado"].boolean());

  const Json& screen = states[1]["screen"];
  EXPECT_EQ(screen.keys(), (std::vector<std::string>{"caption", "window_state", "focused", "controls", "stListaServico",
                                                     "stListaDieta"}));
  EXPECT_EQ(screen["caption"].str(), "Mapa de Enteral/Parenteral");
  EXPECT_EQ(screen["window_state"].str(), "normal");
  for (const auto& [name, item] : screen["controls"].object()) {
    // Only radio buttons carry "checked". With class, text, enabled and visible that makes five
    // keys for them and four for any other control, so a stray extra key fails the size check.
    const bool radio = item["class"].str() == "TRadioButton";
    EXPECT_EQ(item.has("checked"), radio) << name;
    EXPECT_EQ(item.keys().size(), radio ? 5u : 4u) << name;
  }
}

// The typed time and the minimized window mark the first screen. After two more opens the time
// must still be there, the window must be back to normal and the count of created forms must still
// be 1, which a newly built screen could not satisfy.
TEST(Driver, SecondOpenGivesBackTheSameScreen) {
  const auto states = states_of(
      "open\n"
      "type medHoraIni 0830\n"
      "minimize\n"
      "state\n"
      "open\n"
      "open\n"
      "state\n");
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[0]["screen"]["window_state"].str(), "minimized");
  const Json& again = states[1];
  EXPECT_EQ(again["module"]["forms_created"].number(), 1);
  EXPECT_TRUE(again["module"]["boStCriado"].boolean());
  EXPECT_FALSE(again["module"]["boPrimVez"].boolean());
  EXPECT_EQ(again["screen"]["window_state"].str(), "normal");
  EXPECT_EQ(control(again, "medHoraIni")["text"].str(), "0830");
}

// Changes three controls before closing, so that anything carried over into the next screen would
// show in the second state.
TEST(Driver, CloseThenOpenCreatesAFreshScreen) {
  const auto states = states_of(
      "open\n"
      "type medFilial 0002\n"
      "type medHoraIni 0830\n"
      "click rbtListaServico\n"
      "close\n"
      "state\n"
      "open\n"
      "state\n");
  ASSERT_EQ(states.size(), 2u);
  EXPECT_TRUE(states[0]["screen"].is_null());
  EXPECT_FALSE(states[0]["module"]["boStCriado"].boolean());
  // The count is of forms ever created, not of forms alive: it stays at 1 after the close and
  // reaches 2 with the next open.
  EXPECT_EQ(states[0]["module"]["forms_created"].number(), 1);

  const Json& fresh = states[1];
  EXPECT_EQ(fresh["module"]["forms_created"].number(), 2);
  EXPECT_TRUE(fresh["module"]["boStCriado"].boolean());
  EXPECT_EQ(control(fresh, "medHoraIni")["text"].str(), "");
  EXPECT_TRUE(control(fresh, "rbtTodosServico")["checked"].boolean());
  EXPECT_FALSE(control(fresh, "rbtListaServico")["checked"].boolean());
  // The first activation of the new screen loads the session's branch again.
  EXPECT_EQ(control(fresh, "medFilial")["text"].str(), "0001");
  EXPECT_EQ(fresh["screen"]["stListaServico"].str(), "");
}

struct ControlCase {
  const char* name;
  const char* class_name;
  const char* text;
  bool enabled;
  // Empty for a control that has no checked state, which differs from false: a row with {} skips
  // the comparison, while a row with false demands an unchecked radio button.
  std::optional<bool> checked;
};

TEST(Driver, FreshScreenShowsEveryControlInItsInitialState) {
  const auto states = states_of("open\nstate\n");
  ASSERT_EQ(states.size(), 1u);
  const Json& state = states[0];
  const ControlCase cases[] = {
      {"Panel1", "TPanel", "", true, {}},
      {"lblFilial", "TLabel", "Filial", true, {}},
      {"medFilial", "TMaskEdit", "0001", true, {}},
      {"btpFilial", "TBtnPesquisa", "", true, {}},
      {"edtFilial", "TEdit", "Hospital Central", false, {}},
      {"gpbServico", "TGroupBox", "Serviço", true, {}},
      {"rbtTodosServico", "TRadioButton", "Todos", true, true},
      {"rbtListaServico", "TRadioButton", "Lista", true, false},
      {"btpServico", "TBtnPesquisa", "", false, {}},
      {"gpbDieta", "TGroupBox", "Dieta", true, {}},
      {"rbtTodosDieta", "TRadioButton", "Todos", true, true},
      {"rbtListaDieta", "TRadioButton", "Lista", true, false},
      {"btpDieta", "TBtnPesquisa", "", false, {}},
      {"gpbPeriodo", "TGroupBox", "Período", true, {}},
      {"Label1", "TLabel", "de", true, {}},
      {"Label2", "TLabel", "até", true, {}},
      {"depIni", "TDateEditPlus", "", true, {}},
      {"depFin", "TDateEditPlus", "", true, {}},
      {"grbHorario", "TGroupBox", "Horário de Administração", true, {}},
      {"Label3", "TLabel", "de", true, {}},
      {"Label4", "TLabel", "até", true, {}},
      {"medHoraIni", "TMaskEdit", "", true, {}},
      {"medHoraFim", "TMaskEdit", "", true, {}},
      {"lblCodTela", "TLabel", "VMQ35000", true, {}},
      {"lblCodRel", "TLabel", "VMQ350", true, {}},
      {"sbtPrint", "TSpeedButton", "", true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Stops the whole test at the first missing control, before the lookup below would reach for
    // it. The trace above names the control concerned.
    ASSERT_TRUE(state["screen"]["controls"].has(c.name));
    const Json& item = control(state, c.name);
    EXPECT_EQ(item["class"].str(), c.class_name);
    EXPECT_EQ(item["text"].str(), c.text);
    EXPECT_EQ(item["enabled"].boolean(), c.enabled);
    EXPECT_TRUE(item["visible"].boolean());
    if (c.checked) {
      EXPECT_EQ(item["checked"].boolean(), *c.checked);
    }
  }
  EXPECT_EQ(state["screen"]["stListaServico"].str(), "");
  EXPECT_EQ(state["screen"]["stListaDieta"].str(), "");
  EXPECT_TRUE(state["messages"].array().empty());
}

// The two time fields show that text typed with or without the colon ends up the same, 0830, with
// the separator left out of the stored text. The date field does the opposite: 01122026 gains its
// slashes and is stored with them.
TEST(Driver, TypingGoesThroughTheMask) {
  const auto states = states_of(
      "open\n"
      "type medHoraIni 08:30\n"
      "type medHoraFim 0830\n"
      "type depIni 01122026\n"
      // Last, as leaving the panel would refuse the unknown branch.
      "type medFilial a1b2c3\n"
      "state\n");
  ASSERT_EQ(states.size(), 1u);
  // Letters are raised to capitals and the text is cut at four characters, so a1b2c3 becomes A1B2
  // and the last two are dropped.
  EXPECT_EQ(control(states[0], "medFilial")["text"].str(), "A1B2");
  EXPECT_EQ(control(states[0], "medHoraIni")["text"].str(), "0830");
  EXPECT_EQ(control(states[0], "medHoraFim")["text"].str(), "0830");
  EXPECT_EQ(control(states[0], "depIni")["text"].str(), "01/12/2026");
}

// Hour 24 is out of range, but this shows only when the focus tries to leave the field. The
// refusal is the screen's answer and not a script error, so the script still has to end with
// status 0.
TEST(Driver, RefusedTimeShowsItsMessageAndKeepsTheFocus) {
  const auto states = states_of(
      "open\n"
      "type medHoraIni 2400\n"
      "focus medHoraFim\n"
      "state\n"
      "type medHoraFim 0600\n"
      "state\n");
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[0]["messages"].array().size(), 1u);
  EXPECT_EQ(states[0]["messages"][0].str(), "'24:00' hora inválida.");
  EXPECT_EQ(states[0]["screen"]["focused"].str(), "medHoraIni");
  // Messages are those since the last state; the refused field still
  // refuses to let the focus go, so nothing is typed into medHoraFim.
  EXPECT_EQ(states[1]["messages"][0].str(), "'24:00' hora inválida.");
  EXPECT_EQ(control(states[1], "medHoraFim")["text"].str(), "");
}

// The order of the script matters: the search button starts disabled until the list option is
// clicked, and the codes must be given before the click that opens the search.
TEST(Driver, ChosenServicesBecomeTheSelectionString) {
  const auto states = states_of(
      "open\n"
      "click rbtListaServico\n"
      "choose CLM01,UTI01\n"
      "click btpServico\n"
      "state\n");
  ASSERT_EQ(states.size(), 1u);
  const Json& state = states[0];
  EXPECT_TRUE(control(state, "btpServico")["enabled"].boolean());
  const std::string list = state["screen"]["stListaServico"].str();
  // Each code is looked for with its quotes around it, which leaves the separator and the order of
  // the codes open.
  EXPECT_NE(list.find("'CLM01'"), std::string::npos) << list;
  EXPECT_NE(list.find("'UTI01'"), std::string::npos) << list;
  ASSERT_EQ(state["searches"].array().size(), 1u);
  const Json& search = state["searches"][0];
  EXPECT_EQ(search["title"].str(), "Serviço");
  EXPECT_EQ(search["empty_text"].str(), "Não há serviço cadastrado.");
  // Looks through every cell of every row, so the test does not depend on which column holds the
  // code.
  bool listed = false;
  for (const auto& row : search["rows"].array())
    for (const auto& cell : row.array()) listed = listed || cell.str() == "CLM01";
  EXPECT_TRUE(listed);
}

TEST(Driver, ReportRunRecordsItsParameters) {
  const auto states = states_of(
      "open\n"
      "type depIni 01/12/2026\n"
      "type depFin 31/12/2026\n"
      "type medHoraIni 0830\n"
      "type medHoraFim 2359\n"
      "click sbtReportEdit\n"
      "state\n");
  ASSERT_EQ(states.size(), 1u);
  const Json& state = states[0];
  // The streamed message is evaluated only when the check fails, that is, when there is a first
  // message to show.
  EXPECT_TRUE(state["messages"].array().empty()) << state["messages"][0].str();
  ASSERT_EQ(state["base_calls"].array().size(), 1u);
  EXPECT_EQ(state["base_calls"][0].str(), "sbtReportEditClick");
  ASSERT_FALSE(state["report"].is_null());
  ASSERT_FALSE(state["report"]["queries"].array().empty());
  const Json& params = state["report"]["queries"][0]["params"];
  EXPECT_EQ(params["P_DTINI"]["type"].str(), "datetime");
  // The date fields are compared as day, month and year with no time part, although the
  // parameter's type is datetime.
  EXPECT_EQ(params["P_DTINI"]["value"].str(), "01/12/2026");
  EXPECT_EQ(params["P_DTFIN"]["value"].str(), "31/12/2026");
  EXPECT_EQ(params["P_CDFILIAL"]["type"].str(), "string");
  EXPECT_EQ(params["P_CDFILIAL"]["value"].str(), "0001");
  EXPECT_EQ(params["P_HRCONSCONFINI"]["type"].str(), "float");
  // Times are passed as hours with a decimal fraction: 0830 gives 8 + 30/60 = 8.5, and 2359 gives
  // 23 + 59/60 = 23.98333... The second is expected rounded to eight decimals; the comparison
  // allows only a few units in the last place, so the unrounded quotient would fail.
  EXPECT_DOUBLE_EQ(params["P_HRCONSCONFINI"]["value"].number(), 8.5);
  EXPECT_DOUBLE_EQ(params["P_HRCONSCONFFIM"]["value"].number(), 23.98333333);
  // The branch was never typed: 0001 is what the first activation loaded, and the auxiliary query
  // must hold the single row for it.
  const Json& branch = state["report"]["qryAuxFilial"];
  EXPECT_TRUE(branch["active"].boolean());
  ASSERT_EQ(branch["rows"].array().size(), 1u);
  EXPECT_EQ(branch["rows"][0][0].str(), "0001");
}

struct BadScript {
  const char* script;
  const char* complaint;  // part of the message on standard error
};

// The cases cover unknown names, bad quoting, missing or extra arguments, a control of the wrong
// kind and a command that needs an open screen. The last two go on to the click that opens the
// search, where the chosen row or code has to be found.
TEST(Driver, WrongScriptsStopWithStatusTwo) {
  const BadScript cases[] = {
      {"open\nfrobnicate\nstate\n", "unknown command 'frobnicate'"},
      {"open\nclick btnNada\n", "unknown control 'btnNada'"},
      {"open\ntype medFilial \"0002\n", "unbalanced quotes"},
      {"open\ntype medFilial\n", "usage: type NAME TEXT"},
      {"open\ntype lblFilial x\n", "is not an edit"},
      {"focus medFilial\n", "no screen is open"},
      {"pick 0\n", "pick"},
      {"pick two\n", "pick"},
      {"choose\n", "usage: choose"},
      {"choose A,,B\n", "empty code"},
      {"state extra\n", "usage: state"},
      {"open\npick 99\nclick btpFilial\n", "pick 99"},
      {"open\nclick rbtListaServico\nchoose NOPE\nclick btpServico\n", "'NOPE'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    // Calls drive directly, because states_of would report the expected status 2 as a failure.
    const auto run = drive(c.script);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.complaint), std::string::npos) << run.err;
  }
}

// Blank lines, a quote inside a comment, a carriage return, empty and non-ASCII text, typing into
// the disabled edtFilial and a repeated deactivate must all pass without ending the script.
TEST(Driver, SurvivesOddButHarmlessInput) {
  const auto run = drive(
      "\n"
      "   \n"
      "# a comment with an \"unbalanced quote\n"
      "open\r\n"
      "type medFilial \"\"\n"
      "type edtFilial anything\n"
      "click sbtPrint\n"
      "type medFilial \"ção 日本\"\n"
      "deactivate\n"
      "deactivate\n"
      "close\n"
      "close\n"
      "state\n");
  // A second close has no screen to close: that is a script error, after
  // everything before it ran without a crash.
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_NE(run.err.find("line 12"), std::string::npos) << run.err;
}

TEST(Driver, RefusesALibraryThatIsNotTheModule) {
  const auto run = drive("open\n", {"--module", VMQ_TEST_NOT_A_MODULE});
  // A module that cannot be used gives 1, which keeps it apart from the 2 of a faulty script.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(VMQ_TEST_NOT_A_MODULE), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("IniProc"), std::string::npos) << run.err;
}

// Branch 0002 differs from the default 0001, so a reload of the defaults on reactivation would be
// visible. Moving to depIni first makes the focus leave the branch field before the screen is
// deactivated.
TEST(Driver, ReactivationRunsOnActivateWithoutReloadingDefaults) {
  const auto states = states_of(
      "open\n"
      "type medFilial 0002\n"
      "focus depIni\n"
      "deactivate\n"
      "focus medHoraIni\n"
      "state\n");
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(control(states[0], "medFilial")["text"].str(), "0002");
  // The name belongs to the typed branch; a fresh screen shows Hospital Central here, for 0001.
  EXPECT_EQ(control(states[0], "edtFilial")["text"].str(), "Unidade Norte");
  EXPECT_EQ(states[0]["screen"]["focused"].str(), "medHoraIni");
}

}  // namespace

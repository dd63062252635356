// A browser session from login to outputs, through real requests: the
// screen as the driver sees it, the search dialogs paged from the server,
// downloads handed out once, preview pages, and each output's record with
// the browser's address.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "read_file.h"
#include "temp_folder.h"
#include "web_fixture.h"

namespace {

namespace fs = std::filesystem;
using apps_test::Json;
using web_test::Browser;
using web_test::ServerSetup;
using web_test::TestServer;

// The reference points into the answer passed in, so callers keep the answer in a named variable
// for as long as they use the control.
const Json& control(const Json& answer, const std::string& name) {
  return answer["reply"]["state"]["screen"]["controls"][name];
}

// Opening gives the state, the layout and the hints in one reply. The test reads the layout into
// two maps by control name, then checks the state's controls against them, so a control the driver
// knows but the page could not draw fails here.
TEST(WebSession, OpensTheScreenWithItsLayoutAndFocus) {
  TestServer server;
  Browser browser(server.port());
  // Login answers 303 on success. Without a session the later events would be refused and
  // Browser::event would throw, so the test stops here instead.
  ASSERT_EQ(browser.login("ana", "x"), 303);
  const Json opened = browser.event(R"({"kind":"open"})");
  const Json& reply = opened["reply"];
  EXPECT_EQ(reply["state"]["screen"]["caption"].str(), "Mapa de Enteral/Parenteral");
  EXPECT_EQ(reply["state"]["screen"]["focused"].str(), "medFilial");
  EXPECT_TRUE(reply["state"]["module"]["boStCriado"].boolean());
  // Every control the state names is in the layout, with its kind.
  std::map<std::string, std::string> kinds;
  std::map<std::string, std::string> labels;
  // Both maps are filled from the same item, so a name has a kind exactly when it has a label
  // entry, even an empty one.
  for (const auto& item : reply["layout"]["controls"].array()) {
    kinds[item["name"].str()] = item["kind"].str();
    labels[item["name"].str()] = item["label"].str();
  }
  // Each field is known by the label beside it, after its group's caption.
  EXPECT_EQ(labels["medFilial"], "Filial");
  EXPECT_EQ(labels["edtFilial"], "Nome da filial");
  EXPECT_EQ(labels["depIni"], "Período de");
  EXPECT_EQ(labels["medHoraFim"], "Horário de Administração até");
  EXPECT_EQ(labels["rbtTodosServico"], "Serviço: Todos");
  // contains() is used because indexing the map would add the missing name with an empty kind. In
  // the comparisons below that is harmless: a missing name gives an empty string, which differs
  // from the expected word.
  for (const auto& name : reply["state"]["screen"]["controls"].keys()) EXPECT_TRUE(kinds.contains(name)) << name;
  EXPECT_EQ(kinds["medFilial"], "masked");
  EXPECT_EQ(kinds["depIni"], "date");
  EXPECT_EQ(kinds["btpFilial"], "search");
  EXPECT_EQ(kinds["cbbReportNames"], "combo");
  EXPECT_EQ(kinds["sbtPrint"], "button");
  EXPECT_EQ(reply["hints"]["btpFilial"].str(), "Pesquisar");
}

// The state keeps the bare text and the reply's display map holds what the user sees: typing 2200
// leaves "2200" as the text and shows "22:00".
TEST(WebSession, AMaskedFieldShowsItsLiteralsBesideItsText) {
  TestServer server;
  Browser browser(server.port());
  ASSERT_EQ(browser.login("ana", "x"), 303);
  browser.event(R"({"kind":"open"})");
  const Json typed = browser.event(R"({"kind":"type","name":"medHoraIni","text":"2200"})");
  EXPECT_EQ(control(typed, "medHoraIni")["text"].str(), "2200");
  EXPECT_EQ(typed["reply"]["display"]["medHoraIni"].str(), "22:00");
}

// Rows have two ways of being named: an index from 0 within the rows sent, and a number from 1
// within the whole list. A filter changes the first but not the second, and a pick is made by the
// second.
TEST(WebSession, AFilterCutsTheListAndThePickNamesTheRowOfTheWholeList) {
  TestServer server;
  Browser browser(server.port());
  ASSERT_EQ(browser.login("ana", "x"), 303);
  browser.event(R"({"kind":"open"})");
  // The dialog is copied out of the answer, which is a temporary gone at the end of this
  // statement. The copy is compared with later replies.
  const Json dialog = browser.event(R"({"kind":"key","name":"medFilial","key":"F2"})")["reply"]["dialog"];
  ASSERT_EQ(dialog["numbers"][0].number(), 1);
  // A code's row, found by a part of its name in either case.
  const std::string name = dialog["rows"][2][1].str();
  // The last four bytes of the name are the search text. The name must have at least four: with
  // three, size() - 4 wraps to a huge position and substr throws.
  const std::string part = name.substr(name.size() - 4);
  std::string upper = part;
  // std::toupper is defined only for unsigned char values and EOF, so a byte above 127 goes
  // through unsigned char first and not in as a negative number.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The text is pasted into the JSON as it is, so the sample name must have no quote or backslash
  // in its last four bytes.
  const Json cut = browser.event(R"({"kind":"filter","text":")" + upper + R"("})")["reply"]["rows"];
  ASSERT_GE(cut["count"].number(), 1);
  bool found = false;
  // Other names may contain the same four letters, so the row is looked for and not expected
  // first. Row index 2 of the full list has number 3, and numbers[i] belongs to rows[i] in the
  // filtered reply.
  for (std::size_t i = 0; i < cut["rows"].array().size(); ++i)
    found = found || (cut["numbers"][i].number() == 3 && cut["rows"][i][1].str() == name);
  EXPECT_TRUE(found);
  EXPECT_EQ(browser.event(R"({"kind":"filter","text":"no branch is called this"})")["reply"]["rows"]["count"].number(),
            0);
  // An empty filter brings back the count of the whole list, so the filter is replaced each time
  // and not added to the one before.
  EXPECT_EQ(browser.event(R"({"kind":"filter","text":""})")["reply"]["rows"]["count"].number(),
            dialog["count"].number());
  // Number 3 is the row at index 2 of the dialog's first answer, whose column 0 is the code that
  // goes into the field.
  const Json picked = browser.event(R"({"kind":"pick","row":3})");
  EXPECT_EQ(control(picked, "medFilial")["text"].str(), dialog["rows"][2][0].str());
}

TEST(WebSession, TabFollowsTheFormsOrderAndARefusalKeepsTheFocus) {
  TestServer server;
  Browser browser(server.port());
  ASSERT_EQ(browser.login("ana", "x"), 303);
  browser.event(R"({"kind":"open"})");
  const Json next = browser.event(R"({"kind":"key","name":"medFilial","key":"Tab"})");
  // The test does not fix which control follows medFilial; it takes the name from the state and
  // sends Shift+Tab from there, so a change in the form's order does not break it as long as the
  // two keys undo each other.
  const std::string after = next["reply"]["state"]["screen"]["focused"].str();
  EXPECT_NE(after, "medFilial");
  const Json back = browser.event(R"({"kind":"key","name":")" + after + R"(","key":"Shift+Tab"})");
  EXPECT_EQ(back["reply"]["state"]["screen"]["focused"].str(), "medFilial");
  // A branch that does not exist: the message, and the focus stays.
  browser.event(R"({"kind":"type","name":"medFilial","text":"9999"})");
  // Typing 9999 alone is not checked here; it is leaving the field with Tab that must bring the
  // message and keep the focus.
  const Json refused = browser.event(R"({"kind":"key","name":"medFilial","key":"Tab"})");
  EXPECT_FALSE(refused["reply"]["state"]["messages"].array().empty());
  EXPECT_EQ(refused["reply"]["state"]["screen"]["focused"].str(), "medFilial");
}

// The dialog lives on the server between requests: it survives a reload, serves its rows by
// offset, and ends with the pick. The steps depend on this order, since each one uses the dialog
// the F2 key opened.
TEST(WebSession, F2OpensTheSearchPagedFromTheServerAndAPickFillsTheField) {
  TestServer server;
  Browser browser(server.port());
  ASSERT_EQ(browser.login("ana", "x"), 303);
  browser.event(R"({"kind":"open"})");
  const Json search = browser.event(R"({"kind":"key","name":"medFilial","key":"F2"})");
  const Json& dialog = search["reply"]["dialog"];
  ASSERT_EQ(dialog["kind"].str(), "pick");
  EXPECT_EQ(dialog["title"].str(), "Filial");
  const auto count = static_cast<std::size_t>(dialog["count"].number());
  // The steps below ask for the second row, so the sample data needs two branches or more.
  ASSERT_GE(count, 2u);
  // The page loaded again while the dialog waits: the dialog once more.
  EXPECT_EQ(browser.event(R"({"kind":"open"})")["reply"]["dialog"]["title"].str(), "Filial");
  // An offset counts from 0 while a picked row counts from 1, so offset 1 here and row 2 below are
  // the same branch.
  const Json rows = browser.event(R"({"kind":"rows","offset":1,"count":1})");
  ASSERT_EQ(rows["reply"]["rows"]["rows"].array().size(), 1u);
  const std::string code = rows["reply"]["rows"]["rows"][0][0].str();
  EXPECT_EQ(code, dialog["rows"][1][0].str());
  const Json picked = browser.event(R"({"kind":"pick","row":2})");
  EXPECT_EQ(control(picked, "medFilial")["text"].str(), code);
  // The state names the search, as the driver's does, without its rows.
  const Json& searches = picked["reply"]["state"]["searches"];
  // The rows were sent to the browser through the dialog; the state only keeps the search's title,
  // with an empty list in place of the rows.
  ASSERT_EQ(searches.array().size(), 1u);
  EXPECT_EQ(searches[0]["title"].str(), "Filial");
  EXPECT_TRUE(searches[0]["rows"].array().empty());
  // An answer with no dialog open is refused, and changes nothing.
  const Json stray = browser.event(R"({"kind":"pick","row":1})");
  // The pick above closed the dialog. The stray one gets an error beside the state, still with
  // status 200, or event() would have thrown.
  EXPECT_TRUE(stray["reply"].has("error"));
  EXPECT_EQ(control(stray, "medFilial")["text"].str(), code);
}

// A folder with a settings file that turns the audit records on. It is declared before the server
// in its test, so it is destroyed after it, and the folder is still there while the server runs.
struct Audited {
  // Members are initialised in the order they are declared, so dir must stay first: the two paths
  // below are built from it.
  fs::path dir = test_support::make_temp_folder("vmq-web-audit-");
  fs::path records = dir / "vmq35000.jsonl";
  fs::path config = dir / "vmq35000.ini";
  // The stream is a temporary, closed at the end of the statement, so the settings are on disk
  // before a server is started with them.
  Audited() { std::ofstream(config) << "[audit]\nfile = " << records.string() << "\n"; }
  ~Audited() { fs::remove_all(dir); }
};

// Opens the screen and sets the period to the whole of December, with dates typed day first. The
// outputs below start from this state.
void fill_december(Browser& browser) {
  browser.event(R"({"kind":"open"})");
  browser.event(R"({"kind":"type","name":"depIni","text":"01/12/2026"})");
  browser.event(R"({"kind":"type","name":"depFin","text":"31/12/2026"})");
}

TEST(WebSession, SaveAsIsADownloadHandedOutOnceAndRecordedWithTheAddress) {
  Audited audited;
  ServerSetup setup;
  setup.config = audited.config;
  TestServer server(setup);
  Browser browser(server.port());
  ASSERT_EQ(browser.login("ana", "x"), 303);
  fill_december(browser);
  // Saving takes two events: the click only brings the file dialog, and the answer with a format
  // makes the file.
  const Json asked = browser.event(R"({"kind":"click","name":"sbtSalvarComo"})");
  ASSERT_EQ(asked["reply"]["dialog"]["kind"].str(), "file");
  const Json saved = browser.event(R"({"kind":"file","format":"csv"})");
  // The message is read only when the check fails, so indexing the list at 0 is not reached while
  // it is empty.
  ASSERT_TRUE(saved["reply"]["state"]["messages"].array().empty()) << saved["reply"]["state"]["messages"][0].str();
  ASSERT_EQ(saved["downloads"].array().size(), 1u);
  const std::string url = saved["downloads"][0]["url"].str();
  EXPECT_EQ(saved["downloads"][0]["name"].str(), "VMQ350.csv");
  // "/download/" has 10 characters and the token after it 64, so the whole address has 74.
  EXPECT_TRUE(url.starts_with("/download/") && url.size() == 10 + 64) << url;

  Browser stranger(server.port());
  // The second user is logged in, so the 404 below comes from whose token it is and not from a
  // missing login.
  ASSERT_EQ(stranger.login("bia", "x"), 303);
  EXPECT_EQ(stranger.get(url).status, 404);  // another session's token is nothing

  // A HEAD (a prefetch, a scanner) does not use the token up.
  EXPECT_NE(web_test::request(server.port(), {"HEAD", url, {{"Cookie", "vmq_session=" + browser.cookie()}}, {}}).status,
            200);
  // The other session's try and the HEAD both came before this, so a 200 here also shows that
  // neither used up the single download.
  const auto file = browser.get(url);
  EXPECT_EQ(file.status, 200);
  EXPECT_NE(file.header("content-disposition").find("attachment; filename=\"VMQ350.csv\""), std::string::npos);
  EXPECT_FALSE(file.body.empty());
  EXPECT_EQ(browser.get(url).status, 404);  // once only

  // The file is read while the server still runs, so the record must be written by the time the
  // download has been answered.
  const auto lines = test_support::read_file(audited.records);
  EXPECT_NE(lines.find("\"remote_address\":\"127.0.0.1\""), std::string::npos) << lines;
  EXPECT_NE(lines.find("\"format\":\"csv\""), std::string::npos) << lines;
}

TEST(WebSession, PreviewPagesArePngsOfTheSessionOnly) {
  TestServer server;
  Browser browser(server.port());
  ASSERT_EQ(browser.login("ana", "x"), 303);
  fill_december(browser);
  const Json shown = browser.event(R"({"kind":"click","name":"sbtPreview"})");
  ASSERT_TRUE(shown["reply"]["state"]["messages"].array().empty()) << shown["reply"]["state"]["messages"][0].str();
  ASSERT_FALSE(shown["preview"].array().empty());
  // Pages come as addresses in page order; the first one is fetched, then changed to ask for pages
  // that do not exist.
  const std::string first = shown["preview"][0].str();
  const auto page = browser.get(first);
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.header("content-type"), "image/png");
  // The hex escape ends before the P, which is not a hex digit, so this is byte 0x89 followed by
  // the letters PNG.
  EXPECT_TRUE(page.body.starts_with("\x89PNG"));
  // Everything up to and including the last slash, so that only the page's own name is replaced
  // below.
  const std::string prefix = first.substr(0, first.rfind('/') + 1);
  // Page 0, a page far past the end and a page name with more path behind it all get 404, never
  // some other page.
  EXPECT_EQ(browser.get(prefix + "0.png").status, 404);
  EXPECT_EQ(browser.get(prefix + "9999.png").status, 404);
  EXPECT_EQ(browser.get(prefix + "1.png/../../x").status, 404);
  Browser stranger(server.port());
  ASSERT_EQ(stranger.login("bia", "x"), 303);
  EXPECT_EQ(stranger.get(first).status, 404);
}

TEST(WebSession, TheDesignerShowsItsDataThenAsksForTheNewVariant) {
  TestServer server;
  Browser browser(server.port());
  ASSERT_EQ(browser.login("ana", "x"), 303);
  fill_december(browser);
  // One answer carries both the designer's data and the dialog that asks for a name, so the data
  // can be looked at while the dialog waits.
  const Json designed = browser.event(R"({"kind":"click","name":"sbtReportEdit"})");
  const Json& data = designed["designer"];
  ASSERT_FALSE(data.is_null()) << designed["reply"]["state"]["messages"][0].str();
  ASSERT_FALSE(data["queries"].array().empty());
  const Json& query = data["queries"][0];
  EXPECT_FALSE(query["sql"].str().empty());
  EXPECT_FALSE(query["columns"].array().empty());
  // total_rows counts the full result while rows is a sample of at most 100: a query with 250 rows
  // says 250 and sends no more than 100.
  EXPECT_GT(query["total_rows"].number(), 0);
  EXPECT_LE(query["rows"].array().size(), 100u);
  ASSERT_EQ(designed["reply"]["dialog"]["kind"].str(), "input");
  // Cancelled: no variant, the screen as it was.
  const Json after = browser.event(R"({"kind":"input","text":null})");
  EXPECT_TRUE(after["designer"].is_null());
  EXPECT_EQ(control(after, "depIni")["text"].str(), "01/12/2026");
}

TEST(WebSession, ARunsProgressReachesTheEventsPoll) {
  TestServer server;
  Browser browser(server.port());
  ASSERT_EQ(browser.login("ana", "x"), 303);
  fill_december(browser);
  const Json idle = apps_test::parse_json(browser.get("/events?after=0").body);
  EXPECT_FALSE(idle["running"].boolean());
  // The sequence number is taken before the run because opening the screen and typing may already
  // have moved it.
  const auto before = idle["seq"].number();
  const Json shown = browser.event(R"({"kind":"click","name":"sbtPreview"})");
  ASSERT_FALSE(shown["preview"].array().empty());
  // Each painted page was told, then the end of the run.
  const Json after = apps_test::parse_json(browser.get("/events?after=0").body);
  // At least one step for each page and one for the end: with 3 pages the number grows by 4 or
  // more. Other progress may add to it, hence no exact count.
  EXPECT_GE(after["seq"].number(), before + static_cast<double>(shown["preview"].array().size()) + 1);
  EXPECT_FALSE(after["running"].boolean());
  EXPECT_TRUE(after["progress"].is_null());
  // A position that is not a number is a bad request, and a browser that never logged in is told
  // so before anything else is answered.
  EXPECT_EQ(browser.get("/events?after=x").status, 400);
  EXPECT_EQ(Browser(server.port()).get("/events?after=0").status, 401);
}

TEST(WebSession, OneSessionsWorkDoesNotWaitForAnother) {
  TestServer server;
  Browser first(server.port());
  Browser second(server.port());
  ASSERT_EQ(first.login("ana", "x"), 303);
  ASSERT_EQ(second.login("bia", "x"), 303);
  first.event(R"({"kind":"open"})");
  second.event(R"({"kind":"open"})");
  // The first session waits on its dialog; the second goes on meanwhile.
  ASSERT_EQ(first.event(R"({"kind":"key","name":"medFilial","key":"F2"})")["reply"]["dialog"]["kind"].str(), "pick");
  // If sessions shared one line of work, this request would be stuck behind the first session's
  // open dialog.
  const Json typed = second.event(R"({"kind":"type","name":"depIni","text":"01/12/2026"})");
  EXPECT_EQ(control(typed, "depIni")["text"].str(), "01/12/2026");
  const Json cancelled = first.event(R"({"kind":"pick","row":null})");
  // A null row cancels the pick. The date is still empty here, so what the second session typed
  // stayed in its own screen.
  EXPECT_EQ(control(cancelled, "depIni")["text"].str(), "");
}

}  // namespace

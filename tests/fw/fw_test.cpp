// Framework routines and components the screens build on.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <filesystem>

#include "host/audit/audit_log.h"
#include "host/db/data_module.h"
#include "host/db/data_source.h"
#include "host/fw/btn_pesquisa.h"
#include "host/fw/date_edit_plus.h"
#include "host/fw/messages.h"
#include "host/fw/operator_identity.h"
#include "host/fw/pesquisa_lista.h"
#include "host/fw/selection_list.h"
#include "host/fw/text_routines.h"
#include "host/fw/valida_filial.h"
#include "host/vcl/forms.h"

namespace {

// Pins the behaviour of the text, message, selection, date, branch, operator and audit-line
// routines, mostly by running tables of inputs against exact results. The plain tests call pure
// functions, while those built on the fixture share the application object and the database
// module, so the fixture installs a scripted front end before each test and removes it after.
// There a test queues the user's answers first, then triggers the component, then reads what was
// asked or shown. The operator tests point the same database module at scratch files of their own
// and disconnect it afterwards.
TEST(TextRoutines, AjustaAllTrimEmptyString) {
  struct Case {
    const char* text;
    int width;
    const char* adjusted;
  };
  // Blanks are trimmed first, then only an all-digit text is padded with zeros: " 8" at width 2
  // becomes "08", but "AB" at width 4 stays "AB". A text that is too long loses its left end, so
  // "123" at width 2 gives "23". Blank input stays empty rather than turning into "00", which lets
  // callers still tell that nothing was typed.
  const Case cases[] = {{"", 2, ""},     {"  ", 2, ""},    {"8", 2, "08"},      {" 8", 2, "08"},
                        {"8 ", 2, "08"}, {"12", 2, "12"},  {"1", 4, "0001"},    {"  12", 4, "0012"},
                        {"AB", 4, "AB"}, {"123", 2, "23"}, {"0001", 4, "0001"}, {"A001", 4, "A001"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    EXPECT_EQ(host::Ajusta(c.text, c.width), c.adjusted);
  }
  EXPECT_TRUE(host::EmptyString(""));
  EXPECT_TRUE(host::EmptyString("    "));
  EXPECT_FALSE(host::EmptyString(" x "));
  EXPECT_EQ(host::AllTrim("  a b  "), "a b");
  // The tolerance is far below the rounding step: 1/60 and 0.01666667 differ by about 3.3e-9, so a
  // RoundDec that returned its argument unrounded would fail at 1e-12.
  EXPECT_NEAR(static_cast<double>(host::RoundDec(1.0L / 60.0L, 8)), 0.01666667, 1e-12);
  EXPECT_NEAR(static_cast<double>(host::RoundDec(23.0L + 59.0L / 60.0L, 8)), 23.98333333, 1e-12);
}

TEST(SelectionList, RoundTripsAnyKey) {
  // The keys hold the list's own separators: a comma inside a key, a lone quote, a doubled quote
  // and an empty key. Each must come back as the same key in the same position.
  const std::vector<std::vector<std::string>> lists = {
      {}, {"S01"}, {"S01", "S02"}, {"A,B", "it's", "''", ""}, {"x' OR '1'='1"}};
  for (const auto& keys : lists) EXPECT_EQ(host::DecodeSelectionList(host::EncodeSelectionList(keys)), keys);
  // The encoded form is each key in single quotes with inner quotes doubled, joined by commas
  // without spaces. No keys at all encode to empty text, not to a pair of quotes.
  EXPECT_EQ(host::EncodeSelectionList({"S01", "it's"}), "'S01','it''s'");
  EXPECT_EQ(host::EncodeSelectionList({}), "");
}

TEST(Messages, LooksUpByExactKeyAndFormats) {
  host::TMessages messages(nullptr, "msg");
  // Only the first bar parts the key from its text, so A2 keeps "second|with bar" whole. A and A2
  // share a prefix to show that a lookup compares the entire key.
  messages.Lines({"A|first", "A2|second|with bar", "B|'%s' e '%s'"});
  EXPECT_EQ(messages.Msg("A"), "first");
  EXPECT_EQ(messages.Msg("A2"), "second|with bar");
  // Keys are case-sensitive, and an unknown one throws instead of returning empty text.
  EXPECT_THROW(messages.Msg("a"), std::out_of_range);
  EXPECT_EQ(host::Format(messages.Msg("B"), {"x", "y"}), "'x' e 'y'");
}

TEST(Messages, EchoedTextShowsControlBytesEscaped) {
  // The length 8 is given because the text holds a NUL, where the constructor taking a plain C
  // string would stop. The literal is split before the 9, otherwise the compiler would read it as
  // a further digit of the \x7f escape. Only the argument is escaped: the ã, two bytes of UTF-8,
  // passes through.
  EXPECT_EQ(host::Format("'%s' inválido.", {std::string("0\0\x01\n\x7f"
                                                        "9ã",
                                                        8)}),
            "'0\\x00\\x01\\x0a\\x7f9ã' inválido.");
  // The two functions differ only on the line feed, which EchoMessage keeps and EchoText writes as
  // \x0a. U+0080 to U+009F are stored as C2 followed by 80 to 9F, so the cases probe that range's
  // edge: U+0080 is escaped and U+00A0 is not. A C2 that ends the text has no second byte to judge
  // and must come back unchanged, without a read past the end.
  const struct {
    const char* what;
    std::string text;
    std::string echoed;   // EchoText
    std::string message;  // EchoMessage
  } cases[] = {
      {"plain", "08:30", "08:30", "08:30"},
      {"a terminal's escape", "\x1b[2Jfilial", "\\x1b[2Jfilial", "\\x1b[2Jfilial"},
      {"a NUL does not end it", std::string("a\0b", 3), "a\\x00b", "a\\x00b"},
      {"a line break", "um\ndois", "um\\x0adois", "um\ndois"},
      {"a carriage return and a tab", "a\rb\tc", "a\\x0db\\x09c", "a\\x0db\\x09c"},
      {"a C1 control, U+009B", "a\u009B2Jb", "a\\u009b2Jb", "a\\u009b2Jb"},
      {"letters next to the C1 range", "\u00A0\u00E3\u0080x", "\u00A0\u00E3\\u0080x", "\u00A0\u00E3\\u0080x"},
      {"a lone lead byte at the end", "a\xC2", "a\xC2", "a\xC2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(host::EchoText(c.text), c.echoed);
    EXPECT_EQ(host::EchoMessage(c.text), c.message);
  }
}

// A front end without a user: it keeps each message and search request for the test to inspect,
// and replays queued answers in order. With its queue empty, a search is answered as a cancel.
class Recorder final : public vcl::FrontEnd {
 public:
  std::vector<std::string> messages;
  std::vector<vcl::SearchRequest> requests;
  // Row numbers counted from 0 in the request's rows; a queued nullopt plays a cancel.
  std::deque<std::optional<int>> picks;
  // Two different answers look alike here: nullopt is a cancel, while an empty vector is a
  // confirmed choice of no rows.
  std::deque<std::optional<std::vector<int>>> choices;
  void show_message(const std::string& text, vcl::MessageKind) override { messages.push_back(text); }
  std::optional<int> pick_one(const vcl::SearchRequest& r) override {
    requests.push_back(r);
    // The answer is copied out before the pop, which destroys the queue's front element.
    auto a = picks.empty() ? std::nullopt : picks.front();
    if (!picks.empty()) picks.pop_front();
    return a;
  }
  std::optional<std::vector<int>> choose_many(const vcl::SearchRequest& r) override {
    requests.push_back(r);
    auto a = choices.empty() ? std::nullopt : choices.front();
    if (!choices.empty()) choices.pop_front();
    return a;
  }
  std::optional<std::string> input_text(const std::string&, const std::string&, const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> save_file_name(const std::string&, const std::vector<vcl::FileFilter>&,
                                            const std::string&) override {
    return std::nullopt;
  }
};

// Gives each test the sample database, a fresh Recorder and a three-row data set. The connection
// belongs to the shared module and is not closed in TearDown, so a later test that needs another
// database must connect for itself.
class FrameworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::db::ConnectionSettings settings;
    settings.engine = "sqlite";
    settings.database = VMQ_SAMPLE_DB;
    host::db::dtmDBGeral().Connect(settings);
    vcl::Application().SetFrontEnd(&front);
    // K'2 carries a quote so that list encoding is exercised, and K3 has a null name to show how
    // nulls are displayed.
    data_set.Load({"CODE", "NAME"}, {{"K1", "one"}, {"K'2", "two"}, {"K3", std::nullopt}});
    source.DataSet = &data_set;
  }
  // The application was given the address of a member of this fixture, so it must let go before
  // the fixture is destroyed.
  void TearDown() override { vcl::Application().SetFrontEnd(nullptr); }
  Recorder front;
  host::db::TDataSet data_set;
  // Declared after data_set, which it points to, so it is destroyed first.
  host::db::TDataSource source{"dtsTest"};
};

TEST_F(FrameworkTest, ValidaFilialNamesOrRefuses) {
  EXPECT_EQ(host::ValidaFilial("0002", "NUTRI", true), "Unidade Norte");
  struct Refusal {
    const char* code;
    const char* operator_code;
    const char* message;
  };
  // Each text must reach the message as typed, quotes included, with control bytes escaped. The
  // codes holding OR '1'='1 would match rows if they were pasted into a statement as SQL, so they
  // must be refused as unknown text. The literal with \x01 is split so that the 9 does not join
  // the escape.
  const Refusal refusals[] = {
      {"0003", "NUTRI", "O operador 'NUTRI' não tem acesso à filial '0003'."},
      {"0009", "ADMIN", "Filial '0009' não cadastrada."},
      {"", "ADMIN", "Filial deve ser informada."},
      {"0001' OR '1'='1", "ADMIN", "Filial '0001' OR '1'='1' não cadastrada."},
      {"00\x01"
       "9\r",
       "ADMIN", "Filial '00\\x019\\x0d' não cadastrada."},
      {"0001", "ADMIN' OR '1'='1", "O operador 'ADMIN' OR '1'='1' não tem acesso à filial '0001'."},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.code);
    try {
      host::ValidaFilial(r.code, r.operator_code, true);
      ADD_FAILURE() << "accepted";
    } catch (const host::EBranchRefused& refusal) {
      EXPECT_STREQ(refusal.what(), r.message);
    }
    // The last argument chooses how a refusal is reported: true throws EBranchRefused with the
    // message, false returns an empty name for the same input.
    EXPECT_EQ(host::ValidaFilial(r.code, r.operator_code, false), "");
  }
}

TEST_F(FrameworkTest, PesquisaListaWritesTheChosenKeys) {
  // The incoming list decides what is ticked when the search opens: K3 is the third row, hence the
  // preselected index 2 below.
  std::string list = "'K3'";
  // The rows are answered in reverse, yet the list comes out as K1 then K'2, so the keys are
  // written in row order and not in the order of choice.
  front.choices.push_back(std::vector<int>{1, 0});
  host::PesquisaLista(source, "CODE", "Título|Lista vazia", false, list);
  // An assertion that stops the test, because the next lines index the first request.
  ASSERT_EQ(front.requests.size(), 1U);
  EXPECT_EQ(front.requests[0].title, "Título");
  EXPECT_EQ(front.requests[0].empty_text, "Lista vazia");
  EXPECT_EQ(front.requests[0].preselected, std::vector<int>{2});
  EXPECT_EQ(list, "'K1','K''2'");

  front.choices.push_back(std::nullopt);  // cancel keeps the list
  host::PesquisaLista(source, "CODE", "T|E", false, list);
  EXPECT_EQ(list, "'K1','K''2'");
  // Confirming with nothing chosen empties the list, unlike the cancel above.
  front.choices.push_back(std::vector<int>{});
  host::PesquisaLista(source, "CODE", "T|E", false, list);
  EXPECT_EQ(list, "");
  // A key field that the data set does not have is the caller's mistake and throws, rather than
  // offering a search that could return no keys.
  EXPECT_THROW(host::PesquisaLista(source, "NOPE", "T|E", false, list), std::invalid_argument);
}

TEST_F(FrameworkTest, SearchRequestShowsTheVisibleFieldsKeyFirstAndKeepsItsRowsAfterAReload) {
  using Texts = std::vector<std::vector<std::string>>;
  // Copies the cells into plain strings so that rows can be compared with literals.
  auto texts = [](const vcl::SearchRows& rows) {
    Texts result;
    for (const auto row : rows) result.emplace_back(row.begin(), row.end());
    return result;
  };
  // An output argument, started at a value no column can have so that a call which leaves it unset
  // is noticed.
  int key_column = -1;
  const vcl::SearchRequest all = host::BuildSearchRequest(data_set, "T", "E", key_column, "NAME");
  EXPECT_EQ(key_column, 1);
  EXPECT_EQ(texts(all.rows), (Texts{{"K1", "one"}, {"K'2", "two"}, {"K3", ""}})) << "a null shows as empty text";

  // A hidden field still appears when it is the key: CODE is put in front, giving key column 0 and
  // two columns instead of only NAME.
  data_set.FieldByName("CODE").Visible = false;
  const vcl::SearchRequest keyed = host::BuildSearchRequest(data_set, "T", "E", key_column, "CODE");
  EXPECT_EQ(key_column, 0);
  ASSERT_EQ(keyed.columns.size(), 2U);
  EXPECT_EQ(keyed.columns[0].title, "CODE");
  EXPECT_EQ(texts(keyed.rows), (Texts{{"K1", "one"}, {"K'2", "two"}, {"K3", ""}}));

  // The requests built earlier are still held while the data set is reloaded and then closed.
  // Their rows must keep the old texts, so they can not depend on the data set's current contents.
  data_set.Load({"CODE", "NAME"}, {{"X9", "nine"}});
  EXPECT_EQ(texts(all.rows), (Texts{{"K1", "one"}, {"K'2", "two"}, {"K3", ""}}));
  data_set.Close();
  EXPECT_EQ(texts(keyed.rows), (Texts{{"K1", "one"}, {"K'2", "two"}, {"K3", ""}}));
  EXPECT_TRUE(host::BuildSearchRequest(data_set, "T", "E", key_column).rows.empty());
}

TEST_F(FrameworkTest, SearchButtonPicksARowOrShowsItsEmptyError) {
  host::TBtnPesquisa button(nullptr, "btp");
  button.Title("Itens");
  button.EmptyError("Nada aqui.");
  button.DataSource(&source);
  std::string picked;
  button.OnAfterPesq = [&](vcl::TObject*, host::db::TDataSet& d) { picked = d.FieldByName("CODE").AsString(); };
  // Row 2 is the third one; the handler reads CODE from the data set itself, so the button must
  // have moved it to K3 before raising the event.
  front.picks.push_back(2);
  vcl::Application().Dispatch([&] { button.Click(); });
  EXPECT_EQ(picked, "K3");
  EXPECT_EQ(front.requests.back().title, "Itens");

  front.picks.push_back(std::nullopt);
  // Cleared so that K3 from the first click can not be mistaken for the outcome of this one.
  picked.clear();
  vcl::Application().Dispatch([&] { button.Click(); });
  EXPECT_EQ(picked, "");  // no pick, no event

  data_set.Load({"CODE", "NAME"}, {});
  // With no rows the click fails: Dispatch returns false and the button's own text arrives at the
  // front end as a message.
  EXPECT_FALSE(vcl::Application().Dispatch([&] { button.Click(); }));
  EXPECT_EQ(front.messages.back(), "Nada aqui.");

  bool own_click = false;
  button.OnClick = [&](vcl::TObject*) { own_click = true; };
  vcl::Application().Dispatch([&] { button.Click(); });
  EXPECT_TRUE(own_click);
}

TEST_F(FrameworkTest, DateEditReadsAndChecksDates) {
  vcl::TForm form(nullptr, "frm");
  form.Visible(true);
  auto& date = form.Make<host::TDateEditPlus>("dep");
  date.Parent(&form);
  struct Case {
    const char* keys;
    const char* text;
    bool valid;
    const char* weekday;
  };
  // Slashes are put in as digits arrive and are not doubled when typed: both forms of 18122026
  // read 18/12/2026. An impossible or unfinished date keeps its text and is merely reported as
  // invalid, with no weekday. 2024 is a leap year and 2026 is not, which is what parts the two 29
  // February cases.
  const Case cases[] = {{"", "", false, ""},
                        {"18122026", "18/12/2026", true, "Sexta"},
                        {"18/12/2026", "18/12/2026", true, "Sexta"},
                        {"29022024", "29/02/2024", true, "Quinta"},
                        {"29022026", "29/02/2026", false, ""},
                        {"1812", "18/12", false, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    date.TypeText(c.keys);
    EXPECT_EQ(date.Text(), c.text);
    EXPECT_EQ(date.HasValidDate(), c.valid);
    EXPECT_EQ(date.WeekdayName(), c.weekday);
  }
  // An empty field has no valid date, yet CheckValidDate accepts it and GetDate gives 0. Code that
  // requires a date must test for that separately.
  date.TypeText("");
  EXPECT_DOUBLE_EQ(date.GetDate(), 0.0);
  EXPECT_TRUE(vcl::Application().Dispatch([&] { date.CheckValidDate(); }));
  // April has 30 days, so the check fails inside Dispatch, which returns false after the message
  // is shown.
  date.TypeText("31042026");
  EXPECT_FALSE(vcl::Application().Dispatch([&] { date.CheckValidDate(); }));
  EXPECT_EQ(front.messages.back(), "'31/04/2026' não é uma data válida.");
  date.SetDate(host::EncodeDate(2027, 1, 31));
  EXPECT_EQ(date.Text(), "31/01/2027");
}

// A file authenticates nobody: the account's own OPERADOR_LOGIN row, else
// the row for every account ('*'), else the account's name; a named
// operator over all of them. A table that is there but can not be read
// leaves the operator unknown: refused, not taken as the account's name.
TEST(OperatorIdentity, OnAFileTheAccountMapsThroughItsRowThenTheWildcard) {
  const std::string account = host::SystemAccount();
  // An empty operator_code in the table below means a refusal, so an empty account name would turn
  // the cases that expect the account into refusals.
  ASSERT_FALSE(account.empty());
  struct Case {
    const char* what;
    std::string rows;  // SQL run on a fresh file
    const char* named;
    std::string operator_code;  // empty: refused
    bool table;
  };
  const std::string table = "CREATE TABLE OPERADOR_LOGIN (DSLOGIN VARCHAR(63) PRIMARY KEY, CDOPERADOR VARCHAR(10));";
  // The wildcard is inserted ahead of the account's own row, so taking the first row found would
  // give ADMIN instead of NUTRI. The named operator " restrito " comes back trimmed and in upper
  // case. With a name given, even a table lacking the mapping's columns does no harm, though it
  // still counts as present.
  const Case cases[] = {
      {"no table", "CREATE TABLE X (N INTEGER);", "", account, false},
      {"no row", table, "", account, true},
      {"the wildcard", table + "INSERT INTO OPERADOR_LOGIN VALUES ('*', 'ADMIN');", "", "ADMIN", true},
      {"the account's own row first",
       table + "INSERT INTO OPERADOR_LOGIN VALUES ('*', 'ADMIN'), ('" + account + "', 'NUTRI');", "", "NUTRI", true},
      {"a named operator", table + "INSERT INTO OPERADOR_LOGIN VALUES ('*', 'ADMIN');", " restrito ", "RESTRITO", true},
      {"a table without the mapping's columns", "CREATE TABLE OPERADOR_LOGIN (LOGIN VARCHAR(63));", "", "", true},
      {"a named operator needs no table", "CREATE TABLE OPERADOR_LOGIN (LOGIN VARCHAR(63));", "NUTRI", "NUTRI", true},
  };
  // The process id keeps test runs going on at the same time off each other's file.
  const auto file = std::filesystem::temp_directory_path() / ("vmq-operator-" + std::to_string(::getpid()) + ".db");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case creates its tables anew, which would fail on a file left by the case before or by
    // an interrupted run.
    std::filesystem::remove(file);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, c.rows.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    host::db::ConnectionSettings settings;
    settings.database = file.string();
    host::db::dtmDBGeral().Connect(settings);
    if (c.operator_code.empty()) {
      try {
        (void)host::ResolveOperator(host::db::dtmDBGeral().connection(), c.named);
        ADD_FAILURE() << "an unreadable OPERADOR_LOGIN was taken as no mapping";
      } catch (const host::db::DatabaseError& error) {
        const std::string message = error.what();
        // The message has to name the table and the missing column, so that whoever reads it can
        // tell a broken mapping from an absent one.
        EXPECT_NE(message.find("A tabela OPERADOR_LOGIN"), std::string::npos) << message;
        EXPECT_NE(message.find("não pôde ser lida"), std::string::npos) << message;
        EXPECT_NE(message.find("CDOPERADOR"), std::string::npos) << message;
      }
    } else {
      const auto identity = host::ResolveOperator(host::db::dtmDBGeral().connection(), c.named);
      EXPECT_EQ(identity.operator_code, c.operator_code);
      // Mapping changes the operator only; the login stays the system account, so both can be
      // recorded.
      EXPECT_EQ(identity.login, account);
      EXPECT_FALSE(identity.authenticated);
      EXPECT_EQ(identity.login_table, c.table);
    }
    // Lets go of the file before the next round deletes and recreates it.
    host::db::dtmDBGeral().Disconnect();
  }
  std::filesystem::remove(file);
}

// The hint a refused branch right carries: only where the database has no
// OPERADOR_LOGIN and the operator is the login's or the account's own name.
TEST(OperatorIdentity, ARefusalOnADatabaseWithoutTheTableSaysWhatToAdd) {
  struct Case {
    const char* what;
    host::Session session;
    std::vector<std::string> parts;  // empty: no hint
  };
  // The login is fixed at DEPLOY1, so an operator code equal to it stands for a session that no
  // row mapped.
  const auto session = [](bool authenticated, bool named, bool table, const char* operator_code) {
    host::Session s;
    s.login = "DEPLOY1";
    s.operator_code = operator_code;
    s.authenticated = authenticated;
    s.operator_named = named;
    s.login_table = table;
    return s;
  };
  // Each case without a hint differs from one of the first two in a single value: the table
  // exists, the operator was named, or the code is not the login. Any one of these is enough to
  // silence the hint. The expected INSERT stops after the login, leaving the operator code
  // unchecked.
  const Case cases[] = {
      {"a server's login, no table",
       session(true, false, false, "DEPLOY1"),
       {"não tem a tabela OPERADOR_LOGIN", "o próprio login 'DEPLOY1'", "a linha deste login",
        "CREATE TABLE OPERADOR_LOGIN (DSLOGIN VARCHAR(63) NOT NULL PRIMARY KEY, CDOPERADOR VARCHAR(10) NOT NULL);",
        "INSERT INTO OPERADOR_LOGIN (DSLOGIN, CDOPERADOR) VALUES ('DEPLOY1', "}},
      {"an account on a file, no table",
       session(false, false, false, "DEPLOY1"),
       {"a conta do sistema 'DEPLOY1'", "a linha desta conta (ou a de '*'"}},
      {"the table is there", session(true, false, true, "DEPLOY1"), {}},
      {"an operator named on a file", session(false, true, false, "DEPLOY1"), {}},
      {"a mapped operator", session(true, false, false, "NUTRI"), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string hint = host::MissingLoginTableHint(c.session);
    if (c.parts.empty()) {
      EXPECT_EQ(hint, "");
    }
    for (const auto& part : c.parts) EXPECT_NE(hint.find(part), std::string::npos) << hint;
  }
}

// A typed code can hold anything: each record stays one line of JSON, so
// no text can end a record and forge the next.
TEST(AuditRecordLine, EveryRecordIsOneLineWhateverItsTextsHold) {
  host::audit::Record record;
  record.action = "branch";
  // Written raw, this branch would end the line and start a second one that reads as a finished
  // output.
  record.branch = "00\n{\"result\":\"done\"}";
  record.message = "tab\there, quote \" and backslash \\ and \x01";
  record.result = "refused";
  // A fixed instant in milliseconds since 1970: 1797565482 seconds is 20805 days and 13482
  // seconds, that is 03:44:42 on 2026-12-18 in UTC, and the remaining 123 is the fraction.
  const auto at = std::chrono::system_clock::time_point(std::chrono::milliseconds(1797565482123));
  const auto line = host::audit::json_line(record, at, "posto-3");
  // The returned line has no line end of its own either, so adding one is left to whoever writes
  // it out.
  EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  EXPECT_NE(line.find(R"("time":"2026-12-18T03:44:42.123Z")"), std::string::npos) << line;
  EXPECT_NE(line.find(R"("branch":"00\n{\"result\":\"done\"}")"), std::string::npos) << line;
  EXPECT_NE(line.find(R"("message":"tab\there, quote \" and backslash \\ and \u0001")"), std::string::npos) << line;
  EXPECT_NE(line.find(R"("host":"posto-3")"), std::string::npos) << line;
  // Rows were never set on this record; it says null, which stays distinct from an output of 0
  // rows.
  EXPECT_NE(line.find(R"("rows":null)"), std::string::npos) << line;
}

// A destination's name is bytes: what is not UTF-8 reads as U+FFFD, what is
// stays as it is, so a JSON reader takes every line.
TEST(AuditRecordLine, BytesThatAreNotUtf8BecomeTheReplacementCharacter) {
  // EF BF BD is U+FFFD in UTF-8, and one is written for each bad byte, not for each bad sequence:
  // the cut E7 8E gives two and the surrogate ED A0 80 gives three. C0 AF would decode to a slash
  // and F4 90 80 80 to U+110000, so checking the lead and continuation bit patterns alone is not
  // enough.
  const struct {
    const char* what;
    std::string destination;
    std::string written;
  } cases[] = {
      {"well-formed", "/tmp/ra\xc3\xa7\xc3\xa3o \xe7\x8e\x8b \xf0\x9f\x98\x80.pdf",
       "/tmp/ra\xc3\xa7\xc3\xa3o \xe7\x8e\x8b \xf0\x9f\x98\x80.pdf"},
      {"a Latin-1 byte", "/tmp/a\xe7o.pdf", "/tmp/a\xef\xbf\xbdo.pdf"},
      {"a stray continuation", "/tmp/\x80x", "/tmp/\xef\xbf\xbdx"},
      {"a sequence cut at the end", "/tmp/x\xe7\x8e", "/tmp/x\xef\xbf\xbd\xef\xbf\xbd"},
      {"an overlong slash", "/tmp/\xc0\xaf", "/tmp/\xef\xbf\xbd\xef\xbf\xbd"},
      {"a surrogate", "/tmp/\xed\xa0\x80", "/tmp/\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
      {"past U+10FFFF", "/tmp/\xf4\x90\x80\x80", "/tmp/\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host::audit::Record record;
    record.action = "save";
    record.destination = c.destination;
    const auto line = host::audit::json_line(record, std::chrono::system_clock::time_point{}, "posto-3");
    // The closing quote is part of the search, so extra bytes after the expected text would fail
    // too.
    EXPECT_NE(line.find("\"destination\":\"" + c.written + "\""), std::string::npos) << line;
  }
}

}  // namespace

// The designer's core as both front-ends use it: the definition's queries
// and parameters, edits checked before they are taken, data with the
// screen's filters, saving, and new variants under a title asked through
// the front-end's dialogs.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/audit/audit_log.h"
#include "host/db/data_module.h"
#include "host/db/date_time.h"
#include "host/report/engine/report_definition.h"
#include "host/report/engine/report_error.h"
#include "host/report/frm_dados_ger_rel.h"
#include "host/report/report_designer.h"
#include "host/report/report_front_end.h"
#include "host/vcl/forms.h"
#include "read_file.h"
#include "temp_folder.h"

namespace {

using test_support::read_file;

namespace fs = std::filesystem;
using host::report::ColumnEdit;
using host::report::ColumnFormat;
using host::report::ReportDesigner;
using host::report::ReportError;

// One question as it reached the front-end, kept so that a test can compare the texts and the
// title proposed.
struct Prompt {
  std::string caption;
  std::string prompt;
  std::string initial;
};

// Stands in for the windows of a real front-end: questions are answered from a list made
// beforehand and kept for checking, and the dialogs for picking or for a file name act as
// cancelled.
class PromptFrontEnd final : public vcl::FrontEnd {
 public:
  // Used up from the front, one for each question. A null entry cancels that question alone, with
  // later answers still to come.
  std::deque<std::optional<std::string>> answers;  // none left: cancelled
  std::vector<Prompt> prompts;
  std::vector<std::string> messages;

  void show_message(const std::string& text, vcl::MessageKind) override { messages.push_back(text); }
  std::optional<int> pick_one(const vcl::SearchRequest&) override { return std::nullopt; }
  std::optional<std::vector<int>> choose_many(const vcl::SearchRequest&) override { return std::nullopt; }
  std::optional<std::string> input_text(const std::string& caption, const std::string& prompt,
                                        const std::string& initial) override {
    // Recorded before the answer is looked up, so a cancelled question is counted as well.
    prompts.push_back({caption, prompt, initial});
    if (answers.empty()) return std::nullopt;
    // Copied out first, because pop_front destroys the element.
    auto answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::optional<std::string> save_file_name(const std::string&, const std::vector<vcl::FileFilter>&,
                                            const std::string&) override {
    return std::nullopt;
  }
};

// Sorted because a directory is listed in no particular order, and the tests compare whole lists.
// A folder that doesn't exist throws, so its absence is tested with fs::exists instead.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The period and filters the screen would bind; the test changes them.
struct Filters {
  // A month in which the sample database has more than five rows; the tests need both a full grid
  // and, with other dates, an empty one.
  host::TDateTime start = host::EncodeDate(2026, 12, 1);
  host::TDateTime end = host::EncodeDate(2026, 12, 31);
  std::string branch{"0001"};
};

// Sets up a report screen and a job on a private copy of the standard definition, so saving never
// touches the shipped one. The connection, report settings and front-end are shared by the whole
// process, so SetUp sets them anew for each test.
class DesignerTest : public testing::Test {
 protected:
  // The order counts: the settings must name the folder before the form lists its reports, and the
  // job comes last because it is built on the form.
  void SetUp() override {
    reports_ = test_support::make_temp_folder("vmq-designer-");
    fs::copy_file(fs::path(VMQ_REPORTS_DIR) / "VMQ350.json", reports_ / "VMQ350.json");
    // Kept as raw text so that a test can show the file was not rewritten at all, not even with
    // the same content in another layout.
    original_ = read_file(reports_ / "VMQ350.json");

    host::db::ConnectionSettings settings;
    settings.engine = "sqlite";
    settings.database = VMQ_SAMPLE_DB;
    host::db::dtmDBGeral().Connect(settings);
    host::report::ReportSettings report_settings;
    report_settings.reports_dir = reports_;
    host::report::SetReportSettings(report_settings);
    // The application is handed a pointer to a member of the test, which therefore has to be taken
    // back before the test object goes.
    vcl::Application().SetFrontEnd(&front_);

    form_ = std::make_unique<host::report::TfrmDadosGerRel>(nullptr, "frmDesigner");
    form_->lblCodRel.Caption("VMQ350");
    form_->ReloadReportNames();
    // Plays the part of the screen when a query asks for its values. It reads filters_ at the time
    // of the call, so a test that changes them sees the change in the next query, without a new
    // job.
    form_->rpddPadrao.BeforeGetQueryParams = [this](host::db::TParams& params, bool&) {
      ++parameter_requests_;
      // Sets a value only where the query declares the parameter, so the one handler serves
      // definitions with different parameter lists.
      const auto set_string = [&](const char* name, const std::string& value) {
        if (host::report::ExistParam(params, name)) params.ParamByName(name).AsString(value);
      };
      if (host::report::ExistParam(params, "P_DTINI")) params.ParamByName("P_DTINI").AsDateTime(filters_.start);
      if (host::report::ExistParam(params, "P_DTFIN")) params.ParamByName("P_DTFIN").AsDateTime(filters_.end);
      set_string("P_CDFILIAL", filters_.branch);
      set_string("P_TCDSERVFILI", "T");
      set_string("P_TCDDIETPAD", "T");
      set_string("P_CDSERVFILI", "");
      set_string("P_CDDIETPAD", "");
      set_string("P_DTINIMAIOR", "N");
      // In decimal hours, 0 to 23.98333333 is 00:00 to 23:59, the whole day.
      if (host::report::ExistParam(params, "P_HRCONSCONFINI")) params.ParamByName("P_HRCONSCONFINI").AsFloat(0);
      if (host::report::ExistParam(params, "P_HRCONSCONFFIM"))
        params.ParamByName("P_HRCONSCONFFIM").AsFloat(23.98333333);
    };
    const fs::path path = reports_ / "VMQ350.json";
    job_ = std::make_unique<host::report::ReportJob>(*form_, path, host::report::load_definition(path));
  }

  // Undoes SetUp backwards: the job goes before the form it was built on, and the front-end is
  // taken back while front_ still exists. The folder is removed with an error code, so a failed
  // clean-up can't throw out of here.
  void TearDown() override {
    job_.reset();
    form_.reset();
    vcl::Application().SetFrontEnd(nullptr);
    std::error_code ignored;
    fs::remove_all(reports_, ignored);
  }

  fs::path reports_;
  // The definition as copied, before any test saved over it.
  std::string original_;
  PromptFrontEnd front_;
  Filters filters_;
  // Counts how often a query asked for its values. It starts at zero for each test, so a count
  // still at zero means no query got that far.
  int parameter_requests_{0};
  std::unique_ptr<host::report::TfrmDadosGerRel> form_;
  std::unique_ptr<host::report::ReportJob> job_;
};

// The list is compared in order, as the checks by position rely on it: the first parameter is a
// date and time, the eighth, P_HRCONSCONFINI, a number with decimals.
TEST_F(DesignerTest, ListsTheQueriesWithTheirDeclaredParameters) {
  ReportDesigner designer(*job_);
  ASSERT_EQ(designer.queries().size(), 1u);
  const auto& query = designer.queries()[0];
  EXPECT_EQ(query.name, "qryMapa");
  std::vector<std::string> names;
  for (const auto& param : query.params) names.push_back(param.name);
  EXPECT_EQ(names, (std::vector<std::string>{"P_DTINI", "P_DTFIN", "P_CDFILIAL", "P_CDSERVFILI", "P_TCDSERVFILI",
                                             "P_CDDIETPAD", "P_TCDDIETPAD", "P_HRCONSCONFINI", "P_HRCONSCONFFIM",
                                             "P_DTINIMAIOR"}));
  EXPECT_EQ(query.params[0].type, host::report::ParamType::DateTime);
  EXPECT_EQ(query.params[7].type, host::report::ParamType::Float);
  // On SQLite the common statement runs, not the PostgreSQL one.
  EXPECT_EQ(designer.query_sql(0), query.sql);
  // A function this test takes as the mark of the common statement, which shows that the text is
  // SQL and not just equal to an empty one.
  EXPECT_NE(designer.query_sql(0).find("instr("), std::string::npos);
  EXPECT_NO_THROW(designer.validate());
}

// An edit the designer must turn down, with a piece of the message that tells why. The piece
// differs with the cause, so an edit refused for another reason doesn't pass.
struct RefusedEdit {
  const char* name;
  std::function<void(ReportDesigner&)> edit;
  const char* reason;  // part of the message
};

// Each edit has to throw a ReportError and leave the definition as it was, both in memory and in
// the file saved afterwards. Any other type of exception escapes the handler and fails the test.
TEST_F(DesignerTest, BrokenEditsAreRefusedAndNothingChanges) {
  const std::vector<RefusedEdit> cases{
      {"SQL syntax", [](ReportDesigner& d) { d.set_query_sql(0, "SELEC CDFILIAL FROM FILIAL"); }, "não é válida"},
      {"a statement that writes", [](ReportDesigner& d) { d.set_query_sql(0, "VACUUM INTO '/tmp/vmq-copy.db'"); },
       "somente de leitura"},
      {"a write behind a query",
       [](ReportDesigner& d) { d.set_query_sql(0, "SELECT CDFILIAL FROM FILIAL; DELETE FROM FILIAL"); },
       "mais de um comando"},
      {"unknown table", [](ReportDesigner& d) { d.set_query_sql(0, "SELECT X FROM NAO_EXISTE"); }, "NAO_EXISTE"},
      {"undeclared parameter",
       [](ReportDesigner& d) { d.set_query_sql(0, "SELECT CDFILIAL FROM FILIAL WHERE CDFILIAL = :P_OUTRO"); },
       ":P_OUTRO, que não está declarado"},
      {"empty SQL", [](ReportDesigner& d) { d.set_query_sql(0, ""); }, "sql"},
      {"blank title", [](ReportDesigner& d) { d.set_title("   "); }, "título"},
      {"broken title template", [](ReportDesigner& d) { d.set_title("Mapa {P_DTINI"); }, "title"},
      {"zero width",
       [](ReportDesigner& d) {
         // The title and format are good, so the width of 0 is the one thing left to refuse.
         d.set_column(0, ColumnEdit{"Data", 0, ColumnFormat::Date});
       },
       "width"},
      {"map without values",
       [](ReportDesigner& d) {
         // The column has no list of values to translate with, which this format needs.
         d.set_column(1, ColumnEdit{"Dieta", 40, ColumnFormat::Map});
       },
       "map"},
      {"no such column",
       [](ReportDesigner& d) {
         // Columns are counted from 0 in the call and from 1 in the message, hence 99 here and 100
         // in the text expected.
         d.set_column(99, ColumnEdit{"X", 10, ColumnFormat::Text});
       },
       "coluna número 100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new designer on the same job for each case, so the cases don't build on each other.
    ReportDesigner designer(*job_);
    // Compared as JSON, which covers the whole definition in one check instead of field by field.
    const auto before = host::report::definition_to_json(designer.definition());
    try {
      c.edit(designer);
      // Records the failure and goes on, so the state checks below still run for an edit that was
      // wrongly taken.
      ADD_FAILURE() << "the edit was taken";
    } catch (const ReportError& error) {
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
    }
    EXPECT_EQ(host::report::definition_to_json(designer.definition()), before);
    designer.save();  // what is saved is the definition without the refused edit
    EXPECT_EQ(host::report::load_definition(reports_ / "VMQ350.json").title, designer.definition().title);
    EXPECT_EQ(host::report::definition_to_json(host::report::load_definition(reports_ / "VMQ350.json")), before);
    // Neither a refused edit nor the save may leave a second file in the folder.
    EXPECT_EQ(names_in(reports_), std::vector<std::string>{"VMQ350.json"});
  }
}

TEST_F(DesignerTest, AcceptedEditsAreSavedOverTheDefinition) {
  ReportDesigner designer(*job_);
  std::string sql = designer.query_sql(0);
  // Replaces the seven characters of "SELECT " by the same word with a comment after it: the text
  // changes and the result doesn't, so the statement still passes the designer's check.
  sql.replace(sql.find("SELECT "), 7, "SELECT /* revisto */ ");
  designer.set_query_sql(0, sql);
  designer.set_title("Mapa de dietas revisto");
  designer.set_column(1, ColumnEdit{"Dieta prescrita", 90, ColumnFormat::Text});
  designer.set_column(0, ColumnEdit{"Dia", 30, ColumnFormat::DateTime});
  designer.save();

  EXPECT_EQ(names_in(reports_), std::vector<std::string>{"VMQ350.json"});  // no temporary file left
  const auto saved = host::report::load_definition(reports_ / "VMQ350.json");
  EXPECT_EQ(saved.title, "Mapa de dietas revisto");
  EXPECT_EQ(saved.queries[0].sql, sql);
  // The statements kept for particular engines are not touched by an edit made to the common one.
  EXPECT_EQ(saved.queries[0].engine_sql, job_->definition().queries[0].engine_sql);
  EXPECT_EQ(saved.columns[1].title, "Dieta prescrita");
  EXPECT_DOUBLE_EQ(saved.columns[1].width, 90);
  EXPECT_EQ(saved.columns[0].format, ColumnFormat::DateTime);
  // An edit changes how a column looks, not which field it shows.
  EXPECT_EQ(saved.columns[0].field, "DTPRESC");
  // The screen's list shows the new title.
  EXPECT_EQ(form_->cbbReportNames.Items(), std::vector<std::string>{"Mapa de dietas revisto"});
}

// The argument limits the rows handed over, while total_rows still tells how many there are. One
// designer serves both halves, so the second shows the filters being read again and not kept from
// the first.
TEST_F(DesignerTest, DataComesWithTheScreensFilters) {
  ReportDesigner designer(*job_);
  const auto december = designer.preview_data(5);
  // At least one, as the test doesn't fix how many times a query asks for its values.
  EXPECT_GE(parameter_requests_, 1);
  ASSERT_EQ(december.size(), 1u);
  EXPECT_EQ(december[0].name, "qryMapa");
  EXPECT_EQ(december[0].columns.front(), "CDSERVFILI");
  EXPECT_EQ(december[0].rows.size(), 5u);
  EXPECT_GT(december[0].total_rows, 5);
  EXPECT_EQ(december[0].rows[0].size(), december[0].columns.size());

  filters_.start = host::EncodeDate(2001, 1, 1);
  filters_.end = host::EncodeDate(2001, 1, 31);
  const auto empty = designer.preview_data(5);
  // A query without rows still has its entry in the result, which is how the grid can tell no data
  // from no query.
  EXPECT_EQ(empty[0].total_rows, 0);
  EXPECT_TRUE(empty[0].rows.empty());
}

// On a database from before the labels' optional columns, the designer
// takes the labels as the run does: their statements check, the grid shows
// the columns empty.
TEST_F(DesignerTest, LabelsCheckAndShowTheirDataOnADatabaseWithoutTheOptionalColumns) {
  // Made from a copy, since the sample database is shared by the tests and the columns are really
  // dropped.
  const auto older = reports_ / "older.db";
  fs::copy_file(VMQ_SAMPLE_DB, older);
  {
    // Opened for writing, which the statements below need. The connection lives in this block
    // alone and is closed before the report's own one is opened on the file.
    host::db::ConnectionSettings writer{.engine = "sqlite", .database = older.string(), .read_only = false};
    const auto connection = host::db::open_connection(writer);
    for (const char* sql :
         {"ALTER TABLE PRESCDIETA DROP COLUMN IDVIAINFUSAO", "ALTER TABLE DIETPADR DROP COLUMN QTOSMOLARIDADE"})
      connection->prepare(sql)->step();
  }
  host::db::ConnectionSettings settings;
  settings.engine = "sqlite";
  settings.database = older.string();
  // Replaces the connection SetUp made; the next test connects to the sample database again.
  host::db::dtmDBGeral().Connect(settings);
  const auto path = reports_ / "VMQ350.2.json";
  fs::copy_file(fs::path(VMQ_REPORTS_DIR) / "VMQ350.2.json", path);
  // Built on the same form, so the labels' queries get their values from the handler set in SetUp.
  host::report::ReportJob labels(*form_, path, host::report::load_definition(path));
  ReportDesigner designer(labels);
  EXPECT_NO_THROW(designer.save());
  const auto data = designer.preview_data(5);
  ASSERT_EQ(data.size(), 1u);
  ASSERT_FALSE(data[0].rows.empty());
  const auto& columns = data[0].columns;
  const auto at = std::find(columns.begin(), columns.end(), "IDVIAINFUSAO");
  // Found by name, and the column must be there: it is its cells that are empty, not the column
  // that is missing.
  ASSERT_NE(at, columns.end());
  for (const auto& row : data[0].rows) EXPECT_EQ(row[static_cast<std::size_t>(at - columns.begin())], "");
}

// The designer moves on to the variant it has just made. That is why the second question proposes
// the first variant's title, and why its number follows on from u1.
TEST_F(DesignerTest, NewVariantTakesTheTitleAskedAndIsSelected) {
  front_.answers = {std::string("Mapa noturno"), std::string("Mapa da UTI")};
  ReportDesigner designer(*job_);
  // Not saved on purpose: the change must reach the variant without the standard definition being
  // written.
  designer.set_column(0, ColumnEdit{"Dia", 26, ColumnFormat::Date});
  const auto first = designer.new_variant();

  ASSERT_EQ(front_.prompts.size(), 1u);
  EXPECT_EQ(front_.prompts[0].caption, "Título do relatório");
  EXPECT_EQ(front_.prompts[0].prompt, "Informe o título do relatório:");
  EXPECT_EQ(front_.prompts[0].initial, "Mapa de Enteral/Parenteral");
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->filename(), "VMQ350.u1.json");
  // From here on the designer works on the new file, so a later save would go there.
  EXPECT_EQ(designer.definition_path(), *first);
  const auto variant = host::report::load_definition(*first);
  EXPECT_EQ(variant.title, "Mapa noturno");
  EXPECT_EQ(variant.columns[0].title, "Dia");                 // the edits so far go into the variant
  EXPECT_EQ(read_file(reports_ / "VMQ350.json"), original_);  // the standard one stays as it was
  EXPECT_EQ(form_->cbbReportNames.Items(), (std::vector<std::string>{"Mapa de Enteral/Parenteral", "Mapa noturno"}));
  EXPECT_EQ(form_->cbbReportNames.Text(), "Mapa noturno");
  EXPECT_EQ(form_->SelectedDefinitionPath().filename(), "VMQ350.u1.json");

  // The next one is proposed the variant's title and gets the next number.
  const auto second = designer.new_variant();
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(front_.prompts.back().initial, "Mapa noturno");
  EXPECT_EQ(second->filename(), "VMQ350.u2.json");
  // The third entry, after the standard definition and the first variant.
  EXPECT_EQ(form_->cbbReportNames.ItemIndex(), 2);
  EXPECT_EQ(names_in(reports_), (std::vector<std::string>{"VMQ350.json", "VMQ350.u1.json", "VMQ350.u2.json"}));
}

// The bundled copy of the fixture read-only beside a site-wide folder and
// the user's, which does not exist yet.
class DesignerFoldersTest : public DesignerTest {
 protected:
  // Runs after the base has read and listed the definition, then takes away the right to write in
  // that folder. A designer that tried to save there would fail, unless the tests run as root,
  // whom permissions don't stop.
  void SetUp() override {
    DesignerTest::SetUp();
    // Named after the base's temporary folder, so as unique as that one, yet beside it and not
    // inside.
    site_ = reports_.string() + "-site";
    user_home_ = reports_.string() + "-user";
    user_ = user_home_ / "vmq35000" / "reports";
    fs::create_directory(site_);
    // Starts from the settings in force, so the folder the base class set is kept.
    host::report::ReportSettings settings = host::report::CurrentReportSettings();
    settings.site_reports_dirs = {site_};
    settings.user_reports_dir = user_;
    host::report::SetReportSettings(settings);
    fs::permissions(reports_, fs::perms::owner_write, fs::perm_options::remove);
  }
  void TearDown() override {
    // Given back first, because files can't be deleted from a folder without the right to write in
    // it. The base class removes that folder last.
    fs::permissions(reports_, fs::perms::owner_write, fs::perm_options::add);
    std::error_code ignored;
    fs::remove_all(site_, ignored);
    fs::remove_all(user_home_, ignored);
    DesignerTest::TearDown();
  }
  // Puts a copy of the bundled definition into the site's folder under another name and title,
  // then has the form list it. The name decides which number counts as taken.
  void add_site_variant(const std::string& name, const std::string& title) {
    auto definition = host::report::load_definition(reports_ / "VMQ350.json");
    definition.title = title;
    host::report::save_definition(definition, site_ / name);
    form_->ReloadReportNames();
  }

  fs::path site_;
  // The topmost folder the designer has to create, kept apart from user_, two levels further down,
  // to check its permissions and to remove the whole tree.
  fs::path user_home_;
  fs::path user_;
};

TEST_F(DesignerFoldersTest, NewVariantGoesToTheUsersFolderWithANumberNoFolderUses) {
  // A user's variant the site took in for everyone.
  add_site_variant("VMQ350.u4.json", "Mapa do hospital");
  front_.answers = {std::string("Mapa noturno")};
  ReportDesigner designer(*job_);
  const auto made = designer.new_variant();
  ASSERT_TRUE(made.has_value());
  // The highest number in any of the folders is the site's 4, so the next is 5. Counting in the
  // user's folder alone would give u1.
  EXPECT_EQ(*made, user_ / "VMQ350.u5.json");
  EXPECT_EQ(names_in(reports_), std::vector<std::string>{"VMQ350.json"});
  EXPECT_EQ(names_in(site_), std::vector<std::string>{"VMQ350.u4.json"});
  EXPECT_EQ(form_->cbbReportNames.Items(),
            (std::vector<std::string>{"Mapa de Enteral/Parenteral", "Mapa do hospital", "Mapa noturno"}));
  EXPECT_EQ(form_->cbbReportNames.Text(), "Mapa noturno");
  // The folder made on the way is open to its owner and to nobody else.
  EXPECT_EQ(fs::status(user_home_).permissions() & fs::perms::all, fs::perms::owner_all);
}

// The bundled folder can't be written, so the first save goes to the user's folder under the same
// file name and the designer carries on with that copy. The second save must find it and write
// over it, not make another.
TEST_F(DesignerFoldersTest, SavingABundledDefinitionMakesTheUsersOwnCopy) {
  ReportDesigner designer(*job_);
  designer.set_title("Mapa de dietas revisto");
  designer.save();
  EXPECT_EQ(designer.definition_path(), user_ / "VMQ350.json");
  EXPECT_EQ(read_file(reports_ / "VMQ350.json"), original_);
  EXPECT_EQ(host::report::load_definition(user_ / "VMQ350.json").title, "Mapa de dietas revisto");
  // The copy stands in for the bundled one: listed once, under its title
  // and as the user's, still selected.
  EXPECT_EQ(form_->cbbReportNames.Items(), std::vector<std::string>{"Mapa de dietas revisto (sua cópia)"});
  EXPECT_EQ(form_->cbbReportNames.ItemIndex(), 0);

  // Saved again, it is the copy that changes.
  designer.set_title("Mapa de dietas");
  designer.save();
  EXPECT_EQ(names_in(user_), std::vector<std::string>{"VMQ350.json"});
  EXPECT_EQ(host::report::load_definition(user_ / "VMQ350.json").title, "Mapa de dietas");
}

// The number in the name is the largest a signed 64-bit integer holds, so there is no next one.
// The variant has to be refused with a message naming that file, instead of the count wrapping
// round to a negative number.
TEST_F(DesignerFoldersTest, NoNumberLeftIsRefusedAndWritesNothing) {
  add_site_variant("VMQ350.u9223372036854775807.json", "Mapa do fim");
  front_.answers = {std::string("Mapa noturno")};
  ReportDesigner designer(*job_);
  try {
    (void)designer.new_variant();
    ADD_FAILURE() << "a variant was made";
  } catch (const ReportError& error) {
    EXPECT_NE(std::string(error.what()).find("VMQ350.u9223372036854775807.json"), std::string::npos) << error.what();
  }
  // The refusal comes before the user's folder is created, not after.
  EXPECT_FALSE(fs::exists(user_));
  EXPECT_EQ(designer.definition_path(), reports_ / "VMQ350.json");
  EXPECT_EQ(names_in(site_), std::vector<std::string>{"VMQ350.u9223372036854775807.json"});
}

// Cancelling, an empty title and one of blanks alone all count as no title: no file, no new entry
// in the list, and the designer stays on the definition it had.
TEST_F(DesignerTest, CancelledOrBlankTitleCreatesNothing) {
  const std::vector<std::optional<std::string>> answers{std::nullopt, std::string(""), std::string("  ")};
  for (const auto& answer : answers) {
    SCOPED_TRACE(answer.value_or("(cancelled)"));
    front_.answers = {answer};
    ReportDesigner designer(*job_);
    EXPECT_FALSE(designer.new_variant().has_value());
    EXPECT_EQ(designer.definition_path(), reports_ / "VMQ350.json");
    EXPECT_EQ(names_in(reports_), std::vector<std::string>{"VMQ350.json"});
    EXPECT_EQ(form_->cbbReportNames.Items(), std::vector<std::string>{"Mapa de Enteral/Parenteral"});
  }
  // One question for each of the three answers: a blank title is not asked for again.
  EXPECT_EQ(front_.prompts.size(), answers.size());
}

}  // namespace

namespace {

// The record of what the designer shows, read back from a file of the
// test's own.
class DesignerRecordTest : public DesignerTest {
 protected:
  // The record lies in the base's temporary folder, so it can be set up only once that exists, and
  // it is removed along with it.
  void SetUp() override {
    DesignerTest::SetUp();
    records_ = reports_ / "outputs.jsonl";
    host::audit::configure({records_, {}, {}});
  }
  void TearDown() override {
    // Ends the recording into this file before its folder is deleted, since the setting outlives
    // the test.
    host::audit::configure({});
    DesignerTest::TearDown();
  }
  // Reads the file anew at each call, one record to a line. A file not written yet gives an empty
  // list, which the tests' counts then catch.
  std::vector<std::string> records() const {
    std::vector<std::string> lines;
    std::ifstream in(records_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  fs::path records_;
};

bool holds(const std::string& line, const std::string& text) { return line.find(text) != std::string::npos; }

// A preview whose queries fail before any page shows.
class FailingPreview final : public host::report::ReportFrontEnd {
 public:
  void print(host::report::ReportJob&) override {}
  // Throws in place of a window, with the text the test later looks for in the record.
  void preview(host::report::ReportJob&) override { throw ReportError("Erro na consulta 'qryMapa': disco cheio"); }
  void design(host::report::ReportJob&) override {}
};

}  // namespace

// Showing rows in the grid is recorded as a preview, with "Dados" as its destination. The failed
// preview is recorded too, with its reason, and the error still reaches the caller.
TEST_F(DesignerRecordTest, TheDataGridAndAFailedPreviewAreOnRecord) {
  ReportDesigner designer(*job_);
  const auto shown = designer.preview_data(5);
  FailingPreview failing;
  EXPECT_THROW(designer.preview(failing), ReportError);

  const auto lines = records();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(holds(lines[0], R"("action":"preview")")) << lines[0];
  EXPECT_TRUE(holds(lines[0], R"("destination":"Dados")")) << lines[0];
  EXPECT_TRUE(holds(lines[0], "(VMQ350.json)")) << lines[0];
  // The record gives all the rows the query found, not the five shown. The comma after the number
  // keeps 12 from matching 123.
  EXPECT_TRUE(holds(lines[0], R"("rows":)" + std::to_string(shown[0].total_rows) + ",")) << lines[0];
  EXPECT_TRUE(holds(lines[0], R"("result":"done")")) << lines[0];
  EXPECT_TRUE(holds(lines[1], R"("action":"preview")")) << lines[1];
  EXPECT_TRUE(holds(lines[1], R"("result":"failed")")) << lines[1];
  EXPECT_TRUE(holds(lines[1], "disco cheio")) << lines[1];
}

TEST_F(DesignerRecordTest, NoDataIsShownWithoutItsRecord) {
  // The folder sem-pasta doesn't exist, so the record can't be opened for writing.
  host::audit::configure({reports_ / "sem-pasta" / "outputs.jsonl", {}, {}});
  ReportDesigner designer(*job_);
  try {
    designer.preview_data(5);
    ADD_FAILURE() << "the grid's data came without a record";
  } catch (const ReportError& error) {
    EXPECT_TRUE(holds(error.what(), "O registro de auditoria não pôde ser gravado")) << error.what();
  }
  // The handler of SetUp was never called, which proves the order: the record is tried first, and
  // the query asks for its values only after that.
  EXPECT_EQ(parameter_requests_, 0) << "the queries ran before the record was known to be writable";
}

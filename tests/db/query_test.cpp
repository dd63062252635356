/*
 * Exercises TADOIBQuery and the data module it hangs on, with a temporary SQLite database behind
 * them. A query collects its parameters from the SQL text, calls BeforeOpen, picks the text for
 * the engine, binds, and keeps the rows in the data set that Query() returns, where a cursor and
 * the named fields read them. The tests follow that path and its failures: Open may be repeated,
 * Close empties the fields, and a failed Open leaves the query closed. The last tests cover the
 * shared data module, a failed Connect and the choice among the four SQL texts.
 */
#include "host/db/query.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "sqlite_fixture.h"

namespace host::db {
namespace {

using test::TempDatabase;

// A private data module per test, so no test leans on the process-wide one.
class Query : public ::testing::Test {
 protected:
  // The module needs a connection before any query is opened, so it connects here, to the file
  // that the fixture has already created.
  void SetUp() override { module.Connect(ConnectionSettings{.engine = "sqlite", .database = fixture.path()}); }

  // A new query points at the process-wide data module, so each test that uses the private one has
  // to redirect all three pointers before Open.
  void point_at_module(TADOIBQuery& query) {
    query.ADOConnection = &module.adcGeral;
    query.DataBase = &module.dtbGeral;
    query.Transaction = &module.ibtGeral;
  }

  // The service lookup as the screen describes it.
  void make_servico(TADOIBQuery& query) {
    point_at_module(query);
    // All four texts get the same lines, so the outcome does not depend on which one the query
    // picks for its engine.
    for (TStrings* text : {&query.SQL, &query.SQL_ORACLE, &query.SQL_MSSQL, &query.SQL_IB}) {
      for (const char* line : {"SELECT", "   CDSERVFILI,", "   NMSERVICO", "FROM", "   SERVICO", "WHERE",
                               "   (CDFILIAL     = :P_CDFILIAL) AND", "   (IDTIPOSERV   = 'D')         AND",
                               "   (IDTPSERVHOSP = '1')", "ORDER BY", "   CDSERVFILI"}) {
        text->Add(line);
      }
    }
    // The marker in the text has already put P_CDFILIAL on the list; declaring it adds the type
    // and no second entry, which the first test counts.
    query.DeclareParam("P_CDFILIAL", TFieldType::ftString, TParamType::ptUnknown);
    query.AddStringField("qryServicoCDSERVFILI", "CDSERVFILI", 5);
    query.AddStringField("qryServicoNMSERVICO", "NMSERVICO", 40);
  }

  // Walks the data set from the first row to the end and collects one column. It moves the cursor,
  // so a check on the current row has to come before this call.
  std::vector<std::string> codes(TADOIBQuery& query, const char* column) {
    std::vector<std::string> result;
    TDataSet& data = query.Query();
    for (data.First(); !data.Eof(); data.Next()) result.push_back(data.FieldByName(column).AsString());
    return result;
  }

  TempDatabase fixture{test::lookup_schema};
  // Declared after fixture and therefore destroyed before it: the connection goes first, then the
  // database it was opened on.
  TdtmDBGeral module;
};

TEST_F(Query, ParamCheckTakesTheListFromTheMarkers) {
  TADOIBQuery query("qryServico");
  make_servico(query);
  ASSERT_EQ(query.Params().Count(), 1);
  EXPECT_EQ(query.Params()[0].Name(), "P_CDFILIAL");
  // The type comes from DeclareParam, since a marker in the text carries none.
  EXPECT_EQ(query.Params()[0].DataType(), TFieldType::ftString) << "the declared type is kept";
  query.ParamByName("P_CDFILIAL").AsString("0001");
  // A new marker joins the list; the name that stays keeps its value.
  for (TStrings* text : {&query.SQL, &query.SQL_IB}) text->Add("   , :P_EXTRA");
  ASSERT_EQ(query.Params().Count(), 2);
  // Parameter names are matched without regard to case: the lower-case spelling finds the value
  // set as P_CDFILIAL.
  EXPECT_EQ(query.ParamByName("p_cdfilial").AsString(), "0001");
  EXPECT_FALSE(query.ParamByName("P_EXTRA").IsSet());
  try {
    query.ParamByName("P_OTHER");
    FAIL() << "no error";
  } catch (const std::out_of_range& error) {
    EXPECT_NE(std::string(error.what()).find("P_OTHER"), std::string::npos) << error.what();
  }
}

TEST_F(Query, WithoutParamCheckTheDeclaredListServes) {
  TADOIBQuery query("q");
  point_at_module(query);
  query.ParamCheck = false;
  query.SQL.Add("SELECT :A");
  // With ParamCheck off the text is not scanned, so :A gives no parameter and the list holds just
  // what DeclareParam adds, here B.
  EXPECT_EQ(query.Params().Count(), 0);
  query.DeclareParam("B", TFieldType::ftFloat, TParamType::ptInput);
  EXPECT_EQ(query.Params().Count(), 1);
  EXPECT_EQ(query.ParamByName("b").DataType(), TFieldType::ftFloat);
}

TEST_F(Query, OpensWithFieldsOnTheFirstRow) {
  TADOIBQuery query("qryServico");
  make_servico(query);
  query.ParamByName("P_CDFILIAL").AsString("0001");
  EXPECT_FALSE(query.Active());
  query.Open();
  ASSERT_TRUE(query.Active());
  // RecNo counts from 1, and Open leaves the cursor on the first row without a call to First.
  EXPECT_EQ(query.Query().RecNo(), 1);
  EXPECT_EQ(query.Query().FieldByName("CDSERVFILI").AsString(), "S01");
  // Fields() keeps the order of the AddStringField calls, so index 1 is NMSERVICO.
  EXPECT_EQ(query.Query().Fields()[1]->AsString(), "Clinica Medica");
  EXPECT_EQ(codes(query, "CDSERVFILI"), (std::vector<std::string>{"S01", "S02"}));
  query.Close();
  EXPECT_FALSE(query.Active());
  // The field objects outlive the rows: after Close they can still be reached and read as empty
  // text.
  EXPECT_EQ(query.Query().Fields()[0]->AsString(), "") << "closed";
}

TEST_F(Query, BeforeOpenRunsBeforeTheSqlAndItsBindingIsWhatRuns) {
  TADOIBQuery query("qryServico");
  make_servico(query);
  std::string branch = "0002";
  std::vector<bool> active_when_called;
  query.BeforeOpen = [&](TDataSet& data) {
    // The handler receives the query's own data set, the same object that Query() returns, not a
    // copy.
    EXPECT_EQ(&data, &query.Query());
    active_when_called.push_back(query.Active());
    query.ParamByName("P_CDFILIAL").AsString(branch);
  };
  query.ParamByName("P_CDFILIAL").AsString("0001");  // overridden by the handler
  query.Open();
  EXPECT_EQ(codes(query, "CDSERVFILI"), std::vector<std::string>{"S10"});
  // Open on an open query runs it again with the binding of that moment.
  branch = "0001";
  query.Open();
  EXPECT_EQ(codes(query, "CDSERVFILI"), (std::vector<std::string>{"S01", "S02"}));
  branch = "";
  query.Close();
  query.Open();
  EXPECT_TRUE(query.Active());
  EXPECT_EQ(query.Query().RecordCount(), 0) << "the empty code is bound as the empty text";
  // One entry per Open. The first finds the query closed, the second comes while it is open and
  // sees it still active, so the old rows are not dropped before the handler runs; the third
  // follows an explicit Close.
  EXPECT_EQ(active_when_called, (std::vector<bool>{false, true, false}));
}

TEST_F(Query, CloseThenOpenReadsTheDatabaseAfresh) {
  TADOIBQuery query("qryDieta");
  point_at_module(query);
  query.SQL.Add("SELECT NMFILIAL FROM FILIAL WHERE CDFILIAL = '0001'");
  query.Open();
  EXPECT_EQ(query.Query().FieldByName("NMFILIAL").AsString(), "Matriz") << "default fields without persistent ones";
  // The change goes in through the fixture, outside the query, so only a new read of the database
  // can show it.
  fixture.exec("UPDATE FILIAL SET NMFILIAL = 'Matriz Nova' WHERE CDFILIAL = '0001'");
  query.Close();
  query.Open();
  EXPECT_EQ(query.Query().FieldByName("NMFILIAL").AsString(), "Matriz Nova");
}

TEST_F(Query, DataSetOpensAndClosesThroughItsQuery) {
  TADOIBQuery query("qryFilial");
  point_at_module(query);
  query.SQL.Add("SELECT CDFILIAL, NMFILIAL FROM FILIAL");
  TDataSource source("dtsFilial", &query.Query());
  int opened = 0;
  query.BeforeOpen = [&](TDataSet&) { ++opened; };
  // Opening through the data source takes the same route as query.Open(): the handler counts one
  // call and the query itself becomes active.
  source.DataSet->Open();
  EXPECT_TRUE(query.Active());
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(source.DataSet->RecordCount(), 3);
  source.DataSet->Close();
  EXPECT_FALSE(query.Active());
}

TEST_F(Query, FailureLeavesTheQueryClosedAndThrowsUnchanged) {
  TADOIBQuery query("qryServico");
  make_servico(query);
  query.ParamByName("P_CDFILIAL").AsString("0001");
  query.Open();
  ASSERT_TRUE(query.Active());

  // One way to make an open query fail: how to spoil it, and a part of the message that has to
  // name the cause.
  struct Failure {
    const char* what;
    std::function<void(TADOIBQuery&)> arrange;
    const char* message_part;
  };
  // The cases fail at different points: the engine does not know the table, the result lacks a
  // column that a persistent field needs, or the text holds only blanks. Changing SQL alone is
  // enough, as that is the text SQLite runs.
  const Failure failures[] = {
      {"bad statement", [](TADOIBQuery& q) { q.SQL.SetText("SELECT * FROM NOWHERE"); }, "no such table"},
      {"field without column", [](TADOIBQuery& q) { q.SQL.SetText("SELECT CDSERVFILI FROM SERVICO"); },
       "qryServicoNMSERVICO"},
      {"empty text", [](TADOIBQuery& q) { q.SQL.SetText(" "); }, "no statement text"},
  };
  const TStrings original = query.SQL;
  for (const Failure& failure : failures) {
    // Each round starts from the good text and an open query, so the closed state checked below is
    // the work of the failed Open and not left over from the round before.
    query.SQL = original;
    query.Open();
    ASSERT_TRUE(query.Active());
    failure.arrange(query);
    try {
      query.Open();
      ADD_FAILURE() << failure.what << ": no error";
    } catch (const DatabaseError& error) {
      EXPECT_NE(std::string(error.what()).find(failure.message_part), std::string::npos)
          << failure.what << ": " << error.what();
    }
    EXPECT_FALSE(query.Active()) << failure.what;
    // No rows of the earlier successful Open may stay visible after the failure.
    EXPECT_EQ(query.Query().RecordCount(), 0) << failure.what;
  }
}

// An exception from the handler leaves Open and reaches the caller, and the query stays closed.
TEST_F(Query, BeforeOpenFailureEndsOpen) {
  TADOIBQuery query("qryServico");
  make_servico(query);
  query.BeforeOpen = [](TDataSet&) { throw std::runtime_error("stop here"); };
  EXPECT_THROW(query.Open(), std::runtime_error);
  EXPECT_FALSE(query.Active());
}

TEST_F(Query, WithoutAConnectionOpenSaysSo) {
  // This module never had Connect called, so its members exist but have no connection behind them.
  TdtmDBGeral idle;
  TADOIBQuery query("qryFilial");
  query.ADOConnection = &idle.adcGeral;
  query.DataBase = &idle.dtbGeral;
  query.SQL.Add("SELECT 1");
  try {
    query.Open();
    FAIL() << "no error";
  } catch (const DatabaseError& error) {
    EXPECT_NE(std::string(error.what()).find("not connected"), std::string::npos) << error.what();
  }
  EXPECT_FALSE(query.Active());
}

TEST_F(Query, MaxRecordsLimitsTheRows) {
  TADOIBQuery query("q");
  point_at_module(query);
  query.SQL.Add("SELECT CDSERVFILI FROM SERVICO ORDER BY CDSERVFILI");
  // The limit is set before Open; SERVICO holds at least the three codes S01, S02 and S10, so a
  // count of 2 shows that it was applied.
  query.ADOMaxRecords = 2;
  query.Open();
  EXPECT_EQ(query.Query().RecordCount(), 2);
}

// Nulls, empty texts and values kept apart cell by cell, over more cells
// than one word of null flags holds, and through every way of reading them.
TEST_F(Query, KeepsNullsEmptyTextsAndValuesApartInEveryRow) {
  TADOIBQuery query("q");
  point_at_module(query);
  query.SQL.Add("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100)");
  query.SQL.Add("SELECT i, CASE i % 3 WHEN 0 THEN NULL WHEN 1 THEN '' ELSE 'v' || i END AS V FROM n ORDER BY i");
  query.Open();
  TDataSet& data = query.Query();
  ASSERT_EQ(data.RecordCount(), 100);
  // The field is fetched once and followed through all rows: it reads whatever row the cursor
  // stands on, so MoveTo changes what it returns.
  TADOIBStringField& value = data.FieldByName("V");
  for (int row = 0; row < 100; ++row) {
    const int i = row + 1;
    // Three kinds of cell in turn: i = 1 gives the empty text, i = 2 gives 'v2', i = 3 gives null.
    // A hundred rows of two columns make 200 cells, more than 64 flags can cover.
    const std::optional<std::string> expected =
        i % 3 == 0 ? std::nullopt : std::optional<std::string>(i % 3 == 1 ? "" : "v" + std::to_string(i));
    SCOPED_TRACE("row " + std::to_string(i));
    EXPECT_EQ(data.Value(row, 0), std::to_string(i));
    EXPECT_EQ(data.Value(row, 1), expected);
    EXPECT_EQ(data.ValueView(row, 1).has_value(), expected.has_value());
    // Value and ValueView take a row counted from 0, MoveTo a record number counted from 1, hence
    // row for the former and i here.
    data.MoveTo(i);
    EXPECT_EQ(value.IsNull(), !expected.has_value());
    // AsString turns null into the empty text, so through a field only IsNull tells the two apart.
    EXPECT_EQ(value.AsString(), expected.value_or(""));
  }
  query.Close();
  query.Open();
  EXPECT_EQ(data.RecordCount(), 100) << "a second Open reads the rows afresh, not after the first ones";
  EXPECT_EQ(data.Value(99, 0), "100");
}

TEST_F(Query, QueriesDefaultToTheSharedDataModule) {
  TADOIBQuery query("qryFilial");
  EXPECT_EQ(query.ADOConnection, &dtmDBGeral().adcGeral);
  EXPECT_EQ(query.DataBase, &dtmDBGeral().dtbGeral);
  EXPECT_EQ(query.Transaction, &dtmDBGeral().ibtGeral);
  EXPECT_EQ(dtmDBGeral().Name, "dtmDBGeral");
  EXPECT_EQ(dtmDBGeral().ibtGeral.DefaultDatabase, &dtmDBGeral().dtbGeral);
}

TEST_F(Query, DataModuleKeepsItsConnectionWhenAConnectFails) {
  // The path does not exist. Connect has to throw instead of creating a new database, and the
  // connection made in SetUp must survive the attempt.
  EXPECT_THROW(module.Connect(ConnectionSettings{.engine = "sqlite", .database = fixture.path() + ".absent"}),
               DatabaseError);
  ASSERT_TRUE(module.Connected());
  EXPECT_EQ(module.connection().engine(), "sqlite");
  module.Disconnect();
  EXPECT_FALSE(module.adcGeral.Connected());
  // Disconnect takes the connection from both components: adcGeral reports it gone and dtbGeral
  // throws when asked for it.
  EXPECT_THROW(module.dtbGeral.connection(), DatabaseError);
}

// An engine that reports itself as Firebird, to see which text runs there.
class EngineNamed final : public Connection {
 public:
  // Takes over the real connection and forwards every statement to it unchanged; only the reported
  // engine name differs, so the SQLite file can stand in for each engine.
  EngineNamed(std::unique_ptr<Connection> inner, std::string engine)
      : inner_(std::move(inner)), engine_(std::move(engine)) {}
  std::unique_ptr<Statement> prepare(std::string_view sql) override { return inner_->prepare(sql); }
  std::string engine() const override { return engine_; }

 private:
  std::unique_ptr<Connection> inner_;
  std::string engine_;
};

TEST_F(Query, FirebirdRunsTheInterBaseTextAndOthersTheMainText) {
  struct Case {
    const char* engine;
    // Tells whether SQL_IB is filled. Left empty on Firebird, the query falls back to the main
    // text.
    bool ib_text_given;
    const char* expected;
  };
  const Case cases[] = {{"firebird", true, "ib"},
                        {"firebird", false, "main"},
                        {"postgresql", true, "main"},
                        {"odbc", true, "main"},
                        {"sqlite", true, "main"}};
  for (const Case& c : cases) {
    TdtmDBGeral named;
    named.Connect(
        std::make_unique<EngineNamed>(open_connection({.engine = "sqlite", .database = fixture.path()}), c.engine));
    TADOIBQuery query("q");
    query.ADOConnection = &named.adcGeral;
    query.DataBase = &named.dtbGeral;
    // Each text selects its own name, so the single value read back tells which one ran. The
    // Oracle and MSSQL texts are filled in every case and are never the ones expected.
    query.SQL.Add("SELECT 'main' AS WHICH");
    query.SQL_ORACLE.Add("SELECT 'oracle' AS WHICH");
    query.SQL_MSSQL.Add("SELECT 'mssql' AS WHICH");
    if (c.ib_text_given) query.SQL_IB.Add("SELECT 'ib' AS WHICH");
    query.Open();
    EXPECT_EQ(query.Query().FieldByName("WHICH").AsString(), c.expected) << c.engine;
  }
}

}  // namespace
}  // namespace host::db

// The tables the screen and the report read, column by column: a renamed or
// missing column would only show up as a failing query at run time.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data_test_support.h"

namespace vmq::data::testing {
namespace {

struct Column {
  std::string name;
  std::string type;
  bool not_null;
  // Counts from 1 in key order, so a composite key shows its order too: in OPERADOR_FILIAL,
  // CDOPERADOR is 1 and CDFILIAL is 2.
  int primary_key_position;  // 0: not part of the key
};

// EXPECT_EQ on two vectors of Column needs this. A field added to the struct must be added here as
// well, or differences in it go unnoticed.
bool operator==(const Column& a, const Column& b) {
  return a.name == b.name && a.type == b.type && a.not_null == b.not_null &&
         a.primary_key_position == b.primary_key_position;
}

// GoogleTest finds this by argument lookup, so it must stay in Column's namespace. A failure then
// prints "CDFILIAL VARCHAR(4) NOT NULL pk1" instead of raw bytes.
void PrintTo(const Column& column, std::ostream* out) {
  *out << column.name << " " << column.type << (column.not_null ? " NOT NULL" : "") << " pk"
       << column.primary_key_position;
}

struct TableCase {
  std::string table;
  std::vector<Column> columns;
};

// Columns are compared in declaration order, so moving one within its table fails the test; the
// order of the tables themselves is free because their names are sorted later. Types are compared
// as declared text: VARCHAR(4) and VARCHAR(5) differ here although SQLite does not enforce the
// length.
const std::vector<TableCase> tables = {
    {"FILIAL", {{"CDFILIAL", "VARCHAR(4)", true, 1}, {"NMFILIAL", "VARCHAR(30)", true, 0}}},
    {"SERVICO",
     {{"CDSERVFILI", "VARCHAR(5)", true, 1},
      {"NMSERVICO", "VARCHAR(40)", true, 0},
      {"CDFILIAL", "VARCHAR(4)", true, 0},
      {"IDTIPOSERV", "CHAR(1)", true, 0},
      {"IDTPSERVHOSP", "CHAR(1)", true, 0}}},
    {"DIETPADR",
     {{"CDDIETPAD", "VARCHAR(4)", true, 1},
      {"DSDIETPAD", "VARCHAR(50)", true, 0},
      {"IDFORMDIET", "CHAR(1)", true, 0},
      {"QTHRVALIDADE", "NUMERIC(5,1)", false, 0},
      {"DSCONSERVACAO", "VARCHAR(60)", false, 0},
      {"QTKCALML", "NUMERIC(4,2)", false, 0},
      {"QTOSMOLARIDADE", "NUMERIC(6,1)", false, 0}}},
    {"OPERADOR_FILIAL", {{"CDOPERADOR", "VARCHAR(10)", true, 1}, {"CDFILIAL", "VARCHAR(4)", true, 2}}},
    {"OPERADOR_LOGIN", {{"DSLOGIN", "VARCHAR(63)", true, 1}, {"CDOPERADOR", "VARCHAR(10)", true, 0}}},
    {"PACIENTE", {{"CDPACIENTE", "VARCHAR(10)", true, 1}, {"NMPACIENTE", "VARCHAR(60)", true, 0}}},
    {"INTERNACAO",
     {{"CDINTERNACAO", "VARCHAR(10)", true, 1},
      {"CDPACIENTE", "VARCHAR(10)", true, 0},
      {"CDFILIAL", "VARCHAR(4)", true, 0},
      {"CDSERVFILI", "VARCHAR(5)", true, 0},
      {"CDLEITO", "VARCHAR(6)", true, 0},
      {"DTINTERNACAO", "DATE", true, 0}}},
    {"PRESCDIETA",
     {{"CDPRESCDIETA", "INTEGER", true, 1},
      {"CDINTERNACAO", "VARCHAR(10)", true, 0},
      {"DTPRESC", "DATE", true, 0},
      {"CDDIETPAD", "VARCHAR(4)", true, 0},
      {"IDVIA", "CHAR(1)", true, 0},
      {"QTVOLUME", "NUMERIC(8,1)", true, 0},
      {"QTVAZAO", "NUMERIC(8,1)", false, 0},
      {"IDVIAINFUSAO", "CHAR(1)", false, 0}}},
    {"PRESCDIETAHOR", {{"CDPRESCDIETA", "INTEGER", true, 1}, {"HRCONSCONF", "NUMERIC(12,8)", true, 2}}},
};

std::vector<Column> columns_of(const SqliteDatabase& db, const std::string& table) {
  std::vector<Column> columns;
  // notnull is an SQL keyword in SQLite and has to be quoted to be read as a column name; cid is
  // the column's place in the table.
  auto rows = db.prepare("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1) ORDER BY cid");
  rows.bind(1, table);
  while (rows.step()) {
    columns.push_back(
        {rows.column_text(0), rows.column_text(1), rows.column_int(2) != 0, static_cast<int>(rows.column_int(3))});
  }
  return columns;
}

TEST(SampleSchema, HoldsExactlyTheTablesAndColumnsTheScreenAndReportRead) {
  const auto db = open_sample_database();
  std::vector<std::string> expected_tables;
  for (const auto& table : tables) {
    SCOPED_TRACE(table.table);
    EXPECT_EQ(columns_of(db, table.table), table.columns);
    expected_tables.push_back(table.table);
  }
  // Sorted by bytes, as SQLite's default collation sorts the names in the query below.
  std::sort(expected_tables.begin(), expected_tables.end());
  // The loop looks up the listed tables and would miss an extra one; this comparison catches it.
  // SQLite's internal tables count too, so an AUTOINCREMENT column would add sqlite_sequence and
  // fail here.
  EXPECT_EQ(column_values(db, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name"), expected_tables);
}

TEST(SampleSchema, EveryReferenceOfTheSchemaIsDeclared) {
  // Foreign keys let the sample build refuse a seed row that points nowhere.
  const auto db = open_sample_database();
  // Yields one text per referencing column, as child.column>parent. The sort is on that whole
  // text, which puts PRESCDIETA.CDINTERNACAO before PRESCDIETAHOR.CDPRESCDIETA because '.' sorts
  // before 'H'. The referenced column is not part of the text.
  EXPECT_EQ(column_values(db,
                          "SELECT m.name || '.' || f.\"from\" || '>' || f.\"table\" FROM sqlite_schema m, "
                          "pragma_foreign_key_list(m.name) f WHERE m.type = 'table' ORDER BY 1"),
            (std::vector<std::string>{"INTERNACAO.CDFILIAL>FILIAL", "INTERNACAO.CDPACIENTE>PACIENTE",
                                      "INTERNACAO.CDSERVFILI>SERVICO", "OPERADOR_FILIAL.CDFILIAL>FILIAL",
                                      "PRESCDIETA.CDDIETPAD>DIETPADR", "PRESCDIETA.CDINTERNACAO>INTERNACAO",
                                      "PRESCDIETAHOR.CDPRESCDIETA>PRESCDIETA", "SERVICO.CDFILIAL>FILIAL"}));
}

TEST(SampleSchema, IndexesLeadWithThePeriodAndTheBranch) {
  const auto db = open_sample_database();
  // Returns the index's columns in key order, or an empty list when no index has that name.
  auto leading = [&](const std::string& index) {
    std::vector<std::string> names;
    auto rows = db.prepare("SELECT name FROM pragma_index_info(?1) ORDER BY seqno");
    rows.bind(1, index);
    while (rows.step()) names.push_back(rows.column_text(0));
    return names;
  };
  // SQLite can seek in an index by a range of days when the date is its first column, so the order
  // matters as much as the columns.
  EXPECT_EQ(leading("IX_PRESCDIETA_DTPRESC"), (std::vector<std::string>{"DTPRESC", "CDINTERNACAO"}));
  EXPECT_EQ(leading("IX_INTERNACAO_FILIAL"), (std::vector<std::string>{"CDFILIAL", "CDSERVFILI"}));
}

}  // namespace
}  // namespace vmq::data::testing

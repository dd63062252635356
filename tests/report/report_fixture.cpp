/*
 * Builds a throwaway SQLite database from one fixed script and gives tests a connection and a run
 * context on it. SetUp loads the definition and opens the plain fixture; use_database then swaps
 * in a connection to a file with more rows. A context holds the raw connection pointer, so it has
 * to be taken after the last use_database call. Its callbacks read the test's filters when the run
 * calls them, so filters may still change after the context is made. The other helpers run SQL and
 * shell commands, write files and compare results with golden files.
 */
#include "report_fixture.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <QGuiApplication>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "host/db/date_time.h"
#include "host/db/params.h"
#include "temp_folder.h"

namespace report_test {

TempDir::TempDir() { path_ = test_support::make_temp_folder("vmq-report-test-"); }

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of a destructor, which would
  // end the whole test program.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempDir::names() const {
  std::vector<std::string> names;
  // Subfolders are listed too, but not their contents. Directory order is unspecified, so the sort
  // below is what lets tests compare the result with a fixed list.
  for (const auto& entry : std::filesystem::directory_iterator(path_))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

// The rows carry awkward values on purpose to the outputs: service code S2' contains a quote, diet
// D02 has quotes, a semicolon, angle brackets and an ampersand, and some quantities are NULL.
// Prescriptions 7 (28 February) and 8 (3 March) lie just outside the default dates of 1 to 2
// March, and 5 belongs to branch F002. Hour 23.98333333 equals the default hour_end.
constexpr const char* kSchema = R"SQL(
CREATE TABLE FILIAL (CDFILIAL VARCHAR(4) PRIMARY KEY, NMFILIAL VARCHAR(30) NOT NULL);
CREATE TABLE SERVICO (CDSERVFILI VARCHAR(5) PRIMARY KEY, NMSERVICO VARCHAR(40) NOT NULL,
  CDFILIAL VARCHAR(4) NOT NULL REFERENCES FILIAL, IDTIPOSERV CHAR(1) NOT NULL, IDTPSERVHOSP CHAR(1) NOT NULL);
CREATE TABLE DIETPADR (CDDIETPAD VARCHAR(4) PRIMARY KEY, DSDIETPAD VARCHAR(50) NOT NULL, IDFORMDIET CHAR(1) NOT NULL,
  QTHRVALIDADE NUMERIC(5,1), DSCONSERVACAO VARCHAR(60), QTKCALML NUMERIC(4,2));
CREATE TABLE PACIENTE (CDPACIENTE VARCHAR(10) PRIMARY KEY, NMPACIENTE VARCHAR(60) NOT NULL);
CREATE TABLE INTERNACAO (CDINTERNACAO VARCHAR(10) PRIMARY KEY, CDPACIENTE VARCHAR(10) NOT NULL REFERENCES PACIENTE,
  CDFILIAL VARCHAR(4) NOT NULL REFERENCES FILIAL, CDSERVFILI VARCHAR(5) NOT NULL REFERENCES SERVICO,
  CDLEITO VARCHAR(6) NOT NULL, DTINTERNACAO DATE NOT NULL);
CREATE TABLE PRESCDIETA (CDPRESCDIETA INTEGER PRIMARY KEY, CDINTERNACAO VARCHAR(10) NOT NULL REFERENCES INTERNACAO,
  DTPRESC DATE NOT NULL, CDDIETPAD VARCHAR(4) NOT NULL REFERENCES DIETPADR, IDVIA CHAR(1) NOT NULL,
  QTVOLUME NUMERIC(8,1) NOT NULL, QTVAZAO NUMERIC(8,1));
CREATE TABLE PRESCDIETAHOR (CDPRESCDIETA INTEGER NOT NULL REFERENCES PRESCDIETA,
  HRCONSCONF NUMERIC(12,8) NOT NULL, PRIMARY KEY (CDPRESCDIETA, HRCONSCONF));

INSERT INTO FILIAL VALUES ('F001', 'Hospital Central'), ('F002', 'Hospital Norte');
INSERT INTO SERVICO VALUES ('S01', 'UTI Adulto', 'F001', 'D', '1'), ('S02', 'Clínica Médica', 'F001', 'D', '1'),
  ('S2''', 'Pediatria', 'F001', 'D', '1'), ('S03', 'Maternidade', 'F002', 'D', '1');
INSERT INTO DIETPADR VALUES ('D01', 'Nutrison Energy', '2', 24, 'Temperatura ambiente', 1.5),
  ('D02', 'Dieta; "pastosa" <sem lactose> & cia', '2', 4, 'Refrigerar de 2 °C a 8 °C', NULL),
  ('D03', 'NPT Adulto', '2', 24, 'Refrigerar, protegida da luz', 1.1);
INSERT INTO PACIENTE VALUES ('P001', 'Ana Souza'), ('P002', 'Bruno Lima'), ('P003', 'Carla Dias'),
  ('P004', 'Davi Rocha'), ('P005', 'Elisa Moura');
INSERT INTO INTERNACAO VALUES ('I001', 'P001', 'F001', 'S01', 'L101', '2024-02-20'),
  ('I002', 'P002', 'F001', 'S01', 'L102', '2024-02-25'), ('I003', 'P003', 'F001', 'S02', 'L201', '2024-02-26'),
  ('I004', 'P004', 'F002', 'S03', 'L301', '2024-02-27'), ('I005', 'P005', 'F001', 'S2''', 'L401', '2024-02-28');
INSERT INTO PRESCDIETA VALUES
  (1, 'I001', '2024-03-01', 'D01', 'E', 250.0, 62.5),
  (2, 'I001', '2024-03-02', 'D01', 'E', 250.0, 62.5),
  (3, 'I002', '2024-03-01', 'D03', 'P', 1000.0, 41.7),
  (4, 'I003', '2024-03-01', 'D02', 'E', 200.0, NULL),
  (5, 'I004', '2024-03-01', 'D01', 'E', 300.0, 50.0),
  (6, 'I005', '2024-03-01', 'D02', 'E', 150.5, 25.0),
  (7, 'I003', '2024-02-28', 'D01', 'E', 100.0, NULL),
  (8, 'I002', '2024-03-03', 'D01', 'E', 100.0, 10.0);
INSERT INTO PRESCDIETAHOR VALUES (1, 8.0), (1, 14.0), (1, 22.0), (2, 8.0), (3, 0.0), (3, 23.98333333),
  (4, 6.0), (4, 8.5), (4, 17.0), (5, 10.0), (6, 12.25), (7, 9.0), (8, 9.0);
)SQL";

// Runs all statements in the text, separated by semicolons, and stops at the first that fails.
void exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    // Copied first, because sqlite3_free releases the buffer the message lives in.
    std::string message = error != nullptr ? error : "?";
    sqlite3_free(error);
    throw std::runtime_error("fixture SQL failed: " + message);
  }
}

// Zero means the filter was left unset: default_date(0, 2) gives 2 March 2024, any other value
// passes through unchanged.
double default_date(double value, int day) { return value != 0 ? value : host::EncodeDate(2024, 3, day); }

}  // namespace

// Expects a new file: the script creates its tables unconditionally, so running it on a filled
// database throws.
void create_database(const std::filesystem::path& file, int extra_rows) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) throw std::runtime_error("sqlite3_open failed");
  try {
    exec(db, kSchema);
    // One transaction for all extra rows; otherwise each INSERT would commit on its own, which is
    // slow for thousands of rows.
    exec(db, "BEGIN");
    for (int i = 0; i < extra_rows; ++i) {
      // Starts at 100 to stay clear of the script's prescriptions 1 to 8, whose ids are primary
      // keys.
      const int id = 100 + i;
      exec(db, "INSERT INTO PRESCDIETA VALUES (" + std::to_string(id) + ", 'I001', '2024-03-01', 'D03', 'P', " +
                   std::to_string(10 + i) + ", 5.0)");
      // Hours go round the day in quarter steps: i = 95 gives 23.75 and i = 96 gives 0 again.
      // Repeats do not collide, since the key also includes the prescription id.
      exec(db, "INSERT INTO PRESCDIETAHOR VALUES (" + std::to_string(id) + ", " + std::to_string((i % 96) / 4.0) + ")");
    }
    exec(db, "COMMIT");
  } catch (...) {
    // Closing rolls back a transaction still open; the original exception then goes on to the
    // test.
    sqlite3_close(db);
    throw;
  }
  sqlite3_close(db);
}

// Uses a connection of its own, apart from the one the fixture holds, and closes it before
// returning, so the changes are committed by then.
void execute_sql(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) throw std::runtime_error("sqlite3_open failed");
  try {
    exec(db, sql);
  } catch (...) {
    sqlite3_close(db);
    throw;
  }
  sqlite3_close(db);
}

void write_file(const std::filesystem::path& file, const std::string& text) {
  std::ofstream output(file, std::ios::binary);
  output << text;
}

// The shell interprets the command, so callers quote their paths. Standard error is not captured.
std::string run_command(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "could not run " << command;
    return output;
  }
  std::array<char, 4096> buffer{};
  std::size_t read = 0;
  while ((read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), read);
  // Called only after reading to the end, so the program is never cut off while still writing. The
  // status is a wait status: an exit code of 1 shows as 256.
  const int status = pclose(pipe);
  EXPECT_EQ(status, 0) << command;
  return output;
}

// Reads the file again on each call, so a test can edit its own copy freely.
host::report::ReportDefinition sample_definition() {
  return host::report::load_definition(std::filesystem::path(VMQ_REPORTS_DIR) / "VMQ350.json");
}

// A derived fixture that overrides this calls it first, then replaces what it needs.
void ReportTest::SetUp() {
  definition_ = sample_definition();
  use_database(0);
}

void ReportTest::use_database(int extra_rows) {
  // The row count is part of the name, so asking for the same count again reuses the file,
  // including rows a test added to it. The folder belongs to one test, so nothing carries over to
  // the next.
  const auto file = dir_ / ("fixture-" + std::to_string(extra_rows) + ".db");
  if (!std::filesystem::exists(file)) create_database(file, extra_rows);
  host::db::ConnectionSettings settings;
  settings.engine = "sqlite";
  settings.database = file.string();
  // Destroys the previous connection, which leaves contexts made earlier with a dangling pointer.
  connection_ = host::db::open_connection(settings);
}

host::report::RunContext ReportTest::context() {
  host::report::RunContext context;
  context.connection = connection_.get();
  // Captures the fixture itself, so the context must not be used after the test ends.
  context.before_query = [this](const host::report::QueryDefinition&, host::db::TParams& params) {
    // Lets tests prove how many queries a run made.
    ++before_query_calls_;
    const auto& f = filters_;
    // Skips parameters the query does not have, so one callback serves different definitions. With
    // all_services set, the list goes out empty and its flag as "T"; otherwise the list is sent
    // and the flag is empty. Diets work alike.
    auto set = [&](const char* name, auto&& apply) {
      if (auto* param = params.FindParam(name)) apply(*param);
    };
    set("P_DTINI", [&](auto& p) { p.AsDateTime(default_date(f.start, 1)); });
    set("P_DTFIN", [&](auto& p) { p.AsDateTime(default_date(f.end, 2)); });
    set("P_CDFILIAL", [&](auto& p) { p.AsString(f.branch); });
    set("P_CDSERVFILI", [&](auto& p) { p.AsString(f.all_services ? "" : f.services); });
    set("P_TCDSERVFILI", [&](auto& p) { p.AsString(f.all_services ? "T" : ""); });
    set("P_CDDIETPAD", [&](auto& p) { p.AsString(f.all_diets ? "" : f.diets); });
    set("P_TCDDIETPAD", [&](auto& p) { p.AsString(f.all_diets ? "T" : ""); });
    set("P_HRCONSCONFINI", [&](auto& p) { p.AsFloat(f.hour_start); });
    set("P_HRCONSCONFFIM", [&](auto& p) { p.AsFloat(f.hour_end); });
    set("P_DTINIMAIOR", [&](auto& p) { p.AsString(f.starts_after_end); });
    set("P_HRPREPARO", [&](auto& p) { p.AsFloat(1.0); });
  };
  // Stands in for the screen's data sources; nullopt means the source or field is unknown. Any
  // branch but F001 gets the name of F002.
  context.lookup = [this](std::string_view source, std::string_view field) -> std::optional<std::string> {
    if (source == "labels" && field == "responsible") return "Ana Nutricionista";
    if (source == "labels" && field == "registration") return "CRN-3 12345";
    if (source != "dtsAuxFilial") return std::nullopt;
    if (field == "CDFILIAL") return filters_.branch;
    if (field == "NMFILIAL") return filters_.branch == "F001" ? "Hospital Central" : "Hospital Norte";
    return std::nullopt;
  };
  return context;
}

void expect_golden(const std::string& name, const std::string& actual) {
  const auto file = std::filesystem::path(VMQ_GOLDEN_DIR) / name;
  const char* update = std::getenv("VMQ_UPDATE_GOLDEN");
  // Only the exact value "1" rewrites the file, and then nothing is compared, so the check passes
  // whatever the output is.
  if (update != nullptr && std::string(update) == "1") {
    write_file(file, actual);
    return;
  }
  // A failed ASSERT leaves this helper only; the calling test carries on.
  ASSERT_TRUE(std::filesystem::exists(file))
      << "missing reference " << file << "; create it with: VMQ_UPDATE_GOLDEN=1 ctest -L report";
  EXPECT_EQ(read_file(file), actual) << "differs from " << file
                                     << "; if the change is intended: VMQ_UPDATE_GOLDEN=1 ctest -L report";
}

}  // namespace report_test

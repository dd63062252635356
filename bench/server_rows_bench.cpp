// Rows read from PostgreSQL through the driver, with and without the busy
// handler a report run installs around every step (the first step then
// runs on a helper thread while the handler is called). The two alternate
// in one run, so the ratio holds on a shared machine.
//
//   server_rows_bench [ROWS] [ROUNDS]   (defaults: 1000000 5; VMQ_TEST_PG_DSN names the server)
//
// With --csv FILE it instead reads the rows once, with the handler, and
// writes them as CSV (numbers from the cells' values, texts as read), as a
// whole process to pair with psql's \copy of the same SELECT:
//
//   /usr/bin/time -v server_rows_bench --csv FILE ROWS
//   /usr/bin/time -v psql ... -c '\copy (SELECT ...) to f csv'      (in turn, a few times each)
#include <QCoreApplication>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/db/driver.h"
#include "server_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// Every column read as text, as the report's outputs do.
double read_rows(host::db::Connection& connection, double rows, bool busy) {
  const auto start = Clock::now();
  auto statement = connection.prepare(
      "SELECT G AS N, 'paciente ' || G AS NOME, G * 0.5 AS V, DATE '2026-01-01' + (G % 365) AS D "
      "FROM generate_series(1, CAST(:ROWS AS INTEGER)) G");
  statement->bind_real("ROWS", rows);
  std::size_t bytes = 0;
  auto next = Clock::now();
  for (;;) {
    bool row = false;
    if (busy) {
      // The report run's handler: a look at the clock, a report every 0.1 s.
      const host::db::BusyScope scope(connection, [&next] {
        const auto now = Clock::now();
        if (now >= next) next = now + std::chrono::milliseconds(100);
        return true;
      });
      row = statement->step();
    } else {
      row = statement->step();
    }
    if (!row) break;
    for (int column = 0; column < statement->column_count(); ++column) bytes += statement->column_text(column).size();
  }
  if (bytes == 0) std::fprintf(stderr, "no rows\n");
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The same statement's rows as CSV, through the cells a report reads.
void write_csv(host::db::Connection& connection, double rows, const char* path) {
  auto statement = connection.prepare(
      "SELECT G AS N, 'paciente ' || G AS NOME, G * 0.5 AS V, DATE '2026-01-01' + (G % 365) AS D "
      "FROM generate_series(1, CAST(:ROWS AS INTEGER)) G");
  statement->bind_real("ROWS", rows);
  std::FILE* out = std::fopen(path, "w");
  if (out == nullptr) throw std::runtime_error(std::string("cannot write ") + path);
  std::string line;
  std::vector<int> columns;
  std::vector<host::db::CellValue> cells;
  const host::db::BusyScope scope(connection, [] { return true; });
  while (statement->step()) {
    if (columns.empty()) {
      for (int column = 0; column < statement->column_count(); ++column) columns.push_back(column);
      cells.resize(columns.size());
    }
    statement->column_values(columns, cells);
    line.clear();
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) line += ',';
      const host::db::CellValue& cell = cells[i];
      if (cell.kind == host::db::CellValue::Kind::Number) {
        char text[64];
        line.append(text, std::to_chars(text, text + sizeof text, cell.number).ptr);
      } else if (cell.kind == host::db::CellValue::Kind::Text) {
        if (cell.text.find_first_of(",\"\n") == std::string_view::npos) {
          line += cell.text;
        } else {
          line += '"';
          for (const char c : cell.text) line.append(c == '"' ? 2 : 1, c);
          line += '"';
        }
      }
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), out);
  }
  if (std::fclose(out) != 0) throw std::runtime_error(std::string("cannot write ") + path);
}

// Seconds for `count` one-statement runs, each its own or all in one.
double small_runs(host::db::Connection& connection, int count, bool one_run) {
  const char* sql = connection.engine() == "firebird" ? "SELECT 1 AS N FROM RDB$DATABASE" : "SELECT 1 AS N";
  const auto start = Clock::now();
  std::optional<host::db::ReadOnlyRun> run;
  if (one_run) run.emplace(connection);
  for (int i = 0; i < count; ++i) {
    auto statement = connection.prepare(sql);
    statement->step();
  }
  run.reset();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const char* csv = nullptr;
  if (argc > 3 && std::string(argv[1]) == "--runs") {
    // ODBC: the connection string follows, e.g. DRIVER=SQLite3;Database=build/data/sample.db
    const auto settings = std::string(argv[2]) == "odbc" && argc > 4
                              ? std::optional<host::db::ConnectionSettings>({.engine = "odbc", .database = argv[4]})
                              : host::db::testing::server_settings(argv[2]);
    if (!settings) return 2;
    const int count = std::atoi(argv[3]);
    try {
      const auto connection = host::db::open_connection(*settings);
      std::vector<double> own, shared;
      for (int round = 0; round < 5; ++round) {
        own.push_back(small_runs(*connection, count, false));
        shared.push_back(small_runs(*connection, count, true));
      }
      std::printf(
          "%s: %d statements, median of 5: each its own run %.1f ms, all in one run %.1f ms; "
          "a run adds %.2f ms\n",
          argv[2], count, median(own) * 1e3, median(shared) * 1e3, (median(own) - median(shared)) * 1e3 / count);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "%s\n", error.what());
      return 1;
    }
    return 0;
  }
  if (argc > 2 && std::string(argv[1]) == "--csv") {
    csv = argv[2];
    argv += 2;
    argc -= 2;
  }
  const double rows = argc > 1 ? std::atof(argv[1]) : 1'000'000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  const auto settings = host::db::testing::server_settings("postgresql");
  if (!settings) {
    std::fprintf(stderr, "VMQ_TEST_PG_DSN is not set (eval \"$(tools/test_servers.sh start)\")\n");
    return 2;
  }
  try {
    const auto connection = host::db::open_connection(*settings);
    if (csv != nullptr) {
      write_csv(*connection, rows, csv);
      return 0;
    }
    read_rows(*connection, rows / 10, false);  // the server's caches warm
    std::vector<double> plain, busy;
    for (int round = 0; round < rounds; ++round) {
      plain.push_back(read_rows(*connection, rows, false));
      busy.push_back(read_rows(*connection, rows, true));
      std::printf("round %d: without handler %.3f s, with handler %.3f s, ratio %.3f\n", round + 1, plain.back(),
                  busy.back(), busy.back() / plain.back());
    }
    std::printf("%.0f rows, median of %d: with handler / without = %.3f\n", rows, rounds, median(busy) / median(plain));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}

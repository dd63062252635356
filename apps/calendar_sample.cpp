/*
 * Copies a SQLite database into a staging file beside the destination, shifts two date columns of
 * the copy by one whole number of days and renames the result into place. shift_sample_database
 * does this through small helpers whose failures surface as std::runtime_error. CalendarSample
 * runs it once into a scratch folder and keeps that folder registered for removal at an interrupt
 * until it is destroyed. The source is opened read-only, so the shift touches the copy alone.
 */
#include "apps/calendar_sample.h"

#include <sqlite3.h>

#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>

#include "apps/interrupt.h"

namespace app {
namespace {

struct CloseDatabase {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct FinalizeStatement {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

[[noreturn]] void fail(const std::filesystem::path& file, const std::string& reason) {
  throw std::runtime_error("the sample database could not be moved to this month ('" + file.string() + "'): " + reason);
}

Database open(const std::filesystem::path& file, int flags) {
  sqlite3* raw = nullptr;
  const int status = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
  // Owned before the status is checked: SQLite usually hands back a handle even when opening
  // fails, and that handle carries the message and must still be closed.
  Database db(raw);
  if (status != SQLITE_OK) fail(file, raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(status));
  return db;
}

Statement prepare(sqlite3* db, const std::filesystem::path& file, const char* sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) fail(file, sqlite3_errmsg(db));
  return Statement(raw);
}

void run(sqlite3* db, const std::filesystem::path& file, const char* sql, const std::string& days = {}) {
  auto statement = prepare(db, file, sql);
  // Bound only when given, so BEGIN and COMMIT, which have no parameter, go through here too.
  if (!days.empty()) sqlite3_bind_text(statement.get(), 1, days.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(statement.get()) != SQLITE_DONE) fail(file, sqlite3_errmsg(db));
}

// Days from the first of the sample's middle month to the first of `month`.
long days_to(sqlite3* db, const std::filesystem::path& file, CalendarMonth month) {
  // Prescriptions from 2024-03-10 to 2024-04-04 have their midpoint on March 22, so the count
  // starts at 2024-03-01; for May 2024 the result is 31 + 30 = 61. An empty table makes MIN and
  // MAX null, and so the result.
  auto statement = prepare(db, file,
                           "SELECT CAST(julianday(printf('%04d-%02d-01', ?1, ?2)) - julianday(strftime('%Y-%m-01', "
                           "(julianday(MIN(DTPRESC)) + julianday(MAX(DTPRESC))) / 2)) AS INTEGER) FROM PRESCDIETA");
  sqlite3_bind_int(statement.get(), 1, month.year);
  sqlite3_bind_int(statement.get(), 2, month.month);
  if (sqlite3_step(statement.get()) != SQLITE_ROW) fail(file, sqlite3_errmsg(db));
  if (sqlite3_column_type(statement.get(), 0) == SQLITE_NULL) return 0;  // no prescription: nothing to move
  return static_cast<long>(sqlite3_column_int64(statement.get(), 0));
}

}  // namespace

CalendarMonth current_month() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0: 124 and 4 become May 2024.
  return {local.tm_year + 1900, local.tm_mon + 1};
}

long shift_sample_database(const std::filesystem::path& sample, const std::filesystem::path& out, CalendarMonth month) {
  const auto staging = std::filesystem::path(out).concat(".part");
  std::error_code error;
  std::filesystem::remove(staging, error);
  // The backup API copies the pages under the sample's read lock, so a file
  // being rebuilt meanwhile can not give a torn copy.
  // Removed on every way out but the rename.
  struct RemoveUnlessKept {
    const std::filesystem::path& file;
    bool kept{false};
    ~RemoveUnlessKept() {
      std::error_code ignored;
      if (!kept) std::filesystem::remove(file, ignored);
    }
  } guard{staging};
  long days = 0;
  {
    const auto source = open(sample, SQLITE_OPEN_READONLY);
    auto target = open(staging, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    std::unique_ptr<sqlite3_backup, decltype(&sqlite3_backup_finish)> backup(
        sqlite3_backup_init(target.get(), "main", source.get(), "main"), &sqlite3_backup_finish);
    if (!backup) fail(sample, sqlite3_errmsg(target.get()));
    if (sqlite3_backup_step(backup.get(), -1) != SQLITE_DONE) fail(sample, sqlite3_errmsg(target.get()));
    backup.reset();
    days = days_to(target.get(), sample, month);
    if (days != 0) {
      // SQLite's date() takes the shift as text, "+61 days" or "-30 days"; to_string writes the
      // minus itself.
      const std::string shift = (days > 0 ? "+" : "") + std::to_string(days) + " days";
      // One transaction for both tables, so prescriptions and admissions can not end up shifted
      // apart.
      run(target.get(), staging, "BEGIN IMMEDIATE");
      run(target.get(), staging, "UPDATE PRESCDIETA SET DTPRESC = date(DTPRESC, ?1)", shift);
      run(target.get(), staging, "UPDATE INTERNACAO SET DTINTERNACAO = date(DTINTERNACAO, ?1)", shift);
      run(target.get(), staging, "COMMIT");
    }
  }
  // The block above has closed both databases by now, and the staging file lies in the same folder
  // as `out`.
  std::filesystem::rename(staging, out, error);
  if (error) fail(out, error.message());
  guard.kept = true;
  return days;
}

CalendarSample::CalendarSample(const std::filesystem::path& sample, CalendarMonth month)
    : folder_({}, "vmq35000-sample-"), path_(folder_.path() / "sample.db") {
  // Registered before the copy starts, so an interrupt during it is covered. A constructor that
  // throws never reaches its destructor, hence the catch that withdraws the registration.
  remove_at_interrupt(folder_.path());
  try {
    shift_sample_database(sample, path_, month);
  } catch (...) {
    forget_at_interrupt(folder_.path());
    throw;
  }
}

CalendarSample::~CalendarSample() { forget_at_interrupt(folder_.path()); }

}  // namespace app

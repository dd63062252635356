#pragma once
// Thin owners of SQLite handles for the data tools. Errors come out as
// std::runtime_error carrying SQLite's own message.
#include <sqlite3.h>

#include <memory>
#include <string>
#include <string_view>

namespace vmq::data {

class SqliteStatement;

class SqliteDatabase {
 public:
  enum class Mode { create, read_only };
  // create: opens the file for reading and writing, creating it if needed.
  explicit SqliteDatabase(const std::string& path, Mode mode = Mode::create);
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;
  SqliteDatabase(SqliteDatabase&&) noexcept = default;
  SqliteDatabase& operator=(SqliteDatabase&&) noexcept = default;
  ~SqliteDatabase() = default;

  // Runs every statement of a script; `what` names it in an error.
  void execute(std::string_view script, std::string_view what = "SQL") const;
  SqliteStatement prepare(std::string_view sql) const;
  // Flushes and releases the file now, so it can be renamed; a failure
  // here is an error, not something a destructor would swallow.
  void close();

  sqlite3* handle() const { return handle_.get(); }

 private:
  struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
  };
  std::unique_ptr<sqlite3, Closer> handle_;
};

class SqliteStatement {
 public:
  SqliteStatement(sqlite3* db, std::string_view sql);

  SqliteStatement& bind(int index, std::string_view text);
  SqliteStatement& bind(int index, double value);
  SqliteStatement& bind(int index, long long value);
  SqliteStatement& bind_null(int index);
  // Index of a :NAME marker (with its colon), 0 when the statement has none.
  int parameter_index(const std::string& marker) const;

  // True while a row is current; false once done.
  bool step();
  // Runs a statement that returns no row, then makes it ready to run again.
  void run();
  void reset();

  std::string column_text(int column) const;
  double column_double(int column) const;
  long long column_int(int column) const;

 private:
  struct Finalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
  };
  void check(int rc, std::string_view action) const;

  sqlite3* db_;
  std::unique_ptr<sqlite3_stmt, Finalizer> statement_;
};

}  // namespace vmq::data

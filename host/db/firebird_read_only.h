#pragma once
// Read-only Firebird transactions through Qt's driver. The driver starts
// every transaction with the server's default parameters (read-write) and
// passes no SET TRANSACTION through, so the transaction a run begins while
// a ReadOnlyTransactionScope lives on its thread is started read-only
// (isc_tpb_read, snapshot) instead: the server refuses every write of the
// run, whatever the check let through.
namespace host::db {

class ReadOnlyTransactionScope {
 public:
  ReadOnlyTransactionScope();
  ~ReadOnlyTransactionScope();
  ReadOnlyTransactionScope(const ReadOnlyTransactionScope&) = delete;
  ReadOnlyTransactionScope& operator=(const ReadOnlyTransactionScope&) = delete;

  // Whether a transaction was started read-only while the scope lived:
  // false when the driver's call did not come here (this library loaded
  // where its definitions do not take precedence), which the run refuses.
  bool applied() const;

 private:
  bool previous_;
};

}  // namespace host::db

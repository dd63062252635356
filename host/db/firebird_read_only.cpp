#include "host/db/firebird_read_only.h"

#include <ibase.h>

#include <cstdarg>
#include <vector>

#include "host/db/client_library.h"

namespace host::db {
namespace {

thread_local bool read_only_wanted = false;
thread_local bool read_only_started = false;

// One entry of isc_start_multiple's vector, as libfbclient reads it.
struct TransactionEntry {
  isc_db_handle* database;
  int tpb_length;
  const char* tpb;
};

// Snapshot (the default isolation), read only, waiting on locks as the
// default does.
const char kReadOnlyTpb[] = {isc_tpb_version3, isc_tpb_concurrency, isc_tpb_read, isc_tpb_wait};

auto start_multiple() {
  static const auto function = [] {
    const ClientLibrary library("firebird", "libfbclient.so.2", "libfbclient2");
    return library.function<decltype(isc_start_multiple)>("isc_start_multiple");
  }();
  return function;
}

}  // namespace

ReadOnlyTransactionScope::ReadOnlyTransactionScope() : previous_(read_only_wanted) {
  read_only_wanted = true;
  read_only_started = false;
}
ReadOnlyTransactionScope::~ReadOnlyTransactionScope() { read_only_wanted = previous_; }
bool ReadOnlyTransactionScope::applied() const { return read_only_started; }

}  // namespace host::db

// Qt's Firebird driver starts its transactions with this call of the client
// library, resolved when the driver is loaded: the process's own definition
// (this library is loaded with the program, the client library only with
// the driver) comes first. It hands every call on unchanged, except the one
// a ReadOnlyTransactionScope asks to be read-only.
extern "C" __attribute__((visibility("default"))) ISC_STATUS isc_start_transaction(ISC_STATUS* status,
                                                                                   isc_tr_handle* transaction,
                                                                                   short count, ...) {
  std::vector<host::db::TransactionEntry> entries(count > 0 ? static_cast<std::size_t>(count) : 0);
  std::va_list arguments;
  va_start(arguments, count);
  for (auto& entry : entries) {
    entry.database = va_arg(arguments, isc_db_handle*);
    entry.tpb_length = va_arg(arguments, int);
    entry.tpb = va_arg(arguments, const char*);
  }
  va_end(arguments);
  if (host::db::read_only_wanted) {
    for (auto& entry : entries) {
      entry.tpb = host::db::kReadOnlyTpb;
      entry.tpb_length = sizeof host::db::kReadOnlyTpb;
    }
  }
  const ISC_STATUS result = host::db::start_multiple()(status, transaction, count, entries.data());
  if (host::db::read_only_wanted && result == 0) host::db::read_only_started = true;
  return result;
}

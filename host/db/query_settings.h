#pragma once
// The settings a query's form description states. The query component
// always reads read-only, client-side and unprepared; apart from
// ADOMaxRecords (a row limit when above 0) these are recorded, not acted on.
#include <set>
#include <string>
#include <vector>

namespace host::db {

enum class TADOLockType { ltUnspecified, ltReadOnly, ltPessimistic, ltOptimistic, ltBatchOptimistic };
enum class TCursorLocation { clUseServer, clUseClient };
enum class TCursorType { ctUnspecified, ctOpenForwardOnly, ctKeyset, ctDynamic, ctStatic };
enum class TExecuteOption { eoAsyncExecute, eoAsyncFetch, eoAsyncFetchNonBlocking, eoExecuteNoRecords };
using TExecuteOptions = std::set<TExecuteOption>;
enum class TMarshalOption { moMarshalAll, moMarshalModifiedOnly };

// A record-level check constraint: its expression and the message shown
// when it fails.
struct TCheckConstraint {
  std::string CustomConstraint;
  std::string ErrorMessage;
  friend bool operator==(const TCheckConstraint&, const TCheckConstraint&) = default;
};
using TCheckConstraints = std::vector<TCheckConstraint>;

}  // namespace host::db

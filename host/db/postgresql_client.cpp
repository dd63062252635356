/*
 * Fills a table of libpq function pointers at run time, so that callers reach the library through
 * it. All callers share the one table, which stays in place until the program ends.
 */
#include "host/db/postgresql_client.h"

#include "host/db/client_library.h"

namespace host::db {

// Loaded once; a failed load is tried again by the next connection.
const PostgresqlClient& postgresql_client() {
  // An exception from the initializer leaves the static unset, so the next call runs it again.
  // Threads arriving during a load wait for it.
  static const PostgresqlClient client = [] {
    const ClientLibrary library("postgresql", "libpq.so.5", "libpq5");
// One name gives both the type, from the header, and the symbol to look up.
#define VMQ_PQ(name) library.function<decltype(name)>(#name)
    // The values fill the struct by position, so their order must match its fields. Swapping
    // PQntuples and PQnfields, which have the same type, would still compile.
    return PostgresqlClient{VMQ_PQ(PQconnectdbParams),
                            VMQ_PQ(PQstatus),
                            VMQ_PQ(PQerrorMessage),
                            VMQ_PQ(PQfinish),
                            VMQ_PQ(PQexec),
                            VMQ_PQ(PQprepare),
                            VMQ_PQ(PQsendQueryPrepared),
                            VMQ_PQ(PQsetSingleRowMode),
                            VMQ_PQ(PQgetResult),
                            VMQ_PQ(PQresultStatus),
                            VMQ_PQ(PQresultErrorMessage),
                            VMQ_PQ(PQresultErrorField),
                            VMQ_PQ(PQclear),
                            VMQ_PQ(PQntuples),
                            VMQ_PQ(PQnfields),
                            VMQ_PQ(PQfname),
                            VMQ_PQ(PQftype),
                            VMQ_PQ(PQgetvalue),
                            VMQ_PQ(PQgetlength),
                            VMQ_PQ(PQgetisnull),
                            VMQ_PQ(PQgetCancel),
                            VMQ_PQ(PQfreeCancel),
                            VMQ_PQ(PQcancel),
                            VMQ_PQ(PQsocket),
                            VMQ_PQ(PQparameterStatus)};
#undef VMQ_PQ
  }();
  return client;
}

}  // namespace host::db

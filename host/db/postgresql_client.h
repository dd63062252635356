#pragma once
// The functions of libpq the program calls, looked up once when the first
// PostgreSQL connection opens (client_library.h): the program does not
// link the library. The header gives their types only.
#include <libpq-fe.h>

namespace host::db {

struct PostgresqlClient {
  decltype(&PQconnectdbParams) connectdb_params;
  decltype(&PQstatus) status;
  decltype(&PQerrorMessage) error_message;
  decltype(&PQfinish) finish;
  decltype(&PQexec) exec;
  decltype(&PQprepare) prepare;
  decltype(&PQsendQueryPrepared) send_query_prepared;
  decltype(&PQsetSingleRowMode) set_single_row_mode;
  decltype(&PQgetResult) get_result;
  decltype(&PQresultStatus) result_status;
  decltype(&PQresultErrorMessage) result_error_message;
  decltype(&PQresultErrorField) result_error_field;
  decltype(&PQclear) clear;
  decltype(&PQntuples) ntuples;
  decltype(&PQnfields) nfields;
  decltype(&PQfname) fname;
  decltype(&PQftype) ftype;
  decltype(&PQgetvalue) getvalue;
  decltype(&PQgetlength) getlength;
  decltype(&PQgetisnull) getisnull;
  decltype(&PQgetCancel) get_cancel;
  decltype(&PQfreeCancel) free_cancel;
  decltype(&PQcancel) cancel;
  decltype(&PQsocket) socket;
  decltype(&PQparameterStatus) parameter_status;
};

// Throws DatabaseError naming libpq.so.5 and its package when it is missing.
const PostgresqlClient& postgresql_client();

}  // namespace host::db

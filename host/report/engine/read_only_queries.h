#pragma once
// A definition may hold queries only: every statement, for every engine it
// would run on, must be one read-only query. The drivers refuse anything
// else when it runs; this check refuses it before a definition is saved.
#include <string>

#include "host/report/engine/report_definition.h"

namespace host::report {

// Throws DefinitionError naming `origin`, the query and its key.
void require_read_only_queries(const ReportDefinition& definition, const std::string& origin);

}  // namespace host::report

#pragma once
// Failures of a report run or of a definition file. The message is written
// for the user: it names the file, the query or the key at fault.
#include <stdexcept>
#include <string>

namespace host::report {

struct ReportError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A definition file that can not be read or does not describe a report.
struct DefinitionError : ReportError {
  using ReportError::ReportError;
};

// The progress callback asked to stop; nothing was written.
struct RunCancelled : ReportError {
  RunCancelled() : ReportError("A geração do relatório foi cancelada.") {}
};

}  // namespace host::report

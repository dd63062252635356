/*
 * Raises the parameter event when a handler is set, and looks up parameters by at most the first
 * 255 characters of a name.
 */
#include "host/report/report_designer_dialog.h"

namespace host::report {

bool TReportDesignerDialog::RaiseBeforeGetQueryParams(db::TParams& params) {
  bool handled = false;
  if (BeforeGetQueryParams) BeforeGetQueryParams(params, handled);
  return handled;
}

bool ExistParam(const db::TParams& params, std::string_view name) {
  if (name.size() > 255) name = name.substr(0, 255);
  return params.FindParam(name) != nullptr;
}

}  // namespace host::report

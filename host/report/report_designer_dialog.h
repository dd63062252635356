#pragma once
// The report designer component of the base report screen: it prepares
// each report query's parameter list and raises BeforeGetQueryParams so
// the screen can fill it.
#include <functional>
#include <string>
#include <string_view>

#include "host/db/params.h"
#include "host/vcl/component.h"

namespace host::report {

using TBeforeGetQueryParamsEvent = std::function<void(db::TParams& Params, bool& Handled)>;

class TReportDesignerDialog : public vcl::TComponent {
 public:
  using vcl::TComponent::TComponent;
  std::string ClassName() const override { return "TReportDesignerDialog"; }

  TBeforeGetQueryParamsEvent BeforeGetQueryParams;

  // Raises BeforeGetQueryParams for a query about to run; the flag starts
  // false and tells the designer that the screen set the values itself
  // (the designer then asks the user for nothing).
  bool RaiseBeforeGetQueryParams(db::TParams& params);
};

// True when the list holds a parameter of that name (upper and lower case
// are the same; names are short strings of at most 255 characters).
bool ExistParam(const db::TParams& params, std::string_view name);

}  // namespace host::report

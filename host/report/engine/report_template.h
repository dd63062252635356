#pragma once
// Text templates of a definition: "Serviço: {CDSERVFILI} - {NMSERVICO}".
// {NAME} is a field of the main query (or a parameter, or a counter),
// {SOURCE.NAME} a field of another query of the report or of a host data
// source, {NAME:format} shows the value in one of the column formats.
// "{{" and "}}" stand for literal braces.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/report/engine/report_definition.h"

namespace host::report {

struct TemplatePart {
  bool literal{true};
  std::string text;    // literal text, or the NAME of a reference
  std::string source;  // SOURCE of {SOURCE.NAME}; empty otherwise
  std::optional<ColumnFormat> format;
};

// Throws std::invalid_argument describing the fault (unbalanced brace,
// empty reference, unknown format).
std::vector<TemplatePart> parse_template(std::string_view text);

}  // namespace host::report

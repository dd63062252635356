#pragma once
// A report definition as read from its JSON file. Keys this program does not
// know are kept in `extra` so that saving a definition edited in the designer
// loses nothing another version of the program wrote.
#include <QJsonObject>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace host::report {

enum class PageOrientation { Portrait, Landscape };

struct PageSetup {
  std::string size{"A4"};  // A3, A4, A5, Letter, Legal
  PageOrientation orientation{PageOrientation::Portrait};
  QJsonObject extra;
};

enum class ParamType { DateTime, String, Float };

struct ParamDefinition {
  std::string name;
  ParamType type{ParamType::String};
  QJsonObject extra;
};

struct QueryDefinition {
  std::string name;
  bool main{false};
  std::vector<ParamDefinition> params;
  std::string sql;                               // fallback for every engine
  std::map<std::string, std::string> engine_sql;  // "postgresql" -> text of "sql_postgresql"
  QJsonObject extra;

  // The statement for an engine as host::db::Connection::engine() names it.
  const std::string& sql_for(std::string_view engine) const;
};

enum class ColumnFormat { Text, Date, DateTime, Number, Hours, Map };
enum class Alignment { Left, Center, Right };

struct ColumnDefinition {
  std::string field;
  std::string title;
  double width{20.0};  // millimetres on the page
  Alignment align{Alignment::Left};
  ColumnFormat format{ColumnFormat::Text};
  int decimals{0};                            // Number only
  std::map<std::string, std::string> map;     // Map only: stored value -> shown text
  QJsonObject extra;
};

struct GroupDefinition {
  std::vector<std::string> key;  // a change of any of these fields starts a new group
  std::string header;            // templates
  std::string footer;
  // The group's fields as leading columns of the flat exports (CSV, XLSX).
  std::vector<ColumnDefinition> columns;
  QJsonObject extra;
};

struct ReportDefinition {
  std::string code;
  std::string title;
  PageSetup page;
  std::vector<std::string> header;
  std::vector<QueryDefinition> queries;
  std::vector<GroupDefinition> groups;
  std::vector<ColumnDefinition> columns;
  std::string footer;
  QJsonObject extra;

  const QueryDefinition& main_query() const;  // validated to exist
};

// Throws DefinitionError naming the file and the key at fault.
ReportDefinition load_definition(const std::filesystem::path& file);
// The same checks on a definition held in memory (for instance after the
// designer changed it); `origin` names it in messages.
void validate_definition(const ReportDefinition& definition, const std::string& origin);
// Validates, then writes through a temporary file renamed over `file`.
// Throws DefinitionError (invalid) or ReportError (not writable).
void save_definition(const ReportDefinition& definition, const std::filesystem::path& file);

// JSON forms, for the designer and the tests.
QJsonObject definition_to_json(const ReportDefinition& definition);
ReportDefinition definition_from_json(const QJsonObject& object, const std::string& origin);

std::string_view format_name(ColumnFormat format);

}  // namespace host::report

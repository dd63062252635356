#pragma once
// A report definition as read from its JSON file. Keys this program does not
// know are kept in `extra` so that saving a definition edited in the designer
// loses nothing another version of the program wrote.
#include <QJsonObject>

#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host::db {
class Connection;
}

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

// A column a site's database may not have yet (one a later schema added):
// the statement reads it as `alias.COLUMN AS COLUMN`, and on a database
// without it the run reads a null of `type` in its place, so the outputs
// show what they show for an unknown value.
struct OptionalColumn {
  std::string table;   // upper case, as the schema names it
  std::string column;  // upper case
  std::string alias;   // how the statement names the table; empty: by its own name
  std::string type;    // SQL type of the null that stands in, e.g. CHAR(1)
  QJsonObject extra;

  const std::string& qualifier() const { return alias.empty() ? table : alias; }
};

struct QueryDefinition {
  std::string name;
  bool main{false};
  std::vector<ParamDefinition> params;
  std::vector<OptionalColumn> optional_columns;
  std::string sql;                                // fallback for every engine
  std::map<std::string, std::string> engine_sql;  // "postgresql" -> text of "sql_postgresql"
  QJsonObject extra;

  // The statement for an engine as host::db::Connection::sql_engine()
  // names it.
  const std::string& sql_for(std::string_view engine) const;
  // The statement this query runs on `connection`: the text for the engine
  // whose SQL it takes. A database of a kind the program does not know
  // (reached through ODBC) runs only a text the definition gives for it
  // ("sql_odbc"); without one, ReportError naming the database.
  const std::string& sql_for(const db::Connection& connection) const;
};

enum class ColumnFormat { Text, Date, DateTime, Number, Hours, Map };
enum class Alignment { Left, Center, Right };
// What a column of a summary line shows: a field of the line's first row,
// the number of rows folded into the line, or the sum of a field over them.
enum class Aggregate { None, Count, Sum };

struct ColumnDefinition {
  std::string field;
  std::string title;
  double width{20.0};  // millimetres on the page
  Alignment align{Alignment::Left};
  ColumnFormat format{ColumnFormat::Text};
  int decimals{0};                                      // Number only
  std::map<std::string, std::string, std::less<>> map;  // Map only: stored value -> shown text
  Aggregate aggregate{Aggregate::None};                 // summaries only; Count needs no field
  std::string null_text;                                // shown for an SQL null, in every output
  std::string suffix;                                   // after a value on pages, in HTML and on labels
  QJsonObject extra;
};

struct GroupDefinition {
  std::vector<std::string> key;  // a change of any of these fields starts a new group
  std::string header;            // templates
  std::string footer;
  // The group's fields as leading columns of the flat exports (CSV, XLSX).
  std::vector<ColumnDefinition> columns;
  // An expression over the group's first row; groups of one parent follow
  // its value (then their first appearance). Summaries only.
  std::string order;
  QJsonObject extra;
};

// A layout without detail lines: the rows of each innermost group are
// folded into one line per `key`, whose columns may be aggregates.
struct SummaryDefinition {
  std::vector<std::string> key;
  std::string order;  // expression; empty: first appearance
  QJsonObject extra;
};

// Lines after the last group, one per `key` over the whole report (a grand
// total per diet), in the body columns. Summaries only.
struct TotalsDefinition {
  std::vector<std::string> key;
  std::string order;
  std::string header;  // template
  QJsonObject extra;
};

struct LabelLine {
  std::string text;  // template; a field shows as its column shows it
  double size{9.0};  // points
  bool bold{false};
  int max_lines{1};  // a longer text wraps up to these, then shrinks, then ends in "…"
  std::string when;  // expression; the line shows only on rows where it holds (empty: always)
  QJsonObject extra;
  std::optional<double> min_size;  // points it never shrinks below (not given: 60 % of `size`)
  bool shorten{false};             // cut first (to one line, then left out) where the label cannot hold every line
};

// A label's machine-readable part, in a strip along its bottom: a Code 128
// of `text` at the left with `caption` beside it, and a DataMatrix of the
// same text at the right when `datamatrix` gives its side.
struct LabelBarcode {
  std::string text;          // template: what the symbols encode
  std::string caption;       // template printed beside the bars (empty: the encoded text)
  double height{6.0};        // millimetres of the bars
  double module{0.25};       // millimetres of the narrowest bar
  double datamatrix{0.0};    // side in millimetres; 0: none
  double caption_size{8.0};  // points, bold
  QJsonObject extra;
};

// One label per row of the main query, on sheets: `columns` x `rows` labels
// of `width` x `height` mm, with gaps between them; margins not given
// centre the grid on the page. A roll (a thermal printer's) has one label
// per page, the page being the label's size.
struct LabelLayout {
  bool roll{false};
  int columns{3};
  int rows{8};
  double width{70.0};
  double height{37.0};
  std::optional<double> margin_left;
  std::optional<double> margin_top;
  double gap_x{0.0};
  double gap_y{0.0};
  double padding{2.5};  // inside each label
  std::vector<LabelLine> lines;
  std::optional<LabelBarcode> barcode;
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
  std::optional<SummaryDefinition> summary;
  std::optional<TotalsDefinition> totals;
  std::optional<LabelLayout> labels;
  QJsonObject extra;

  const QueryDefinition& main_query() const;  // validated to exist
};

// Page size in millimetres, as the definition's page key gives it.
struct PageMillimetres {
  double width{210.0};
  double height{297.0};
};
PageMillimetres page_millimetres(const PageSetup& page);

// Throws DefinitionError naming the file and the key at fault.
ReportDefinition load_definition(const std::filesystem::path& file);
// The same checks on a definition held in memory (for instance after the
// designer changed it); `origin` names it in messages.
void validate_definition(const ReportDefinition& definition, const std::string& origin);
// Validates, then writes through a temporary file renamed over `file`.
// Throws DefinitionError (invalid) or ReportError (not writable).
void save_definition(const ReportDefinition& definition, const std::filesystem::path& file);
// Saves `definition` as a new variant <code>.<n>.json in `target`, n above
// every variant in `folders` (see next_variant_path). A file that appears
// under that name meanwhile (another session making a variant at the same
// moment) is never replaced: the next number is taken. `target` is made,
// private, when missing (see create_private_directories), once the
// definition passed its checks. Returns the file.
std::filesystem::path save_new_variant(const ReportDefinition& definition,
                                       std::span<const std::filesystem::path> folders,
                                       const std::filesystem::path& target, std::string_view code);

// JSON forms, for the designer and the tests.
QJsonObject definition_to_json(const ReportDefinition& definition);
ReportDefinition definition_from_json(const QJsonObject& object, const std::string& origin);

std::string_view format_name(ColumnFormat format);

}  // namespace host::report

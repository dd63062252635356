/*
 * Turns report definitions from JSON into ReportDefinition structures and back, refusing a bad
 * value with a DefinitionError that names its key path. Loading takes the file's bytes through
 * definition_from_json, whose read_ helpers work on a Reader over one nested object at a time.
 * Saving builds the JSON, parses it again so that the same rules apply, and writes the bytes
 * through an AtomicFile. Unknown keys are carried in the `extra` members, so they survive a load
 * followed by a save. Query texts are tested as read-only when validating and saving, not when
 * parsing.
 */
#include "host/report/engine/report_definition.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <algorithm>
#include <cctype>
#include <limits>
#include <set>

#include "base/ascii_text.h"
#include "host/db/driver.h"
#include "host/report/engine/atomic_file.h"
#include "host/report/engine/definition_files.h"
#include "host/report/engine/expression.h"
#include "host/report/engine/optional_columns.h"
#include "host/report/engine/read_only_queries.h"
#include "host/report/engine/report_error.h"
#include "host/report/engine/report_template.h"

namespace host::report {
namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }
std::string ss(const QString& text) { return text.toStdString(); }

// Reads one JSON object, remembering the key path for messages and which
// keys were consumed so the rest lands in `extra`.
class Reader {
 public:
  // Copies the object but holds `origin` by reference, so that string must outlive this reader and
  // its children.
  Reader(const QJsonObject& object, std::string path, const std::string& origin)
      : object_(object), path_(std::move(path)), origin_(origin) {}

  [[noreturn]] void fail(const std::string& key, const std::string& problem) const {
    throw DefinitionError("Definição de relatório inválida em '" + origin_ + "': chave '" + key_path(key) +
                          "': " + problem + ".");
  }

  // An empty key names the object itself. With the path "queries[0]" the key "sql" gives
  // "queries[0].sql"; at the root, where the path is empty, it stays "sql".
  std::string key_path(const std::string& key) const {
    if (key.empty()) return path_;
    return path_.empty() ? key : path_ + "." + key;
  }

  // Does not mark the key as used: a key seen through this alone still lands in `extra`.
  bool has(const char* key) const { return object_.contains(QLatin1String(key)); }

  // Marks the key even when it is absent, and then returns an Undefined value. A JSON null is not
  // Undefined, so the typed readers below refuse null as a wrong type instead of using their
  // fallback.
  QJsonValue take(const char* key) {
    used_.insert(key);
    return object_.value(QLatin1String(key));
  }

  // The fallback stands in for a missing key only; an empty text that is present comes back empty.
  std::string string(const char* key, bool required, const std::string& fallback = {}) {
    const auto value = take(key);
    if (value.isUndefined()) {
      if (required) fail(key, "obrigatória e ausente");
      return fallback;
    }
    if (!value.isString()) fail(key, "deve ser um texto");
    return ss(value.toString());
  }

  std::string nonempty_string(const char* key) {
    auto value = string(key, true);
    if (value.empty()) fail(key, "não pode ser vazia");
    return value;
  }

  // Returns an empty text for a missing key and for an empty one alike, so a caller that requires
  // the key has to test for that itself.
  std::string template_text(const char* key) {
    auto value = string(key, false);
    check_template(key, value);
    return value;
  }

  // Parses as a trial and drops the result; the definition keeps the source text. The key is a
  // string here so that list elements such as "header[2]" can be named too.
  void check_template(const std::string& key, const std::string& text) const {
    try {
      (void)parse_template(text);
    } catch (const std::invalid_argument& error) {
      fail(key, std::string("modelo de texto inválido: ") + error.what());
    }
  }

  // Empty means no expression and skips the parser. Other text is parsed as a trial, so a syntax
  // error is reported here with its key.
  std::string expression(const char* key) {
    auto value = string(key, false);
    if (value.empty()) return value;
    try {
      (void)Expression::parse(value);
    } catch (const std::invalid_argument& error) {
      fail(key, error.what());
    }
    return value;
  }

  // JSON numbers arrive as doubles. The range is tested before the cast, because converting a
  // double that does not fit an int is undefined. After that 2.5 fails, as it differs from its
  // truncation 2, and 2.0 passes.
  int whole_number(const char* key, int fallback, int low, int high) {
    const double value = number(key, fallback);
    if (value < low || value > high || value != static_cast<int>(value)) {
      fail(key, "deve ser um inteiro de " + std::to_string(low) + " a " + std::to_string(high));
    }
    return static_cast<int>(value);
  }

  double positive(const char* key, double fallback) {
    const double value = number(key, fallback);
    if (!(value > 0.0)) fail(key, "deve ser maior que zero");
    return value;
  }

  // Keeps a missing length apart from 0: a label's margins stay unset without their key, while
  // callers that want a plain number add value_or. Zero is accepted, a negative is not.
  std::optional<double> optional_length(const char* key) {
    if (!has(key)) return std::nullopt;
    const double value = number(key, 0.0);
    if (value < 0.0) fail(key, "não pode ser negativa");
    return value;
  }

  // A number in quotes is refused, not converted. There is no range check here; callers add their
  // own.
  double number(const char* key, double fallback) {
    const auto value = take(key);
    if (value.isUndefined()) return fallback;
    if (!value.isDouble()) fail(key, "deve ser um número");
    return value.toDouble();
  }

  bool boolean(const char* key, bool fallback) {
    const auto value = take(key);
    if (value.isUndefined()) return fallback;
    if (!value.isBool()) fail(key, "deve ser true ou false");
    return value.toBool();
  }

  // A missing optional list reads as empty, so it can be looped over without a test. A required
  // list may still be empty here, and callers that need an element refuse that themselves.
  QJsonArray array(const char* key, bool required) {
    const auto value = take(key);
    if (value.isUndefined()) {
      if (required) fail(key, "obrigatória e ausente");
      return {};
    }
    if (!value.isArray()) fail(key, "deve ser uma lista");
    return value.toArray();
  }

  // The type is tested first because toObject turns anything else into an empty object, and the
  // message would then blame a missing key inside it.
  QJsonObject object_at(const QJsonArray& items, qsizetype index, const char* key) const {
    if (!items.at(index).isObject()) fail(element(key, index), "deve ser um objeto");
    return items.at(index).toObject();
  }

  std::string element(const char* key, qsizetype index) const {
    return std::string(key) + "[" + std::to_string(index) + "]";
  }

  // The child starts with no used keys and an extended path. The parent needs no word of what the
  // child consumes, since taking the nested value already marked it as used there.
  Reader child(const QJsonObject& object, const std::string& key) const {
    return Reader(object, key_path(key), origin_);
  }

  // Call it after the last take: a key not marked by then is returned as unknown, even if it is
  // read later.
  QJsonObject extra() const {
    QJsonObject rest;
    for (auto it = object_.begin(); it != object_.end(); ++it) {
      if (!used_.contains(ss(it.key()))) rest.insert(it.key(), it.value());
    }
    return rest;
  }

  // For keys found by walking object() instead of through take, as the engine texts in read_query
  // are; unmarked, they would be kept in `extra` as well.
  void mark_used(const std::string& key) { used_.insert(key); }
  const QJsonObject& object() const { return object_; }

 private:
  // Held by value, since children are built from temporaries that toObject returns.
  QJsonObject object_;
  std::string path_;
  const std::string& origin_;
  std::set<std::string> used_;
};

// Names match exactly, case included. An absent key gives the fallback, but "align": "" is present
// and fails as an unknown value, which is why an empty text alone does not decide. The table also
// supplies the list of accepted names for the message.
template <typename Enum, std::size_t N>
Enum choose(Reader& reader, const char* key, const std::pair<const char*, Enum> (&choices)[N], Enum fallback) {
  const auto text = reader.string(key, false);
  if (text.empty() && !reader.object().contains(QLatin1String(key))) return fallback;
  for (const auto& [name, value] : choices) {
    if (text == name) return value;
  }
  std::string names;
  for (const auto& choice : choices) names += (names.empty() ? "" : ", ") + std::string(choice.first);
  reader.fail(key, "valor desconhecido '" + text + "' (use " + names + ")");
}

// These tables of names serve both directions, choose when reading and name_of when writing, so a
// row added here is enough for both.
constexpr std::pair<const char*, PageOrientation> kOrientations[] = {{"portrait", PageOrientation::Portrait},
                                                                     {"landscape", PageOrientation::Landscape}};
constexpr std::pair<const char*, ParamType> kParamTypes[] = {
    {"datetime", ParamType::DateTime}, {"string", ParamType::String}, {"float", ParamType::Float}};
constexpr std::pair<const char*, ColumnFormat> kFormats[] = {
    {"text", ColumnFormat::Text},     {"date", ColumnFormat::Date},   {"datetime", ColumnFormat::DateTime},
    {"number", ColumnFormat::Number}, {"hours", ColumnFormat::Hours}, {"map", ColumnFormat::Map}};
constexpr std::pair<const char*, Alignment> kAlignments[] = {
    {"left", Alignment::Left}, {"center", Alignment::Center}, {"right", Alignment::Right}};
constexpr std::pair<const char*, Aggregate> kAggregates[] = {
    {"none", Aggregate::None}, {"count", Aggregate::Count}, {"sum", Aggregate::Sum}};
// Runs parallel to kPageMillimetres: a name's index is the index of its portrait width and height,
// so both lists must grow in the same order. page_millimetres also counts on A4 being at index 1,
// and the message in definition_from_json spells these names out by hand.
constexpr const char* kPageSizes[] = {"A3", "A4", "A5", "Letter", "Legal"};
constexpr PageMillimetres kPageMillimetres[] = {
    {297.0, 420.0}, {210.0, 297.0}, {148.0, 210.0}, {215.9, 279.4}, {215.9, 355.6}};

// The reverse of choose. A value that is not in the table gets the first name instead of an error.
template <typename Enum, std::size_t N>
const char* name_of(Enum value, const std::pair<const char*, Enum> (&choices)[N]) {
  for (const auto& [name, choice] : choices) {
    if (choice == value) return name;
  }
  return choices[0].first;
}

// The aggregate is read first because it decides whether the field is required. Whether an
// aggregate may be used at all depends on the whole report and is left to check_summary_rules.
ColumnDefinition read_column(Reader reader) {
  ColumnDefinition column;
  column.aggregate = choose(reader, "aggregate", kAggregates, Aggregate::None);
  // A count needs no field: it counts rows.
  column.field = base::to_upper_ascii(column.aggregate == Aggregate::Count ? reader.string("field", false)
                                                                           : reader.nonempty_string("field"));
  column.title = reader.string("title", false);
  // The default is what a fresh ColumnDefinition holds, and the test below applies to it as well.
  column.width = reader.number("width", column.width);
  if (!(column.width > 0.0)) reader.fail("width", "deve ser maior que zero");
  column.align = choose(reader, "align", kAlignments, Alignment::Left);
  column.format = choose(reader, "format", kFormats, ColumnFormat::Text);
  const double decimals = reader.number("decimals", 0);
  if (decimals < 0 || decimals > 10 || decimals != static_cast<int>(decimals)) {
    reader.fail("decimals", "deve ser um inteiro de 0 a 10");
  }
  column.decimals = static_cast<int>(decimals);
  const auto map = reader.take("map");
  if (!map.isUndefined()) {
    if (!map.isObject()) reader.fail("map", "deve ser um objeto de textos");
    const auto object = map.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
      // The entry's own key joins the path, so a bad value under "S" in the first column is
      // reported as "columns[0].map.S".
      if (!it.value().isString()) reader.fail("map." + ss(it.key()), "deve ser um texto");
      column.map.emplace(ss(it.key()), ss(it.value().toString()));
    }
  }
  // The format needs at least one entry to look values up in. A map given along with another
  // format is accepted and kept.
  if (column.format == ColumnFormat::Map && column.map.empty()) {
    reader.fail("map", "obrigatória para o formato map");
  }
  column.null_text = reader.string("null_text", false);
  column.suffix = reader.string("suffix", false);
  column.extra = reader.extra();
  return column;
}

// `required` asks for the key and for at least one column: the report's body passes true, a
// group's columns false.
std::vector<ColumnDefinition> read_columns(Reader& reader, const char* key, bool required) {
  const auto items = reader.array(key, required);
  if (required && items.isEmpty()) reader.fail(key, "deve ter ao menos uma coluna");
  std::vector<ColumnDefinition> columns;
  for (qsizetype i = 0; i < items.size(); ++i) {
    columns.push_back(read_column(reader.child(reader.object_at(items, i, key), reader.element(key, i))));
  }
  return columns;
}

// Only plain names and types go into the probe and the stand-in null, and
// every statement of the query must read the column, so a name spelt
// differently in one engine's text can not run there unnoticed.
std::vector<OptionalColumn> read_optional_columns(Reader& reader, const QueryDefinition& query) {
  const auto items = reader.array("optional_columns", false);
  std::vector<OptionalColumn> columns;
  for (qsizetype i = 0; i < items.size(); ++i) {
    auto item = reader.child(reader.object_at(items, i, "optional_columns"), reader.element("optional_columns", i));
    OptionalColumn column;
    // An optional name may be empty and then skips the test. One that is given must be a plain
    // name whether required or not, and it is stored in ASCII upper case.
    auto name = [&](const char* key, bool required) {
      auto value = base::to_upper_ascii(required ? item.nonempty_string(key) : item.string(key, false));
      if ((required || !value.empty()) && !plain_sql_name(value))
        item.fail(key, "deve ser um nome simples (letras, algarismos e _, começando por letra)");
      return value;
    };
    column.table = name("table", true);
    column.column = name("column", true);
    column.alias = name("alias", false);
    column.type = base::to_upper_ascii(item.nonempty_string("type"));
    if (!plain_sql_type(column.type)) item.fail("type", "deve ser um tipo SQL simples, como CHAR(1) ou NUMERIC(6,1)");
    column.extra = item.extra();
    // Pairs each key with a pointer to its text, to avoid copying the SQL; `query` does not change
    // in this function, so the pointers hold. The engine texts must already be in it, or they
    // would go unchecked.
    std::vector<std::pair<std::string, const std::string*>> texts{{"sql", &query.sql}};
    for (const auto& [engine, sql] : query.engine_sql) texts.emplace_back("sql_" + engine, &sql);
    for (const auto& [key, sql] : texts) {
      // The common text is scanned with SQLite's dialect. For the others the engine is what
      // follows the four characters of the prefix: "sql_firebird" gives "firebird".
      const auto engine = key == "sql" ? std::string("sqlite") : key.substr(4);
      // Fails on the query's reader, not the item's, so the path leads to the text that lacks the
      // column, as in "queries[0].sql_firebird".
      if (!reads_column(*sql, column, db::dialect_of_engine(engine)))
        reader.fail(key, "não lê a coluna opcional " + column.qualifier() + "." + column.column);
    }
    columns.push_back(std::move(column));
  }
  return columns;
}

// The steps at the end depend on their order: the engine texts are collected before the optional
// columns, which are checked against them, and `extra` is taken last, when the known keys are
// marked.
QueryDefinition read_query(Reader reader) {
  QueryDefinition query;
  query.name = reader.nonempty_string("name");
  query.main = reader.boolean("main", false);
  query.sql = reader.nonempty_string("sql");
  const auto params = reader.array("params", false);
  std::set<std::string> seen;
  for (qsizetype i = 0; i < params.size(); ++i) {
    auto param_reader = reader.child(reader.object_at(params, i, "params"), reader.element("params", i));
    ParamDefinition param;
    param.name = base::to_upper_ascii(param_reader.nonempty_string("name"));
    // Compared after folding to upper case, so "data" and "DATA" count as the same parameter.
    if (!seen.insert(param.name).second) param_reader.fail("name", "parâmetro repetido " + param.name);
    // choose would silently take String for a missing type, so presence is tested first.
    if (!param_reader.has("type")) param_reader.fail("type", "obrigatória e ausente");
    param.type = choose(param_reader, "type", kParamTypes, ParamType::String);
    param.extra = param_reader.extra();
    query.params.push_back(std::move(param));
  }
  // The engine texts have open-ended names and are found by their prefix; rfind from position 0
  // looks at the start of the key alone. "sql_firebird" is stored under "firebird", while plain
  // "sql" has no underscore and is skipped.
  for (auto it = reader.object().begin(); it != reader.object().end(); ++it) {
    const auto key = ss(it.key());
    if (key.rfind("sql_", 0) != 0) continue;
    if (!it.value().isString() || it.value().toString().isEmpty()) {
      reader.fail(key, "deve ser um texto não vazio");
    }
    query.engine_sql.emplace(key.substr(4), ss(it.value().toString()));
    reader.mark_used(key);
  }
  query.optional_columns = read_optional_columns(reader, query);
  query.extra = reader.extra();
  return query;
}

// Shared by groups, the summary and the totals. The order of the fields is kept, and names are
// folded to ASCII upper case like the columns' fields, so the two can be compared directly.
std::vector<std::string> read_key(Reader& reader) {
  const auto key = reader.array("key", true);
  if (key.isEmpty()) reader.fail("key", "deve ter ao menos um campo");
  std::vector<std::string> fields;
  for (qsizetype k = 0; k < key.size(); ++k) {
    if (!key.at(k).isString() || key.at(k).toString().isEmpty()) {
      reader.fail(reader.element("key", k), "deve ser um nome de campo");
    }
    fields.push_back(base::to_upper_ascii(ss(key.at(k).toString())));
  }
  return fields;
}

// An empty object still counts as present: "summary": {} goes on to read_key and fails there for
// want of a key, instead of being ignored.
std::optional<QJsonObject> optional_object(Reader& reader, const char* key) {
  const auto value = reader.take(key);
  if (value.isUndefined()) return std::nullopt;
  if (!value.isObject()) reader.fail(key, "deve ser um objeto");
  return value.toObject();
}

// The text is required, and an empty one is refused like a missing one. A missing datamatrix
// becomes 0, which the writer treats as not given.
LabelBarcode read_barcode(Reader reader) {
  LabelBarcode barcode;
  barcode.text = reader.template_text("text");
  if (barcode.text.empty()) reader.fail("text", "obrigatória e ausente");
  barcode.caption = reader.template_text("caption");
  barcode.height = reader.positive("height", barcode.height);
  barcode.module = reader.positive("module", barcode.module);
  barcode.datamatrix = reader.optional_length("datamatrix").value_or(0.0);
  barcode.caption_size = reader.positive("caption_size", barcode.caption_size);
  barcode.extra = reader.extra();
  return barcode;
}

// The roll flag is read first because it changes both the defaults and the limits: a sheet may
// have up to 20 columns and 40 rows, a roll exactly one of each.
LabelLayout read_labels(Reader reader) {
  LabelLayout labels;
  labels.roll = reader.boolean("roll", false);
  // A roll's page is one label: the thermal printers' usual 100 x 60 mm.
  const int grid_high = labels.roll ? 1 : 40;
  labels.columns = reader.whole_number("columns", labels.roll ? 1 : labels.columns, 1, labels.roll ? 1 : 20);
  labels.rows = reader.whole_number("rows", labels.roll ? 1 : labels.rows, 1, grid_high);
  labels.width = reader.positive("width", labels.roll ? 100.0 : labels.width);
  labels.height = reader.positive("height", labels.roll ? 60.0 : labels.height);
  labels.margin_left = reader.optional_length("margin_left");
  labels.margin_top = reader.optional_length("margin_top");
  // What counts is that a margin was given, not its value: even 0 is refused on a roll. When both
  // are there the message names the left one.
  if (labels.roll && (labels.margin_left || labels.margin_top)) {
    reader.fail(labels.margin_left ? "margin_left" : "margin_top", "não vale num rolo (a página é a etiqueta)");
  }
  labels.gap_x = reader.optional_length("gap_x").value_or(0.0);
  labels.gap_y = reader.optional_length("gap_y").value_or(0.0);
  // A missing padding keeps the structure's default, unlike the gaps, which become 0.
  labels.padding = reader.optional_length("padding").value_or(labels.padding);
  const auto lines = reader.array("lines", true);
  if (lines.isEmpty()) reader.fail("lines", "deve ter ao menos uma linha");
  for (qsizetype i = 0; i < lines.size(); ++i) {
    auto line_reader = reader.child(reader.object_at(lines, i, "lines"), reader.element("lines", i));
    LabelLine line;
    line.text = line_reader.template_text("text");
    line.size = line_reader.positive("size", line.size);
    line.bold = line_reader.boolean("bold", false);
    line.max_lines = line_reader.whole_number("max_lines", 1, 1, 5);
    line.min_size = line_reader.optional_length("min_size");
    // Needs the line's size, read above. With a size of 9, a min_size of 6 or 9 passes, while 0
    // and 10 fail.
    if (line.min_size && !(*line.min_size > 0.0 && *line.min_size <= line.size)) {
      line_reader.fail("min_size", "deve ser maior que zero e no máximo o tamanho da linha");
    }
    line.shorten = line_reader.boolean("shorten", false);
    line.when = line_reader.expression("when");
    line.extra = line_reader.extra();
    labels.lines.push_back(std::move(line));
  }
  if (const auto barcode = optional_object(reader, "barcode")) {
    labels.barcode = read_barcode(reader.child(*barcode, "barcode"));
  }
  labels.extra = reader.extra();
  return labels;
}

// The grid must lie on the page: a label cut by the sheet's edge is a label
// that can not be read.
void check_labels_fit(const LabelLayout& labels, const PageSetup& page, const Reader& reader) {
  // A roll's sheet is the label itself and its grid is one by one without margins, so for a roll
  // the checks that can still fail are those of the padding and the barcode.
  const auto sheet = labels.roll ? PageMillimetres{labels.width, labels.height} : page_millimetres(page);
  // There is one gap fewer than there are labels. Three columns of 60 mm with gaps of 5 take 3 *
  // 60 + 2 * 5 = 190 mm: on A4's 210 mm a left margin of 10 fits and one of 21 does not.
  const double across = labels.columns * labels.width + (labels.columns - 1) * labels.gap_x;
  const double down = labels.rows * labels.height + (labels.rows - 1) * labels.gap_y;
  // The small allowance keeps a grid that fills the sheet exactly from being refused over rounding
  // in the sums.
  const auto problem = [](double used, double margin, double size) { return used + margin > size + 1e-9; };
  if (problem(across, labels.margin_left.value_or(0.0), sheet.width)) {
    reader.fail("labels", "as colunas de etiquetas não cabem na largura da página");
  }
  if (problem(down, labels.margin_top.value_or(0.0), sheet.height)) {
    reader.fail("labels", "as linhas de etiquetas não cabem na altura da página");
  }
  // The padding comes off both sides: a label 30 mm high with a padding of 2 leaves 26.
  const double text_height = labels.height - 2 * labels.padding;
  if (!(text_height > 0.0) || !(labels.width - 2 * labels.padding > 0.0)) {
    reader.fail("labels.padding", "não deixa espaço para o texto da etiqueta");
  }
  if (const auto& barcode = labels.barcode) {
    // The taller of the two codes decides. Equality is refused too, since no height would remain
    // for the lines: with 26 mm left, a code of 26 fails and one of 25 passes.
    if (std::max(barcode->height, barcode->datamatrix) >= text_height) {
      reader.fail("labels.barcode", "o código de barras não deixa espaço para o texto da etiqueta");
    }
    if (barcode->datamatrix >= labels.width - 2 * labels.padding) {
      reader.fail("labels.barcode.datamatrix", "não cabe na largura da etiqueta");
    }
  }
}

// What only a summary can do is refused elsewhere by name, so a definition
// never silently shows something other than it says.
void check_summary_rules(const ReportDefinition& definition, const Reader& reader) {
  // Runs after the whole definition is read, with the root reader; the nested readers are gone by
  // then, so the key paths below are put together by hand.
  const bool summary = definition.summary.has_value();
  for (std::size_t i = 0; i < definition.columns.size(); ++i) {
    if (!summary && definition.columns[i].aggregate != Aggregate::None) {
      reader.fail("columns[" + std::to_string(i) + "].aggregate", "só vale em relatórios com \"summary\"");
    }
  }
  for (std::size_t i = 0; i < definition.groups.size(); ++i) {
    const auto& group = definition.groups[i];
    const auto key = "groups[" + std::to_string(i) + "]";
    if (!summary && !group.order.empty()) reader.fail(key + ".order", "só vale em relatórios com \"summary\"");
    // A group's columns repeat its first row; its totals belong in its footer.
    for (std::size_t c = 0; c < group.columns.size(); ++c) {
      if (group.columns[c].aggregate != Aggregate::None) {
        reader.fail(key + ".columns[" + std::to_string(c) + "].aggregate",
                    "só vale nas colunas do corpo (use {count} ou {sum(CAMPO)} no rodapé do grupo)");
      }
    }
  }
  if (!summary && definition.totals) reader.fail("totals", "só vale em relatórios com \"summary\"");
  if (summary && definition.labels) reader.fail("labels", "não vale junto com \"summary\"");
}

// main_query returns the first query marked as main, so exactly one mark makes its answer
// unambiguous. Names are compared in ASCII upper case: "Itens" and "ITENS" clash.
void check_unique_main(const std::vector<QueryDefinition>& queries, const Reader& reader) {
  const auto mains = std::count_if(queries.begin(), queries.end(), [](const auto& q) { return q.main; });
  if (mains == 0) reader.fail("queries", "nenhuma consulta marcada com \"main\": true");
  if (mains > 1) reader.fail("queries", "mais de uma consulta marcada com \"main\": true");
  std::set<std::string> names;
  for (const auto& query : queries) {
    if (!names.insert(base::to_upper_ascii(query.name)).second)
      reader.fail("queries", "consulta repetida '" + query.name + "'");
  }
}

// Starts from `extra` so that unknown keys go back to the file. Alignment, format, aggregate, null
// text and suffix are left out at their defaults, which read_column supplies again.
QJsonObject column_to_json(const ColumnDefinition& column) {
  QJsonObject object = column.extra;
  if (column.aggregate != Aggregate::Count || !column.field.empty()) object.insert("field", qs(column.field));
  object.insert("title", qs(column.title));
  object.insert("width", column.width);
  if (column.align != Alignment::Left) object.insert("align", name_of(column.align, kAlignments));
  if (column.format != ColumnFormat::Text) object.insert("format", name_of(column.format, kFormats));
  if (column.format == ColumnFormat::Number) object.insert("decimals", column.decimals);
  if (column.aggregate != Aggregate::None) object.insert("aggregate", name_of(column.aggregate, kAggregates));
  if (!column.null_text.empty()) object.insert("null_text", qs(column.null_text));
  if (!column.suffix.empty()) object.insert("suffix", qs(column.suffix));
  if (!column.map.empty()) {
    QJsonObject map;
    for (const auto& [key, value] : column.map) map.insert(qs(key), qs(value));
    object.insert("map", map);
  }
  return object;
}

QJsonArray columns_to_json(const std::vector<ColumnDefinition>& columns) {
  QJsonArray array;
  for (const auto& column : columns) array.append(column_to_json(column));
  return array;
}

// Width and height are written even at their defaults, because the reader's default differs
// between a roll and a sheet. Margins are written whenever they are set, 0 included, so that unset
// and 0 stay apart after a reload.
QJsonObject labels_to_json(const LabelLayout& labels) {
  QJsonObject object = labels.extra;
  if (labels.roll) object.insert("roll", true);
  object.insert("columns", labels.columns);
  object.insert("rows", labels.rows);
  object.insert("width", labels.width);
  object.insert("height", labels.height);
  if (labels.margin_left) object.insert("margin_left", *labels.margin_left);
  if (labels.margin_top) object.insert("margin_top", *labels.margin_top);
  object.insert("gap_x", labels.gap_x);
  object.insert("gap_y", labels.gap_y);
  object.insert("padding", labels.padding);
  QJsonArray lines;
  for (const auto& line : labels.lines) {
    QJsonObject item = line.extra;
    item.insert("text", qs(line.text));
    item.insert("size", line.size);
    // What is left out here must equal the defaults in read_labels: not bold, one line, not
    // shortened. Changing one side alone would alter the definition on reload.
    if (line.bold) item.insert("bold", true);
    if (line.max_lines != 1) item.insert("max_lines", line.max_lines);
    if (line.min_size) item.insert("min_size", *line.min_size);
    if (line.shorten) item.insert("shorten", true);
    if (!line.when.empty()) item.insert("when", qs(line.when));
    lines.append(item);
  }
  object.insert("lines", lines);
  if (const auto& barcode = labels.barcode) {
    QJsonObject item = barcode->extra;
    item.insert("text", qs(barcode->text));
    if (!barcode->caption.empty()) item.insert("caption", qs(barcode->caption));
    item.insert("height", barcode->height);
    item.insert("module", barcode->module);
    if (barcode->datamatrix > 0) item.insert("datamatrix", barcode->datamatrix);
    item.insert("caption_size", barcode->caption_size);
    object.insert("barcode", item);
  }
  return object;
}

QJsonArray strings_to_json(const std::vector<std::string>& items) {
  QJsonArray array;
  for (const auto& item : items) array.append(qs(item));
  return array;
}

// <CODE>.json and <CODE>.<n>.json: the file name is how a definition is found.
void check_code_matches_file(const ReportDefinition& definition, const std::filesystem::path& file) {
  // Cutting at the first dot takes "R10.3.json" to "R10", so a variant passes under its report's
  // code. A code that contains a dot can never match. Case is ignored.
  const auto name = file.filename().string();
  if (base::to_upper_ascii(definition.code) != base::to_upper_ascii(name.substr(0, name.find('.')))) {
    throw DefinitionError("Definição de relatório inválida em '" + file.string() + "': chave 'code': '" +
                          definition.code + "' não corresponde ao nome do arquivo.");
  }
}

}  // namespace

std::string_view format_name(ColumnFormat format) { return name_of(format, kFormats); }

// Starts from A4, so an unknown size name gives A4 instead of an error; a definition that was
// parsed has had its name checked. The table is in portrait, hence the swap: A4 in landscape is
// 297 by 210.
PageMillimetres page_millimetres(const PageSetup& page) {
  PageMillimetres size = kPageMillimetres[1];
  for (std::size_t i = 0; i < std::size(kPageSizes); ++i) {
    if (page.size == kPageSizes[i]) size = kPageMillimetres[i];
  }
  if (page.orientation == PageOrientation::Landscape) std::swap(size.width, size.height);
  return size;
}

// An engine without an entry shares the common text. The reference points into this object, so it
// lasts only while the query lives and its texts are unchanged.
const std::string& QueryDefinition::sql_for(std::string_view engine) const {
  const auto it = engine_sql.find(std::string(engine));
  return it == engine_sql.end() ? sql : it->second;
}

// Stricter than the overload by name: when the connection's engine is "odbc", the common text is
// not tried, and a query without a text for it throws, naming the database system. Other engines
// go through the plain lookup.
const std::string& QueryDefinition::sql_for(const db::Connection& connection) const {
  const std::string engine = connection.sql_engine();
  if (engine == "odbc" && engine_sql.count(engine) == 0) {
    const std::string dbms = connection.dbms_name().empty() ? "desconhecido" : connection.dbms_name();
    throw ReportError("O banco de dados '" + dbms +
                      "' alcançado pelo ODBC não é um dos que o programa conhece (SQLite, PostgreSQL, Firebird): "
                      "a consulta '" +
                      name + "' não tem texto para ele (a chave \"sql_odbc\" da definição).");
  }
  return sql_for(engine);
}

// Parsing guarantees a main query; a definition put together in code may have none, which is when
// this throws. The reference points into `queries`.
const QueryDefinition& ReportDefinition::main_query() const {
  const auto it = std::find_if(queries.begin(), queries.end(), [](const auto& q) { return q.main; });
  if (it == queries.end()) throw DefinitionError("O relatório " + code + " não tem consulta principal.");
  return *it;
}

// The order serves the checks: the page is read before the labels that must fit on it, and
// check_summary_rules waits for the columns, groups, summary, totals and labels it compares.
// `extra` comes after the known keys are marked. The first problem throws, so no partly read
// definition is returned.
ReportDefinition definition_from_json(const QJsonObject& object, const std::string& origin) {
  Reader reader(object, "", origin);
  ReportDefinition definition;
  definition.code = reader.nonempty_string("code");
  definition.title = reader.template_text("title");
  // An empty title is allowed, a missing one is not.
  if (!reader.has("title")) reader.fail("title", "obrigatória e ausente");

  const auto page = reader.take("page");
  // Without a page object the defaults of PageSetup stand. With one, a missing size means A4 and a
  // missing orientation portrait.
  if (!page.isUndefined()) {
    if (!page.isObject()) reader.fail("page", "deve ser um objeto");
    auto page_reader = reader.child(page.toObject(), "page");
    definition.page.size = page_reader.string("size", false, "A4");
    if (std::none_of(std::begin(kPageSizes), std::end(kPageSizes),
                     [&](const char* size) { return definition.page.size == size; })) {
      page_reader.fail("size", "tamanho desconhecido '" + definition.page.size + "' (use A3, A4, A5, Letter ou Legal)");
    }
    definition.page.orientation = choose(page_reader, "orientation", kOrientations, PageOrientation::Portrait);
    definition.page.extra = page_reader.extra();
  }

  const auto header = reader.array("header", false);
  for (qsizetype i = 0; i < header.size(); ++i) {
    if (!header.at(i).isString()) reader.fail(reader.element("header", i), "deve ser um texto");
    definition.header.push_back(ss(header.at(i).toString()));
    reader.check_template(reader.element("header", i), definition.header.back());
  }

  const auto queries = reader.array("queries", true);
  if (queries.isEmpty()) reader.fail("queries", "deve ter ao menos uma consulta");
  for (qsizetype i = 0; i < queries.size(); ++i) {
    definition.queries.push_back(
        read_query(reader.child(reader.object_at(queries, i, "queries"), reader.element("queries", i))));
  }
  check_unique_main(definition.queries, reader);

  const auto groups = reader.array("groups", false);
  for (qsizetype i = 0; i < groups.size(); ++i) {
    auto group_reader = reader.child(reader.object_at(groups, i, "groups"), reader.element("groups", i));
    GroupDefinition group;
    group.key = read_key(group_reader);
    group.order = group_reader.expression("order");
    group.header = group_reader.template_text("header");
    group.footer = group_reader.template_text("footer");
    group.columns = read_columns(group_reader, "columns", false);
    group.extra = group_reader.extra();
    definition.groups.push_back(std::move(group));
  }

  definition.columns = read_columns(reader, "columns", true);
  definition.footer = reader.template_text("footer");
  if (const auto summary = optional_object(reader, "summary")) {
    auto summary_reader = reader.child(*summary, "summary");
    // Braces evaluate from left to right, so a bad key is reported before a bad order; `extra` is
    // filled afterwards, when both keys are marked as used.
    definition.summary = SummaryDefinition{read_key(summary_reader), summary_reader.expression("order"), {}};
    definition.summary->extra = summary_reader.extra();
  }
  if (const auto totals = optional_object(reader, "totals")) {
    auto totals_reader = reader.child(*totals, "totals");
    TotalsDefinition section;
    section.key = read_key(totals_reader);
    section.order = totals_reader.expression("order");
    section.header = totals_reader.template_text("header");
    section.extra = totals_reader.extra();
    definition.totals = std::move(section);
  }
  if (const auto labels = optional_object(reader, "labels")) {
    definition.labels = read_labels(reader.child(*labels, "labels"));
    check_labels_fit(*definition.labels, definition.page, reader);
  }
  check_summary_rules(definition, reader);
  definition.extra = reader.extra();
  return definition;
}

// The inverse of definition_from_json: where a value is left out, the reader's default has to
// bring it back. Nothing is checked here, so an invalid definition is written as it stands;
// callers that need it valid parse the result again.
QJsonObject definition_to_json(const ReportDefinition& definition) {
  QJsonObject object = definition.extra;
  object.insert("code", qs(definition.code));
  object.insert("title", qs(definition.title));
  QJsonObject page = definition.page.extra;
  page.insert("size", qs(definition.page.size));
  page.insert("orientation", name_of(definition.page.orientation, kOrientations));
  object.insert("page", page);
  object.insert("header", strings_to_json(definition.header));
  QJsonArray queries;
  for (const auto& query : definition.queries) {
    QJsonObject item = query.extra;
    item.insert("name", qs(query.name));
    if (query.main) item.insert("main", true);
    QJsonArray params;
    for (const auto& param : query.params) {
      QJsonObject p = param.extra;
      p.insert("name", qs(param.name));
      p.insert("type", name_of(param.type, kParamTypes));
      params.append(p);
    }
    item.insert("params", params);
    item.insert("sql", qs(query.sql));
    // Puts back the prefix that read_query cut off: the entry "firebird" returns as
    // "sql_firebird".
    for (const auto& [engine, sql] : query.engine_sql) item.insert(qs("sql_" + engine), qs(sql));
    if (!query.optional_columns.empty()) {
      QJsonArray optional;
      for (const auto& column : query.optional_columns) {
        QJsonObject entry = column.extra;
        entry.insert("table", qs(column.table));
        entry.insert("column", qs(column.column));
        if (!column.alias.empty()) entry.insert("alias", qs(column.alias));
        entry.insert("type", qs(column.type));
        optional.append(entry);
      }
      item.insert("optional_columns", optional);
    }
    queries.append(item);
  }
  object.insert("queries", queries);
  QJsonArray groups;
  for (const auto& group : definition.groups) {
    QJsonObject item = group.extra;
    item.insert("key", strings_to_json(group.key));
    item.insert("header", qs(group.header));
    item.insert("footer", qs(group.footer));
    if (!group.columns.empty()) item.insert("columns", columns_to_json(group.columns));
    if (!group.order.empty()) item.insert("order", qs(group.order));
    groups.append(item);
  }
  object.insert("groups", groups);
  object.insert("columns", columns_to_json(definition.columns));
  object.insert("footer", qs(definition.footer));
  // Being there at all carries meaning for the summary, totals and labels, as the reader treats an
  // absent key and an empty object differently; an unset one is left out.
  if (definition.summary) {
    QJsonObject summary = definition.summary->extra;
    summary.insert("key", strings_to_json(definition.summary->key));
    if (!definition.summary->order.empty()) summary.insert("order", qs(definition.summary->order));
    object.insert("summary", summary);
  }
  if (definition.totals) {
    QJsonObject totals = definition.totals->extra;
    totals.insert("key", strings_to_json(definition.totals->key));
    if (!definition.totals->order.empty()) totals.insert("order", qs(definition.totals->order));
    totals.insert("header", qs(definition.totals->header));
    object.insert("totals", totals);
  }
  if (definition.labels) object.insert("labels", labels_to_json(*definition.labels));
  return object;
}

// Does not compare the code with a file name, as loading and saving do. The structure is checked
// before the queries' contents, so an error in a key is reported first.
void validate_definition(const ReportDefinition& definition, const std::string& origin) {
  // One set of rules: what loads is valid, so check by a round trip.
  (void)definition_from_json(definition_to_json(definition), origin);
  require_read_only_queries(definition, origin);
}

// The code is compared with the file name last, once the content has parsed. The read-only test of
// the queries is not part of loading; validate_definition and the saves make it.
ReportDefinition load_definition(const std::filesystem::path& file) {
  const auto origin = file.string();
  QFile input(QString::fromStdString(origin));
  if (!input.open(QIODevice::ReadOnly)) {
    throw DefinitionError("Não foi possível ler a definição de relatório '" + origin + "': " + ss(input.errorString()) +
                          ".");
  }
  const QByteArray bytes = input.readAll();
  QJsonParseError error{};
  const auto document = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError) {
    const auto before = bytes.left(error.offset);
    const auto line = before.count('\n') + 1;
    throw DefinitionError("Definição de relatório inválida em '" + origin + "': JSON malformado na linha " +
                          std::to_string(line) + ": " + ss(error.errorString()) + ".");
  }
  // A list at the top level is well-formed JSON, but object() would return an empty object for it
  // and the message would complain of a missing code.
  if (!document.isObject()) {
    throw DefinitionError("Definição de relatório inválida em '" + origin + "': o conteúdo deve ser um objeto JSON.");
  }
  auto definition = definition_from_json(document.object(), origin);
  check_code_matches_file(definition, file);
  return definition;
}

namespace {

// The file's bytes, once the definition passed every check a load makes.
QByteArray checked_bytes(const ReportDefinition& definition, const std::filesystem::path& file) {
  // The object parsed as a check is the one turned into bytes, so what is written is what was
  // tested. The code is compared with the name too, or the next load would refuse the saved file.
  const auto object = definition_to_json(definition);
  (void)definition_from_json(object, file.string());
  require_read_only_queries(definition, file.string());
  check_code_matches_file(definition, file);
  return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// Copies nothing: the byte array must outlive the view, as `bytes` does in both saves.
std::string_view view_of(const QByteArray& bytes) {
  return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

}  // namespace

// The bytes are made before the AtomicFile, so a definition that fails a check throws before any
// output is begun.
void save_definition(const ReportDefinition& definition, const std::filesystem::path& file) {
  const auto bytes = checked_bytes(definition, file);
  AtomicFile output(file);
  output.write(view_of(bytes));
  output.commit();
}

// Returns the path really used, whose number may be higher than the one first worked out from
// `folders`. The file itself goes into `target`.
std::filesystem::path save_new_variant(const ReportDefinition& definition,
                                       std::span<const std::filesystem::path> folders,
                                       const std::filesystem::path& target, std::string_view code) {
  auto number = next_variant_number(folders, code);
  // One set of bytes serves every attempt: the number is not part of the content, and the check of
  // the name looks only at what precedes the first dot. Checking before the folder is created
  // means a refused definition leaves no new directory.
  const auto bytes = checked_bytes(definition, variant_path(target, code, number));
  create_private_directories(target);
  for (;; ++number) {
    const auto file = variant_path(target, code, number);
    AtomicFile output(file);
    output.write(view_of(bytes));
    // Another writer may take the name between choosing the number and committing. The loop then
    // moves on instead of replacing that file: if 3 is taken, 4 is tried.
    if (output.commit_unless_exists()) return file;
    // Tested before the loop's increment, which would overflow at the largest value.
    if (number == std::numeric_limits<long long>::max()) no_variant_number_left(code, file);
  }
}

}  // namespace host::report

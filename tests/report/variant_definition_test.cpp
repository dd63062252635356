// The bundled variants of VMQ350 and the definition keys they brought:
// aggregates, ordered groups, summaries, totals and label sheets.
#include <QJsonArray>
#include <QJsonObject>

#include <functional>

#include "report_fixture.h"

namespace report_test {
namespace {

namespace fs = std::filesystem;
using host::report::Aggregate;
using host::report::DefinitionError;
using host::report::ReportDefinition;

ReportDefinition bundled(const char* name) { return host::report::load_definition(fs::path(VMQ_REPORTS_DIR) / name); }

// The part of a statement that selects the rows: from FROM up to ORDER BY.
std::string selection(const std::string& sql) {
  // Both marks include their spaces, so the statement must have them on one line. Without the FROM
  // mark, substr throws std::out_of_range; without an ORDER BY, the count is larger than what is
  // left and the text runs to its end.
  const auto from = sql.find(" FROM PRESCDIETA ");
  const auto order = sql.find(" ORDER BY ");
  return sql.substr(from, order - from);
}

TEST(BundledVariants, SelectWhatTheMapSelectsOnEveryEngine) {
  const auto map = sample_definition();
  for (const char* name : {"VMQ350.1.json", "VMQ350.2.json"}) {
    SCOPED_TRACE(name);
    const auto variant = bundled(name);
    EXPECT_EQ(variant.code, "VMQ350");
    // The screen's parameters, then (the labels) the site's lead time, which
    // the host gives.
    const auto& params = variant.main_query().params;
    // The extra parameter is looked for only in last place, so the ones before it keep the same
    // indexes as the map's. empty() is asked first because back() needs an element.
    const bool lead_time = !params.empty() && params.back().name == "P_HRPREPARO";
    EXPECT_EQ(lead_time, std::string(name) == "VMQ350.2.json");
    // An ASSERT, because the loop below indexes the variant's parameters by the map's count.
    ASSERT_EQ(params.size() - (lead_time ? 1 : 0), map.main_query().params.size());
    for (std::size_t i = 0; i < map.main_query().params.size(); ++i) {
      EXPECT_EQ(variant.main_query().params[i].name, map.main_query().params[i].name);
      EXPECT_EQ(variant.main_query().params[i].type, map.main_query().params[i].type);
    }
    for (const char* engine : {"sqlite", "postgresql", "firebird", "odbc"}) {
      // Only the part from FROM up to ORDER BY is compared, so a variant may select other columns
      // and sort its rows differently, but not read other rows.
      EXPECT_EQ(selection(variant.main_query().sql_for(engine)), selection(map.main_query().sql_for(engine))) << engine;
    }
  }
}

TEST(BundledVariants, SummaryAndLabelsAsTheKitchenNeedsThem) {
  const auto summary = bundled("VMQ350.1.json");
  EXPECT_EQ(summary.title, "Consolidado para preparo");
  ASSERT_TRUE(summary.summary);
  // Stops the test before groups[1] is read from a shorter list.
  ASSERT_EQ(summary.groups.size(), 2u);
  // A group's order is an expression. Only its mention of this parameter is checked, not the rest
  // of it.
  EXPECT_NE(summary.groups[1].order.find("P_DTINIMAIOR"), std::string::npos);
  ASSERT_TRUE(summary.totals);
  EXPECT_EQ(summary.columns[3].aggregate, Aggregate::Count);
  EXPECT_EQ(summary.columns[4].aggregate, Aggregate::Sum);
  EXPECT_EQ(summary.columns[4].decimals, 1);

  const auto labels = bundled("VMQ350.2.json");
  EXPECT_EQ(labels.title, "Etiquetas de administração");
  // The checks below dereference labels, so a definition without them has to end the test here.
  ASSERT_TRUE(labels.labels);
  EXPECT_EQ(labels.labels->columns, 3);
  EXPECT_EQ(labels.labels->rows, 6);
  EXPECT_EQ(labels.labels->width, 63.5);
  EXPECT_EQ(labels.labels->height, 46.6);
  EXPECT_EQ(labels.page.size, "A4");
}

TEST(BundledVariants, SurviveASaveAndLoadUnchanged) {
  for (const char* name : {"VMQ350.1.json", "VMQ350.2.json"}) {
    SCOPED_TRACE(name);
    // The definition is turned into JSON, read back and turned into JSON again. The two JSON
    // objects are compared, not the bundled file's own text, so a key lost on the first writing
    // would not show here.
    const auto json = host::report::definition_to_json(bundled(name));
    const auto again = host::report::definition_to_json(host::report::definition_from_json(json, name));
    EXPECT_EQ(json, again);
  }
}

// One way to break a bundled definition: `edit` changes the JSON of `file`, and the error must
// then contain every one of message_parts, in any order. `what` only names the case in a failure.
struct BadKey {
  const char* what;
  const char* file;
  std::function<void(QJsonObject&)> edit;
  std::vector<std::string> message_parts;
};

// Edits one element of an array member and puts it back.
void edit_element(QJsonObject& object, const char* key, qsizetype index,
                  const std::function<void(QJsonObject&)>& edit) {
  // toArray and toObject return copies, so a change reaches the object only through the two
  // assignments at the end. The index must already exist.
  auto holder = object[key].toArray();
  auto item = holder[index].toObject();
  edit(item);
  holder[index] = item;
  object[key] = holder;
}

// The same for a member that is an object. A key that is not there starts as an empty object and
// is added by the last line.
void edit_member(QJsonObject& object, const char* key, const std::function<void(QJsonObject&)>& edit) {
  auto member = object[key].toObject();
  edit(member);
  object[key] = member;
}

// The first message part is the quoted path of the key at fault, with its indexes. The label sizes
// follow from the sheet of 3 by 6 labels of 63.5 by 46.6 on A4, 210 by 297 mm: gaps of 10 make the
// width 3 x 63.5 + 2 x 10 = 210.5, nine rows need at least 419.4 in height, and a padding of 24 on
// both sides takes 48 of a height of 46.6.
const BadKey kBadKeys[] = {
    {"aggregate outside a summary",
     "VMQ350.json",
     [](QJsonObject& d) { edit_element(d, "columns", 3, [](QJsonObject& c) { c["aggregate"] = "sum"; }); },
     {"'columns[3].aggregate'", "summary"}},
    {"unknown aggregate",
     "VMQ350.1.json",
     [](QJsonObject& d) { edit_element(d, "columns", 3, [](QJsonObject& c) { c["aggregate"] = "avg"; }); },
     {"'columns[3].aggregate'", "avg", "count, sum"}},
    {"sum without a field",
     "VMQ350.1.json",
     [](QJsonObject& d) { edit_element(d, "columns", 4, [](QJsonObject& c) { c.remove("field"); }); },
     {"'columns[4].field'"}},
    {"aggregate in a group's columns",
     "VMQ350.1.json",
     [](QJsonObject& d) {
       // The inner call changes the outer call's copy of the group, which is then stored in the
       // definition. The expected path therefore has both indexes.
       edit_element(d, "groups", 0, [](QJsonObject& g) {
         edit_element(g, "columns", 0, [](QJsonObject& c) { c["aggregate"] = "count"; });
       });
     },
     {"'groups[0].columns[0].aggregate'", "rodapé"}},
    {"group order outside a summary",
     "VMQ350.json",
     [](QJsonObject& d) { edit_element(d, "groups", 0, [](QJsonObject& g) { g["order"] = "CDSERVFILI"; }); },
     {"'groups[0].order'", "summary"}},
    {"malformed order",
     "VMQ350.1.json",
     [](QJsonObject& d) { edit_element(d, "groups", 1, [](QJsonObject& g) { g["order"] = "HRCONSCONF +"; }); },
     {"'groups[1].order'", "expressão inválida", "posição"}},
    {"summary without a key",
     "VMQ350.1.json",
     [](QJsonObject& d) { edit_member(d, "summary", [](QJsonObject& s) { s["key"] = QJsonArray(); }); },
     {"'summary.key'"}},
    {"totals outside a summary",
     "VMQ350.2.json",
     [](QJsonObject& d) {
       d["totals"] = QJsonObject{{"key", QJsonArray{"CDDIETPAD"}}};
     },
     {"'totals'", "summary"}},
    {"labels wider than the page",
     "VMQ350.2.json",
     [](QJsonObject& d) { edit_member(d, "labels", [](QJsonObject& l) { l["gap_x"] = 10.0; }); },
     {"'labels'", "largura"}},
    {"labels taller than the page",
     "VMQ350.2.json",
     [](QJsonObject& d) { edit_member(d, "labels", [](QJsonObject& l) { l["rows"] = 9; }); },
     {"'labels'", "altura"}},
    {"label without lines",
     "VMQ350.2.json",
     [](QJsonObject& d) { edit_member(d, "labels", [](QJsonObject& l) { l["lines"] = QJsonArray(); }); },
     {"'labels.lines'"}},
    {"fractional label columns",
     "VMQ350.2.json",
     [](QJsonObject& d) { edit_member(d, "labels", [](QJsonObject& l) { l["columns"] = 2.5; }); },
     {"'labels.columns'", "inteiro"}},
    {"padding that leaves no room",
     "VMQ350.2.json",
     [](QJsonObject& d) { edit_member(d, "labels", [](QJsonObject& l) { l["padding"] = 24; }); },
     {"'labels.padding'"}},
    {"broken label template",
     "VMQ350.2.json",
     [](QJsonObject& d) {
       edit_member(d, "labels", [](QJsonObject& l) {
         // The brace is opened and never closed, and the message has to quote it.
         edit_element(l, "lines", 0, [](QJsonObject& line) { line["text"] = "{NMPACIENTE"; });
       });
     },
     {"'labels.lines[0].text'", "'{'"}},
};

TEST(VariantKeys, BrokenKeysAreRefusedByName) {
  for (const auto& bad : kBadKeys) {
    SCOPED_TRACE(bad.what);
    // Built anew for each case, so one case's edit cannot reach the next.
    auto object = host::report::definition_to_json(bundled(bad.file));
    bad.edit(object);
    try {
      (void)host::report::definition_from_json(object, "teste.json");
      // Unlike FAIL, this does not return from the test, so the remaining cases still run. An
      // exception of another type is not caught here and ends the test as a failure.
      ADD_FAILURE() << "accepted";
    } catch (const DefinitionError& error) {
      const std::string message = error.what();
      for (const auto& part : bad.message_parts) EXPECT_NE(message.find(part), std::string::npos) << message;
    }
  }
}

TEST(VariantKeys, LabelMarginsNotGivenStayUnsetAndCountsNeedNoField) {
  auto object = host::report::definition_to_json(bundled("VMQ350.2.json"));
  // A copy again: the margins are gone from the definition only once it is assigned back.
  auto centred = object["labels"].toObject();
  centred.remove("margin_left");
  centred.remove("margin_top");
  object["labels"] = centred;
  const auto again = host::report::definition_to_json(host::report::definition_from_json(object, "VMQ350.2.json"));
  // A default filled in on loading would come back here as a number, and the definition could no
  // longer tell a margin left out from one that was given.
  EXPECT_FALSE(again["labels"].toObject().contains("margin_left"));
  EXPECT_FALSE(again["labels"].toObject().contains("margin_top"));
  const auto summary = host::report::definition_to_json(bundled("VMQ350.1.json"));
  // Column 3 is the one that counts, so it has no field to write.
  EXPECT_FALSE(summary["columns"].toArray()[3].toObject().contains("field"));
}

}  // namespace
}  // namespace report_test

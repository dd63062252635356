/*
 * Checks how report definitions are read, validated, saved, listed and numbered. The tests that
 * write files do so in temporary folders, starting from the sample definition, from an edited text
 * of the bundled VMQ350.json, or from placeholder files where only the name matters. The listing
 * tests establish the order of names and folders, and the numbering tests build on it: the next
 * variant number follows from what a scan finds. The last group covers saving under such a number
 * when another writer may have taken it since the scan.
 */
#include <QJsonArray>
#include <QJsonDocument>

#include <set>
#include <thread>

#include "host/report/engine/atomic_file.h"
#include "host/report/engine/definition_files.h"
#include "host/report/engine/report_error.h"
#include "report_fixture.h"

namespace report_test {
namespace {

using host::report::ColumnFormat;
using host::report::DefinitionError;
using host::report::ParamType;

// Pins the shape of the sample that other tests start from, so a change to it shows up here first.
TEST(SampleDefinition, DeclaresTheTenParametersAndTheLayout) {
  const auto definition = sample_definition();
  EXPECT_EQ(definition.code, "VMQ350");
  EXPECT_EQ(definition.title, "Mapa de Enteral/Parenteral");
  const auto& main = definition.main_query();
  EXPECT_EQ(main.name, "qryMapa");
  const std::vector<std::pair<std::string, ParamType>> expected{
      {"P_DTINI", ParamType::DateTime},    {"P_DTFIN", ParamType::DateTime},      {"P_CDFILIAL", ParamType::String},
      {"P_CDSERVFILI", ParamType::String}, {"P_TCDSERVFILI", ParamType::String},  {"P_CDDIETPAD", ParamType::String},
      {"P_TCDDIETPAD", ParamType::String}, {"P_HRCONSCONFINI", ParamType::Float}, {"P_HRCONSCONFFIM", ParamType::Float},
      {"P_DTINIMAIOR", ParamType::String}};
  // Parameters are compared by position, so their order counts. The ASSERT keeps the loop from
  // indexing past the end of a shorter list.
  ASSERT_EQ(main.params.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(main.params[i].name, expected[i].first);
    EXPECT_EQ(main.params[i].type, expected[i].second) << expected[i].first;
  }
  // Every engine the host connects to gets a statement it can type.
  EXPECT_NE(main.sql_for("postgresql"), main.sql);
  EXPECT_NE(main.sql_for("firebird"), main.sql);
  // odbc has no statement of its own and falls back to the general one, while the two engines
  // above have theirs.
  EXPECT_EQ(main.sql_for("odbc"), main.sql);
  ASSERT_EQ(definition.groups.size(), 3u);
  EXPECT_EQ(definition.groups[0].key, std::vector<std::string>{"CDSERVFILI"});
  EXPECT_EQ(definition.groups[1].key, std::vector<std::string>{"CDINTERNACAO"});
  // A night window's shift within the admission; its header is blank otherwise.
  EXPECT_EQ(definition.groups[2].key, std::vector<std::string>{"DTTURNO"});
  ASSERT_EQ(definition.columns.size(), 7u);
  // A Map column replaces a stored code by its label, here P by Parenteral. at() throws if the
  // code is absent, which fails the test.
  EXPECT_EQ(definition.columns[2].format, ColumnFormat::Map);
  EXPECT_EQ(definition.columns[2].map.at("P"), "Parenteral");
  EXPECT_EQ(definition.columns[5].format, ColumnFormat::Hours);
  EXPECT_EQ(definition.columns[6].field, "QTKCAL");
}

TEST(DefinitionFile, SaveAndLoadKeepEverythingIncludingUnknownKeys) {
  TempDir dir;
  // The unknown keys are put into the raw JSON, not into a loaded definition, so that the reader
  // has to carry them as well as the writer.
  auto object = QJsonDocument::fromJson(
                    QByteArray::fromStdString(read_file(std::filesystem::path(VMQ_REPORTS_DIR) / "VMQ350.json")))
                    .object();
  object.insert("designer", QJsonObject{{"zoom", 150}});
  // toArray and toObject return copies, so the changed column must be put back into the array and
  // the array into the object, or the edit would be lost.
  auto columns = object.value("columns").toArray();
  auto first = columns[0].toObject();
  first.insert("color", "#ff0000");
  columns[0] = first;
  object.insert("columns", columns);
  write_file(dir / "VMQ350.json", QJsonDocument(object).toJson().toStdString());

  auto definition = host::report::load_definition(dir / "VMQ350.json");
  definition.title = "Mapa de Enteral/Parenteral (cópia)";
  // A variant name of the same report, because saving checks the file name against the code.
  const auto copy = dir / "VMQ350.1.json";
  host::report::save_definition(definition, copy);
  const auto again = host::report::load_definition(copy);
  EXPECT_EQ(again.title, "Mapa de Enteral/Parenteral (cópia)");
  // Comparing the JSON forms covers all the fields written, but a key dropped by the writer would
  // be missing on both sides. The two checks on extra below catch that.
  EXPECT_EQ(host::report::definition_to_json(again), host::report::definition_to_json(definition));
  EXPECT_EQ(again.extra.value("designer").toObject().value("zoom").toInt(), 150);
  EXPECT_EQ(again.columns[0].extra.value("color").toString(), "#ff0000");
  // The exact list also shows that saving leaves no temporary file beside the copy.
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"VMQ350.1.json", "VMQ350.json"}));
}

// Saving doesn't create the parent folder. The error must carry the full target path, so that the
// user can see which folder is absent.
TEST(DefinitionFile, SavingIntoAMissingDirectoryFailsClearly) {
  TempDir dir;
  const auto target = dir / "missing" / "VMQ350.1.json";
  try {
    host::report::save_definition(sample_definition(), target);
    FAIL() << "no error";
  } catch (const host::report::ReportError& error) {
    EXPECT_NE(std::string(error.what()).find(target.string()), std::string::npos) << error.what();
  }
}

TEST(DefinitionFile, SavingUnderAnotherReportsNameIsRefused) {
  TempDir dir;
  // The sample's code is VMQ350, which doesn't fit a file named for VMQ351.
  EXPECT_THROW(host::report::save_definition(sample_definition(), dir / "VMQ351.1.json"), DefinitionError);
  auto broken = sample_definition();
  broken.columns.clear();
  // Here the name is right and the content is not: a definition without columns is refused on
  // saving as it is on loading.
  EXPECT_THROW(host::report::save_definition(broken, dir / "VMQ350.1.json"), DefinitionError);
  // Both refusals come before anything reaches the disk, a temporary file included.
  EXPECT_TRUE(dir.names().empty());
}

// edit is a plain function pointer, so the lambdas in the table can't capture anything. All of
// message_parts must occur in the error, in any order.
struct BadDefinition {
  const char* what;
  std::string (*edit)(std::string);  // turns the valid sample into a broken one
  std::vector<std::string> message_parts;
};

// Changes the first occurrence only. It throws when the text is absent, because a case that left
// the valid file unchanged would no longer test what its name says.
std::string replace(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  if (at == std::string::npos) throw std::runtime_error("fixture text not found: " + from);
  return text.replace(at, from.size(), to);
}

// The edits match the bundled file's text to the letter, spacing included, and the keys expected
// in the messages follow from the first match. The first "float" belongs to the eighth parameter,
// hence params[7], and the first "date" format to columns[0]. Reordering the file means adjusting
// these indexes.
const BadDefinition kBadDefinitions[] = {
    {"malformed JSON",
     [](std::string t) { return replace(t, "\"code\": \"VMQ350\",", "\"code\": \"VMQ350\""); },
     {"JSON malformado", "linha"}},
    {"no main query",
     [](std::string t) { return replace(t, "\"main\": true", "\"main\": false"); },
     {"'queries'", "main"}},
    {"unknown format",
     [](std::string t) { return replace(t, "\"format\": \"date\"", "\"format\": \"money\""); },
     {"'columns[0].format'", "money", "text, date, datetime, number, hours, map"}},
    {"map without values",
     [](std::string t) {
       // The match spans several lines, so it depends on the file's indentation as well as its
       // values.
       return replace(
           t,
           "\"map\": {\n        \"E\": \"Enteral\",\n        \"P\": \"Parenteral\",\n        \"O\": \"Oral\"\n      }",
           "\"map\": {}");
     },
     {"'columns[2].map'"}},
    {"unknown parameter type",
     [](std::string t) { return replace(t, "\"type\": \"float\"", "\"type\": \"real\""); },
     {"'queries[0].params[7].type'", "real"}},
    {"broken template", [](std::string t) { return replace(t, "{P_DTFIN}", "{P_DTFIN"); }, {"'header[0]'", "'{'"}},
    {"unknown page size", [](std::string t) { return replace(t, "\"A4\"", "\"B9\""); }, {"'page.size'", "B9"}},
    {"code of another report",
     [](std::string t) { return replace(t, "\"code\": \"VMQ350\"", "\"code\": \"VMQ351\""); },
     {"'code'", "VMQ351"}},
    {"no columns",
     [](std::string t) {
       // Renaming the key keeps the JSON well formed while "columns" is gone, so the error is
       // about the absent key and not the syntax. The first field is part of the match to tie it
       // to the column list.
       return replace(t, "\"columns\": [\n    {\n      \"field\": \"DTPRESC\"",
                      "\"xcolumns\": [\n    {\n      \"field\": \"DTPRESC\"");
     },
     {"'columns'", "ausente"}},
    {"empty SQL",
     [](std::string t) { return replace(t, "\"sql\": \"SELECT", "\"sql\": \"\", \"old\": \"SELECT"); },
     {"'queries[0].sql'"}},
};

TEST(DefinitionFile, RefusesBrokenDefinitionsNamingFileAndKey) {
  const auto valid = read_file(std::filesystem::path(VMQ_REPORTS_DIR) / "VMQ350.json");
  for (const auto& bad : kBadDefinitions) {
    SCOPED_TRACE(bad.what);
    // A new folder for each case, so no file of an earlier case is left for this one.
    TempDir dir;
    const auto file = dir / "VMQ350.json";
    // edit runs outside the try block, so a text that replace can't find ends the test as an error
    // and is not taken for a refusal.
    write_file(file, bad.edit(valid));
    try {
      (void)host::report::load_definition(file);
      // ADD_FAILURE notes the failure and lets the loop go on to the remaining cases.
      ADD_FAILURE() << "accepted";
    } catch (const DefinitionError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(file.string()), std::string::npos) << message;
      for (const auto& part : bad.message_parts) EXPECT_NE(message.find(part), std::string::npos) << message;
    }
  }
}

TEST(DefinitionFile, MissingFileIsAClearError) {
  TempDir dir;
  // A file that isn't there raises the same type as a malformed one, so callers need one handler
  // for both.
  EXPECT_THROW((void)host::report::load_definition(dir / "VMQ350.json"), DefinitionError);
}

TEST(DefinitionFiles, StandardFirstThenShippedThenUsersVariantsByNumber) {
  TempDir dir;
  // The number must be a positive integer, alone or after a single u, so 0, u0, u, uu1 and x are
  // left out. So are VMQ3500 and VMQ35, whose codes merely resemble this one, and the .bak file.
  for (const char* name : {"VMQ350.10.json", "VMQ350.json", "VMQ350.u2.json", "VMQ350.2.json", "VMQ350.1.json",
                           "VMQ350.u10.json", "VMQ3500.json", "VMQ350.x.json", "VMQ350.0.json", "VMQ350.u0.json",
                           "VMQ350.u.json", "VMQ350.uu1.json", "VMQ350.json.bak", "VMQ35.json"}) {
    // An empty object is no valid definition, so the listing must go by name without loading the
    // files.
    write_file(dir / name, "{}");
  }
  // A folder with a variant's name must not be listed as a definition.
  std::filesystem::create_directory(dir / "VMQ350.3.json");
  std::vector<std::string> found;
  for (const auto& path : host::report::find_definitions(dir.path(), "VMQ350"))
    found.push_back(path.filename().string());
  // Numbers sort by value and not as text, which puts 10 after 2 in both groups.
  EXPECT_EQ(found, (std::vector<std::string>{"VMQ350.json", "VMQ350.1.json", "VMQ350.2.json", "VMQ350.10.json",
                                             "VMQ350.u2.json", "VMQ350.u10.json"}));
  // Above the users' own numbers only: the shipped ones are another list.
  EXPECT_EQ(host::report::next_variant_path(dir.path(), "VMQ350"), dir / "VMQ350.u11.json");
}

TEST(DefinitionFiles, ShippedVariantNames) {
  // The whole name has to match: a trailing ~ or a letter after the number rules it out, as do a
  // zero and another report's code.
  const std::pair<const char*, bool> cases[] = {
      {"VMQ350.1.json", true},  {"VMQ350.27.json", true}, {"VMQ350.json", false},    {"VMQ350.u1.json", false},
      {"VMQ350.0.json", false}, {"VMQ351.1.json", false}, {"VMQ350.1.json~", false}, {"VMQ350.1a.json", false},
  };
  for (const auto& [name, shipped] : cases)
    EXPECT_EQ(host::report::shipped_variant_name(name, "VMQ350"), shipped) << name;
}

TEST(DefinitionFiles, NoneFound) {
  TempDir dir;
  EXPECT_TRUE(host::report::find_definitions(dir.path(), "VMQ350").empty());
  // A folder that doesn't exist counts as an empty one and raises no error.
  EXPECT_TRUE(host::report::find_definitions(dir / "missing", "VMQ350").empty());
  EXPECT_EQ(host::report::next_variant_path(dir.path(), "VMQ350"), dir / "VMQ350.u1.json");
}

// Bundled, site-wide and the user's folders, least important first.
struct Folders {
  TempDir root;
  // "missing" is listed but never created, so the tests that pass the whole list also show that an
  // absent folder is skipped.
  std::vector<std::filesystem::path> all{root / "bundled", root / "site", root / "missing", root / "user"};
  Folders() {
    for (const auto& folder : {all[0], all[1], all[3]}) std::filesystem::create_directory(folder);
  }
  const std::filesystem::path& bundled() const { return all[0]; }
  const std::filesystem::path& site() const { return all[1]; }
  // The user's folder is at index 3, after the absent one at index 2.
  const std::filesystem::path& user() const { return all[3]; }
};

TEST(DefinitionFiles, LaterFoldersStandInForTheSameNameAndNumbersRunOverAll) {
  Folders folders;
  for (const char* name : {"VMQ350.json", "VMQ350.1.json", "VMQ350.2.json"}) write_file(folders.bundled() / name, "{}");
  write_file(folders.site() / "VMQ350.5.json", "{}");
  write_file(folders.site() / "VMQ350.2.json", "{}");
  write_file(folders.user() / "VMQ350.1.json", "{}");  // the user's edited copy
  write_file(folders.user() / "VMQ350.u3.json", "{}");
  write_file(folders.site() / "VMQ350.u4.json", "{}");  // a user's variant the site took in

  // The order is by number over all folders, not folder by folder. The user's file replaces the
  // bundled variant 1 and the site's replaces variant 2, so each name appears once.
  EXPECT_EQ(host::report::find_definitions(folders.all, "VMQ350"),
            (std::vector<std::filesystem::path>{folders.bundled() / "VMQ350.json", folders.user() / "VMQ350.1.json",
                                                folders.site() / "VMQ350.2.json", folders.site() / "VMQ350.5.json",
                                                folders.user() / "VMQ350.u3.json", folders.site() / "VMQ350.u4.json"}));
  // The highest user number is u4, in the site's folder, so the next is u5. It is still placed in
  // the user's folder, which is passed separately.
  EXPECT_EQ(host::report::next_variant_path(folders.all, folders.user(), "VMQ350"), folders.user() / "VMQ350.u5.json");
}

// 9223372036854775807 is the largest signed 64-bit number; the name ending in 808 is one above it
// and can't be read as one.
TEST(DefinitionFiles, TheLastNumberLeavesNoNextVariant) {
  Folders folders;
  write_file(folders.bundled() / "VMQ350.json", "{}");
  // Too large to be a number: not a variant, listed nowhere.
  write_file(folders.user() / "VMQ350.u9223372036854775808.json", "{}");
  // The shipped numbering's last number leaves the users' one untouched.
  write_file(folders.site() / "VMQ350.9223372036854775807.json", "{}");
  // Neither of the two huge names counts as a user's number, so numbering starts at u1.
  EXPECT_EQ(host::report::next_variant_path(folders.all, folders.user(), "VMQ350"), folders.user() / "VMQ350.u1.json");

  // This one still fits and is listed last, but adding 1 to it would overflow. The call must raise
  // an error naming the file that uses up the numbers.
  write_file(folders.site() / "VMQ350.u9223372036854775807.json", "{}");
  EXPECT_EQ(host::report::find_definitions(folders.all, "VMQ350").back(),
            folders.site() / "VMQ350.u9223372036854775807.json");
  try {
    (void)host::report::next_variant_path(folders.all, folders.user(), "VMQ350");
    ADD_FAILURE() << "a number past the last one was given";
  } catch (const host::report::ReportError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("VMQ350.u9223372036854775807.json"), std::string::npos) << message;
  }
}

TEST(DefinitionFiles, PrivateFoldersAreMadeForTheOwnerOnly) {
  TempDir dir;
  const auto nested = dir / "data" / "vmq35000" / "reports";
  host::report::create_private_directories(nested);
  host::report::create_private_directories(nested);  // there already: fine
  // The intermediate folder is checked too, since a private folder below an open one would still
  // show its name. The mask keeps the permission bits and ignores any set-id or sticky bit.
  for (const auto& folder : {dir / "data", nested}) {
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all)
        << folder;
  }
  write_file(dir / "file", "");
  // A plain file in the way is an error both as the folder itself and as a parent of it.
  EXPECT_THROW(host::report::create_private_directories(dir / "file"), host::report::ReportError);
  EXPECT_THROW(host::report::create_private_directories(dir / "file" / "below"), host::report::ReportError);
}

// A name taken between the scan for the next number and the write (by
// another session making a variant) is never written over.
TEST(NewVariant, ANameTakenMeanwhileIsNotReplaced) {
  Folders folders;
  write_file(folders.bundled() / "VMQ350.json", "{}");
  write_file(folders.user() / "VMQ350.u1.json", "theirs");
  // The scan sees only the bundled folder, as it would have a moment ago.
  const std::vector<std::filesystem::path> scanned{folders.bundled()};
  auto mine = sample_definition();
  mine.title = "Minha variante";
  // The scan finds no user's variant and so proposes u1. That name turns out to be taken, and the
  // save moves on to u2 instead of replacing it.
  const auto saved = host::report::save_new_variant(mine, scanned, folders.user(), "VMQ350");
  EXPECT_EQ(saved, folders.user() / "VMQ350.u2.json");
  EXPECT_EQ(read_file(folders.user() / "VMQ350.u1.json"), "theirs");
  EXPECT_EQ(host::report::load_definition(saved).title, "Minha variante");
  std::set<std::string> names;
  // Inserting a path into a set of std::string relies on its conversion to the native string type,
  // which is std::string on POSIX systems.
  for (const auto& entry : std::filesystem::directory_iterator(folders.user())) names.insert(entry.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"VMQ350.u1.json", "VMQ350.u2.json"}));  // no temporary file left
}

TEST(NewVariant, SessionsSavingAtOnceEachGetTheirOwnFile) {
  Folders folders;
  constexpr int kSessions = 6;
  constexpr int kEach = 8;
  std::vector<std::thread> sessions;
  // Sized before the threads start, with one slot per session, so they write to separate elements
  // and need no lock.
  std::vector<std::string> failures(kSessions);
  for (int session = 0; session < kSessions; ++session) {
    // session is captured by value because the loop changes it while the thread runs. The rest is
    // captured by reference and outlives the threads, which are joined below.
    sessions.emplace_back([&, session] {
      try {
        for (int i = 0; i < kEach; ++i) {
          auto variant = sample_definition();
          variant.title = "Sessão " + std::to_string(session) + " nº " + std::to_string(i);
          (void)host::report::save_new_variant(variant, folders.all, folders.user(), "VMQ350");
        }
      } catch (const std::exception& error) {
        // An exception leaving a thread would end the whole program, so its text is kept for the
        // main thread to check.
        failures[session] = error.what();
      }
    });
  }
  // All sessions must be finished before failures and the folder are read.
  for (auto& session : sessions) session.join();
  for (const auto& failure : failures) EXPECT_EQ(failure, "");
  std::set<std::string> titles;
  for (const auto& file : host::report::find_definitions(folders.all, "VMQ350")) {
    titles.insert(host::report::load_definition(file).title);
  }
  // Titles are unique per session and turn, so 6 sessions with 8 saves give 48. A file written
  // over by another session would leave fewer.
  EXPECT_EQ(titles.size(), static_cast<std::size_t>(kSessions * kEach));
}

TEST(NewVariant, AtomicFileCommitUnlessExistsKeepsTheOtherFile) {
  TempDir dir;
  write_file(dir / "taken.csv", "first");
  {
    // The inner scope destroys the refused output before the folder is counted at the end of the
    // test.
    host::report::AtomicFile output(dir / "taken.csv");
    output.write("second");
    // A taken name is reported by the return value, not by an exception, so the caller can try
    // another.
    EXPECT_FALSE(output.commit_unless_exists());
  }
  EXPECT_EQ(read_file(dir / "taken.csv"), "first");
  host::report::AtomicFile fresh(dir / "free.csv");
  fresh.write("third");
  EXPECT_TRUE(fresh.commit_unless_exists());
  EXPECT_EQ(read_file(dir / "free.csv"), "third");
  // Just taken.csv and free.csv remain: neither the refused write nor the committed one leaves a
  // temporary file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 2);
}

}  // namespace
}  // namespace report_test

// A user's definitions beside the shipped ones across a package upgrade: a
// user's copy is told apart and warned about when the package brings a later
// edition; an older user variant under a shipped name gets one of its own.
#include <cerrno>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QCryptographicHash>

#include "host/report/engine/definition_files.h"
#include "host/report/engine/definition_shadows.h"
#include "host/report/engine/system_error_text.h"
#include "report_fixture.h"

namespace {

namespace fs = std::filesystem;
using host::report::ReportDefinition;
using report_test::sample_definition;
using report_test::TempDir;
using report_test::write_file;

// root is declared before all because the initializers of all build their paths from it, and
// members are constructed in that order.
struct Folders {
  TempDir root;
  std::vector<fs::path> all{root / "bundled", root / "site", root / "user"};
  Folders() {
    // create_directory makes one level at a time, so root has to exist on disk by now.
    for (const auto& folder : all) fs::create_directory(folder);
  }
  // The accessors go by position, so they must change together with the order of the list above,
  // which runs from the least to the most important folder.
  const fs::path& bundled() const { return all[0]; }
  const fs::path& site() const { return all[1]; }
  const fs::path& user() const { return all[2]; }
};

// A definition titled `title`, of edition `revision` (none when 0), with
// `note` to tell two contents apart.
void write_definition(const fs::path& file, const std::string& title, long long revision,
                      const std::string& note = "") {
  // The sample keeps its code VMQ350 here, and save_definition refuses a file name of another
  // report, so `file` must be a VMQ350 name.
  ReportDefinition definition = sample_definition();
  definition.title = title;
  // Removing the key first makes 0 mean "no revision in the file", whatever the sample itself
  // carries.
  definition.extra.remove("revision");
  if (revision != 0) definition.extra.insert("revision", static_cast<double>(revision));
  // Without a note the sample's footer stays, so two files written with the same title and
  // revision have equal content.
  if (!note.empty()) definition.footer = note;
  host::report::save_definition(definition, file);
}

// Directory order is unspecified, hence a set. It takes in every entry, so a leftover temporary
// file would show up in a comparison.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// The standard definition lies in all three folders, variant 1 in two and variant u1 in one, so
// the lookups below have a near match, a farther one and none.
TEST(DefinitionShadows, AUsersFileStandsInForTheLastEarlierOneOfItsName) {
  Folders folders;
  for (const auto& folder : {folders.bundled(), folders.site(), folders.user()})
    write_definition(folder / "VMQ350.json", "Mapa", 1);
  write_definition(folders.bundled() / "VMQ350.1.json", "Consolidado", 1);
  write_definition(folders.user() / "VMQ350.1.json", "Consolidado", 1);
  write_definition(folders.user() / "VMQ350.u1.json", "Minha", 0);

  using host::report::shadowed_definition;
  // Both earlier folders have this name; the site's wins because it comes later in the list than
  // the bundled one.
  EXPECT_EQ(shadowed_definition(folders.all, folders.user(), folders.user() / "VMQ350.json"),
            folders.site() / "VMQ350.json");
  // The site has no variant 1, so the search goes on past it to the bundled folder.
  EXPECT_EQ(shadowed_definition(folders.all, folders.user(), folders.user() / "VMQ350.1.json"),
            folders.bundled() / "VMQ350.1.json");
  EXPECT_EQ(shadowed_definition(folders.all, folders.user(), folders.user() / "VMQ350.u1.json"), std::nullopt);
  // Only a user's file is a user's copy; a site's stands in as the site's.
  EXPECT_EQ(shadowed_definition(folders.all, folders.user(), folders.site() / "VMQ350.json"), std::nullopt);
  // An empty path stands for having no user folder, and then nothing counts as a user's copy, even
  // a file that exists.
  EXPECT_EQ(shadowed_definition(folders.all, fs::path{}, folders.user() / "VMQ350.json"), std::nullopt);
}

TEST(DefinitionShadows, ACopyOfAnEarlierEditionIsToldOfTheNewerOne) {
  // A revision of 0 writes no "revision" key. The user is told when the shipped edition is higher
  // and the content differs: 0 against 1 and 1 against 2 are told, 1 against 1 and 3 against 2 are
  // not. In the last row the two files still differ in the revision key, so the comparison of
  // content must leave that key out.
  struct Case {
    const char* what;
    long long copy_revision;
    long long shipped_revision;
    bool same_content;
    bool told;
  };
  const Case cases[] = {
      {"copied before editions were counted, changed since", 0, 1, false, true},
      {"copied from edition 1, the package now has 2", 1, 2, false, true},
      {"the user's edits to the current edition", 1, 1, false, false},
      {"a copy of a later edition than the package's", 3, 2, false, false},
      {"an old copy whose content is the current one", 0, 1, true, false},
  };
  for (const auto& c : cases) {
    Folders folders;
    write_definition(folders.bundled() / "VMQ350.json", "Mapa", c.shipped_revision, "instalada");
    // The footer is what makes the contents equal or different; the title is the same in every
    // case.
    write_definition(folders.user() / "VMQ350.json", "Mapa", c.copy_revision, c.same_content ? "instalada" : "minha");
    const auto newer =
        host::report::newer_shipped_definition(folders.all, folders.user(), folders.user() / "VMQ350.json");
    EXPECT_EQ(newer.has_value(), c.told) << c.what;
    if (newer) {
      EXPECT_EQ(*newer, folders.bundled() / "VMQ350.json") << c.what;
    }
  }
  // A copy that can't be parsed gives no answer instead of an exception, although the package has
  // edition 2 beside it.
  Folders broken;
  write_definition(broken.bundled() / "VMQ350.json", "Mapa", 2);
  write_file(broken.user() / "VMQ350.json", "{ not json");
  EXPECT_EQ(host::report::newer_shipped_definition(broken.all, broken.user(), broken.user() / "VMQ350.json"),
            std::nullopt);

  // The message has to name the user's copy by its file name and the shipped one by its full path,
  // so that the user can find both.
  const std::string message =
      host::report::newer_shipped_message(broken.user() / "VMQ350.json", broken.bundled() / "VMQ350.json");
  EXPECT_NE(message.find("sua cópia de VMQ350.json"), std::string::npos) << message;
  EXPECT_NE(message.find((broken.bundled() / "VMQ350.json").string()), std::string::npos) << message;
}

TEST(DefinitionShadows, OlderUserVariantsUnderShippedNamesGetTheirOwn) {
  Folders folders;
  write_definition(folders.bundled() / "VMQ350.json", "Mapa", 1);
  write_definition(folders.bundled() / "VMQ350.2.json", "Etiquetas de administração", 1);
  write_definition(folders.bundled() / "VMQ350.3.json", "Etiquetas de administração em rolo", 1);
  // A variant the designer numbered before the package shipped a third one.
  write_definition(folders.user() / "VMQ350.3.json", "Etiquetas da cozinha", 0);
  // The user's edited copy of a shipped variant: it stays.
  write_definition(folders.user() / "VMQ350.2.json", "Etiquetas de administração", 1, "minha");
  // A variant under a number nothing ships yet, and one of the user's own.
  write_definition(folders.user() / "VMQ350.7.json", "Mapa da tarde", 0);
  // With u1 taken, the renamed variants must start at u2.
  write_definition(folders.user() / "VMQ350.u1.json", "Mapa noturno", 0);
  write_definition(folders.user() / "VMQ350.json", "Mapa", 0, "minha");

  // Variants are handled in order of their old number, so 3 becomes u2 and 7 becomes u3. ASSERT
  // stops the test here if the count is wrong, since the lines below index the result.
  const auto renamed = host::report::adopt_user_variants(folders.all, folders.user(), "VMQ350");
  ASSERT_EQ(renamed.size(), 2u);
  EXPECT_EQ(renamed[0].from, folders.user() / "VMQ350.3.json");
  EXPECT_EQ(renamed[0].to, folders.user() / "VMQ350.u2.json");
  // This is the title of the shipped definition that the user's file was hiding. It is empty for
  // variant 7, where nothing shipped has that number.
  EXPECT_EQ(renamed[0].shadowed_title, "Etiquetas de administração em rolo");
  EXPECT_EQ(renamed[1].from, folders.user() / "VMQ350.7.json");
  EXPECT_EQ(renamed[1].to, folders.user() / "VMQ350.u3.json");
  EXPECT_EQ(renamed[1].shadowed_title, "");
  // The old names 3 and 7 are gone, so the files were moved and not copied. The standard copy,
  // variant 2 and u1 keep their names.
  EXPECT_EQ(names_in(folders.user()), (std::set<std::string>{"VMQ350.json", "VMQ350.2.json", "VMQ350.u1.json",
                                                             "VMQ350.u2.json", "VMQ350.u3.json"}));
  // The names alone wouldn't show a mix-up: u2 must hold what was in variant 3, and u1 must not
  // have been overwritten.
  EXPECT_EQ(host::report::load_definition(folders.user() / "VMQ350.u2.json").title, "Etiquetas da cozinha");
  EXPECT_EQ(host::report::load_definition(folders.user() / "VMQ350.u1.json").title, "Mapa noturno");

  const std::string hid = host::report::renamed_message(renamed[0]);
  for (const char* part :
       {"\"Etiquetas da cozinha\" (VMQ350.3.json)", "\"Etiquetas de administração em rolo\"", "VMQ350.u2.json"})
    EXPECT_NE(hid.find(part), std::string::npos) << hid;
  EXPECT_NE(host::report::renamed_message(renamed[1]).find("VMQ350.u3.json"), std::string::npos);

  // The bundled roll labels are listed again, beside the user's variant.
  std::vector<std::string> titles;
  // The first two titles come from the user's copies, the third from the bundled folder now that
  // nothing hides it, and the last three from u1, u2 and u3.
  for (const auto& file : host::report::find_definitions(folders.all, "VMQ350"))
    titles.push_back(host::report::load_definition(file).title);
  EXPECT_EQ(titles,
            (std::vector<std::string>{"Mapa", "Etiquetas de administração", "Etiquetas de administração em rolo",
                                      "Mapa noturno", "Etiquetas da cozinha", "Mapa da tarde"}));
  // Done once: the next start finds nothing to rename.
  EXPECT_TRUE(host::report::adopt_user_variants(folders.all, folders.user(), "VMQ350").empty());
  EXPECT_TRUE(host::report::adopt_user_variants(folders.all, fs::path{}, "VMQ350").empty());
}

// The check on 4095 looks for a prefix: rfind with position 0 can match only at the start, so the
// wording after the number is left open.
TEST(SystemErrorText, ReasonsInPortugueseAndOneFullStop) {
  EXPECT_EQ(host::report::system_error_text(EACCES), "permissão negada");
  EXPECT_EQ(host::report::system_error_text(EHOSTDOWN), "o servidor está fora do ar");
  EXPECT_EQ(host::report::system_error_text(ENOSPC), "não há espaço livre no dispositivo");
  // One the table lacks keeps its number, after the Portuguese words.
  EXPECT_EQ(host::report::system_error_text(4095).rfind("erro 4095 do sistema", 0), 0u);

  // with_reason strips dots and spaces from the end of the reason, then adds one full stop. "Sem
  // papel...  " becomes "Sem papel" and ends in a single stop; ". " becomes empty, so the colon is
  // dropped too.
  const std::pair<const char*, const char*> reasons[] = {
      {"Sem papel.", "A impressora 'Q' não está aceitando trabalhos: Sem papel."},
      {"Sem papel", "A impressora 'Q' não está aceitando trabalhos: Sem papel."},
      {"Sem papel...  ", "A impressora 'Q' não está aceitando trabalhos: Sem papel."},
      {"", "A impressora 'Q' não está aceitando trabalhos."},
      {". ", "A impressora 'Q' não está aceitando trabalhos."},
  };
  for (const auto& [reason, expected] : reasons)
    EXPECT_EQ(host::report::with_reason("A impressora 'Q' não está aceitando trabalhos", reason), expected) << reason;
}

}  // namespace

namespace {

// Every bundled definition's content with the edition it carries: a change
// to a file that left its "revision" as it was would never tell the users
// who copied it. Changing a bundled file means raising its revision and
// writing its new digest here (sha256sum data/reports/*.json).
TEST(BundledEditions, EachContentHasItsOwnRevision) {
  struct Edition {
    const char* file;
    long long revision;
    const char* sha256;
  };
  const Edition editions[] = {
      {"VMQ350.json", 2, "4a51fbb046d37310a8694b5b484a6dcbb94f8d78cba0ac1b2c3f5aeb85b4050c"},
      {"VMQ350.1.json", 1, "24704b38ea7d3188bc02dcb8d6d9fbb6f0a67e31ec929111fda58b3bfd263092"},
      {"VMQ350.2.json", 2, "89bbbd9868a60f6cc1534f01220dde5cd3667b793852cf3e1cd6ac608e882c4f"},
      {"VMQ350.3.json", 2, "f88540be280038a9063e93776416c463b0c60d0f4f709afc7e07d7fd95b6eb56"},
      {"VMQ350.4.json", 1, "30b3717fb5963d621c5f941be2874da14d313bbe822cc70c8aa16a1cb6396500"},
      {"VMQ350.5.json", 1, "902b6cdbc747a779d7dfa04ab7f4c14376c2abec22d866c2cf426d4ed5f19d21"},
  };
  // Collects the names in the table for the check in the other direction, from the folder back to
  // the table.
  std::set<std::string> listed;
  for (const auto& edition : editions) {
    const fs::path file = fs::path(VMQ_REPORTS_DIR) / edition.file;
    listed.insert(edition.file);
    const std::string text = report_test::read_file(file);
    // The digest is taken over the raw bytes and not the parsed JSON, so a change of whitespace
    // counts too, as it does for sha256sum. toHex gives lower-case digits, and the table must use
    // them as well.
    const QByteArray digest = QCryptographicHash::hash(QByteArray(text.data(), static_cast<qsizetype>(text.size())),
                                                       QCryptographicHash::Sha256)
                                  .toHex();
    EXPECT_EQ(host::report::definition_revision(host::report::load_definition(file)), edition.revision) << edition.file;
    EXPECT_EQ(digest.toStdString(), edition.sha256)
        << edition.file << " changed: raise its \"revision\" above " << edition.revision << " and note the new digest";
  }
  // A definition added to the folder without a row in the table fails here; other kinds of file
  // are passed over.
  for (const auto& entry : fs::directory_iterator(VMQ_REPORTS_DIR)) {
    if (entry.path().extension() != ".json") continue;
    EXPECT_TRUE(listed.contains(entry.path().filename().string())) << entry.path() << " has no edition here";
  }
}

}  // namespace

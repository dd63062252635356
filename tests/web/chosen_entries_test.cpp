// What a multi-select search chose reaches the page as the desktop shows
// it: per search button the count and the "CODE - Name" lines, never the
// list's rows; a cancelled search keeps the earlier choice, an empty one or
// a switch to "Todos" clears it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "temp_folder.h"
#include "web_fixture.h"

namespace {

using apps_test::Json;
using web_test::Browser;
using web_test::ServerSetup;
using web_test::TestServer;

// The sample database with more diets than a hint lists.
struct ManyDiets {
  std::filesystem::path dir = test_support::make_temp_folder("vmq-web-chosen-");
  std::filesystem::path database = dir / "sample.db";
  ManyDiets() {
    std::filesystem::copy_file(VMQ_TEST_SAMPLE_DB, database);
    sqlite3* db = nullptr;
    if (sqlite3_open(database.c_str(), &db) == SQLITE_OK)
      sqlite3_exec(db,
                   "INSERT INTO DIETPADR (CDDIETPAD, DSDIETPAD, IDFORMDIET) VALUES"
                   " ('ZZ01', 'Dieta de teste um', '2'), ('ZZ02', 'Dieta de teste dois', '2'),"
                   " ('ZZ03', 'Dieta de teste três', '2')",
                   nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  ~ManyDiets() { std::filesystem::remove_all(dir); }
  ServerSetup setup() const {
    ServerSetup setup;
    setup.database = database.string();
    return setup;
  }
};

std::string codes_json(const std::vector<std::string>& codes) {
  std::string json = "[";
  for (const auto& code : codes) json += (json.size() > 1 ? ",\"" : "\"") + code + "\"";
  return json + "]";
}

std::string line_of(const Json& dialog, std::size_t row) {
  return dialog["rows"][row][0].str() + " - " + dialog["rows"][row][1].str();
}

class WebChosenEntries : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(browser.login("ana", "x"), 303);
    browser.event(R"({"kind":"open"})");
    browser.event(R"({"kind":"type","name":"medFilial","text":"0001"})");
    browser.event(R"({"kind":"leave","name":"medFilial"})");
  }
  // The "Lista" of `group` ("Servico", "Dieta") checked, then its search.
  Json open_list(const std::string& group) {
    browser.event(R"({"kind":"click","name":"rbtLista)" + group + R"("})");
    return search(group);
  }
  Json search(const std::string& group) {
    return browser.event(R"({"kind":"click","name":"btp)" + group + R"("})")["reply"]["dialog"];
  }
  Json choose(const std::vector<std::string>& codes) {
    return browser.event(R"({"kind":"choose","codes":)" + codes_json(codes) + "}")["reply"]["chosen"];
  }

  ManyDiets diets;
  TestServer server{diets.setup()};
  Browser browser{server.port()};
};

TEST_F(WebChosenEntries, TwoServicesGiveTheirCountAndLinesInListOrder) {
  browser.event(R"({"kind":"click","name":"rbtListaServico"})");
  // F2 on the checked "Lista" runs the same search as its button.
  const Json dialog = browser.event(R"({"kind":"key","name":"rbtListaServico","key":"F2"})")["reply"]["dialog"];
  ASSERT_EQ(dialog["kind"].str(), "choose");
  ASSERT_GE(dialog["count"].number(), 2);
  // Chosen in reverse: the lines follow the list.
  const Json chosen = choose({dialog["rows"][1][0].str(), dialog["rows"][0][0].str()});
  ASSERT_TRUE(chosen.has("btpServico"));
  EXPECT_EQ(chosen["btpServico"]["count"].number(), 2);
  EXPECT_EQ(chosen["btpServico"]["summary"].str(), line_of(dialog, 0) + "\n" + line_of(dialog, 1));
  EXPECT_EQ(chosen["btpServico"]["associate"].str(), "rbtListaServico");
  EXPECT_FALSE(chosen.has("btpDieta"));
}

TEST_F(WebChosenEntries, MoreThanTenListTheFirstTenThenHowManyMore) {
  const Json dialog = open_list("Dieta");
  const auto total = static_cast<std::size_t>(dialog["count"].number());
  ASSERT_GT(total, 11u);
  ASSERT_EQ(dialog["rows"].array().size(), total);
  std::vector<std::string> codes;
  for (std::size_t row = 0; row < total; ++row) codes.push_back(dialog["rows"][row][0].str());
  const Json chosen = choose(codes)["btpDieta"];
  EXPECT_EQ(chosen["count"].number(), static_cast<double>(total));
  std::string expected;
  for (std::size_t row = 0; row < 10; ++row) expected += line_of(dialog, row) + "\n";
  expected += "e mais " + std::to_string(total - 10);
  EXPECT_EQ(chosen["summary"].str(), expected);
}

TEST_F(WebChosenEntries, CancelKeepsTheChoiceAnEmptyOneOrTodosClearsIt) {
  const Json dialog = open_list("Servico");
  const std::string code = dialog["rows"][0][0].str();
  ASSERT_EQ(choose({code})["btpServico"]["count"].number(), 1);

  ASSERT_EQ(search("Servico")["kind"].str(), "choose");
  const Json kept = browser.event(R"({"kind":"choose","codes":null})")["reply"]["chosen"]["btpServico"];
  EXPECT_EQ(kept["count"].number(), 1);
  EXPECT_EQ(kept["summary"].str(), line_of(dialog, 0));

  ASSERT_EQ(search("Servico")["kind"].str(), "choose");
  EXPECT_FALSE(choose({}).has("btpServico"));

  // Chosen again, then "Todos": the list is gone, and so is its summary.
  search("Servico");
  ASSERT_TRUE(choose({code}).has("btpServico"));
  const Json todos = browser.event(R"({"kind":"click","name":"rbtTodosServico"})")["reply"];
  EXPECT_FALSE(todos["chosen"].has("btpServico"));
  EXPECT_EQ(todos["hints"]["btpServico"].str(), "Pesquisar");
}

}  // namespace

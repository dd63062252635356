// The map's HTML printed as a browser prints it (headless Chromium, to a
// PDF read back with poppler): A4 landscape pages, the column titles and
// the service on top of every page, no patient heading alone at a page's
// foot, and each text inside its own column.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "run_host.h"

namespace {

namespace fs = std::filesystem;
using apps_test::run_host;
using apps_test::ScratchDir;

std::string output_of(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  EXPECT_EQ(pclose(pipe), 0) << command;
  return output;
}

struct Word {
  int page;
  double left, top, right;
  std::string text;
};

std::vector<Word> words_of(const fs::path& pdf) {
  const auto html = output_of("pdftotext -bbox '" + pdf.string() + "' - 2>/dev/null");
  static const std::regex word(
      R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="[0-9.]+">([^<]*)</word>)re");
  std::vector<Word> words;
  int page = 0;
  std::size_t at = 0;
  for (std::size_t next; (next = html.find("<page ", at)) != std::string::npos || at < html.size();) {
    const auto end = next == std::string::npos ? html.size() : next;
    for (std::sregex_iterator it(html.begin() + static_cast<long>(at), html.begin() + static_cast<long>(end), word),
         last;
         it != last; ++it) {
      words.push_back({page, std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), (*it)[4]});
    }
    if (next == std::string::npos) break;
    ++page;
    at = next + 6;
  }
  return words;
}

// A page's lines, top to bottom: its words by their tops.
std::vector<std::vector<Word>> lines_of(const std::vector<Word>& words, int page) {
  std::vector<Word> on_page;
  for (const auto& word : words)
    if (word.page == page) on_page.push_back(word);
  std::sort(on_page.begin(), on_page.end(), [](const Word& a, const Word& b) { return a.top < b.top; });
  std::vector<std::vector<Word>> lines;
  for (const auto& word : on_page) {
    if (lines.empty() || std::abs(lines.back().front().top - word.top) > 2) lines.emplace_back();
    lines.back().push_back(word);
  }
  for (auto& line : lines)
    std::sort(line.begin(), line.end(), [](const Word& a, const Word& b) { return a.left < b.left; });
  return lines;
}

std::string text_of(const std::vector<Word>& line) {
  std::string text;
  for (const auto& word : line) text += (text.empty() ? "" : " ") + word.text;
  return text;
}

TEST(HtmlPrint, TheMapPrintsOnA4LandscapeWithItsHeadingsOnEveryPage) {
  ScratchDir dir;
  const auto html = dir.path() / "mapa.html";
  const auto run = run_host({"report", "--from", "01/11/2026", "--to", "31/01/2027", "--out", html.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto pdf = dir.path() / "mapa.pdf";
  // A profile of the test's own: nothing of the machine's browser is read.
  const auto profile = dir.path() / "profile";
  // The browser's sandbox refuses to run as root, and only there is it left out.
  const std::string sandbox = geteuid() == 0 ? " --no-sandbox" : "";
  output_of("HOME='" + dir.path().string() + "' chromium --headless" + sandbox +
            " --disable-gpu --no-pdf-header-footer"
            " --user-data-dir='" +
            profile.string() + "' --print-to-pdf='" + pdf.string() + "' 'file://" + html.string() + "' 2>/dev/null");
  ASSERT_TRUE(fs::exists(pdf));
  const auto info = output_of("pdfinfo '" + pdf.string() + "'");
  EXPECT_NE(info.find("Page size:       841.92 x 594.96 pts (A4)"), std::string::npos) << info;
  const auto pages_at = info.find("Pages:");
  ASSERT_NE(pages_at, std::string::npos);
  const int pages = std::stoi(info.substr(pages_at + 6));
  ASSERT_GT(pages, 3) << "a map of a few pages would prove little";

  const auto words = words_of(pdf);
  for (int page = 1; page <= pages; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    const auto lines = lines_of(words, page);
    ASSERT_GT(lines.size(), 3u);
    // Past the first page's title and header lines: the service, then the
    // column titles, on top.
    std::size_t first = 0;
    if (page == 1) {
      while (first < lines.size() && !text_of(lines[first]).starts_with("Serviço: ")) ++first;
    }
    ASSERT_LT(first + 1, lines.size());
    EXPECT_TRUE(text_of(lines[first]).starts_with("Serviço: ")) << text_of(lines[first]);
    EXPECT_EQ(text_of(lines[first + 1]), "Data Dieta Via Volume (ml) Vazão (ml/h) Horário Energia (kcal)");
    // No heading left at the foot of a page.
    const auto last = text_of(lines.back());
    EXPECT_FALSE(last.starts_with("Paciente: ") || last.starts_with("Serviço: ")) << last;
    // A rate that is none keeps to its column: it ends before the time
    // beside it begins.
    for (const auto& line : lines) {
      for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        if (!line[i].text.starts_with("gravitacional")) continue;
        const auto& time = line.back();
        EXPECT_LT(line[i].right + 2, time.left) << text_of(line);
      }
    }
  }
}

}  // namespace

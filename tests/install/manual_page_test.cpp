// The manual page in the tree against the program's own --help texts: the
// synopsis, every option of every subcommand with its help line, and the
// driver's commands, so neither can change without the other.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The executable's path is quoted for the shell while the arguments are not, so one string can
// carry several words such as "report --help". Only standard output is read. The exit status is
// dropped when the pipe's owner closes it, so a failing command shows up through its text alone.
std::string run(const std::string& arguments) {
  const std::string command = std::string("'") + VMQ35000_EXECUTABLE + "' " + arguments;
  std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get())) out.append(buffer, n);
  return out;
}

// A file that can not be opened gives an empty string, so the checks that search the page fail
// rather than this function.
std::string manual_page() {
  std::ifstream in(VMQ_MANUAL_PAGE);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// How a help text reads in roff: backslashes and minus signs escaped.
std::string roff(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    if (c == '\\')
      escaped += "\\e";
    else if (c == '-')
      escaped += "\\-";
    else
      escaped += c;
  }
  return escaped;
}

// Blank lines inside the text are kept, as help_options() needs them to see where a section ends;
// a final newline adds no extra empty line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

using Option = std::tuple<std::string, std::string, std::string>;  // name, value, help

// The "  --name VALUE   help" lines under the help's "options" heading.
std::set<Option> help_options(const std::string& help) {
  // One space leads to a value, two or more to the help text. "  --out FILE   Write it" gives
  // "out", "FILE", "Write it"; in "  --quiet   Say less" the value group can not match across
  // several spaces, so the value stays empty, as page_options() has it for a flag.
  static const std::regex line_form(R"(^  --(\S+)(?: (\S+))?\s{2,}(.*)$)");
  std::set<Option> options;
  bool inside = false;
  for (const auto& line : lines_of(help)) {
    if (line.starts_with("options")) {
      inside = true;
    } else if (inside && line.empty()) {
      // The section ends at the first blank line, so later text such as the driver's commands is
      // not held against line_form.
      break;
    } else if (inside) {
      std::smatch match;
      EXPECT_TRUE(std::regex_match(line, match, line_form)) << line;
      options.emplace(match[1], match[2], match[3]);
    }
  }
  return options;
}

// The ".TP" entries of the page that name an option, as the help has them.
std::set<Option> page_options(const std::string& page) {
  static const std::regex flag(R"(^\.B \\-\\-(\S+)$)");
  static const std::regex valued(R"re(^\.BI \\-\\-(\S+) " (\S+)"$)re");
  std::set<Option> options;
  const auto lines = lines_of(page);
  const auto plain = [](std::string text) {
    for (std::size_t at; (at = text.find("\\-")) != std::string::npos;) text.replace(at, 2, "-");
    for (std::size_t at; (at = text.find("\\e")) != std::string::npos;) text.replace(at, 2, "\\");
    return text;
  };
  // A description runs over its text lines up to the next request, so that
  // no input line is longer than the page's sources may be.
  const auto description = [&](std::size_t first) {
    std::string text = lines[first];
    for (std::size_t at = first + 1; at < lines.size() && !lines[at].empty() && lines[at][0] != '.'; ++at)
      text += " " + lines[at];
    return plain(text);
  };
  for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
    if (lines[i] != ".TP") continue;
    std::smatch match;
    if (std::regex_match(lines[i + 1], match, flag)) {
      options.emplace(plain(match[1]), "", description(i + 2));
    } else if (std::regex_match(lines[i + 1], match, valued)) {
      options.emplace(plain(match[1]), plain(match[2]), description(i + 2));
    }
  }
  return options;
}

// The lines of the page's no-fill blocks (.nf ... .fi), joined.
std::string verbatim_blocks(const std::string& page) {
  std::string blocks;
  bool inside = false;
  for (const auto& line : lines_of(page)) {
    if (line == ".nf")
      inside = true;
    else if (line == ".fi")
      inside = false;
    else if (inside)
      blocks += line + "\n";
  }
  return blocks;
}

// The comparison runs both ways: each help option must be in the page with the same value and
// help, and each page option must come from some subcommand. An option that two subcommands word
// differently needs an entry for each wording.
TEST(ManualPage, ListsEveryOptionOfEverySubcommandAsItsHelpDoes) {
  const auto page = page_options(manual_page());
  std::set<Option> all;
  for (const char* subcommand : {"drive", "report", "gui"}) {
    SCOPED_TRACE(subcommand);
    const auto options = help_options(run(std::string(subcommand) + " --help"));
    // Keeps a help text that parsed to nothing, or nearly so, from passing the loop below
    // unchecked.
    EXPECT_GT(options.size(), 10u);
    for (const auto& option : options) {
      EXPECT_TRUE(page.contains(option)) << "--" << std::get<0>(option) << " " << std::get<1>(option) << ": "
                                         << std::get<2>(option);
      all.insert(option);
    }
  }
  for (const auto& option : page)
    EXPECT_TRUE(all.contains(option)) << "the page lists --" << std::get<0>(option) << " as: " << std::get<2>(option);
  // The program without a subcommand offers the options of "report".
  EXPECT_EQ(help_options(run("--help")), help_options(run("report --help")));
}

TEST(ManualPage, SynopsisAndDriverCommandsAreTheHelpTexts) {
  const std::string blocks = verbatim_blocks(manual_page());
  const std::string usage = run("--help");
  // The synopsis is what stands before the first blank line, with its last newline kept: for
  // "usage: x\n\noptions" the break is at 8 and the first 9 characters are compared.
  EXPECT_NE(blocks.find(roff(usage.substr(0, usage.find("\n\n") + 1))), std::string::npos) << usage;
  const std::string drive = run("drive --help");
  const auto commands = drive.find("Reads commands");
  // Stops here because substr() below would throw on npos.
  ASSERT_NE(commands, std::string::npos);
  EXPECT_NE(blocks.find(roff(drive.substr(commands))), std::string::npos) << drive.substr(commands);
}

TEST(ManualPage, NamesTheVersionItDocuments) {
  const std::string version = run("--version");
  ASSERT_TRUE(version.starts_with("vmq35000 ")) << version;
  // The project's version, without the commits and revision a build adds.
  const std::string number = version.substr(9, version.find_first_of(" \n+~", 9) - 9);
  EXPECT_EQ(number, VMQ_PROJECT_VERSION);
  EXPECT_NE(manual_page().find("\"vmq35000 " + number + "\""), std::string::npos) << number;
}

}  // namespace

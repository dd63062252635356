// The batch run drives the screen as a user would: its outputs and its
// refusals are the screen's.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "run_host.h"

namespace {

using apps_test::run_host;
using apps_test::ScratchDir;

// The tests give the host a command line, then look at its exit status, its messages and the files
// it left. Status 0 goes with an output, 1 with filters that the screen refuses and 2 with a
// command line that is wrong in itself. The CSVs are read through lines_of, which drops empty
// lines, so a line feed at the end of the file does not count as a row.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) lines.push_back(line);
  return lines;
}

TEST(BatchReport, SavesTheReportAsCsvAndSaysWhere) {
  ScratchDir dir;
  const auto out = dir.path() / "mapa.csv";
  const auto run = run_host({"report", "--from", "01/12/2026", "--to", "31/12/2026", "--out", out.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_TRUE(std::filesystem::exists(out));
  EXPECT_NE(run.out.find(out.string()), std::string::npos) << run.out;
  const auto lines = lines_of(apps_test::read_file(out));
  ASSERT_GE(lines.size(), 2u) << "a header and at least one row of the sample month";
  EXPECT_NE(lines.front().find(';'), std::string::npos) << lines.front();
  // No temporary file is left next to the output.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1);
}

TEST(BatchReport, ListsAndTimeWindowNarrowTheRows) {
  ScratchDir dir;
  const auto all = dir.path() / "all.csv";
  const auto some = dir.path() / "some.csv";
  // Shared by both runs, so that a difference in rows can come from the service and the window
  // alone.
  const std::vector<std::string> period{"report", "--from", "01/12/2026", "--to", "31/12/2026"};
  auto all_args = period;
  all_args.insert(all_args.end(), {"--out", all.string()});
  auto some_args = period;
  some_args.insert(some_args.end(),
                   {"--services", "UTI01", "--time-from", "22:00", "--time-to", "06:00", "--out", some.string()});
  const auto all_run = run_host(all_args);
  const auto some_run = run_host(some_args);
  ASSERT_EQ(all_run.status, 0) << all_run.err;
  ASSERT_EQ(some_run.status, 0) << some_run.err;
  const auto all_lines = lines_of(apps_test::read_file(all));
  const auto some_lines = lines_of(apps_test::read_file(some));
  // Both files start with one line of titles, so comparing lines compares rows. Equal counts would
  // mean that the filters were ignored.
  EXPECT_LT(some_lines.size(), all_lines.size());
  // Starts at 1 to pass over the titles. The code is looked for anywhere in the line, and the
  // times are not read here.
  for (std::size_t i = 1; i < some_lines.size(); ++i)
    EXPECT_NE(some_lines[i].find("UTI01"), std::string::npos) << some_lines[i];
}

// The filters to put after the command, without an output, and a part of the message expected on
// standard error.
struct Refusal {
  std::vector<std::string> args;
  const char* message;
};

TEST(BatchReport, RefusedFiltersPrintTheMessageAndFail) {
  ScratchDir dir;
  const std::string out = (dir.path() / "never.csv").string();
  // Each case is wrong in one way: a period that runs backwards, an hour past 23, a start without
  // an end, and a code that its list does not have. CLM01 is a service, so it has to be refused as
  // a diet.
  const Refusal cases[] = {
      {{"--from", "31/12/2026", "--to", "01/12/2026"}, "Data inicial deve ser menor ou igual a data final."},
      {{"--from", "01/12/2026", "--to", "31/12/2026", "--time-from", "25:00", "--time-to", "06:00"},
       "'25:00' hora inválida."},
      {{"--from", "01/12/2026", "--to", "31/12/2026", "--time-from", "22:00"},
       "Hora de administração final deve ser informada."},
      {{"--from", "01/12/2026", "--to", "31/12/2026", "--services", "NOPE1"}, "'NOPE1'"},
      {{"--from", "01/12/2026", "--to", "31/12/2026", "--diets", "CLM01"}, "'CLM01'"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"report"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // One path serves all the cases, since none of them may create it.
    args.insert(args.end(), {"--out", out});
    SCOPED_TRACE(c.message);
    const auto run = run_host(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

TEST(BatchReport, WrongCommandLinesStopWithStatusTwo) {
  // The first case has no output and the second has two kinds at once. Of the times, 8:30 is a
  // digit short of HH:MM and 08:30:00 has a part too many; 1/12/2026 is a digit short of
  // dd/mm/yyyy. An option given twice is refused too, rather than the last one winning.
  const std::vector<std::vector<std::string>> cases{
      {"report", "--from", "01/12/2026", "--to", "31/12/2026"},
      {"report", "--out", "a.csv", "--preview", "pages"},
      {"report", "--out"},
      {"report", "--frm", "01/12/2026", "--out", "a.csv"},
      {"report", "--services", "A,,B", "--out", "a.csv"},
      // Forms the masks would bend into other values are refused first.
      {"report", "--time-from", "8:30", "--time-to", "10:00", "--out", "a.csv"},
      {"report", "--time-from", "08:30:00", "--time-to", "10:00", "--out", "a.csv"},
      {"report", "--from", "1/12/2026", "--out", "a.csv"},
      {"report", "--from", "01/12/2026 x", "--out", "a.csv"},
      {"report", "--out", "a.csv", "--out", "b.csv"},
      {"nonsense"},
  };
  for (const auto& args : cases) {
    const auto run = run_host(args);
    EXPECT_EQ(run.status, 2) << args.back() << ": " << run.err;
    EXPECT_FALSE(run.err.empty());
  }
}

TEST(BatchReport, PreviewWritesPngPages) {
  ScratchDir dir;
  const auto pages = dir.path() / "pages";
  const auto run = run_host({"report", "--from", "01/12/2026", "--to", "31/12/2026", "--preview", pages.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  // The test does not make the folder, so the run has to. Pages are numbered from 1, in four
  // digits.
  EXPECT_TRUE(std::filesystem::exists(pages / "page-0001.png"));
}

}  // namespace

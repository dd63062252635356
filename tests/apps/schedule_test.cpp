// Runs on a schedule: relative batch dates, job files, and the systemd
// unit's own command line giving the file the same options give.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "apps/command_options.h"
#include "apps/headless/batch_report.h"
#include "apps/headless/job_file.h"
#include "run_host.h"
#include "system_log_stub.h"

namespace {

namespace chrono = std::chrono;
using apps_test::run_host;
using apps_test::ScratchDir;

// The calendar operators join the three numbers without checking them, so a day such as 31
// February would build an invalid date and not fail here. A case must therefore name a real day.
constexpr chrono::year_month_day on(int year, unsigned month, unsigned day) {
  return chrono::year{year} / chrono::month{month} / chrono::day{day};
}

// The day is passed in and not read from the clock, so the expected text is the same whenever the
// suite runs. Results come back in the DD/MM/YYYY form that a user would type.
TEST(BatchDates, RelativeFormsCountFromTheDayTheRunStarts) {
  // The rows sit on calendar edges. From 1 March, yesterday is 28/02 in 2027 but 29/02 in the leap
  // year 2028; today-31 from 31/01/2027 crosses the year to 31/12/2026; month-end on the last day
  // of a month stays on that day. The last row shows a full date passing through unchanged,
  // whatever today is.
  const struct {
    const char* value;
    chrono::year_month_day today;
    const char* typed;
  } cases[] = {
      {"today", on(2026, 12, 19), "19/12/2026"},    {"tomorrow", on(2026, 12, 31), "01/01/2027"},
      {"yesterday", on(2027, 3, 1), "28/02/2027"},  {"yesterday", on(2028, 3, 1), "29/02/2028"},
      {"today+2", on(2026, 12, 30), "01/01/2027"},  {"today-31", on(2027, 1, 31), "31/12/2026"},
      {"today+0", on(2026, 12, 19), "19/12/2026"},  {"month-start", on(2026, 12, 19), "01/12/2026"},
      {"month-end", on(2026, 11, 3), "30/11/2026"}, {"month-end", on(2028, 2, 10), "29/02/2028"},
      {"month-end", on(2027, 2, 28), "28/02/2027"}, {"05/01/2027", on(2026, 12, 19), "05/01/2027"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(app::resolve_batch_date("from", c.value, c.today), c.typed);
  }
}

// Each value is a near miss of an accepted form: wrong case, a missing or non-numeric count,
// spaces, a doubled sign, a count that is too large, year first, a day of one digit, an offset on
// month-start. Matching is thus exact, and the refusal must teach the user the forms.
TEST(BatchDates, AnyOtherFormIsRefusedNamingTheAcceptedOnes) {
  for (const char* value : {"", "Tomorrow", "today+", "today+x", "today + 1", "today+-1", "today+99999", "2026-12-01",
                            "1/12/2026", "month-start+1", "next-month"}) {
    SCOPED_TRACE(value);
    try {
      (void)app::resolve_batch_date("to", value, on(2026, 12, 19));
      // Reached only when no exception came. It records the failure without leaving the test, so
      // the remaining values are still tried.
      ADD_FAILURE() << "accepted";
    } catch (const app::UsageError& error) {
      const std::string message = error.what();
      // The value is expected between quotes after its option, so that even the empty one is
      // visible, as --to ''.
      EXPECT_NE(message.find("--to '" + std::string(value) + "'"), std::string::npos) << message;
      for (const char* form :
           {"DD/MM/YYYY", "today", "tomorrow", "yesterday", "today+N", "today-N", "month-start", "month-end"}) {
        EXPECT_NE(message.find(form), std::string::npos) << form << " in " << message;
      }
    }
  }
  // From the command line: status 2 and the forms on standard error.
  ScratchDir dir;
  // The Portuguese word for tomorrow is not one of the accepted words, so the run must stop at its
  // options.
  const auto run = run_host({"report", "--from", "amanhã", "--out", (dir.path() / "x.csv").string()});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("today+N"), std::string::npos) << run.err;
  // The date has to be refused before the output is opened; otherwise a failed run would leave an
  // empty file, or replace a good one.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "x.csv"));
}

// The temporary stream is closed at the end of the statement, so a program started on the next
// line reads the whole text. Writing again to the same path replaces its content. The folder must
// already exist, as an ofstream creates none.
void write(const std::filesystem::path& file, const std::string& text) { std::ofstream(file) << text; }

TEST(JobFile, KeysBecomeTheOptionsTheyName) {
  ScratchDir dir;
  const auto job = dir.path() / "etiquetas.ini";
  // One file gathers what a reader must skip or trim: a byte order mark, both kinds of comment
  // line, the section header, and blanks around a key and its value. The key with nothing after
  // its equals sign must survive as an option with an empty value.
  write(job,
        "\xEF\xBB\xBF# labels for tonight\n[report]\nfrom = tomorrow\n  to=tomorrow  \n"
        "variant = Etiquetas de administração\n; printed on the default printer\nprint =\n");
  // Each key becomes a single word with its value attached, in file order. Attaching keeps a value
  // with spaces in one piece and lets the empty print value be told from a missing one.
  EXPECT_EQ(app::job_arguments(job), (std::vector<std::string>{"--from=tomorrow", "--to=tomorrow",
                                                               "--variant=Etiquetas de administração", "--print="}));
  // The word --job and its path disappear and the four words of the file stand in the list with
  // the typed ones, so the ordinary option parser needs to know nothing about jobs.
  EXPECT_EQ(app::expand_job({"--branch", "0002", "--job", job.string()}),
            (std::vector<std::string>{"--branch", "0002", "--from=tomorrow", "--to=tomorrow",
                                      "--variant=Etiquetas de administração", "--print="}));
  // The attached spelling is expanded too: one word goes in and the file's four come out.
  EXPECT_EQ(app::expand_job({"--job=" + job.string()}).size(), 4u);

  // Each text breaks one rule and is paired with a fragment of its message. The last three rows
  // have no section header, yet the complaint is about the key or the missing equals sign, not
  // about the header. A job naming another job is refused, so jobs do not nest.
  const struct {
    const char* text;
    const char* message;
  } faults[] = {
      {"[database]\nfrom = today\n", "the only section of a job is [report]"},
      {"from today\n", ":1: expected option = value"},
      {"--from = today\n", "without dashes"},
      {"job = other.ini\n", "can not name another job"},
  };
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.text);
    write(job, fault.text);
    try {
      (void)app::job_arguments(job);
      ADD_FAILURE() << "accepted";
    } catch (const app::UsageError& error) {
      EXPECT_NE(std::string(error.what()).find(fault.message), std::string::npos) << error.what();
    }
  }
  // A job that can not be read raises the same exception type as a faulty one, so a caller has one
  // kind of error to handle.
  EXPECT_THROW((void)app::job_arguments(dir.path() / "missing.ini"), app::UsageError);
  EXPECT_THROW((void)app::expand_job({"--job", job.string(), "--job", job.string()}), app::UsageError);
}

// A job's values read as a settings file's do: an inline comment after
// white space ends the value, double quotes keep what is inside them.
TEST(JobFile, ValuesAreReadAsInASettingsFile) {
  ScratchDir dir;
  const auto job = dir.path() / "etiquetas.ini";
  // A semicolon or hash ends an unquoted value only after a space or tab, which is why
  // /srv/a;b#c.pdf stays whole. Inside quotes blanks are kept and a doubled quote stands for one.
  // The last two rows are refused: one quote is never closed, and the other is followed by text
  // that is not a comment.
  const struct {
    const char* line;
    const char* word;  // nullptr: refused
  } cases[] = {
      {"variant = Etiquetas de administração   ; the night's labels", "--variant=Etiquetas de administração"},
      {"variant = Etiquetas\t# the night's labels", "--variant=Etiquetas"},
      {"out = \"/srv/etiquetas ; noite.pdf\"  ; quoted", "--out=/srv/etiquetas ; noite.pdf"},
      {"out = /srv/a;b#c.pdf", "--out=/srv/a;b#c.pdf"},
      {"print =   ; the configured printer", "--print="},
      {"variant = \"say \"\"hi\"\"\"", "--variant=say \"hi\""},
      {"variant = \" padded \"", "--variant= padded "},
      {"variant = \"open", nullptr},
      {"variant = \"closed\" and more", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    write(job, std::string(c.line) + "\n");
    if (c.word == nullptr) {
      try {
        (void)app::job_arguments(job);
        ADD_FAILURE() << "accepted";
      } catch (const app::UsageError& error) {
        EXPECT_NE(std::string(error.what()).find(job.string() + ":1: "), std::string::npos) << error.what();
      }
    } else {
      // The whole list is compared, so a comment that leaked into a second word would fail as well
      // as a wrong value.
      EXPECT_EQ(app::job_arguments(job), std::vector<std::string>{c.word});
    }
  }
}

// A job file loads no library but the module installed (here: built) with
// the program, whether it names one itself or through a settings file it
// names; a module typed on the command line, or named by the site's
// settings, is not the job's.
TEST(JobFile, AJobLoadsOnlyTheModuleInstalledWithTheProgram) {
  ScratchDir dir;
  const auto elsewhere = dir.path() / "elsewhere.so";
  // A real library that is not a module, copied away from the program's folder. It serves as a
  // probe: if it is ever opened, the run says that an export is missing.
  std::filesystem::copy_file(VMQ_TEST_NOT_A_MODULE, elsewhere);
  const auto installed = std::filesystem::path(VMQ35000_EXECUTABLE).parent_path() / "Pkg_VMQ35000.so";
  const auto settings = dir.path() / "site.ini";
  write(settings, "[module]\npath = " + elsewhere.string() + "\n");
  // The job is otherwise complete, with one day and an output file, so a case whose module is
  // accepted can run to the end and return 0.
  const std::string period = "from = 01/12/2026\nto = 01/12/2026\nout = " + (dir.path() / "m.csv").string() + "\n";
  const auto job = dir.path() / "job.ini";
  const auto plain = dir.path() / "plain.ini";
  write(plain, "[session]\nbranch = 0001\n");
  // This file plays the site's settings. It is found only through the environment given to the
  // last case; the other cases do not get that variable.
  std::filesystem::create_directories(dir.path() / "xdg" / "vmq35000");
  write(dir.path() / "xdg" / "vmq35000" / "vmq35000.ini", "[module]\npath = " + elsewhere.string() + "\n");
  const std::vector<std::string> site{"XDG_CONFIG_DIRS=" + (dir.path() / "xdg").string()};
  const std::string refused = "um job carrega só o módulo instalado com o programa";
  const std::string opened = "does not export IniProc";  // the library was loaded: its code ran
  // Three outcomes are told apart: 2 when the module is refused, 1 when the probe was opened and
  // proved not to be a module, 0 when the installed module ran. An empty expected text is found in
  // any output, so in those rows the status alone decides.
  const struct {
    const char* what;
    std::string job;
    std::vector<std::string> typed;
    std::vector<std::string> environment;
    int status;
    std::string said;
  } cases[] = {
      {"the job's module, elsewhere", "module = " + elsewhere.string() + "\n" + period, {}, {}, 2, refused},
      {"through the job's settings file", "config = " + settings.string() + "\n" + period, {}, {}, 2, refused},
      {"the job's module, the installed one", "module = " + installed.string() + "\n" + period, {}, {}, 0, ""},
      {"typed on the command line", period, {"--module", elsewhere.string()}, {}, 1, opened},
      {"typed over the job's settings file",
       "config = " + settings.string() + "\n" + period,
       {"--module", installed.string()},
       {},
       0,
       ""},
      {"named by the site's settings", "config = " + plain.string() + "\n" + period, {}, site, 1, opened},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write(job, c.job);
    std::vector<std::string> args{"report", "--job", job.string()};
    // The typed words follow the job. In the row that types the installed module, they win over
    // the path that the job's settings file names, and the run succeeds.
    args.insert(args.end(), c.typed.begin(), c.typed.end());
    apps_test::RunExtras extras;
    extras.environment = c.environment;
    const auto run = apps_test::run_host_with(args, extras);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    // Refusing is not enough if the library was opened first, since loading a library can already
    // run its code. The message of an opened library must therefore be absent.
    if (c.said == refused) {
      EXPECT_EQ(run.err.find(opened), std::string::npos) << run.err;
    }
  }
}

// The ExecStart line of the unit the package installs, as words.
std::vector<std::string> unit_command_line() {
  std::ifstream in(VMQ_REPORT_UNIT);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.starts_with("ExecStart=")) continue;
    // The prefix ExecStart= is 10 characters long, so the rest is the command. It is split at
    // white space only, without systemd's quoting rules, which suits a line of plain words. The
    // first such line of the unit is the one returned.
    std::istringstream words(line.substr(10));
    std::vector<std::string> command;
    for (std::string word; words >> word;) command.push_back(word);
    return command;
  }
  // Without an ExecStart line the list is empty, and the caller's check for four words stops the
  // test.
  return {};
}

// Takes the command from the unit itself and not from a copy, so a change to the unit that breaks
// scheduled runs shows here. The same report is then made from a job and from typed options, and
// the files are compared.
TEST(ScheduledReport, TheUnitsJobGivesTheFileItsOptionsGive) {
  const auto command = unit_command_line();
  // Stops the test on any other length, because the lines below index the four words directly.
  ASSERT_EQ(command.size(), 4u) << VMQ_REPORT_UNIT;
  // The folder depends on where the package is installed, so only an absolute path with the right
  // ending is required.
  EXPECT_TRUE(command[0].starts_with("/") && command[0].ends_with("/bin/vmq35000")) << command[0];
  EXPECT_EQ(command[1], "report");
  EXPECT_EQ(command[2], "--job");
  // In a systemd template unit, %i stands for the instance name: an instance called noite would
  // read /etc/vmq35000/jobs/noite.ini.
  EXPECT_EQ(command[3], "/etc/vmq35000/jobs/%i.ini");

  ScratchDir dir;
  const auto jobs = dir.path() / "jobs";
  std::filesystem::create_directory(jobs);
  const auto by_job = dir.path() / "by-job.csv";
  const auto by_options = dir.path() / "by-options.csv";
  write(jobs / "noite.ini",
        "[report]\nfrom = 01/12/2026\nto = 03/12/2026\ntime-from = 22:00\ntime-to = 06:00\n"
        "services = UTI01,CLM01\nvariant = Consolidado para preparo\nout = " +
            by_job.string() + "\n");
  // The unit's words, with the instance named and the jobs' folder here.
  std::vector<std::string> args(command.begin() + 1, command.end());
  // Only the part up to %i is replaced, so the .ini ending still comes from the unit:
  // /etc/vmq35000/jobs/%i.ini becomes noite.ini in the scratch jobs folder.
  args.back() = std::regex_replace(args.back(), std::regex("^/etc/vmq35000/jobs/%i"), (jobs / "noite").string());
  const auto scheduled = run_host(args);
  ASSERT_EQ(scheduled.status, 0) << scheduled.err;
  const auto typed =
      run_host({"report", "--from", "01/12/2026", "--to", "03/12/2026", "--time-from", "22:00", "--time-to", "06:00",
                "--services", "UTI01,CLM01", "--variant", "Consolidado para preparo", "--out", by_options.string()});
  ASSERT_EQ(typed.status, 0) << typed.err;
  const auto expected = apps_test::read_file(by_options);
  // Two empty files would also be equal. Asking for more than two lines makes sure that the
  // comparison below is about real rows.
  EXPECT_GT(std::count(expected.begin(), expected.end(), '\n'), 2) << expected;
  EXPECT_EQ(apps_test::read_file(by_job), expected);

  // A run that fails leaves a non-zero status for systemd to record.
  write(jobs / "noite.ini",
        "[report]\nfrom = 01/12/2026\nto = 03/12/2026\nservices = NADA1\nout = " + by_job.string() + "\n");
  // The words stay the same and only the job's text at that path has changed. Failing while making
  // the report gives 1; the unaccepted date in the next job gives 2, the status of a usage error.
  EXPECT_EQ(run_host(args).status, 1);
  write(jobs / "noite.ini", "[report]\nfrom = depois de amanhã\nout = " + by_job.string() + "\n");
  EXPECT_EQ(run_host(args).status, 2);
  // The same option in the job and on the command line is refused.
  auto twice = args;
  twice.insert(twice.end(), {"--from", "01/12/2026"});
  EXPECT_EQ(run_host(twice).status, 2);
}

// Every run says what its output holds; a period without rows is told,
// and a job (which nobody watches) says it with its status: 3 when it
// was told to output nothing then, 4 when it output an empty report.
TEST(ScheduledReport, ARunSaysWhatItOutputAndAnEmptyJobDoesNotLookLikeAGoodOne) {
  ScratchDir dir;
  const auto file = [&](const char* name) { return (dir.path() / name).string(); };
  // Writes the job when the table is built and returns the words that run it, so every job file
  // exists before the first case runs.
  const auto job = [&](const char* name, const std::string& keys) {
    const auto path = dir.path() / name;
    write(path, "[report]\n" + keys);
    return std::vector<std::string>{"report", "--job", path.string()};
  };
  const std::string december = "from = 01/12/2026\nto = 31/12/2026\n";
  const std::string empty_day = "from = 01/01/2001\nto = 01/01/2001\n";
  // The same empty day is asked for in three ways: typed it returns 0 with a warning, as a job 4
  // with the file still written, and as a job told to skip 3 with nothing left behind. The row
  // that skips but has rows shows that the option changes nothing when there is something to
  // output.
  const struct {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string said;         // a regular expression over standard output
    bool warned;              // "no rows" on standard error
    std::string written;      // a file the run leaves; empty: none looked for
    std::string not_written;  // a file it must not leave
  } cases[] = {
      {"rows of the map",
       {"report", "--from", "01/12/2026", "--to", "31/12/2026", "--out", file("mapa.csv")},
       0,
       "saved to " + file("mapa.csv") + ": [1-9][0-9]* rows\n",
       false,
       file("mapa.csv"),
       ""},
      {"labels on pages",
       job("etiquetas.ini", december + "variant = Etiquetas de administração\nout = " + file("etiquetas.pdf") + "\n"),
       0, "saved to " + file("etiquetas.pdf") + ": [1-9][0-9]* labels on [1-9][0-9]* pages?\n", false,
       file("etiquetas.pdf"), ""},
      {"typed, no rows",
       {"report", "--from", "01/01/2001", "--to", "01/01/2001", "--out", file("vazio.csv")},
       0,
       ": 0 rows\n",
       true,
       file("vazio.csv"),
       ""},
      {"a job, no rows", job("vazio.ini", empty_day + "out = " + file("vazio-job.pdf") + "\n"), 4, ": 0 rows", true,
       file("vazio-job.pdf"), ""},
      {"a job, no rows, told to skip",
       job("pular.ini", empty_day + "if-empty = skip\nprint-pdf = " + file("impresso.pdf") + "\nprint =\n"), 3,
       "no rows from 01/01/2001 to 01/01/2001: nothing printed", false, "", file("impresso.pdf")},
      {"told to skip, rows there",
       {"report", "--from", "01/12/2026", "--to", "31/12/2026", "--if-empty", "skip", "--out", file("cheio.csv")},
       0,
       ": [1-9][0-9]* rows\n",
       false,
       file("cheio.csv"),
       ""},
      {"not a choice", {"report", "--if-empty", "never", "--out", file("x.csv")}, 2, "", false, "", file("x.csv")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto run = run_host(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    // The text is searched as a pattern, so a count such as [1-9][0-9]* accepts any number but
    // zero and does not tie the test to the sample data.
    EXPECT_TRUE(std::regex_search(run.out, std::regex(c.said))) << run.out;
    // Compares presence with expectation in both directions: a needless warning fails the case as
    // surely as a missing one.
    EXPECT_EQ(run.err.find("warning: no rows") != std::string::npos, c.warned) << run.err;
    if (!c.written.empty()) {
      EXPECT_TRUE(std::filesystem::exists(c.written));
    }
    if (!c.not_written.empty()) {
      EXPECT_FALSE(std::filesystem::exists(c.not_written));
    }
  }
}

// The unit's setting `key`, as written in the unit the package installs.
std::string unit_setting(const std::string& key) {
  std::ifstream in(VMQ_REPORT_UNIT);
  // The equals sign is part of the match, so a longer key that begins with the same letters is not
  // taken. The first match wins, and a key that is absent gives an empty text.
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
  return {};
}

// The job as the unit runs it, as far as a machine without systemd shows
// it: the unit's umask, its working folder, the journal as the only log.
// The output is the service's alone and its record is in the journal.
TEST(ScheduledReport, UnderTheUnitsSettingsTheOutputIsPrivateAndOnRecord) {
  const auto umask_text = unit_setting("UMask");
  // Checked before use: an absent setting would be empty, and the conversion to a number further
  // down would throw on it.
  ASSERT_EQ(umask_text, "0077");
  ASSERT_EQ(unit_setting("StateDirectory"), "vmq35000");
  ASSERT_EQ(unit_setting("WorkingDirectory"), "/var/lib/vmq35000");

  ScratchDir root;
  // Stands in for /var/lib/vmq35000 below the scratch root, and must exist because the run starts
  // in it.
  const auto state = root.path() / "var" / "lib" / "vmq35000";
  std::filesystem::create_directories(state);
  // Created before the run, at the journal socket's usual path but below the scratch root, so that
  // the record of the output has somewhere to arrive.
  test_system_log::SystemLogStub journal(root.path() / "run" / "systemd" / "journal" / "socket");
  const auto job = root.path() / "noite.ini";
  // The output name is relative on purpose: it must land in the working folder that the unit sets.
  write(job, "[report]\nfrom = 01/12/2026\nto = 03/12/2026\nout = mapa.pdf\n");

  // Base 8 matters: 0077 takes every right from group and others, so a file asked for as 0666 is
  // created as 0600. The mask belongs to the whole process and is inherited by the program started
  // below. It is put back right after the run, before any check can leave the test.
  const mode_t saved = ::umask(static_cast<mode_t>(std::stoi(umask_text, nullptr, 8)));
  apps_test::RunExtras extras;
  extras.environment = {"VMQ35000_TEST_ROOT=" + root.path().string(), "HOME=" + state.string()};
  const auto run = apps_test::run_host_with({"report", "--job", job.string()}, extras, state);
  ::umask(saved);

  ASSERT_EQ(run.status, 0) << run.err;
  const auto pdf = state / "mapa.pdf";
  ASSERT_TRUE(std::filesystem::exists(pdf)) << run.out;
  const auto perms = std::filesystem::status(pdf).permissions();
  EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);
  // Waits for the record before looking at it; at() throws if none came, so the checks below never
  // read a missing element.
  const auto record = journal.wait_for(1).at(0);
  // The job said only mapa.pdf, but the record must hold the full path, since a relative name
  // means nothing to a later reader. The closing line break makes the match cover the whole field.
  EXPECT_NE(record.find("VMQ_DESTINATION=" + pdf.string() + "\n"), std::string::npos) << record;
  EXPECT_NE(record.find("VMQ_RESULT=done\n"), std::string::npos) << record;
}

}  // namespace

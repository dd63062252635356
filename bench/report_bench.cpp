// Throughput and peak memory of the report outputs against the raw engine.
// Every measurement runs in its own child process, so ru_maxrss of that
// child is the peak of that output alone.
//
//   report_bench --db FILE --definition VMQ350.json --out-dir DIR
//                [--branch 0001] [--only floor,sqlite3,capi,bare-xlsx,bare-pdf,csv,xlsx,pdf,png,preview]
//
// "floor" is query_floor (built next to this program): the statement
// stepped and nothing else. Every output is also told as a ratio to it.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bare_loops.h"
#include "host/db/date_time.h"
#include "host/report/engine/report_engine.h"
#include "host/report/pages/paged_document.h"

namespace {

struct Options {
  std::string db, definition, out_dir, branch{"0001"};
  std::vector<std::string> only{"floor", "sqlite3", "capi", "bare-xlsx", "bare-pdf", "csv",
                                "xlsx",  "html",    "pdf",  "png",       "preview"};
};

// One statement parameter, named without its colon, which exec_sqlite3 puts in front. The values
// must match those in set_params, or the shell and the report outputs would select different rows
// and their ratios would mean nothing.
struct Filter {
  const char* name;
  const char* sql_literal;  // for the sqlite3 shell's .parameter
};

// The widest selection: every row of the branch.
const Filter kFilters[] = {
    {"P_DTINI", "'1900-01-01'"}, {"P_DTFIN", "'2999-12-31'"},
    {"P_CDSERVFILI", "''"},      {"P_TCDSERVFILI", "'T'"},
    {"P_CDDIETPAD", "''"},       {"P_TCDDIETPAD", "'T'"},
    {"P_HRCONSCONFINI", "0.0"},  {"P_HRCONSCONFFIM", "23.98333333"},
    {"P_DTINIMAIOR", "'N'"},     {"P_HRPREPARO", "1.0"},
};

// Cuts at commas and keeps blanks: "a,,b" gives three items, the middle one empty, which main then
// refuses as an unknown output. A trailing comma adds no item, and an empty text gives an empty
// list.
std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> items;
  std::stringstream stream(text);
  for (std::string item; std::getline(stream, item, ',');) items.push_back(item);
  return items;
}

// Binds the same selection as kFilters, but as typed values. A name not listed gets an empty
// string, which is how P_CDSERVFILI and P_CDDIETPAD get theirs, so a new date or number parameter
// needs a branch of its own.
void set_params(const Options& options, host::db::TParams& params) {
  for (auto& param : params) {
    const auto& name = param.Name();
    if (name == "P_DTINI")
      param.AsDateTime(host::EncodeDate(1900, 1, 1));
    else if (name == "P_DTFIN")
      param.AsDateTime(host::EncodeDate(2999, 12, 31));
    else if (name == "P_CDFILIAL")
      param.AsString(options.branch);
    else if (name == "P_TCDSERVFILI" || name == "P_TCDDIETPAD")
      param.AsString("T");
    else if (name == "P_HRCONSCONFINI")
      param.AsFloat(0.0);
    else if (name == "P_HRCONSCONFFIM")
      param.AsFloat(23.98333333);
    else if (name == "P_DTINIMAIOR")
      param.AsString("N");
    else if (name == "P_HRPREPARO")
      param.AsFloat(1.0);
    else
      param.AsString("");
  }
}

// Produces one report output and returns its row count, or -1 when a preview image is null.
// measure calls it only in a forked child, so each QGuiApplication made here has a process to
// itself.
long long run_report(const Options& options, const std::string& what) {
  int argc = 1;
  char name[] = "report_bench";
  char* argv[] = {name, nullptr};
  // The platform is chosen when QGuiApplication is constructed, so this must come first. The last
  // argument, 0, keeps a value already set in the environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication application(argc, argv);
  host::db::ConnectionSettings settings;
  settings.database = options.db;
  auto connection = host::db::open_connection(settings);
  const auto definition = host::report::load_definition(options.definition);
  host::report::RunContext context;
  context.connection = connection.get();
  context.before_query = [&](const host::report::QueryDefinition&, host::db::TParams& params) {
    set_params(options, params);
  };
  context.lookup = [&](std::string_view, std::string_view field) -> std::optional<std::string> {
    return field == "CDFILIAL" ? std::optional<std::string>(options.branch) : std::nullopt;
  };
  // As the programs run a report: with a front end that hears of progress
  // and may cancel (which also sets the engine's busy handler on each step).
  context.progress = [](std::int64_t) { return true; };
  if (what == "png") {
    return host::report::render_png_pages(definition, context, options.out_dir + "/bench-png").rows;
  }
  if (what == "preview") {
    // What the desktop preview does: read the rows, then show page 1 (and
    // one from the middle, as a user paging on would).
    const auto start = std::chrono::steady_clock::now();
    host::report::PagedDocument document(definition, context);
    const auto read = std::chrono::steady_clock::now();
    const auto first = document.page_image(1, 96);
    const auto shown = std::chrono::steady_clock::now();
    // One page gives 1 / 2 = 0, which max lifts to page 1; nine pages give page 4.
    const auto middle = document.page_image(std::max(1, document.pages() / 2), 96);
    const auto again = std::chrono::steady_clock::now();
    auto seconds = [](auto from, auto to) { return std::chrono::duration<double>(to - from).count(); };
    std::printf(
        "  preview: %d pages; first page %.3f s after the rows were read (reading took %.2f s), "
        "a middle page %.3f s\n",
        document.pages(), seconds(read, shown), seconds(start, read), seconds(shown, again));
    // The child leaves through _exit, which does not flush stdio, so without this the line would
    // be lost whenever stdout is a pipe or a file.
    std::fflush(stdout);
    return first.isNull() || middle.isNull() ? -1 : document.rows();
  }
  return host::report::save_report(definition, context, options.out_dir + "/bench." + what).rows;
}

std::string main_sql(const Options& options) {
  return host::report::load_definition(options.definition).main_query().sql;
}

// The sqlite3 shell's own CSV export of the same statement and values. The
// shell evaluates a .parameter value as SQL once its own quoting is gone, so
// a text literal needs both: "'0001'".
[[noreturn]] void exec_sqlite3(const Options& options) {
  const auto script = options.out_dir + "/bench-sqlite3.sql";
  {
    // The block closes the stream, which writes out the script before it is opened again for
    // reading. A successful exec runs no destructors, so an unflushed tail would be lost.
    std::ofstream file(script);
    file << ".parameter init\n";
    for (const auto& filter : kFilters)
      file << ".parameter set :" << filter.name << " \"" << filter.sql_literal << "\"\n";
    // For branch 0001 the shell reads "'0001'", strips the double quotes and evaluates '0001' as
    // text. Without the inner quotes it would become the number 1 and lose its leading zeros.
    file << ".parameter set :P_CDFILIAL \"'" << options.branch << "'\"\n";
    file << main_sql(options) << ";\n";
  }
  const int input = ::open(script.c_str(), O_RDONLY);
  const int output = ::open((options.out_dir + "/bench-sqlite3.csv").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Any non-zero status makes measure mark the output as failed. _exit skips the exit handlers and
  // the stdio buffers copied from the parent.
  if (input < 0 || output < 0) ::_exit(126);
  ::dup2(input, 0);
  ::dup2(output, 1);
  ::execlp("sqlite3", "sqlite3", "-csv", "-readonly", options.db.c_str(), static_cast<char*>(nullptr));
  std::perror("sqlite3");
  ::_exit(127);
}

// The step-only floor, a program of its own so that its start is counted as
// every output's is; it prints the rows it stepped.
[[noreturn]] void exec_floor(const Options& options) {
  // The link names the running binary, so query_floor is found beside it whatever the working
  // directory or PATH; /proc ties this to Linux.
  const auto self = std::filesystem::read_symlink("/proc/self/exe");
  const auto program = (self.parent_path() / "query_floor").string();
  const int output = ::open((options.out_dir + "/bench-floor.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (output < 0) ::_exit(126);
  ::dup2(output, 1);
  ::execl(program.c_str(), "query_floor", "--db", options.db.c_str(), "--definition", options.definition.c_str(),
          "--branch", options.branch.c_str(), static_cast<char*>(nullptr));
  std::perror(program.c_str());
  ::_exit(127);
}

long long count_lines(const std::string& file) {
  std::ifstream input(file, std::ios::binary);
  long long lines = 0;
  char buffer[1 << 16];
  // The last read comes up short and fails, yet gcount still tells what it got. For 70,000 bytes
  // the first pass takes 65,536, the second fails with 4,464 that are still counted, and the third
  // gets 0 and ends the loop.
  while (input.read(buffer, sizeof buffer) || input.gcount() > 0) {
    for (std::streamsize i = 0; i < input.gcount(); ++i) lines += buffer[i] == '\n';
  }
  return lines;
}

struct Measurement {
  std::string what;
  long long rows{-1};
  double seconds{0};
  double cpu_seconds{0};  // user + system: steadier than wall time on a busy machine
  long peak_kib{0};
  long long bytes{0};
  long long files{1};  // PNG pages: the pages written, `bytes` all of them
  bool ok{false};
};

// Runs one output in a forked child and gathers what it cost. The child either becomes another
// program (sqlite3, floor) or runs the writer itself and sends its row count back through the
// pipe. The parent takes the time and resource usage once the child has ended, and only then reads
// the rows and file sizes, so this bookkeeping is not timed.
Measurement measure(const Options& options, const std::string& what) {
  int channel[2];
  if (::pipe(channel) != 0) return {what};
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    // Neither call returns: the child is replaced or exits. Nothing goes into the pipe, so the
    // rows of these two are taken from their output files further down.
    if (what == "sqlite3") exec_sqlite3(options);
    if (what == "floor") exec_floor(options);
    long long rows = -1;
    try {
      const bench::Query query{options.db, main_sql(options), options.branch};
      if (what == "capi")
        rows = bench::bare_csv(query, options.out_dir + "/bench-capi.csv");
      else if (what == "bare-xlsx")
        rows = bench::bare_xlsx(query, options.out_dir + "/bench-bare.xlsx");
      else if (what == "bare-pdf")
        rows = bench::bare_qt_pdf(query, options.out_dir + "/bench-bare.pdf");
      else
        rows = run_report(options, what);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "%s: %s\n", what.c_str(), error.what());
    }
    // Raw bytes are enough, as both ends are the same program. The child ends here through _exit,
    // so it does not go on into the parent's half of this function or main's loop.
    if (::write(channel[1], &rows, sizeof rows) != sizeof rows) ::_exit(3);
    ::_exit(rows >= 0 ? 0 : 1);
  }
  ::close(channel[1]);
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  // Taken after the child has ended, so process start and shutdown are counted for every output
  // alike.
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  Measurement result{what};
  long long rows = -1;
  // A child that wrote nothing gives end of file here and not a hang, because the parent closed
  // its own write end before waiting.
  if (::read(channel[0], &rows, sizeof rows) != sizeof rows) rows = -1;
  ::close(channel[0]);
  // Each name main accepts needs an entry, since at throws for a missing one. For png the sizes
  // come from the whole directory instead of the page named here.
  static const std::map<std::string, std::string> files{
      {"floor", "bench-floor.txt"},     {"sqlite3", "bench-sqlite3.csv"},
      {"capi", "bench-capi.csv"},       {"csv", "bench.csv"},
      {"xlsx", "bench.xlsx"},           {"html", "bench.html"},
      {"bare-xlsx", "bench-bare.xlsx"}, {"pdf", "bench.pdf"},
      {"bare-pdf", "bench-bare.pdf"},   {"png", "bench-png/page-0001.png"},
      {"preview", "bench.pdf"}};
  const auto file = options.out_dir + "/" + files.at(what);
  if (what == "sqlite3") rows = count_lines(file);
  if (what == "floor") std::ifstream(file) >> rows;
  result.rows = rows;
  result.seconds = seconds;
  result.peak_kib = usage.ru_maxrss;
  auto seconds_of = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  result.cpu_seconds = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
  if (what == "png") {
    result.files = 0;
    std::error_code error;
    // With an error code, a missing directory yields no entries instead of throwing, which leaves
    // files and bytes at 0.
    for (const auto& page : std::filesystem::directory_iterator(options.out_dir + "/bench-png", error)) {
      result.bytes += static_cast<long long>(page.file_size(error));
      ++result.files;
    }
  } else {
    std::ifstream size(file, std::ios::binary | std::ios::ate);
    result.bytes = size ? static_cast<long long>(size.tellg()) : 0;
  }
  // A child killed by a signal has no exit status to read, hence WIFEXITED first; a zero exit
  // without a row count is no result either.
  result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && rows >= 0;
  return result;
}

}  // namespace

namespace {

// Each output against the baseline it is judged by, both from this run.
struct Ratio {
  const char* output;
  const char* baseline;
};
constexpr Ratio kRatios[] = {
    {"csv", "floor"},   {"xlsx", "floor"},    {"html", "floor"},     {"pdf", "floor"},
    {"png", "floor"},   {"preview", "floor"}, {"sqlite3", "floor"},  {"capi", "floor"},
    {"csv", "sqlite3"}, {"csv", "capi"},      {"xlsx", "bare-xlsx"}, {"pdf", "bare-pdf"},
    {"pdf", "capi"},    {"png", "bare-pdf"},  {"png", "capi"},       {"preview", "capi"},
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i], value = argv[i + 1];
    if (name == "--db")
      options.db = value;
    else if (name == "--definition")
      options.definition = value;
    else if (name == "--out-dir")
      options.out_dir = value;
    else if (name == "--branch")
      options.branch = value;
    else if (name == "--only")
      options.only = split(value);
    else {
      std::fprintf(stderr, "report_bench: unknown option %s\n", name.c_str());
      return 2;
    }
  }
  if (options.db.empty() || options.definition.empty() || options.out_dir.empty()) {
    std::fprintf(stderr,
                 "usage: report_bench --db FILE --definition VMQ350.json --out-dir DIR [--branch 0001] "
                 "[--only floor,sqlite3,capi,bare-xlsx,bare-pdf,csv,xlsx,pdf,png,preview]\n");
    return 2;
  }
  std::printf("%-30s %10s %9s %9s %12s %12s %10s\n", "output", "rows", "seconds", "cpu s", "rows/s", "peak RSS MiB",
              "file MiB");
  static const std::map<std::string, std::string> labels{{"floor", "statement steps only (floor)"},
                                                         {"sqlite3", "sqlite3 -csv (baseline)"},
                                                         {"capi", "SQLite C API CSV loop (base)"},
                                                         {"bare-xlsx", "libxlsxwriter loop (baseline)"},
                                                         {"bare-pdf", "QPdfWriter loop (baseline)"},
                                                         {"csv", "report CSV"},
                                                         {"xlsx", "report XLSX"},
                                                         {"html", "report HTML"},
                                                         {"pdf", "report PDF (and print to PDF)"},
                                                         {"png", "report PNG pages"},
                                                         {"preview", "preview: rows read, page 1 shown"}};
  std::map<std::string, Measurement> measured;
  int failures = 0;
  for (const auto& what : options.only) {
    // Checked before measure, whose file table would throw on such a name. The run ends here,
    // after the outputs listed earlier have been measured and printed.
    if (!labels.contains(what)) {
      std::fprintf(stderr, "report_bench: unknown output %s\n", what.c_str());
      return 2;
    }
    const auto m = measure(options, what);
    if (!m.ok) ++failures;
    // emplace keeps the first result, so an output listed twice is run and printed twice, but its
    // ratios use the first run.
    measured.emplace(what, m);
    std::printf("%-30s %10lld %9.2f %9.2f %12.0f %12.1f %10.1f%s\n", labels.at(what).c_str(), m.rows, m.seconds,
                m.cpu_seconds, m.seconds > 0 ? static_cast<double>(m.rows) / m.seconds : 0.0,
                static_cast<double>(m.peak_kib) / 1024.0, static_cast<double>(m.bytes) / (1024.0 * 1024.0),
                m.ok ? "" : "  FAILED");
    // Kilobytes here are 1,000 bytes, unlike the MiB above. The test on files avoids dividing by
    // zero when no page was written.
    if (what == "png" && m.files > 0)
      std::printf("  %lld pages, %.1f KB a page\n", m.files,
                  static_cast<double>(m.bytes) / 1000.0 / static_cast<double>(m.files));
    std::fflush(stdout);
  }
  std::printf("\n%-30s %-30s %14s %14s\n", "output", "against", "time ratio", "cpu ratio");
  for (const auto& ratio : kRatios) {
    const auto output = measured.find(ratio.output);
    const auto baseline = measured.find(ratio.baseline);
    if (output == measured.end() || baseline == measured.end() || !output->second.ok || !baseline->second.ok) continue;
    // Above 1 the output is slower than its baseline: 3 s against 2 s prints 1.50.
    std::printf("%-30s %-30s %14.2f %14.2f\n", labels.at(ratio.output).c_str(), labels.at(ratio.baseline).c_str(),
                output->second.seconds / baseline->second.seconds,
                output->second.cpu_seconds / baseline->second.cpu_seconds);
  }
  return failures == 0 ? 0 : 1;
}

// The bundled variants of VMQ350 on the sample database, run as a user
// runs them: chosen in cbbReportNames (driver) or with --variant (batch),
// written in every format, and held against the map's own rows.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>

#include "run_host.h"

namespace {

namespace fs = std::filesystem;
using apps_test::run_host;
using apps_test::ScratchDir;

// These titles are what --variant and the combo box are given, accents included, and a shortened
// title is refused, so they must match the report definitions letter for letter.
constexpr const char* kSummary = "Consolidado para preparo";
constexpr const char* kLabels = "Etiquetas de administração";
constexpr const char* kMap = "Mapa de Enteral/Parenteral";

// Collects the command's standard output only. A command that ends with an error is recorded as a
// test failure, but what it printed is still returned, so the caller's own comparison runs as
// well.
std::string command_output(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  std::array<char, 4096> buffer{};
  std::size_t read = 0;
  while ((read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), read);
  // pclose also waits for the command to end; 0 means that the shell exited with status 0.
  EXPECT_EQ(pclose(pipe), 0) << command;
  return output;
}

// Compares with tests/report/golden/<name>; VMQ_UPDATE_GOLDEN=1 rewrites it.
void expect_golden(const std::string& name, const std::string& actual) {
  const auto file = fs::path(VMQ_GOLDEN_DIR) / name;
  // Only the exact value "1" rewrites. The function then returns before comparing, so an update
  // run cannot fail on the content.
  if (const char* update = std::getenv("VMQ_UPDATE_GOLDEN"); update != nullptr && std::string(update) == "1") {
    std::ofstream(file, std::ios::binary) << actual;
    return;
  }
  // A failed ASSERT leaves this helper, not the test that called it, so a caller looping over
  // formats still checks the others.
  ASSERT_TRUE(fs::exists(file)) << "missing reference " << file
                                << "; create it with: VMQ_UPDATE_GOLDEN=1 ctest -L apps";
  EXPECT_EQ(apps_test::read_file(file), actual)
      << "differs from " << file << "; if the change is intended: VMQ_UPDATE_GOLDEN=1 ctest -L apps";
}

// One CSV record of ours: ';' between fields, quotes doubled inside quoted fields.
std::vector<std::string> fields_of(const std::string& line) {
  // Starting with one empty field makes the field count one more than the separators: "a;;b" gives
  // three fields, and a trailing ';' gives an empty last one.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // The doubled quote must be tested before the single one, which would otherwise close the
    // field. The line "a""b;c";d gives two fields: a"b;c and d.
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      fields.back() += '"';
      // Steps over the second quote of the pair, so that the next turn does not take it for the
      // closing one.
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ';' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

std::vector<std::vector<std::string>> csv_records(const fs::path& file) {
  // The mark takes three bytes in UTF-8. Left in place it would stick to the first heading, and
  // comparisons with "Data" or "Serviço" would fail.
  std::istringstream in(apps_test::read_file(file).substr(3));  // the byte order mark
  std::vector<std::vector<std::string>> records;
  std::string line;
  // Lines are cut before quotes are looked at, so this reader relies on no field holding a line
  // break.
  while (std::getline(in, line)) {
    // getline removes only the '\n'; without this the last field of a CRLF record would end in
    // '\r' and match nothing.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) records.push_back(fields_of(line));
  }
  return records;
}

// "2.000,5" or "2000,5" as tenths: the sums compare exactly.
long long tenths(std::string text) {
  // Dropping both separators turns the text into a whole number of tenths: "2.000,5" and "2000,5"
  // both give 20005.
  std::string digits;
  for (const char c : text) {
    if (c != '.' && c != ',') digits += c;
  }
  // Exactly one decimal is required, or the digits would not be tenths. Without a comma, npos + 1
  // wraps to 0 and the whole text is measured, so "250" has size 3 and fails too.
  EXPECT_EQ(text.substr(text.find(',') + 1).size(), 1u) << text;
  return std::stoll(digits);
}

// One choice of filters, run through each of the parameterised comparisons with the map.
struct Filters {
  // Becomes the suffix of the test's name, so it must be unique and use only characters that
  // googletest accepts there: no spaces or accents.
  const char* name;
  std::vector<std::string> args;
};

// The tests that need a window across midnight take kFilters[1] by its position, and the night's
// golden files depend on it too. Add new filters after it, or change those uses as well.
const Filters kFilters[] = {
    {"WholeSampleAllDay", {"--from", "01/11/2026", "--to", "31/01/2027"}},
    {"NightWindow", {"--from", "01/12/2026", "--to", "31/12/2026", "--time-from", "22:00", "--time-to", "06:00"}},
    {"TwoDietsDaytime",
     {"--from", "01/12/2026", "--to", "31/01/2027", "--time-from", "06:00", "--time-to", "18:00", "--diets",
      "EP01,NP01"}},
    {"TwoServices", {"--from", "01/11/2026", "--to", "31/12/2026", "--services", "UTI01,CLM01"}},
};

// Takes the first list by value and returns the longer copy, so a shared base list can be extended
// for several runs without changing.
std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

class SummaryAgainstMap : public testing::TestWithParam<Filters> {};

// The value of an option in a run's arguments; empty when not given.
std::string option_value(const std::vector<std::string>& args, const std::string& name) {
  // Comparing i + 1 with the size keeps args[i + 1] in range when the name is the last argument,
  // and avoids an unsigned underflow on an empty list. The first match wins.
  for (std::size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == name) return args[i + 1];
  return {};
}

// The summary's date of a map row: with a window across midnight, the
// night it belongs to (an early hour belongs to the evening before).
std::string night_date(const std::string& date, const std::string& time, const std::string& start,
                       const std::string& end) {
  // Zero-padded hh:mm texts sort as times do, so strings can be compared directly. The date stays
  // as it is without a window, with one inside a single day, and for the evening part of a night.
  // With 22:00 to 06:00, only a time such as 02:00 goes on to the step back.
  if (start.empty() || start <= end || time >= start) return date;
  int day = 0, month = 0, year = 0;
  std::sscanf(date.c_str(), "%d/%d/%d", &day, &month, &year);
  // Going through sys_days lets the calendar carry over months and years: 01/12/2026 becomes
  // 30/11/2026, and 01/01/2027 becomes 31/12/2026.
  const auto before = std::chrono::sys_days{std::chrono::year{year} / month / day} - std::chrono::days{1};
  const std::chrono::year_month_day ymd{before};
  char text[16];
  // The padding must equal that of the CSV dates, because the result is used as part of a text
  // key.
  std::snprintf(text, sizeof text, "%02u/%02u/%04d", static_cast<unsigned>(ymd.day()),
                static_cast<unsigned>(ymd.month()), static_cast<int>(ymd.year()));
  return text;
}

// The kitchen's numbers are the ward's: every line of the summary is the
// count and the volume of the map's rows of that date, time, diet and route.
TEST_P(SummaryAgainstMap, EveryLineSumsTheMapsRows) {
  ScratchDir dir;
  const auto map_file = dir.path() / "mapa.csv";
  const auto summary_file = dir.path() / "consolidado.csv";
  // Both reports start from the same filter arguments; otherwise their rows could not be compared.
  const auto base = with({"report"}, GetParam().args);
  auto run = run_host(with(base, {"--out", map_file.string()}));
  ASSERT_EQ(run.status, 0) << run.err;
  run = run_host(with(base, {"--variant", kSummary, "--out", summary_file.string()}));
  ASSERT_EQ(run.status, 0) << run.err;

  using Key = std::array<std::string, 4>;  // date, time, diet, route
  // Each value holds the count first and the volume in tenths second. A new key starts at zero for
  // both, since operator[] value-initialises the pair.
  std::map<Key, std::pair<long long, long long>> from_map;
  long long map_rows = 0;
  const auto map = csv_records(map_file);
  // The map's columns are read by number below. This heading check catches a moved column before
  // wrong fields are added up.
  ASSERT_EQ(map.at(0).at(7), "Dieta");
  const auto start = option_value(GetParam().args, "--time-from"), end = option_value(GetParam().args, "--time-to");
  for (std::size_t i = 1; i < map.size(); ++i) {
    const auto& r = map[i];
    // The map's date is moved to its night before it becomes part of the key; without that, the
    // hours after midnight would be counted under another date than in the summary.
    auto& line = from_map[{night_date(r.at(6), r.at(11), start, end), r.at(11), r.at(7), r.at(8)}];
    ++line.first;
    line.second += tenths(r.at(9));
    ++map_rows;
  }
  ASSERT_GT(map_rows, 0) << "the filters select nothing: the comparison would prove nothing";

  std::map<Key, std::pair<long long, long long>> from_summary;
  const auto summary = csv_records(summary_file);
  ASSERT_EQ(summary.at(0),
            (std::vector<std::string>{"Data", "Horário", "Código", "Dieta", "Via", "Administrações", "Volume (ml)"}));
  for (std::size_t i = 1; i < summary.size(); ++i) {
    const auto& r = summary[i];
    // emplace leaves an existing entry alone and returns false for it. A repeated line would
    // otherwise vanish here and the maps could still compare equal.
    const bool fresh =
        from_summary.emplace(Key{r.at(0), r.at(1), r.at(3), r.at(4)}, std::pair{std::stoll(r.at(5)), tenths(r.at(6))})
            .second;
    EXPECT_TRUE(fresh) << "line repeated: " << r.at(0) << " " << r.at(1) << " " << r.at(3);
  }
  // Comparing whole maps finds missing lines, extra lines and wrong sums alike.
  EXPECT_EQ(from_summary, from_map);

  // And the grand total of the summary's pages is the map's.
  long long volume = 0;
  // The total is added up from the map's rows, not from the summary's lines, so it is an
  // independent check of the HTML.
  for (const auto& [key, line] : from_map) volume += line.second;
  const auto html_file = dir.path() / "consolidado.html";
  run = run_host(with(base, {"--variant", kSummary, "--out", html_file.string()}));
  ASSERT_EQ(run.status, 0) << run.err;
  const auto html = apps_test::read_file(html_file);
  // Builds the whole part with a dot every three digits from the right; the last digit of the
  // tenths follows the comma. 12345678 tenths start as "1234567", get a dot at 4 and then at 1,
  // and end as "1.234.567,8".
  std::string shown = std::to_string(volume / 10);
  // The position is signed so that a number of three digits or fewer gives zero or less and no
  // dot. Working from right to left keeps the positions still to come valid after each insertion.
  for (auto at = static_cast<long long>(shown.size()) - 3; at > 0; at -= 3)
    shown.insert(static_cast<std::size_t>(at), ".");
  const auto total = "Total geral — administrações: " + std::to_string(map_rows) + " · volume: " + shown + "," +
                     std::to_string(volume % 10) + " ml";
  EXPECT_NE(html.find(total), std::string::npos) << total;
}

INSTANTIATE_TEST_SUITE_P(Filters, SummaryAgainstMap, testing::ValuesIn(kFilters),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The bottles to fill and to deliver are the ward's too: each line of
// "Frascos para preparo" is the count and volume of the map's rows of that
// date, time, diet, route and bottle volume; each of "Entrega por
// serviço" the same within a service.
class BottlesAgainstMap : public testing::TestWithParam<Filters> {};

// Builds the expected lines from the map for each of the two variants in turn, then reads the
// variant's CSV into the same kind of map and compares the two.
TEST_P(BottlesAgainstMap, EveryLineCountsTheMapsBottlesOfItsVolume) {
  ScratchDir dir;
  const auto map_file = dir.path() / "mapa.csv";
  const auto base = with({"report"}, GetParam().args);
  auto run = run_host(with(base, {"--out", map_file.string()}));
  ASSERT_EQ(run.status, 0) << run.err;
  const auto start = option_value(GetParam().args, "--time-from"), end = option_value(GetParam().args, "--time-to");
  const auto map = csv_records(map_file);
  // The columns for the service and the volume are read by number below, so their headings are
  // checked first.
  ASSERT_EQ(map.at(0).at(0), "Serviço");
  ASSERT_EQ(map.at(0).at(9), "Volume (ml)");
  // The heading is itself a record, so more than one record means at least one row.
  ASSERT_GT(map.size(), 1u) << "the filters select nothing: the comparison would prove nothing";
  struct Case {
    const char* title;
    std::vector<std::string> columns;
    // True when the variant has service columns; it decides both the key and the column positions.
    bool by_service;
  };
  const Case cases[] = {
      {"Frascos para preparo",
       {"Data", "Horário", "Código", "Dieta", "Via", "Frascos", "Frasco (ml)", "Volume (ml)"},
       false},
      {"Entrega por serviço",
       {"Data", "Serviço", "Nome do serviço", "Horário", "Código", "Dieta", "Via", "Frascos", "Frasco (ml)",
        "Volume (ml)"},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    using Key = std::array<std::string, 6>;  // date, service, time, diet, route, bottle
    // The service part of the key stays empty on both sides for the variant without services, so
    // one key type serves both cases.
    std::map<Key, std::pair<long long, long long>> from_map, from_variant;
    for (std::size_t i = 1; i < map.size(); ++i) {
      const auto& r = map[i];
      // The volume is part of the key as text and is also summed. Three bottles of "200,0" under
      // one key give the count 3 and 6000 tenths. The text must be written alike in both files to
      // match.
      auto& line = from_map[{night_date(r.at(6), r.at(11), start, end), c.by_service ? r.at(0) : "", r.at(11), r.at(7),
                             r.at(8), r.at(9)}];
      ++line.first;
      line.second += tenths(r.at(9));
    }
    // Both cases write to this same path, so each file is read before the next run.
    const auto file = dir.path() / "frascos.csv";
    run = run_host(with(base, {"--variant", c.title, "--out", file.string()}));
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = csv_records(file);
    ASSERT_EQ(lines.at(0), c.columns);
    // The two service columns come right after the date and push the others along. The time moves
    // from 1 to 3, the diet from 3 to 5 and the bottle volume from 6 to 8.
    const std::size_t shift = c.by_service ? 2 : 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      const auto& r = lines[i];
      // As in the summary test, a line with a known key is reported instead of being dropped
      // unseen.
      const bool fresh = from_variant
                             .emplace(Key{r.at(0), c.by_service ? r.at(1) : "", r.at(1 + shift), r.at(3 + shift),
                                          r.at(4 + shift), r.at(6 + shift)},
                                      std::pair{std::stoll(r.at(5 + shift)), tenths(r.at(7 + shift))})
                             .second;
      EXPECT_TRUE(fresh) << "line repeated: " << r.at(0) << " " << r.at(1) << " " << r.at(3 + shift);
    }
    EXPECT_EQ(from_variant, from_map);
  }
}

INSTANTIATE_TEST_SUITE_P(Filters, BottlesAgainstMap, testing::ValuesIn(kFilters),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Checks the order of the lines themselves, which the comparisons by key cannot see because a
// std::map sorts its entries.
TEST(SummaryOrder, AnOvernightWindowRunsFromTenPmThroughSixAm) {
  ScratchDir dir;
  const auto file = dir.path() / "consolidado.csv";
  const auto run = run_host(with({"report", "--variant", kSummary, "--out", file.string()}, kFilters[1].args));
  ASSERT_EQ(run.status, 0) << run.err;
  const auto records = csv_records(file);
  ASSERT_GT(records.size(), 2u);
  std::map<std::string, std::vector<std::string>> times_by_date;
  for (std::size_t i = 1; i < records.size(); ++i) {
    auto& times = times_by_date[records[i][0]];
    // Several diets can share a time, so only neighbouring repeats are merged. A time that came
    // back later would be kept, and would then break the strictly rising order checked below.
    if (times.empty() || times.back() != records[i][1]) times.push_back(records[i][1]);
  }
  bool crossed_midnight = false;
  for (const auto& [date, times] : times_by_date) {
    SCOPED_TRACE(date);
    const auto night_minutes = [](const std::string& time) {
      const int minutes = std::stoi(time.substr(0, 2)) * 60 + std::stoi(time.substr(3, 2));
      // Early hours count as following the evening: 23:00 is 1380 minutes, while 02:00 is 120 +
      // 1440 = 1560 and so sorts after it.
      return minutes < 22 * 60 ? minutes + 24 * 60 : minutes;
    };
    for (std::size_t i = 1; i < times.size(); ++i) {
      EXPECT_LT(night_minutes(times[i - 1]), night_minutes(times[i])) << times[i - 1] << " before " << times[i];
      // Remembers that some date really went from evening to early morning; without such a date
      // the order check would not show how midnight is handled.
      crossed_midnight = crossed_midnight || (times[i - 1] >= "22:00" && times[i] < "22:00");
    }
  }
  EXPECT_TRUE(crossed_midnight) << "no date of the sample has times on both sides of midnight";
}

TEST(LabelsAgainstMap, OneLabelPerAdministrationInTheMapsOrder) {
  ScratchDir dir;
  const auto map_file = dir.path() / "mapa.csv";
  const auto labels_file = dir.path() / "etiquetas.csv";
  const auto base = with({"report"}, kFilters[1].args);
  // Nothing below can be compared without both files, so a failed run ends the test here.
  ASSERT_EQ(run_host(with(base, {"--out", map_file.string()})).status, 0);
  ASSERT_EQ(run_host(with(base, {"--variant", kLabels, "--out", labels_file.string()})).status, 0);
  const auto map = csv_records(map_file);
  const auto labels = csv_records(labels_file);
  // Both files have one heading record, so equal sizes mean one label for each row of the map.
  ASSERT_EQ(labels.size(), map.size());
  // Record i is held against record i with no sorting or lookup, which is what proves the order.
  // The date is compared as the map writes it: a label keeps the calendar date and is not moved to
  // the night before.
  for (std::size_t i = 1; i < map.size(); ++i) {
    // Patient, date, time, diet of the map; the map's patient code and bed.
    EXPECT_EQ(labels[i][0], map[i][4]);
    EXPECT_EQ(labels[i][1], map[i][3]);
    EXPECT_EQ(labels[i][2], map[i][5]);
    EXPECT_EQ(labels[i][4], map[i][7]);
    EXPECT_EQ(labels[i][8], map[i][6]);
    EXPECT_EQ(labels[i][9], map[i][11]);
    // A missing rate reads the same on the map and on the label.
    EXPECT_EQ(labels[i][7], map[i][10]);
  }
}

// The night of the kitchen: every output of both variants on the sample.
class VariantGolden : public testing::TestWithParam<std::pair<const char*, const char*>> {};

// Each parameter pairs a variant's title with the stem of its golden files. The out.pdf made in
// the loop is used again afterwards, by the print and preview checks.
TEST_P(VariantGolden, EveryFormatOnTheSample) {
  const auto [title, stem] = GetParam();
  ScratchDir dir;
  const auto base = with({"report", "--variant", title}, kFilters[1].args);
  for (const char* extension : {"csv", "html", "xlsx", "pdf"}) {
    SCOPED_TRACE(extension);
    const auto file = dir.path() / (std::string("out.") + extension);
    const auto run = run_host(with(base, {"--out", file.string()}));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string ext = extension;
    // Text formats are compared byte for byte. An xlsx or PDF file can differ in bytes, in its
    // timestamps for instance, while showing the same content, so those are compared by what is
    // extracted from them.
    if (ext == "csv" || ext == "html") {
      expect_golden(std::string(stem) + "." + ext, apps_test::read_file(file));
    } else if (ext == "xlsx") {
      // Only the first worksheet's XML is held against the reference, not the other parts of the
      // workbook.
      expect_golden(std::string(stem) + ".xlsx.sheet1.xml",
                    command_output("unzip -p '" + file.string() + "' xl/worksheets/sheet1.xml"));
    } else {
      // The -layout option keeps the words at their places on the page, so a shifted column
      // changes the text as well.
      expect_golden(std::string(stem) + ".pdf.txt", command_output("pdftotext -layout '" + file.string() + "' -"));
    }
  }
  // Print (a PDF on a headless machine) is the same document as save as PDF.
  const auto printed = dir.path() / "printed.pdf";
  auto run = run_host(with(base, {"--print", "--print-pdf", printed.string()}));
  ASSERT_EQ(run.status, 0) << run.err;
  // The two PDFs are compared by their text, not by their bytes.
  EXPECT_EQ(command_output("pdftotext -layout '" + printed.string() + "' -"),
            command_output("pdftotext -layout '" + (dir.path() / "out.pdf").string() + "' -"));
  // Preview pages: as many as the PDF has.
  run = run_host(with(base, {"--preview", (dir.path() / "preview").string()}));
  ASSERT_EQ(run.status, 0) << run.err;
  const auto info = command_output("pdfinfo '" + (dir.path() / "out.pdf").string() + "'");
  const auto pages_at = info.find("Pages:");
  ASSERT_NE(pages_at, std::string::npos);
  // 6 is the length of "Pages:"; stoi skips the blanks after it and stops at the end of the
  // number.
  const int pages = std::stoi(info.substr(pages_at + 6));
  int png_pages = 0;
  // Every entry of the directory counts as a page, so the preview must write nothing else there.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path() / "preview")) ++png_pages;
  EXPECT_EQ(png_pages, pages);
}

std::string variant_case_name(const testing::TestParamInfo<std::pair<const char*, const char*>>& info) {
  // Looked up by position: the order must be that of the values in the instantiation below, and a
  // further variant needs a further name here. The titles themselves cannot serve, as they contain
  // spaces.
  static const char* const names[] = {"Summary", "Labels", "Bottles", "Delivery"};
  return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(Variants, VariantGolden,
                         testing::Values(std::pair{kSummary, "VMQ350.1-night"}, std::pair{kLabels, "VMQ350.2-night"},
                                         std::pair{"Frascos para preparo", "VMQ350.4-night"},
                                         std::pair{"Entrega por serviço", "VMQ350.5-night"}),
                         variant_case_name);

// The bundled sheet's grid, in millimetres.
constexpr struct {
  int columns, rows;
  // The horizontal pitch is the label's width plus a gap of 2.5 mm. Rows have no gap, so the
  // height is also the vertical pitch. The grid fills an A4 page evenly: 7.25 + 2 x 66 + 63.5 +
  // 7.25 = 210 mm across, and 8.7 + 6 x 46.6 + 8.7 = 297 mm down.
  double left, top, width, height, pitch_x;
  // 18 labels with the values below.
  int per_page() const { return columns * rows; }
} kSheet{3, 6, 7.25, 8.7, 63.5, 46.6, 66.0};

// Looks at the pixels of the first preview page. The date range is that of the whole-sample
// filter, as the page must be full for every slot to hold a label.
TEST(LabelPreview, EverySlotOfAFullSheetHoldsALabelAndNothingLeavesIt) {
  ScratchDir dir;
  const auto preview = dir.path() / "preview";
  const auto run = run_host(
      {"report", "--variant", kLabels, "--from", "01/11/2026", "--to", "31/01/2027", "--preview", preview.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const QImage page((preview / "page-0001.png").c_str());
  // 210 mm x 96 / 25.4 is 793.7, cut to 793. An image that could not be loaded has width 0, so it
  // stops here too.
  ASSERT_EQ(page.width(), 793);  // A4 at 96 dpi
  // Pixels per millimetre, about 3.78.
  const double mm = 96 / 25.4;
  // Counts the pixels darker than mid-grey in a box given in millimetres; its edges are cut down
  // to whole pixels.
  const auto ink = [&](double x0, double y0, double x1, double y1) {
    int dark = 0;
    for (int y = static_cast<int>(y0 * mm); y < static_cast<int>(y1 * mm); ++y)
      for (int x = static_cast<int>(x0 * mm); x < static_cast<int>(x1 * mm); ++x)
        if (qGray(page.pixel(x, y)) < 128) ++dark;
    return dark;
  };
  // 3 x 6 labels of 63,5 x 46,6 mm at a pitch of 66 mm, from 7,25 mm and
  // 8,7 mm: the stock the sheet names.
  for (int row = 0; row < kSheet.rows; ++row) {
    for (int column = 0; column < kSheet.columns; ++column) {
      // The column at index 2 starts at 7.25 + 2 x 66 = 139.25 mm, and the row at index 5 at 8.7 +
      // 5 x 46.6 = 241.7 mm.
      const double x = kSheet.left + column * kSheet.pitch_x;
      const double y = kSheet.top + row * kSheet.height;
      // The box is drawn in by 3 mm on each side, so only ink well inside the label counts, and
      // more than 200 dark pixels are asked for, so that a stray mark is not taken for a label.
      EXPECT_GT(ink(x + 3, y + 3, x + kSheet.width - 3, y + kSheet.height - 3), 200)
          << "label " << row << "," << column << " is empty";
      // The padding of each label (1,5 mm) stays blank: no text runs into the next one.
      EXPECT_EQ(ink(x + kSheet.width - 1.2, y, x + kSheet.width - 0.2, y + kSheet.height), 0)
          << "label " << row << "," << column << " overflows";
      // The same strip along the bottom edge, where the next row begins with no gap.
      EXPECT_EQ(ink(x, y + kSheet.height - 1.2, x + kSheet.width, y + kSheet.height - 0.2), 0)
          << "label " << row << "," << column << " overflows";
    }
  }
}

TEST(VariantChoice, UnknownTitleIsRefusedWithTheList) {
  ScratchDir dir;
  // "Etiquetas" is the beginning of a real title, so this also shows that a partial match is not
  // accepted.
  const auto run = run_host({"report", "--variant", "Etiquetas", "--out", (dir.path() / "x.csv").string()});
  EXPECT_EQ(run.status, 2);
  // The message must offer the titles to choose from, the map's own included.
  for (const char* title : {kMap, kSummary, kLabels}) EXPECT_NE(run.err.find(title), std::string::npos) << run.err;
  // A refused run must not leave an output file behind.
  EXPECT_FALSE(fs::exists(dir.path() / "x.csv"));
}

TEST(VariantChoice, DriverSelectsAnItemOfTheReportList) {
  const auto run = apps_test::drive(
      "open\n"
      "select cbbReportNames \"Etiquetas de administração\"\n"
      "state\n");
  ASSERT_EQ(run.status, 0) << run.err;
  const auto states = run.states();
  ASSERT_EQ(states.size(), 1u);
  // The control's text is read back from the state, so the selection is confirmed by the form and
  // not just by the exit status.
  EXPECT_EQ(states[0]["screen"]["controls"]["cbbReportNames"]["text"].str(), kLabels);
  EXPECT_EQ(states[0]["screen"]["focused"].str(), "cbbReportNames");
}

TEST(VariantChoice, DriverRefusesWhatIsNoItemOrNoComboBox) {
  struct Case {
    const char* command;
    const char* message;
  };
  // Four refusals: a partial title, a control that is not a combo box, a missing item, and a name
  // that is no control.
  for (const Case& c : {Case{"select cbbReportNames \"Etiquetas\"", "has no item \"Etiquetas\""},
                        Case{"select medFilial \"0001\"", "is not a combo box"},
                        Case{"select cbbReportNames", "usage: select NAME ITEM"},
                        Case{"select cbbNada \"x\"", "unknown control 'cbbNada'"}}) {
    SCOPED_TRACE(c.command);
    const auto run = apps_test::drive(std::string("open\n") + c.command + "\n");
    EXPECT_EQ(run.status, 2);
    // "open" is the first line of the script, so the refused command must be reported as the
    // second.
    EXPECT_NE(run.err.find("line 2"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

TEST(VariantChoice, DesignerMakesANewVariantFromEitherBundledOne) {
  for (const char* title : {kSummary, kLabels}) {
    SCOPED_TRACE(title);
    ScratchDir dir;
    const auto reports = dir.path() / "reports";
    // The designer's new definition goes into a reports directory of the test's own, so the
    // bundled definitions stay as they are and each title starts without user-made variants.
    fs::create_directory(reports);
    for (const char* name : {"VMQ350.json", "VMQ350.1.json", "VMQ350.2.json"}) {
      fs::copy_file(fs::path(VMQ_TEST_REPORTS_DIR) / name, reports / name);
    }
    // The new title is supplied before the click on sbtReportEdit; the state is taken last, so it
    // shows what the list has selected once the copy exists.
    const auto run = apps_test::drive(std::string("open\n"
                                                  "type depIni 01/12/2026\n"
                                                  "type depFin 31/12/2026\n"
                                                  "select cbbReportNames \"") +
                                          title +
                                          "\"\n"
                                          "input \"Cópia da cozinha\"\n"
                                          "click sbtReportEdit\n"
                                          "state\n",
                                      {"--reports", reports.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.states().at(0)["screen"]["controls"]["cbbReportNames"]["text"].str(), "Cópia da cozinha");
    // The directory holds no user-made variant at first, so the copy is expected under the number
    // 1.
    const auto made = apps_test::read_file(reports / "VMQ350.u1.json");
    EXPECT_NE(made.find("\"title\": \"Cópia da cozinha\""), std::string::npos);
    // The comparison goes through std::string because title is a pointer, and == on two pointers
    // would compare addresses. The copy must keep the kind of layout of the variant it was made
    // from.
    EXPECT_NE(made.find(title == std::string(kSummary) ? "\"summary\"" : "\"labels\""), std::string::npos);
    // The copy runs as its original does.
    const auto out = dir.path() / "copia.csv";
    // A separate batch run finds the copy by its title, which shows that the saved definition is
    // enough without the designer's session.
    const auto batch = run_host({"report", "--reports", reports.string(), "--variant", "Cópia da cozinha", "--from",
                                 "01/12/2026", "--to", "31/12/2026", "--out", out.string()});
    ASSERT_EQ(batch.status, 0) << batch.err;
    const auto original = dir.path() / "original.csv";
    ASSERT_EQ(run_host({"report", "--reports", reports.string(), "--variant", title, "--from", "01/12/2026", "--to",
                        "31/12/2026", "--out", original.string()})
                  .status,
              0);
    // Same dates, same reports directory: the two CSV files must agree to the last byte.
    EXPECT_EQ(apps_test::read_file(out), apps_test::read_file(original));
  }
}

}  // namespace

namespace {

// What a bottle's label must carry, on every label of the sample, in both
// layouts: the PDF's text of each label (found by where its words lie)
// holds every field of its CSV row, and its barcode scans as its control
// number.
constexpr const char* kRoll = "Etiquetas de administração em rolo";

struct Word {
  // Counted from 1, as pdf_words numbers the pages.
  int page;
  double x, y;  // points from the page's top left
  std::string text;
};

std::string unescaped(std::string text) {
  // "&amp;" must come last. Text written as "&amp;lt;" stands for "&lt;"; replacing the ampersand
  // first would turn it into "<".
  for (const auto& [entity, plain] : std::initializer_list<std::pair<std::string, std::string>>{
           {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}}) {
    // The search goes on after the character just put in, so a replacement is not read again:
    // "&amp;amp;" becomes "&amp;" and stays so.
    for (auto at = text.find(entity); at != std::string::npos; at = text.find(entity, at + plain.size()))
      text.replace(at, entity.size(), plain);
  }
  return text;
}

std::vector<Word> pdf_words(const fs::path& pdf) {
  // With -bbox, pdftotext writes a page element for each page and, inside it, a word element for
  // each word with its corners in points.
  const auto html = command_output("pdftotext -bbox '" + pdf.string() + "' -");
  std::vector<Word> words;
  int page = 0;
  const auto attribute = [](const std::string& tag, const char* name) {
    // Adding 2 steps over the '=' and the opening quote; stod then stops by itself at the closing
    // quote. The attribute must be present in the tag.
    const auto at = tag.find(std::string(name) + "=\"");
    return std::stod(tag.substr(at + std::strlen(name) + 2));
  };
  // Goes from one '<' to the next. Closing tags begin with "</" and so match neither test, and a
  // word takes the number of the last page opened before it.
  for (std::size_t at = 0; (at = html.find('<', at)) != std::string::npos; ++at) {
    if (html.compare(at, 5, "<page") == 0) ++page;
    if (html.compare(at, 5, "<word") != 0) continue;
    const auto close = html.find('>', at);
    const auto end = html.find("</word>", close);
    const auto tag = html.substr(at, close - at);
    words.push_back(
        {page, attribute(tag, "xMin"), attribute(tag, "yMin"), unescaped(html.substr(close + 1, end - close - 1))});
  }
  return words;
}

// "dd/mm/yyyy hh:mm" an hour before a date and a time.
std::string an_hour_before(const std::string& date, const std::string& time) {
  int day = 0, month = 0, year = 0, hour = 0, minute = 0;
  std::sscanf(date.c_str(), "%d/%d/%d", &day, &month, &year);
  std::sscanf(time.c_str(), "%d:%d", &hour, &minute);
  // The hour may become -1, and the sum then falls on the day before: 01/12/2026 00:30 gives
  // 30/11/2026 23:30.
  const auto at = std::chrono::sys_days{std::chrono::year{year} / month / day} + std::chrono::hours{hour - 1} +
                  std::chrono::minutes{minute};
  // Splits the moment back into a date and the time since its midnight.
  const auto days = std::chrono::floor<std::chrono::days>(at);
  const std::chrono::year_month_day ymd{days};
  const std::chrono::hh_mm_ss clock{at - days};
  char text[24];
  std::snprintf(text, sizeof text, "%02u/%02u/%04d %02d:%02d", static_cast<unsigned>(ymd.day()),
                static_cast<unsigned>(ymd.month()), static_cast<int>(ymd.year()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()));
  return text;
}

struct LabelLayoutCase {
  const char* name;
  const char* title;
  // True for one label per page, false for the sheet's grid; label_texts and the barcode test
  // divide the pages by it.
  bool roll;
};

class LabelContents : public testing::TestWithParam<LabelLayoutCase> {
 protected:
  // Ten days of the sample across a month's end, and a site whose kitchen
  // answers for them.
  std::vector<std::string> run_args(const fs::path& dir) {
    // The names written here are the ones the responsibility lines of the labels are checked
    // against further down.
    const auto config = dir / "site.ini";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a run reads it.
    std::ofstream(config) << "[labels]\nresponsible = Marta Nutricionista\nregistration = CRN-3 4567\n"
                             "pharmacist = Paulo Farmacêutico\npharmacist_registration = CRF-SP 98765\n";
    // The CSV, the PDF and the preview of a test are all made from these arguments, so that record
    // i belongs to label i in each of them.
    return {"report", "--config",   config.string(), "--variant", GetParam().title,
            "--from", "25/11/2026", "--to",          "04/12/2026"};
  }
  // The text of label `index` (from 0), its words in the order drawn.
  static std::vector<std::string> label_texts(const std::vector<Word>& words, bool roll) {
    // Points per millimetre, about 2.83: it converts the PDF's word positions to the units of the
    // grid.
    constexpr double mm = 72 / 25.4;
    std::vector<std::string> labels;
    for (const auto& word : words) {
      std::size_t index = static_cast<std::size_t>(word.page - 1);
      if (!roll) {
        // The top left corner of a word decides its slot. On page 2, a word at 402 and 300 points
        // lies at 141.8 and 105.8 mm, which is column 2 and row 2, so its label is 1 x 18 + 2 x 3
        // + 2 = 26.
        const int column = static_cast<int>((word.x / mm - kSheet.left) / kSheet.pitch_x);
        const int row = static_cast<int>((word.y / mm - kSheet.top) / kSheet.height);
        index = index * kSheet.per_page() + static_cast<std::size_t>(row * kSheet.columns + column);
      }
      // Slots passed over are filled with empty texts, so a blank label shows up as such instead
      // of shifting those after it.
      if (labels.size() <= index) labels.resize(index + 1);
      // One space between words lets a field of several words be found as a single piece of text.
      labels[index] += (labels[index].empty() ? "" : " ") + word.text;
    }
    return labels;
  }
};

TEST_P(LabelContents, EveryLabelCarriesEveryFieldOfItsAdministration) {
  ScratchDir dir;
  const auto args = run_args(dir.path());
  const auto csv = dir.path() / "etiquetas.csv";
  const auto pdf = dir.path() / "etiquetas.pdf";
  ASSERT_EQ(run_host(with(args, {"--out", csv.string()})).status, 0);
  const auto run = run_host(with(args, {"--out", pdf.string()}));
  ASSERT_EQ(run.status, 0) << run.err;
  const auto records = csv_records(csv);
  ASSERT_EQ(records.at(0), (std::vector<std::string>{"Paciente", "Cód. paciente", "Leito", "Serviço", "Dieta", "Via",
                                                     "Volume (ml)", "Vazão (ml/h)", "Data", "Horário",
                                                     "Densidade (kcal/ml)", "Validade", "Conservação", "Controle",
                                                     "Preparo previsto", "Via de infusão", "Osmolaridade (mOsm/L)"}));
  ASSERT_GT(records.size(), 25u) << "fewer labels than a sheet holds: the test would prove less";
  const auto labels = label_texts(pdf_words(pdf), GetParam().roll);
  // Every record but the heading must have its label; this also keeps labels[i - 1] in range
  // below.
  ASSERT_EQ(labels.size(), records.size() - 1);
  bool enteral = false, parenteral = false;
  for (std::size_t i = 1; i < records.size(); ++i) {
    const auto& r = records[i];
    const auto& label = labels[i - 1];
    SCOPED_TRACE("label " + std::to_string(i) + ": " + label);
    // The flat export's "1500,0" is "1.500,0 ml" on the label.
    const auto with_unit = [](std::string value, const char* unit) {
      // Text that does not begin with a digit, an empty one included, is returned without a unit.
      if (value.find_first_of("0123456789") != 0) return value;
      // The comma of "1500,0" is at 4, so a dot goes in at 1. For "250,0" the position is 0 and
      // nothing is added. It is signed so that short numbers end the loop at once.
      for (auto at = static_cast<long>(value.find(',')) - 3; at > 0; at -= 3)
        value.insert(static_cast<std::size_t>(at), ".");
      return value + unit;
    };
    // Headings such as "Pront. " are joined to the values, so a value printed under the wrong
    // heading is not accepted. The line of underscores is fixed text that each label must carry.
    for (const std::string& field :
         {r[0], "Pront. " + r[1], "Leito " + r[2], r[3], r[4], r[5], with_unit(r[6], " ml"), with_unit(r[7], " ml/h"),
          "Administração " + r[8] + " às " + r[9], "Preparo previsto " + r[14], with_unit(r[10], " kcal/ml"),
          "Validade " + r[11], r[12], std::string("Preparo: ___/___ ___:___ Resp.: ________"), "Controle " + r[13]}) {
      EXPECT_NE(label.find(field), std::string::npos) << field;
    }
    const bool warned = label.find("USO ENTERAL EXCLUSIVO — NÃO INJETAR") != std::string::npos;
    // Comparing two truth values checks both directions: the warning is present on enteral labels
    // and absent from the others.
    EXPECT_EQ(warned, r[5] == "Enteral");
    // Parenteral nutrition: intravenous, under the pharmacist; the rest
    // under the nutritionist.
    const bool parenteral_label = r[5] == "Parenteral";
    EXPECT_EQ(label.find("USO INTRAVENOSO") != std::string::npos, parenteral_label);
    // Each label names one of the two professionals and not the other, depending on the route.
    EXPECT_EQ(label.find("Farm. RT Paulo Farmacêutico · CRF-SP 98765") != std::string::npos, parenteral_label);
    EXPECT_EQ(label.find("RT Marta Nutricionista · CRN-3 4567") != std::string::npos, !parenteral_label);
    // The venous access and the osmolarity, where the sample has them: on
    // parenteral labels, and only there.
    EXPECT_EQ(label.find("Via: " + r[15]) != std::string::npos, parenteral_label && !r[15].empty());
    auto osmolarity = r[16];
    // "1250" becomes "1.250", while "850" stays as it is; without the size test a three-digit
    // value would get a leading dot.
    if (osmolarity.size() > 3) osmolarity.insert(osmolarity.size() - 3, ".");
    EXPECT_EQ(label.find(osmolarity + " mOsm/L") != std::string::npos, parenteral_label && !r[16].empty());
    EXPECT_EQ(parenteral_label, !r[15].empty() && !r[16].empty()) << "the sample gives both to parenteral rows only";
    // Both routes must turn up in the period, or one side of the comparisons above would go
    // untested.
    enteral = enteral || r[5] == "Enteral";
    parenteral = parenteral || r[5] == "Parenteral";
    // Planned an hour (the default lead time) before the administration.
    EXPECT_EQ(r[14], an_hour_before(r[8], r[9]));
    // The control number: the prescription and the slot, hh:mm.
    EXPECT_EQ(r[13].substr(r[13].size() - 4), r[9].substr(0, 2) + r[9].substr(3, 2));
  }
  EXPECT_TRUE(enteral && parenteral) << "both routes must be seen for the warning to be tested";
}

// The bars scan: every label of a page, as printed (300 dpi) and as the
// preview shows it (96 dpi, one pixel a module: each pixel is taken as a
// block of four, as a scanner's optics would, since the reader gives up on
// single-pixel bars now and then).
TEST_P(LabelContents, BarcodesScanAsTheControlNumbers) {
  ScratchDir dir;
  const auto args = run_args(dir.path());
  const auto csv = dir.path() / "etiquetas.csv";
  const auto pdf = dir.path() / "etiquetas.pdf";
  ASSERT_EQ(run_host(with(args, {"--out", csv.string()})).status, 0);
  ASSERT_EQ(run_host(with(args, {"--out", pdf.string()})).status, 0);
  ASSERT_EQ(run_host(with(args, {"--preview", (dir.path() / "preview").string()})).status, 0);
  const auto records = csv_records(csv);
  // The number of labels, and so of control numbers, that a full page carries.
  const std::size_t per_page = GetParam().roll ? 1 : kSheet.per_page();
  const auto scanned = [](const fs::path& image) {
    // Every symbology is switched off and then only Code 128 is enabled, so bars read as another
    // kind do not count. With --raw each line is the bare content, ready to compare.
    std::istringstream lines(
        command_output("zbarimg --quiet --raw -Sdisable -Scode128.enable '" + image.string() + "' 2>/dev/null"));
    std::vector<std::string> codes;
    for (std::string line; std::getline(lines, line);)
      if (!line.empty()) codes.push_back(line);
    // The reader's order need not be that of the labels, so both sides are sorted. Repeats are
    // kept, and a label read twice or missed changes the list.
    std::sort(codes.begin(), codes.end());
    return codes;
  };
  // On a roll each page is a single label, so three pages are scanned; one page of the sheet
  // already holds up to 18.
  for (const int page : GetParam().roll ? std::vector<int>{1, 2, 3} : std::vector<int>{1}) {
    SCOPED_TRACE("page " + std::to_string(page));
    std::vector<std::string> expected;
    // Record 0 is the heading, so page 1 of the sheet covers records 1 to 18, and page 2 of the
    // roll is record 2 alone. The test against the size ends a page that is only partly filled.
    for (std::size_t i = 1 + (page - 1) * per_page; i < records.size() && i <= page * per_page; ++i)
      expected.push_back(records[i][13]);
    std::sort(expected.begin(), expected.end());
    ASSERT_FALSE(expected.empty());
    const auto printed = dir.path() / ("printed-" + std::to_string(page));
    // With -singlefile, pdftoppm adds ".png" to the name but no page number, which is why the
    // extension is appended when the image is scanned.
    command_output("pdftoppm -r 300 -gray -png -singlefile -f " + std::to_string(page) + " -l " + std::to_string(page) +
                   " '" + pdf.string() + "' '" + printed.string() + "'");
    EXPECT_EQ(scanned(printed.string() + ".png"), expected);
    char name[32];
    // Must follow the preview's own file names, four digits counted from 1.
    std::snprintf(name, sizeof name, "page-%04d.png", page);
    const QImage preview(QString::fromStdString((dir.path() / "preview" / name).string()));
    const auto enlarged = dir.path() / ("enlarged-" + std::string(name));
    // The fast transformation repeats each pixel as an exact block of 2 x 2, whereas smoothing
    // would turn the edges of the bars grey. A preview page that could not be loaded cannot be
    // saved either, and fails here.
    ASSERT_TRUE(preview.scaled(preview.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                    .save(QString::fromStdString(enlarged.string())));
    EXPECT_EQ(scanned(enlarged), expected);
  }
}

// Both layouts go through the same two tests; only the title and the way pages are divided into
// labels differ.
INSTANTIATE_TEST_SUITE_P(Layouts, LabelContents,
                         testing::Values(LabelLayoutCase{"Sheet", kLabels, false},
                                         LabelLayoutCase{"Roll", kRoll, true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace

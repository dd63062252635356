// What a label shows, read back from the PDF by an independent reader:
// no line of a large generated run is printed below its floor, and every
// layout's bars keep the quiet zones their symbology asks for.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "run_host.h"

namespace {

namespace fs = std::filesystem;
using apps_test::run_host;
using apps_test::ScratchDir;

constexpr double kPointsPerMillimetre = 72 / 25.4;
const char* const kSheet = "Etiquetas de administração";
const char* const kRoll = "Etiquetas de administração em rolo";

// Calls `line` with each line a command writes, as it writes them (the
// readers' XML of a large run is far larger than its PDF).
void each_output_line(const std::string& command, const std::function<void(const std::string&)>& line) {
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr) << command;
  std::string text;
  char buffer[8192];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    text += buffer;
    if (text.back() != '\n') continue;
    text.pop_back();
    line(text);
    text.clear();
  }
  if (!text.empty()) line(text);
  EXPECT_EQ(pclose(pipe), 0) << command;
}

std::string attribute(const std::string& tag, const std::string& name) {
  const auto at = tag.find(" " + name + "=\"");
  if (at == std::string::npos) return {};
  const auto start = at + name.size() + 3;
  return tag.substr(start, tag.find('"', start) - start);
}

// An XML attribute's text: entities to UTF-8.
std::string unescaped(const std::string& text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      plain += text[i];
      continue;
    }
    const auto end = text.find(';', i);
    const auto entity = text.substr(i + 1, end - i - 1);
    i = end;
    unsigned code = 0;
    if (entity == "amp")
      code = '&';
    else if (entity == "lt")
      code = '<';
    else if (entity == "gt")
      code = '>';
    else if (entity == "quot")
      code = '"';
    else if (entity == "apos")
      code = '\'';
    else if (entity.starts_with("#x"))
      code = static_cast<unsigned>(std::stoul(entity.substr(2), nullptr, 16));
    else if (entity.starts_with("#"))
      code = static_cast<unsigned>(std::stoul(entity.substr(1)));
    if (code < 0x80) {
      plain += static_cast<char>(code);
    } else if (code < 0x800) {
      plain += static_cast<char>(0xC0 | (code >> 6));
      plain += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      plain += static_cast<char>(0xE0 | (code >> 12));
      plain += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      plain += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      plain += static_cast<char>(0xF0 | (code >> 18));
      plain += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      plain += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      plain += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return plain;
}

// Each run of text of one font and size, as the reader's structured text
// gives it.
void each_text_run(const fs::path& pdf, const std::function<void(const std::string& text, double size)>& run) {
  std::string text;
  double size = 0;
  const auto flush = [&] {
    const auto first = text.find_first_not_of(' ');
    if (first != std::string::npos) run(text.substr(first, text.find_last_not_of(' ') - first + 1), size);
    text.clear();
  };
  each_output_line("mutool draw -q -F stext -o - '" + pdf.string() + "' 2>/dev/null", [&](const std::string& line) {
    const auto tag = line.find('<');
    if (tag == std::string::npos) return;
    if (line.compare(tag, 6, "<font ") == 0) {
      flush();
      size = std::stod(attribute(line, "size"));
    } else if (line.compare(tag, 6, "<char ") == 0) {
      text += unescaped(attribute(line, "c"));
    } else if (line.compare(tag, 7, "</font>") == 0 || line.compare(tag, 7, "</line>") == 0) {
      flush();
    }
  });
  flush();
}

// Patient names, the first field of each label's CSV row.
std::set<std::string> patient_names(const fs::path& csv) {
  std::ifstream in(csv);
  std::string line;
  std::getline(in, line);  // the titles
  std::set<std::string> names;
  while (std::getline(in, line)) {
    if (!line.empty()) names.insert(line.substr(0, line.find(';')));
  }
  return names;
}

// The database of a generated run: its size from VMQ_LABEL_FLOOR_ROWS
// (bench/run_label_floors_bench.sh runs 100,000), else a test's own.
int generated_rows() {
  const char* rows = std::getenv("VMQ_LABEL_FLOOR_ROWS");
  return rows != nullptr ? std::atoi(rows) : 12000;
}

// Every label of a generated sheet run, read back: the patient's name at
// 8 pt or more, the record and bed, the administration and the validity at
// 7 pt or more, on every label.
TEST(LabelFloors, NoLineOfAGeneratedSheetRunIsBelowItsFloor) {
  ScratchDir dir;
  const auto db = dir.path() / "generated.db";
  const int rows = generated_rows();
  ASSERT_EQ(std::system((std::string(VMQ_GENERATE_PRESCRIPTIONS) + " --rows " + std::to_string(rows) +
                         " --branches 1 --out '" + db.string() + "' > /dev/null")
                            .c_str()),
            0);
  const std::vector<std::string> args{"report", "--db",   db.string(),  "--branch", "0001",      "--variant",
                                      kSheet,   "--from", "01/11/2026", "--to",     "31/01/2027"};
  const auto csv = dir.path() / "labels.csv";
  const auto pdf = dir.path() / "labels.pdf";
  auto with = [&](std::vector<std::string> more) {
    auto all = args;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  ASSERT_EQ(run_host(with({"--out", csv.string()})).status, 0);
  const auto saved = run_host(with({"--out", pdf.string()}));
  ASSERT_EQ(saved.status, 0) << saved.err;
  const auto names = patient_names(csv);
  std::size_t labels = 0;
  {
    std::ifstream in(csv);
    for (std::string line; std::getline(in, line);) labels += line.empty() ? 0 : 1;
    --labels;
  }
  ASSERT_GT(labels, 1000u);

  struct Kind {
    const char* name;
    double floor;
    std::size_t seen{0};
    std::size_t below{0};
    double smallest{1000};
  };
  std::map<std::string, Kind> kinds{{"name", {"name", 8.0}},
                                    {"Pront.", {"Pront./Leito", 7.0}},
                                    {"Administração", {"Administração", 7.0}},
                                    {"Validade", {"Validade", 7.0}}};
  // A name wrapped on two lines counts once: its second line follows a
  // first that is the start of a name.
  std::string name_start;
  each_text_run(pdf, [&](const std::string& text, double size) {
    const auto some_name = [&](const std::function<bool(const std::string&)>& holds) {
      return std::any_of(names.begin(), names.end(), holds);
    };
    Kind* kind = nullptr;
    bool counts = true;
    if (!name_start.empty() && names.contains(name_start + " " + text)) {
      kind = &kinds.at("name");
      counts = false;
    }
    name_start.clear();
    for (const char* prefix : {"Pront.", "Administração", "Validade"}) {
      if (kind == nullptr && text.starts_with(std::string(prefix) + " ")) kind = &kinds.at(prefix);
    }
    if (kind == nullptr && names.contains(text)) kind = &kinds.at("name");
    if (kind == nullptr && some_name([&](const std::string& name) { return name.starts_with(text + " "); })) {
      kind = &kinds.at("name");
      name_start = text;
    }
    if (kind == nullptr) return;
    if (counts) ++kind->seen;
    if (size + 1e-6 < kind->floor) ++kind->below;
    kind->smallest = std::min(kind->smallest, size);
  });
  for (const auto& [key, kind] : kinds) {
    SCOPED_TRACE(kind.name);
    EXPECT_EQ(kind.seen, labels) << "each label has one";
    EXPECT_EQ(kind.below, 0u) << "smallest " << kind.smallest << " pt, the floor " << kind.floor << " pt";
  }
  // A run that cut nothing says nothing of it.
  EXPECT_EQ(saved.err.find("encurtadas"), std::string::npos) << saved.err;
}

// A filled rectangle of a PDF page, in points from the page's bottom left.
struct Box {
  double left, bottom, right, top;
};

// The page's barcodes (each symbol is one filled path of rectangles) and
// the boxes of its glyphs, from the reader's trace of page `page`.
struct PageInk {
  std::vector<std::vector<Box>> symbols;
  std::vector<Box> glyphs;
};

PageInk page_ink(const fs::path& pdf, int page) {
  PageInk ink;
  bool in_path = false;
  std::vector<double> xs, ys;
  double size = 0;
  const auto corner = [&](const std::string& line) {
    xs.push_back(std::stod(attribute(line, "x")));
    ys.push_back(std::stod(attribute(line, "y")));
  };
  each_output_line("mutool draw -q -F trace -o - '" + pdf.string() + "' " + std::to_string(page) + " 2>/dev/null",
                   [&](const std::string& line) {
                     const auto tag = line.find('<');
                     if (tag == std::string::npos) return;
                     const auto is = [&](const char* name) { return line.compare(tag, std::strlen(name), name) == 0; };
                     if (is("<fill_path ")) {
                       in_path = true;
                       ink.symbols.emplace_back();
                     } else if (is("</fill_path>")) {
                       in_path = false;
                     } else if (in_path && (is("<moveto ") || is("<lineto "))) {
                       corner(line);
                     } else if (in_path && is("<closepath")) {
                       ink.symbols.back().push_back(
                           {*std::min_element(xs.begin(), xs.end()), *std::min_element(ys.begin(), ys.end()),
                            *std::max_element(xs.begin(), xs.end()), *std::max_element(ys.begin(), ys.end())});
                       xs.clear();
                       ys.clear();
                     } else if (is("<span ")) {
                       size = std::stod(attribute(line, "trm"));
                     } else if (is("<g ")) {
                       const double x = std::stod(attribute(line, "x"));
                       const double y = std::stod(attribute(line, "y"));
                       const double advance = std::stod(attribute(line, "adv")) * size;
                       if (attribute(line, "unicode") != " ")
                         ink.glyphs.push_back({x, y - 0.25 * size, x + advance, y + 0.8 * size});
                     }
                   });
  return ink;
}

Box bounds(const std::vector<Box>& boxes) {
  Box all = boxes.front();
  for (const auto& box : boxes) {
    all.left = std::min(all.left, box.left);
    all.bottom = std::min(all.bottom, box.bottom);
    all.right = std::max(all.right, box.right);
    all.top = std::max(all.top, box.top);
  }
  return all;
}

// The labels of a layout, in points from the page's bottom left, read
// from the bundled definition itself.
std::vector<Box> label_boxes(const std::string& file) {
  std::ifstream in(fs::path(VMQ_TEST_REPORTS_DIR) / file);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto labels = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object()["labels"].toObject();
  if (labels["roll"].toBool()) {
    return {
        {0, 0, labels["width"].toDouble() * kPointsPerMillimetre, labels["height"].toDouble() * kPointsPerMillimetre}};
  }
  const double page_height = 297;  // A4, portrait
  std::vector<Box> boxes;
  const double width = labels["width"].toDouble(), height = labels["height"].toDouble();
  for (int row = 0; row < labels["rows"].toInt(); ++row) {
    for (int column = 0; column < labels["columns"].toInt(); ++column) {
      const double left = labels["margin_left"].toDouble() + column * (width + labels["gap_x"].toDouble());
      const double top = labels["margin_top"].toDouble() + row * (height + labels["gap_y"].toDouble());
      boxes.push_back({left * kPointsPerMillimetre, (page_height - top - height) * kPointsPerMillimetre,
                       (left + width) * kPointsPerMillimetre, (page_height - top) * kPointsPerMillimetre});
    }
  }
  return boxes;
}

struct QuietCase {
  const char* name;
  const char* title;
  const char* file;
};

class LabelQuietZones : public testing::TestWithParam<QuietCase> {};

// Around each Code 128, ten modules of white to the label's edge on its
// left and to the caption on its right; around each DataMatrix, a module
// of white on every side, inside its label.
TEST_P(LabelQuietZones, EveryBarcodeKeepsItsSymbologysQuietZones) {
  ScratchDir dir;
  const auto pdf = dir.path() / "labels.pdf";
  const auto run = run_host(
      {"report", "--variant", GetParam().title, "--from", "25/11/2026", "--to", "04/12/2026", "--out", pdf.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto labels = label_boxes(GetParam().file);
  std::size_t bars = 0, matrices = 0;
  for (const int page : {1, 2}) {
    const auto ink = page_ink(pdf, page);
    for (const auto& symbol : ink.symbols) {
      if (symbol.empty()) continue;
      const Box box = bounds(symbol);
      const auto label = std::find_if(labels.begin(), labels.end(), [&](const Box& l) {
        return box.left >= l.left && box.right <= l.right && box.bottom >= l.bottom && box.top <= l.top;
      });
      ASSERT_NE(label, labels.end()) << "a symbol outside every label at " << box.left << ", " << box.bottom;
      double module = 1e9;
      for (const auto& bar : symbol) module = std::min(module, bar.right - bar.left);
      // The nearest ink beside the symbol, on its band.
      double left_ink = label->left, right_ink = label->right, above_ink = label->top;
      for (const auto& glyph : ink.glyphs) {
        const bool beside = glyph.top > box.bottom && glyph.bottom < box.top;
        if (beside && glyph.right <= box.left) left_ink = std::max(left_ink, glyph.right);
        if (beside && glyph.left >= box.right) right_ink = std::min(right_ink, glyph.left);
        const bool over = glyph.right > box.left && glyph.left < box.right;
        if (over && glyph.bottom >= box.top) above_ink = std::min(above_ink, glyph.bottom);
      }
      for (const auto& other : ink.symbols) {
        if (&other == &symbol || other.empty()) continue;
        const Box near = bounds(other);
        if (near.top > box.bottom && near.bottom < box.top) {
          if (near.right <= box.left) left_ink = std::max(left_ink, near.right);
          if (near.left >= box.right) right_ink = std::min(right_ink, near.left);
        }
      }
      const bool linear = std::all_of(symbol.begin(), symbol.end(), [&](const Box& bar) {
        return bar.top - bar.bottom > 0.99 * (box.top - box.bottom);
      });
      const double wanted = (linear ? 10 : 1) * module - 1e-3;
      SCOPED_TRACE(std::string(linear ? "Code 128" : "DataMatrix") + " at " + std::to_string(box.left) + ", " +
                   std::to_string(box.bottom) + " pt on page " + std::to_string(page) + ", module " +
                   std::to_string(module) + " pt");
      EXPECT_GE(box.left - left_ink, wanted) << "left";
      EXPECT_GE(right_ink - box.right, wanted) << "right";
      if (!linear) {
        EXPECT_GE(above_ink - box.top, wanted) << "above";
        EXPECT_GE(box.bottom - label->bottom, wanted) << "below";
      }
      ++(linear ? bars : matrices);
    }
  }
  EXPECT_GT(bars, 1u);
  if (std::string(GetParam().name) == "Roll") {
    EXPECT_EQ(matrices, bars);
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, LabelQuietZones,
                         testing::Values(QuietCase{"Sheet", kSheet, "VMQ350.2.json"},
                                         QuietCase{"Roll", kRoll, "VMQ350.3.json"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A name in a script the label font has no shaping tables for: Qt says so
// on standard error for every font it tries, the text is drawn all the
// same, and a batch run (whose standard error is the journal) keeps quiet.
TEST(BatchFonts, AScriptTheFontLacksPrintsNoQtWarnings) {
  ScratchDir dir;
  const auto db = dir.path() / "devanagari.db";
  fs::copy_file(VMQ_TEST_SAMPLE_DB, db);
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(handle, "UPDATE PACIENTE SET NMPACIENTE = 'अनीता शर्मा'", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(handle);
  for (const char* variant : {"Mapa de Enteral/Parenteral", kSheet}) {
    SCOPED_TRACE(variant);
    const auto pdf = dir.path() / "out.pdf";
    const auto run = run_host({"report", "--db", db.string(), "--variant", variant, "--from", "01/12/2026", "--to",
                               "31/12/2026", "--out", pdf.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("OpenType"), std::string::npos) << run.err;
    std::string text;
    each_output_line("pdftotext '" + pdf.string() + "' -", [&](const std::string& line) { text += line + "\n"; });
    EXPECT_NE(text.find("अनीता शर्मा"), std::string::npos);
  }
}

}  // namespace

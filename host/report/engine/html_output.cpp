// A standalone UTF-8 page: title and header lines, one table per outermost
// group (inner groups as header and footer rows), the total at the end.
// Every text from the definition or the data is escaped.
#include "base/markup_escape.h"
#include "host/report/engine/flat_outputs.h"
#include "host/report/engine/row_handoff.h"
#include "host/report/engine/value_format.h"

namespace host::report::detail {
namespace {

constexpr std::size_t kFlushAt = 1 << 16;

constexpr const char* kStyle =
    "body{font-family:'DejaVu Sans',Arial,sans-serif;font-size:10pt;margin:1.5em}"
    "h1{font-size:14pt;margin:0 0 .3em}"
    "p.header{margin:.1em 0}"
    "h2{font-size:11pt;margin:1.2em 0 .3em}"
    "table{border-collapse:collapse;width:100%;margin-bottom:.3em;table-layout:fixed}"
    "th{text-align:left;border-bottom:1px solid #000;padding:2px 4px}"
    "td{padding:1px 4px;vertical-align:top}"
    ".right{text-align:right}.center{text-align:center}"
    "tr.group-header td{font-weight:bold;padding-top:.5em}"
    "tr.group-footer td,p.group-footer{font-style:italic}"
    "p.total{font-weight:bold;border-top:1px solid #000;padding-top:.3em}"
    // A long text wraps inside its column instead of running over the next.
    "td,th{overflow-wrap:anywhere}"
    "tr.group-header th{text-align:left;border-bottom:none;font-weight:bold;padding-top:.5em}"
    "tr.group-title{display:none}"
    "tr.group-title th{font-size:11pt;border-bottom:none;padding:.8em 4px .2em}"
    // Printed: the column titles and the outer group's heading repeat at
    // the top of every page, and no heading is left alone at a page's foot.
    "@media print{body{margin:0;font-size:8pt}"
    "h2.group{display:none}tr.group-title{display:table-row}"
    "thead{display:table-header-group}"
    "tr{break-inside:avoid}tr.group-header,h2{break-after:avoid}"
    "p.group-footer,p.total{break-before:avoid}}";

const char* align_class(Alignment align) {
  switch (align) {
    case Alignment::Right:
      return " class=\"right\"";
    case Alignment::Center:
      return " class=\"center\"";
    case Alignment::Left:
      break;
  }
  return "";
}

// The printed page the definition's pages have: its size and orientation.
std::string page_rule(const PageSetup& page) {
  return "@page{size:" + page.size + (page.orientation == PageOrientation::Landscape ? " landscape" : " portrait") +
         ";margin:10mm}";
}

class HtmlOutput : public RunVisitor {
 public:
  HtmlOutput(ReportRun& run, AtomicFile& file) : run_(run), file_(file) {}

  void begin() override {
    const auto title = run_.title({});
    out_ += "<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
    base::append_markup_escaped(out_, title);
    out_ += "</title>\n<style>";
    out_ += kStyle;
    out_ += page_rule(run_.definition().page);
    out_ += "</style>\n</head>\n<body>\n<h1>";
    base::append_markup_escaped(out_, title);
    out_ += "</h1>\n";
    for (std::size_t i = 0; i < run_.header_lines(); ++i) {
      out_ += "<p class=\"header\">";
      base::append_markup_escaped(out_, run_.header_line(i, {0, 1, 1}));
      out_ += "</p>\n";
    }
    if (run_.definition().groups.empty()) open_table();
  }

  void group_header(std::size_t level, const std::string& text) override {
    if (level == 0) {
      out_ += "<section>\n<h2 class=\"group\">";
      base::append_markup_escaped(out_, text);
      out_ += "</h2>\n";
      open_table(&text);
    } else if (!text.empty()) {
      group_row("group-header", level, text);
    }
  }

  void row(const RowView& row) override {
    out_ += "<tr>";
    for (const auto& bound : run_.body_columns()) {
      out_ += "<td";
      out_ += align_class(bound.column->align);
      out_ += '>';
      append_cell(row, bound);
      out_ += "</td>";
    }
    out_ += "</tr>\n";
    if (out_.size() >= kFlushAt) flush();
  }

  void group_footer(std::size_t level, const std::string& text) override {
    if (level == 0) {
      close_table();
      if (!text.empty()) {
        out_ += "<p class=\"group-footer\">";
        base::append_markup_escaped(out_, text);
        out_ += "</p>\n";
      }
      out_ += "</section>\n";
    } else if (!text.empty()) {
      group_row("group-footer", level, text);
    }
  }

  void totals_header(const std::string& text) override {
    if (run_.definition().groups.empty()) close_table();
    out_ += "<section class=\"totals\">\n<h2>";
    base::append_markup_escaped(out_, text);
    out_ += "</h2>\n";
    open_table();
    in_totals_ = true;
  }

  void total_line(const RowView& line) override { row(line); }

  void end(const std::string& footer) override {
    if (run_.definition().groups.empty() && !in_totals_) close_table();
    if (in_totals_) out_ += "</tbody>\n</table>\n</section>\n";
    if (!footer.empty()) {
      out_ += "<p class=\"total\">";
      base::append_markup_escaped(out_, footer);
      out_ += "</p>\n";
    }
    out_ += "</body>\n</html>\n";
    flush();
  }

 private:
  // `group`: the outer group's heading, repeated in the table's head for
  // the printed pages.
  void open_table(const std::string* group = nullptr) {
    // Widths from the definition, not from each table's own texts: every
    // group's table lines up with the others.
    if (columns_.empty()) {
      double total = 0;
      for (const auto& bound : run_.body_columns()) total += bound.column->width;
      columns_ = "<colgroup>";
      for (const auto& bound : run_.body_columns()) {
        columns_ +=
            "<col style=\"width:" + format_number(total > 0 ? bound.column->width * 100 / total : 0, 2, false) + "%\">";
      }
      columns_ += "</colgroup>\n";
      for (auto& c : columns_) c = c == ',' ? '.' : c;
    }
    out_ += "<table>\n";
    out_ += columns_;
    out_ += "<thead>";
    if (group != nullptr && !group->empty()) {
      out_ += "<tr class=\"group-title\"><th scope=\"colgroup\" colspan=\"" +
              std::to_string(run_.body_columns().size()) + "\">";
      base::append_markup_escaped(out_, *group);
      out_ += "</th></tr>";
    }
    out_ += "<tr>";
    for (const auto& bound : run_.body_columns()) {
      out_ += "<th scope=\"col\"";
      out_ += align_class(bound.column->align);
      out_ += '>';
      base::append_markup_escaped(out_, bound.column->title);
      out_ += "</th>";
    }
    out_ += "</tr></thead>\n<tbody>\n";
  }

  void close_table() { out_ += "</tbody>\n</table>\n"; }

  // Formatted straight into the page: a number the driver holds is never
  // turned into text and read back, and a text is escaped in place only
  // when it holds a character to escape.
  void append_cell(const RowView& row, const BoundColumn& bound) {
    const auto& column = *bound.column;
    const auto value = row.value(bound);
    if (shows_number(column)) {
      if (const auto number = number_of(value)) {
        append_number(out_, column, *number, ValueTarget::Display);
        base::append_markup_escaped(out_, column.suffix);
        return;
      }
    }
    const auto start = out_.size();
    if (value.kind == db::CellValue::Kind::Null) {
      append_value(out_, column, {}, true, ValueTarget::Display);
    } else {
      const auto text = value.kind == db::CellValue::Kind::Text ? value.text : row.text(bound);
      append_value(out_, column, text, false, ValueTarget::Display);
    }
    if (!base::needs_markup_escape(std::string_view(out_).substr(start))) return;
    value_.assign(out_, start);
    out_.resize(start);
    base::append_markup_escaped(out_, value_);
  }

  // A group's heading is a header cell of the rows that follow it; its
  // footer is data.
  void group_row(const char* kind, std::size_t level, const std::string& text) {
    const bool heading = std::string_view(kind) == "group-header";
    out_ += "<tr class=\"";
    out_ += kind;
    out_ += " level-" + std::to_string(level) + "\">";
    out_ += heading ? "<th scope=\"rowgroup\"" : "<td";
    out_ += " colspan=\"" + std::to_string(run_.body_columns().size()) + "\">";
    base::append_markup_escaped(out_, text);
    out_ += heading ? "</th></tr>\n" : "</td></tr>\n";
  }

  void flush() {
    file_.write(out_);
    out_.clear();
  }

  ReportRun& run_;
  AtomicFile& file_;
  std::string out_;
  std::string value_;
  std::string columns_;
  bool in_totals_{false};
};

}  // namespace

std::int64_t write_html(ReportRun& run, AtomicFile& file, std::size_t cpus) {
  HtmlOutput output(run, file);
  // A summary's few lines, with its totals, stay on the run's thread; a
  // listing is formatted and written beside it.
  if (run.definition().summary) return run.execute(output);
  return execute_streamed(run, output, RowHandoff::Columns::Body, cpus);
}

}  // namespace host::report::detail

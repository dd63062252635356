#include "host/report/pages/label_layout.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "host/report/pages/label_face.h"
#include "host/report/pages/shaped_text.h"

namespace host::report {
namespace {

// As on the report's pages: heights from the point size.
constexpr double kLineHeightPerPoint = 1.17;
// Fits and shaped lines kept, in each of the two generations of a recent
// map: far more than the names, diets and times a sheet repeats; every
// label's own number passes through them once and is forgotten.
constexpr std::size_t kRecentFits = 10000;
// Both generations of shaped lines together: a sheet's repeated lines
// (names, diets, times) many times over.
constexpr std::size_t kShapedBytes = 16u << 20;
const std::string kEllipsis = "\xE2\x80\xA6";

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_blank(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !is_blank(text[i])) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// A text on one line: tabs and line breaks show as spaces.
std::string one_line(std::string_view text) {
  std::string line(text);
  std::replace_if(line.begin(), line.end(), is_blank, ' ');
  const auto first = line.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

std::string joined(const std::vector<std::string_view>& words, std::size_t from, std::size_t to) {
  std::string line;
  for (std::size_t i = from; i < to; ++i) {
    if (i > from) line += ' ';
    line += words[i];
  }
  return line;
}

}  // namespace

QFont label_font(double points, bool bold) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(points);
  font.setBold(bold);
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

TextMeasure::TextMeasure(double share)
    : regular_(std::make_unique<detail::LabelFace>(false, share)),
      bold_(std::make_unique<detail::LabelFace>(true, share)) {}
TextMeasure::~TextMeasure() = default;

double TextMeasure::width(std::string_view text, double points, bool bold) {
  return (bold ? bold_ : regular_)->width(text) * points;
}

std::optional<detail::ShapedText> TextMeasure::shape(std::string_view text, double points, bool bold, double scale) {
  return (bold ? bold_ : regular_)->shape(text, points * scale);
}

std::string TextMeasure::elided(std::string_view text, double points, bool bold, double width) {
  if (this->width(text, points, bold) <= width) return std::string(text);
  // Cut between characters as a reader sees them (a letter and its accent
  // stay together), as many as fit before the ellipsis.
  const QString whole = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  std::vector<qsizetype> cuts;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, whole);
  for (auto at = finder.toNextBoundary(); at > 0 && at < whole.size(); at = finder.toNextBoundary()) cuts.push_back(at);
  const auto candidate = [&](std::size_t count) {
    return (count == 0 ? QString() : whole.left(cuts[count - 1]).trimmed()).toStdString() + kEllipsis;
  };
  std::size_t low = 0, high = cuts.size();  // candidate(low) is taken even if it does not fit
  while (low < high) {
    const std::size_t middle = (low + high + 1) / 2;
    if (this->width(candidate(middle), points, bold) <= width)
      low = middle;
    else
      high = middle - 1;
  }
  return candidate(low);
}

LabelTypesetter::LabelTypesetter(double share)
    : measure_(share),
      fits_(detail::shared_bound(kRecentFits, share)),
      shaped_(detail::shared_bound(kShapedBytes / 2, share)) {}

FittedText LabelTypesetter::fit_uncached(const std::string& text, double points, bool bold, int max_lines, double width,
                                         double floor) {
  const auto words = words_of(text);
  const auto wrap = [&](double size) -> std::optional<std::vector<std::string>> {
    // Most texts fit as they are (their own spacing kept): one measure,
    // not one per word.
    auto whole = one_line(text);
    if (measure_.width(whole, size, bold) <= width) return std::vector<std::string>{std::move(whole)};
    if (max_lines == 1) return std::nullopt;
    // Words are measured alone (they repeat from text to text) and a line
    // as their sum with the spaces; the line is then measured whole once,
    // kerning and all, and a line the sum got wrong falls back to
    // measuring every candidate.
    const double space = measure_.width(" ", size, bold);
    std::vector<std::string> lines;
    std::size_t first = 0;
    double line_width = 0;
    bool exact = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
      const double word = measure_.width(words[i], size, bold);
      if (word > width) return std::nullopt;
      const bool fits = i == first || (exact ? measure_.width(joined(words, first, i + 1), size, bold)
                                             : line_width + space + word) <= width;
      if (fits) {
        line_width = i == first ? word : line_width + space + word;
        continue;
      }
      auto line = joined(words, first, i);
      if (!exact && measure_.width(line, size, bold) > width) {
        exact = true;  // start the line again, measured whole
        i = first;
        line_width = measure_.width(words[first], size, bold);
        continue;
      }
      lines.push_back(std::move(line));
      first = i;
      line_width = word;
      if (static_cast<int>(lines.size()) >= max_lines) return std::nullopt;
    }
    if (first < words.size()) {
      auto line = joined(words, first, words.size());
      if (measure_.width(line, size, bold) > width) return std::nullopt;
      lines.push_back(std::move(line));
    }
    if (static_cast<int>(lines.size()) > max_lines) return std::nullopt;
    return lines;
  };
  const double smallest = std::min(points, floor > 0 ? floor : points * kSmallestShare);
  for (double size = points; size >= smallest - 1e-9; size -= 0.25) {
    if (auto lines = wrap(size)) return {size, bold, std::move(*lines), size * kLineHeightPerPoint};
  }
  // At the smallest size: the lines that fit, and the rest elided into the last.
  FittedText fitted{smallest, bold, {}, smallest * kLineHeightPerPoint};
  std::size_t next = 0;
  while (static_cast<int>(fitted.lines.size()) < max_lines - 1 && next < words.size()) {
    std::size_t end = next;
    while (end < words.size() && measure_.width(joined(words, next, end + 1), smallest, bold) <= width) ++end;
    if (end == next) break;  // a word wider than the line: it goes to the elided rest
    fitted.lines.push_back(joined(words, next, end));
    next = end;
  }
  if (next < words.size()) {
    auto rest = joined(words, next, words.size());
    auto shown = measure_.elided(rest, smallest, bold, width);
    fitted.elided = shown != rest;
    fitted.lines.push_back(std::move(shown));
  }
  return fitted;
}

namespace {

// `text` as one line: itself, mostly, or `scratch` made of it.
std::string_view whole_of(const std::string& text, std::string& scratch) {
  const bool one = !text.empty() && text.front() != ' ' && text.back() != ' ' &&
                   std::none_of(text.begin(), text.end(), [](char c) { return c != ' ' && is_blank(c); });
  if (one) return text;
  scratch = one_line(text);
  return scratch;
}

}  // namespace

std::optional<std::string_view> LabelTypesetter::as_is(const std::string& text, double points, bool bold,
                                                       double width) {
  const auto whole = whole_of(text, whole_);
  if (measure_.width(whole, points, bold) <= width) return whole;
  return std::nullopt;
}

const FittedText& LabelTypesetter::fit_text(const std::string& text, double points, bool bold, int max_lines,
                                            double width, double floor) {
  // Most texts fit at their own size as they are: measured, not kept (a
  // label's own number would push the texts that do need a fit out).
  if (const auto whole = as_is(text, points, bold, width)) {
    as_is_.points = points;
    as_is_.bold = bold;
    as_is_.lines.resize(1);
    as_is_.lines.front().assign(*whole);
    as_is_.line_height = points * kLineHeightPerPoint;
    return as_is_;
  }
  key_.clear();
  const double numbers[] = {points, width, static_cast<double>(max_lines) + (bold ? 0.5 : 0.0), floor};
  key_.append(reinterpret_cast<const char*>(numbers), sizeof numbers);
  key_.append(text);
  if (const FittedText* found = fits_.find(key_)) return *found;
  return fits_.insert(key_, fit_uncached(text, points, bold, max_lines, width, floor));
}

double fitted_height(const std::vector<FittedText>& lines) {
  double height = 0;
  for (const auto& text : lines)
    height += text.line_height * static_cast<double>(std::max<std::size_t>(1, text.lines.size()));
  return height;
}

namespace {

double height_of(const FittedText& text) {
  return text.line_height * static_cast<double>(std::max<std::size_t>(1, text.lines.size()));
}

// A line's size at `steps` fiftieths of its own, never below its floor.
double points_at(const LabelText& line, int steps) { return std::max(line.points * steps / 50.0, line.smallest()); }

}  // namespace

double LabelTypesetter::height_at(const std::vector<LabelText>& lines, int steps, double box_width) {
  double height = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (limits_[i] == 0) continue;
    const auto& line = lines[i];
    const double points = points_at(line, steps);
    height += ems_[i] * points <= box_width
                  ? points * kLineHeightPerPoint
                  : height_of(fit_text(line.text, points, line.bold, limits_[i], box_width, line.smallest()));
  }
  return height;
}

std::vector<FittedText> LabelTypesetter::fit_label(const std::vector<LabelText>& lines, QSizeF box) {
  // Sizes go by whole steps of 2 %: labels whose texts need about the same
  // room share their sizes, so their fits come from the cache rather than
  // being worked out label by label. The largest step that fits is
  // searched for (a line that stops wrapping at a smaller size makes a
  // one-way estimate stop far too low); the height falls with the size.
  constexpr int kSteps = 50;
  // Every line at its floor by then: the default floor is 60 %.
  constexpr int kFewestSteps = 30;
  // Each size tried needs only the lines' heights, and a line that fits as
  // it is (most do) only its width, which is its width in ems times the
  // size; the lines themselves are taken at the size that fits.
  const double box_width = box.width();
  if (wholes_.size() < lines.size()) wholes_.resize(lines.size());
  ems_.clear();
  if (measured_.size() < lines.size()) measured_.resize(lines.size());
  limits_.clear();
  int floor_steps = kSteps;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto& measured = measured_[i];
    if (measured.text != lines[i].text || measured.bold != lines[i].bold) {
      measured = {lines[i].text, lines[i].bold,
                  measure_.width(whole_of(lines[i].text, wholes_[i]), 1.0, lines[i].bold)};
    }
    ems_.push_back(measured.ems);
    limits_.push_back(lines[i].max_lines);
    floor_steps = std::min(floor_steps, static_cast<int>(std::floor(lines[i].smallest() / lines[i].points * kSteps)));
  }
  const int fewest = std::clamp(floor_steps, 1, kFewestSteps);
  const double room = box.height() + 1e-6;
  const auto fits = [&](int steps) { return height_at(lines, steps, box_width) <= room; };
  shortened_ = false;
  // At their floors still too tall: the lines that may be shortened are,
  // from the last one up, first cut to one line each, then left out.
  for (const int limit : {1, 0}) {
    for (std::size_t i = lines.size(); !fits(fewest) && i-- > 0;) {
      if (!lines[i].shorten || limits_[i] <= limit) continue;
      shortened_ = true;
      limits_[i] = limit;
    }
  }
  int steps = kSteps;
  if (!fits(steps)) {
    int low = fewest, high = kSteps - 1;  // fits(low) or nothing fits
    while (low < high) {
      const int middle = (low + high + 1) / 2;
      if (fits(middle))
        low = middle;
      else
        high = middle - 1;
    }
    steps = low;
  }
  // The lines at that size; still too tall (a label far too small for its
  // lines), the lines that do not fit are left out rather than drawn over
  // the next label.
  std::vector<FittedText> fitted;
  fitted.reserve(lines.size());
  double height = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (limits_[i] == 0) continue;
    const auto& line = lines[i];
    const double points = points_at(line, steps);
    if (ems_[i] * points <= box_width) {
      height += points * kLineHeightPerPoint;
      if (height > room) break;
      fitted.push_back(
          {points, line.bold, {std::string(whole_of(line.text, wholes_[i]))}, points * kLineHeightPerPoint});
      continue;
    }
    const auto& text = fit_text(line.text, points, line.bold, limits_[i], box_width, line.smallest());
    height += height_of(text);
    if (height > room) break;
    shortened_ = shortened_ || text.elided;
    fitted.push_back(text);
  }
  if (fitted.size() + static_cast<std::size_t>(std::count(limits_.begin(), limits_.end(), 0)) < lines.size()) {
    shortened_ = true;
  }
  return fitted;
}

const QFont& LabelTypesetter::font(double points, bool bold) {
  for (const auto& [key, font] : fonts_) {
    if (key.first == points && key.second == bold) return font;
  }
  if (fonts_.size() > 64) fonts_.clear();
  return fonts_.emplace_back(std::pair(points, bold), label_font(points, bold)).second;
}

const detail::ShapedText& LabelTypesetter::shaped(const std::string& line, double points, bool bold, double scale,
                                                  detail::ShapedTextCache& fallback, std::optional<std::size_t> slot) {
  key_.clear();
  const double numbers[] = {points, scale, bold ? 1.0 : 0.0};
  key_.append(reinterpret_cast<const char*>(numbers), sizeof numbers);
  key_.append(line);
  Drawn* drawn = nullptr;
  if (slot) {
    if (drawn_.size() <= *slot) drawn_.resize(*slot + 1);
    drawn = &drawn_[*slot];
    if (drawn->shaped != nullptr && drawn->rotations == shaped_.rotations() && drawn->key == key_)
      return *drawn->shaped;
    drawn->shaped = nullptr;
  }
  if (const detail::ShapedText* found = shaped_.find(key_)) {
    if (drawn != nullptr) *drawn = {key_, found, shaped_.rotations()};
    return *found;
  }
  auto glyphs = measure_.shape(line, points, bold, scale);
  if (!glyphs) {
    glyphs = fallback.get(0, key_, font(points, bold), 0, [&line] { return QString::fromStdString(line); });
  }
  // A line is kept from its second shaping on: one that never comes back
  // (a label's own number) pushes out none that do.
  const auto mark = std::hash<std::string>{}(key_) | 1;
  auto& seen = seen_[(mark >> 1) % seen_.size()];
  if (seen != mark) {
    seen = mark;
    once_ = std::move(*glyphs);
    return once_;
  }
  const auto& kept = shaped_.insert(key_, std::move(*glyphs));
  if (drawn != nullptr) *drawn = {key_, &kept, shaped_.rotations()};
  return kept;
}

void draw_label(detail::PageCanvas& canvas, detail::ShapedTextCache& cache, LabelTypesetter& typesetter,
                QPointF top_left, double scale, const std::vector<FittedText>& lines, bool repeats) {
  double y = top_left.y();
  std::size_t slot = 0;
  for (const auto& text : lines) {
    const double height = text.line_height * scale;
    for (const auto& line : text.lines) {
      const auto& shaped =
          typesetter.shaped(line, text.points, text.bold, scale, cache, repeats ? std::optional(slot++) : std::nullopt);
      detail::ShapedTextCache::draw(canvas, shaped, QRectF(top_left.x(), y, 1e6, height), Qt::AlignLeft);
      y += height;
    }
    if (text.lines.empty()) y += height;
  }
}

}  // namespace host::report

#include "host/report/pages/glyph_clusters.h"

#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace host::report::detail {
namespace {

struct CodePoints {
  std::vector<int> starts;  // UTF-16 index of each code point
  std::vector<char32_t> values;
  explicit CodePoints(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
      starts.push_back(static_cast<int>(i));
      if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        values.push_back(QChar::surrogateToUcs4(text[i], text[i + 1]));
        ++i;
      } else {
        values.push_back(text[i].unicode());
      }
    }
  }
  std::size_t size() const { return values.size(); }
  int length(std::size_t k, qsizetype total) const {
    return static_cast<int>((k + 1 < starts.size() ? starts[k + 1] : total) - starts[k]);
  }
};

class Partition {
 public:
  explicit Partition(std::size_t size) : parent_(size) { std::iota(parent_.begin(), parent_.end(), std::size_t{0}); }
  std::size_t find(std::size_t k) {
    while (parent_[k] != k) k = parent_[k] = parent_[parent_[k]];
    return k;
  }
  void join(std::size_t a, std::size_t b) {
    a = find(a);
    b = find(b);
    if (a != b) parent_[std::max(a, b)] = std::min(a, b);
  }

 private:
  std::vector<std::size_t> parent_;
};

constexpr std::size_t kNobody = static_cast<std::size_t>(-1);

// One face showing each code point with its own glyph, in order: the plain
// case, known without asking the layout further.
bool one_to_one(const QString& text, const CodePoints& points, const QList<QGlyphRun>& runs) {
  if (runs.size() != 1) return false;
  const auto glyphs = runs.front().glyphIndexes();
  return static_cast<std::size_t>(glyphs.size()) == points.size() &&
         runs.front().rawFont().glyphIndexesForString(text) == glyphs;
}

}  // namespace

// Qt before 6.5 tells no glyph which characters it came from, but gives
// the glyphs of any range of the text: asked code point by code point, the
// code points whose glyphs overlap form one cluster, as the shaper made it
// (a ligature, a letter with marks, an emoji sequence). A code point that
// drew nothing (a joiner) goes with the one before it.
std::vector<std::vector<GlyphCluster>> glyph_clusters(QTextLayout& layout, const QString& text,
                                                      const QList<QGlyphRun>& runs) {
  const CodePoints points(text);
  std::vector<std::vector<GlyphCluster>> clusters(static_cast<std::size_t>(runs.size()));
  if (one_to_one(text, points, runs)) {
    auto& run = clusters.front();
    run.reserve(points.size());
    for (std::size_t k = 0; k < points.size(); ++k) {
      run.push_back({static_cast<std::uint32_t>(k), 1, std::u32string(1, points.values[k])});
    }
    return clusters;
  }
  if (points.size() == 0) return clusters;
  Partition partition(points.size());
  std::vector<std::vector<std::size_t>> owner(static_cast<std::size_t>(runs.size()));
  for (qsizetype r = 0; r < runs.size(); ++r) {
    owner[static_cast<std::size_t>(r)].assign(static_cast<std::size_t>(runs[r].glyphIndexes().size()), kNobody);
  }
  std::vector<bool> drawn(points.size(), false);
  for (std::size_t k = 0; k < points.size(); ++k) {
    for (const auto& part : layout.glyphRuns(points.starts[k], points.length(k, text.size()))) {
      const auto part_glyphs = part.glyphIndexes();
      const auto part_positions = part.positions();
      for (qsizetype r = 0; r < runs.size(); ++r) {
        if (!(runs[r].rawFont() == part.rawFont())) continue;
        const auto glyphs = runs[r].glyphIndexes();
        const auto positions = runs[r].positions();
        for (qsizetype j = 0; j < part_glyphs.size(); ++j) {
          for (qsizetype i = 0; i < glyphs.size(); ++i) {
            if (glyphs[i] != part_glyphs[j] || std::abs(positions[i].x() - part_positions[j].x()) > 0.01 ||
                std::abs(positions[i].y() - part_positions[j].y()) > 0.01) {
              continue;
            }
            auto& who = owner[static_cast<std::size_t>(r)][static_cast<std::size_t>(i)];
            if (who == kNobody)
              who = k;
            else
              partition.join(who, k);
            drawn[k] = true;
            break;
          }
        }
      }
    }
  }
  // Code points that drew nothing: with the one before, or at the start
  // with the first that drew.
  const auto first_drawn = static_cast<std::size_t>(std::find(drawn.begin(), drawn.end(), true) - drawn.begin());
  for (std::size_t k = 0; k < points.size(); ++k) {
    if (drawn[k]) continue;
    if (k > 0)
      partition.join(k - 1, k);
    else if (first_drawn < points.size())
      partition.join(first_drawn, k);
  }
  std::vector<bool> told(points.size(), false);
  for (std::size_t r = 0; r < owner.size(); ++r) {
    std::size_t previous = kNobody;
    for (std::size_t i = 0; i < owner[r].size(); ++i) {
      // A glyph no code point claimed belongs with its neighbour.
      std::size_t root = owner[r][i] == kNobody ? previous : partition.find(owner[r][i]);
      if (root == kNobody) root = partition.find(0);
      if (root == previous) {
        ++clusters[r].back().count;
        continue;
      }
      GlyphCluster cluster{static_cast<std::uint32_t>(i), 1, {}};
      // A cluster drawn in two places (split by a change of face) tells its
      // characters once.
      if (!told[root]) {
        told[root] = true;
        for (std::size_t k = 0; k < points.size(); ++k) {
          if (partition.find(k) == root) cluster.characters.push_back(points.values[k]);
        }
      }
      clusters[r].push_back(std::move(cluster));
      previous = root;
    }
  }
  return clusters;
}

}  // namespace host::report::detail

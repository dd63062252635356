/*
 * Parses a whole JSON text into a tree of Json values by recursive descent and looks members up in
 * it. parse_json runs one Parser per call: document() reads a value, which recurses through
 * object() and array(), then insists that just blanks remain. The methods share the cursor pos_,
 * which moves past accepted text and gives fail() its offset. The result owns its strings, so the
 * input need only outlive the call.
 */
#include "json_reader.h"

#include <charconv>
#include <stdexcept>

namespace apps_test {

bool Json::has(std::string_view key) const {
  // On a value that is not an object, object() throws std::bad_variant_access instead of this
  // returning false.
  for (const auto& [name, item] : object())
    if (name == key) return true;
  return false;
}

const Json& Json::operator[](std::string_view key) const {
  // The parser keeps duplicate keys, so the first one wins here, while keys() lists them all.
  for (const auto& [name, item] : object())
    if (name == key) return item;
  throw std::out_of_range("no key '" + std::string(key) + "'");
}

std::vector<std::string> Json::keys() const {
  std::vector<std::string> names;
  for (const auto& [name, item] : object()) names.push_back(name);
  return names;
}

namespace {

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  Json document() {
    Json result = value();
    skip_blanks();
    if (pos_ != text_.size()) fail("trailing text");
    return result;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw std::runtime_error("JSON: " + what + " at offset " + std::to_string(pos_));
  }
  void skip_blanks() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
      ++pos_;
  }
  // Blanks stay consumed even when c is not there, which is harmless because they mean nothing
  // between tokens.
  bool take(char c) {
    skip_blanks();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  void expect(char c) {
    if (!take(c)) fail(std::string("expected '") + c + "'");
  }
  // substr clamps at the end of the text, so a short remainder merely compares unequal. What
  // follows the word is left to the caller: "nullx" reads as null, then document() refuses the x.
  bool word(std::string_view w) {
    if (text_.substr(pos_, w.size()) != w) return false;
    pos_ += w.size();
    return true;
  }

  Json value() {
    skip_blanks();
    if (pos_ >= text_.size()) fail("unexpected end");
    const char c = text_[pos_];
    if (c == '{') return object();
    if (c == '[') return array();
    if (c == '"') return Json{string()};
    if (word("null")) return Json{nullptr};
    if (word("true")) return Json{true};
    if (word("false")) return Json{false};
    return Json{number()};
  }

  Json object() {
    expect('{');
    JsonObject items;
    if (take('}')) return Json{std::move(items)};
    // Another member must follow each comma, so {"a":1,} fails in string() at the brace.
    do {
      skip_blanks();
      std::string name = string();
      expect(':');
      // std::move is only a cast: name is emptied when the pair is built, after value() has
      // returned.
      items.emplace_back(std::move(name), value());
    } while (take(','));
    expect('}');
    return Json{std::move(items)};
  }

  Json array() {
    expect('[');
    JsonArray items;
    if (take(']')) return Json{std::move(items)};
    do {
      items.push_back(value());
    } while (take(','));
    expect(']');
    return Json{std::move(items)};
  }

  // Four hex digits give at most 0xFFFF, so three bytes suffice. For example, 0xE9 becomes 0xC3
  // 0xA9.
  static void append_utf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  std::string string() {
    if (pos_ >= text_.size() || text_[pos_] != '"') fail("expected a string");
    ++pos_;
    std::string out;
    while (true) {
      if (pos_ >= text_.size()) fail("unterminated string");
      const char c = text_[pos_++];
      if (c == '"') return out;
      if (static_cast<unsigned char>(c) < 0x20) fail("control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= text_.size()) fail("unterminated escape");
      const char e = text_[pos_++];
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'u': {
          if (pos_ + 4 > text_.size()) fail("short \\u escape");
          unsigned code = 0;
          const auto r = std::from_chars(text_.data() + pos_, text_.data() + pos_ + 4, code, 16);
          // from_chars stops quietly at the first character that is not a hex digit, so the end
          // pointer must be checked: 12G4 stops after two.
          if (r.ptr != text_.data() + pos_ + 4) fail("bad \\u escape");
          pos_ += 4;
          append_utf8(out, code);
          break;
        }
        default:
          fail("bad escape");
      }
    }
  }

  double number() {
    const char* begin = text_.data() + pos_;
    double result = 0;
    // Parsing ends where the number does: "2.5}" advances pos_ by three and leaves the brace to
    // object().
    const auto r = std::from_chars(begin, text_.data() + text_.size(), result);
    if (r.ec != std::errc{}) fail("bad value");
    pos_ += static_cast<std::size_t>(r.ptr - begin);
    return result;
  }

  std::string_view text_;
  std::size_t pos_{0};
};

}  // namespace

Json parse_json(std::string_view text) { return Parser(text).document(); }

}  // namespace apps_test

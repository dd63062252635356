/*
 * Turns one JSON event from the page into a checked Event, and that Event into a single command
 * line. Reader walks the text once with a forward cursor and yields the fields in the order sent,
 * decode_event finds the kind and holds the other fields against it, and command_line writes the
 * result out. Every refusal is an EventError thrown at the first fault, so a caller gets a
 * complete Event or none. The two steps depend on each other: command_line writes names and
 * formats without quotes because decode_event has already limited their characters.
 */
#include "apps/web/event_decoder.h"

#include <charconv>
#include <set>
#include <variant>

#include "base/utf8.h"

namespace web {

namespace {

// JSON null as a type of its own, so a cancelled dialog stays distinct from an empty string or a
// zero.
struct Null {};
using Value = std::variant<Null, bool, long long, std::string, std::vector<std::string>>;

// Reads the one flat object the page sends: string, integer, boolean or
// null values, or arrays of strings. No nesting, no floats, no duplicate
// keys, nothing after the object.
class Reader {
 public:
  // Only a view is kept, so the text must outlive the reader; decode_event uses the reader within
  // one statement.
  explicit Reader(std::string_view text) : text_(text) {}

  // Fields come back in the order sent. The duplicate check matters beyond this class:
  // decode_event proves that no field is missing by counting them, which works only when the keys
  // differ.
  std::vector<std::pair<std::string, Value>> object() {
    std::vector<std::pair<std::string, Value>> fields;
    std::set<std::string> seen;
    blanks();
    expect('{');
    blanks();
    if (peek() == '}') {
      ++at_;
    } else {
      while (true) {
        blanks();
        std::string key = string();
        if (!seen.insert(key).second) throw EventError("a field is given twice");
        blanks();
        expect(':');
        blanks();
        fields.emplace_back(std::move(key), value());
        blanks();
        // A comma must be followed by another key: in {"a":1,} the next string() meets the brace
        // instead of a quote and throws.
        if (peek() == ',') {
          ++at_;
          continue;
        }
        expect('}');
        break;
      }
    }
    blanks();
    if (at_ != text_.size()) throw EventError("text after the event");
    return fields;
  }

 private:
  // Yields NUL at the end of the text, which starts no token, so callers can look ahead without a
  // bounds test of their own.
  char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
  void expect(char c) {
    if (peek() != c || at_ >= text_.size()) throw EventError(std::string("expected '") + c + "'");
    ++at_;
  }
  void blanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
      ++at_;
  }
  // Moves the cursor only on a match, so value() can try one word after another from the same
  // place.
  bool word(std::string_view w) {
    if (text_.substr(at_, w.size()) != w) return false;
    at_ += w.size();
    return true;
  }

  // The first character settles the type. A word with a tail, such as trueish, matches here as
  // true, and the leftover letters then fail where object() wants a comma or a closing brace.
  Value value() {
    const char c = peek();
    if (c == '"') return string();
    if (c == '[') return strings();
    if (word("null")) return Null{};
    if (word("true")) return true;
    if (word("false")) return false;
    if (c == '-' || (c >= '0' && c <= '9')) return integer();
    throw EventError("a value of a kind events do not use");
  }

  long long integer() {
    const std::size_t start = at_;
    if (peek() == '-') ++at_;
    // Refuses 007 and -01 but lets 0 and -0 through: a zero is a fault only when another digit
    // follows it.
    if (peek() == '0' && at_ + 1 < text_.size() && text_[at_ + 1] >= '0' && text_[at_ + 1] <= '9')
      throw EventError("a number with a leading zero");
    while (peek() >= '0' && peek() <= '9') ++at_;
    if (peek() == '.' || peek() == 'e' || peek() == 'E') throw EventError("a number that is not whole");
    long long number = 0;
    const auto result = std::from_chars(text_.data() + start, text_.data() + at_, number);
    // Also catches a minus sign with no digits after it, for which from_chars reports an invalid
    // argument rather than an overflow.
    if (result.ec != std::errc{} || result.ptr != text_.data() + at_) throw EventError("a number out of range");
    return number;
  }

  std::vector<std::string> strings() {
    std::vector<std::string> items;
    expect('[');
    blanks();
    if (peek() == ']') {
      ++at_;
      return items;
    }
    while (true) {
      blanks();
      items.push_back(string());
      // Tested after the insertion, so exactly kMaxCodes items pass and the next one throws,
      // before the rest of the list is read.
      if (items.size() > kMaxCodes) throw EventError("too many codes");
      blanks();
      if (peek() == ',') {
        ++at_;
        continue;
      }
      expect(']');
      return items;
    }
  }

  // Expects a code point that is no surrogate, which string() ensures. For example U+00E9 takes
  // the two-byte branch: 0xC0 | 3 gives C3 and 0x80 | 0x29 gives A9.
  static void append_utf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  unsigned hex4() {
    if (at_ + 4 > text_.size()) throw EventError("a cut \\u escape");
    unsigned code = 0;
    const auto result = std::from_chars(text_.data() + at_, text_.data() + at_ + 4, code, 16);
    // from_chars stops at the first character that is no hex digit, so reaching the fourth one
    // proves all four were digits. Four digits cannot overflow the result.
    if (result.ptr != text_.data() + at_ + 4) throw EventError("a malformed \\u escape");
    at_ += 4;
    return code;
  }

  // Returns the decoded text without its quotes, for keys, values and list items alike. Raw bytes
  // are copied one by one, so UTF-8 is judged only once the whole string is together.
  std::string string() {
    expect('"');
    std::string out;
    while (true) {
      if (at_ >= text_.size()) throw EventError("a string that does not end");
      const char c = text_[at_];
      if (c == '"') {
        ++at_;
        break;
      }
      if (static_cast<unsigned char>(c) < 0x20) throw EventError("a control character in a string");
      if (c != '\\') {
        out += c;
        ++at_;
      } else {
        ++at_;
        // A backslash as the last byte makes peek() give NUL and leaves the cursor one past the
        // end; the default case throws before the cursor is used again.
        const char escaped = peek();
        ++at_;
        switch (escaped) {
          case '"':
            out += '"';
            break;
          case '\\':
            out += '\\';
            break;
          case '/':
            out += '/';
            break;
          case 'u': {
            unsigned code = hex4();
            if (code >= 0xD800 && code < 0xDC00) {
              if (!word("\\u")) throw EventError("a lone surrogate");
              const unsigned low = hex4();
              if (low < 0xDC00 || low >= 0xE000) throw EventError("a lone surrogate");
              code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            } else if (code >= 0xDC00 && code < 0xE000) {
              throw EventError("a lone surrogate");
            }
            append_utf8(out, code);
            break;
          }
          default:
            // \b \f \n \r \t name control characters, which no field holds.
            throw EventError("an escape events do not use");
        }
      }
      if (out.size() > kMaxTextBytes) throw EventError("a text longer than a field holds");
    }
    if (!base::is_valid_utf8(out)) throw EventError("a string that is not UTF-8");
    for (const char c : out)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) throw EventError("a control character in a string");
    return out;
  }

  std::string_view text_;
  std::size_t at_{0};
};

struct KindName {
  std::string_view name;
  EventKind kind;
};
constexpr KindName kKinds[] = {
    {"open", EventKind::Open},   {"close", EventKind::Close},   {"state", EventKind::State},
    {"type", EventKind::Type},   {"focus", EventKind::Focus},   {"leave", EventKind::Leave},
    {"click", EventKind::Click}, {"select", EventKind::Select}, {"key", EventKind::Key},
    {"pick", EventKind::Pick},   {"choose", EventKind::Choose}, {"input", EventKind::Input},
    {"file", EventKind::File},   {"rows", EventKind::Rows},     {"filter", EventKind::Filter},
};

// The fields each kind takes besides "kind"; every one is required.
std::vector<std::string_view> fields_of(EventKind kind) {
  // There is no default label, so a compiler that warns about unhandled enumerators points at a
  // kind added without its fields.
  switch (kind) {
    case EventKind::Open:
    case EventKind::Close:
    case EventKind::State:
      return {};
    case EventKind::Type:
      return {"name", "text"};
    case EventKind::Focus:
    case EventKind::Leave:
    case EventKind::Click:
      return {"name"};
    case EventKind::Select:
      return {"name", "item"};
    case EventKind::Key:
      return {"name", "key"};
    case EventKind::Pick:
      return {"row"};
    case EventKind::Choose:
      return {"codes"};
    case EventKind::Input:
      return {"text"};
    case EventKind::File:
      return {"format"};
    case EventKind::Rows:
      return {"offset", "count"};
    case EventKind::Filter:
      return {"text"};
  }
  return {};
}

// Names go into the command line unquoted, so a blank or a quote must not get through. Plain ASCII
// ranges keep the locale out of the test.
bool is_name(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (const char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

const std::string& as_string(const Value& value, std::string_view field) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  throw EventError("the field " + std::string(field) + " must be a string");
}

// Both bounds are inclusive. Callers cast the result to int, so they must pass limits that fit
// one.
long long as_integer(const Value& value, std::string_view field, long long low, long long high) {
  const auto* number = std::get_if<long long>(&value);
  if (number == nullptr) throw EventError("the field " + std::string(field) + " must be a whole number");
  if (*number < low || *number > high) throw EventError("the field " + std::string(field) + " is out of range");
  return *number;
}

constexpr std::string_view kKeys[] = {"Tab", "Shift+Tab", "F2", "Enter", "Escape"};
// command_line writes the format as a bare word, so an entry added here must hold no blanks or
// quotes.
constexpr std::string_view kFormats[] = {"pdf", "xlsx", "csv", "html"};

template <std::size_t N>
bool one_of(const std::string& text, const std::string_view (&allowed)[N]) {
  for (const auto item : allowed)
    if (text == item) return true;
  return false;
}

// A word as the driver's script reads it: in quotes, a quote doubled.
std::string quoted(const std::string& text) {
  // For example a"b becomes "a""b", and an empty text becomes "", which still stands as a word of
  // its own.
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

Event decode_event(std::string_view json) {
  if (json.size() > kMaxEventBytes) throw EventError("the event is too long");
  auto fields = Reader(json).object();
  // Points into fields, which must not change while it is in use. The kind is looked up first
  // because it may come anywhere in the object, and the other fields cannot be judged without it.
  const Value* kind_value = nullptr;
  for (const auto& [key, value] : fields)
    if (key == "kind") kind_value = &value;
  if (kind_value == nullptr) throw EventError("the event has no kind");
  const std::string& kind_name = as_string(*kind_value, "kind");
  Event event;
  bool known = false;
  for (const auto& entry : kKinds)
    if (entry.name == kind_name) {
      event.kind = entry.kind;
      known = true;
    }
  if (!known) throw EventError("an unknown kind of event");

  const auto wanted = fields_of(event.kind);
  // Keys are distinct and one of them is kind, so the right count together with the membership
  // test below proves that every wanted field is there. A rows event, for example, needs exactly
  // three.
  if (fields.size() != wanted.size() + 1) throw EventError("the event's fields do not fit its kind");
  for (const auto& [key, value] : fields) {
    if (key == "kind") continue;
    bool expected = false;
    for (const auto field : wanted) expected = expected || key == field;
    if (!expected) throw EventError("a field this kind of event does not take");
    if (key == "name") {
      event.name = as_string(value, key);
      if (!is_name(event.name)) throw EventError("a name that is no component's");
    } else if (key == "text" || key == "item") {
      // Only a text prompt can be answered with null; for type, select and filter a null falls
      // through to as_string, which throws.
      if (event.kind == EventKind::Input && std::holds_alternative<Null>(value))
        event.none = true;
      else
        event.text = as_string(value, key);
    } else if (key == "key") {
      event.text = as_string(value, key);
      if (!one_of(event.text, kKeys)) throw EventError("a key the screen does not take");
    } else if (key == "format") {
      if (std::holds_alternative<Null>(value)) {
        event.none = true;
      } else {
        event.text = as_string(value, key);
        if (!one_of(event.text, kFormats)) throw EventError("a format the screen does not save");
      }
    } else if (key == "row") {
      if (std::holds_alternative<Null>(value))
        event.none = true;
      else
        event.row = static_cast<int>(as_integer(value, key, 1, 100'000'000));
    } else if (key == "codes") {
      if (std::holds_alternative<Null>(value)) {
        event.none = true;
      } else if (const auto* codes = std::get_if<std::vector<std::string>>(&value)) {
        event.codes = *codes;
        // An empty list passes and leaves none false: it is a confirmed choice of nothing, which
        // command_line writes as a bare "choose" and not as "cancel".
        for (const auto& code : event.codes)
          if (code.empty() || code.find(',') != std::string::npos)
            throw EventError("a code that is empty or holds a comma");
      } else {
        throw EventError("the field codes must be a list of strings or null");
      }
    } else if (key == "offset") {
      // The offset shares the row member with pick but counts from 0, so the kind decides how row
      // is to be read.
      event.row = static_cast<int>(as_integer(value, key, 0, 100'000'000));
    } else if (key == "count") {
      event.count = static_cast<int>(as_integer(value, key, 1, kMaxRowsPerPage));
    }
  }
  return event;
}

// Relies on the checks in decode_event: an Event filled in by hand with a blank in its name would
// come out as extra words.
std::string command_line(const Event& event) {
  switch (event.kind) {
    case EventKind::Open:
      return "open";
    case EventKind::Close:
      return "close";
    case EventKind::State:
      return "state";
    case EventKind::Type:
      return "type " + event.name + " " + quoted(event.text);
    case EventKind::Focus:
      return "focus " + event.name;
    case EventKind::Leave:
      return "leave " + event.name;
    case EventKind::Click:
      return "click " + event.name;
    case EventKind::Select:
      return "select " + event.name + " " + quoted(event.text);
    case EventKind::Key:
      return "key " + event.name + " " + quoted(event.text);
    case EventKind::Pick:
      return event.none ? "cancel" : "pick " + std::to_string(event.row);
    case EventKind::Choose: {
      if (event.none) return "cancel";
      std::string line = "choose";
      for (const auto& code : event.codes) line += " " + quoted(code);
      return line;
    }
    case EventKind::Input:
      return event.none ? "cancel" : "input " + quoted(event.text);
    case EventKind::File:
      return event.none ? "cancel" : "file " + event.text;
    case EventKind::Rows:
      return "rows " + std::to_string(event.row) + " " + std::to_string(event.count);
    case EventKind::Filter:
      return "filter " + quoted(event.text);
  }
  // Reached only with a value outside the enumerators; it then reads the same as a State event.
  return "state";
}

}  // namespace web

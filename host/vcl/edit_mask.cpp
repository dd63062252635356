/*
 * Parses a mask into a list of positions, each a literal or an editable kind with its case rule,
 * and converts between three forms: the display, with one character per position; the stored text;
 * and typed keys. Both ways of building a display start from EmptyDisplay and pass characters
 * through Accept, so they share the same kind and case rules. They differ in what a refused
 * character does: in a text it uses up its position, while as a key it leaves the cursor where it
 * was.
 */
#include "host/vcl/edit_mask.h"

#include <stdexcept>

#include "base/ascii_text.h"

namespace vcl {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_kind(char c) {
  switch (c) {
    case 'a':
    case 'A':
    case 'L':
    case 'l':
    case '9':
    case '0':
    case 'C':
    case 'c':
      return true;
    default:
      return false;
  }
}
// Matters only when a blank is typed: DisplayFromKeys does not let it step over a required
// position.
bool is_required(char kind) { return kind == 'A' || kind == 'L' || kind == '0' || kind == 'C'; }

}  // namespace

EditMask::EditMask(const std::string& mask) {
  // The rule in force is copied into each editable position as it is added, so ">LL<ll" gives two
  // upper-case and then two lower-case positions.
  int case_rule = 0;
  std::size_t i = 0;
  for (; i < mask.size() && mask[i] != ';'; ++i) {
    const char c = mask[i];
    if (c == '\\') {
      // Stepping over the escaped character here also keeps an escaped ';' from ending the
      // picture.
      if (++i == mask.size()) throw std::invalid_argument("Edit mask ends with an escape: \"" + mask + "\"");
      positions_.push_back(Position{true, mask[i], {}, 0});
    } else if (c == '>') {
      case_rule = 1;
    } else if (c == '<') {
      // "<>" switches case conversion off.
      if (i + 1 < mask.size() && mask[i + 1] == '>') {
        case_rule = 0;
        ++i;
      } else {
        case_rule = -1;
      }
    } else if (c == '!') {
      // Alignment of blanks only matters to the platform's display; ignored.
    } else if (is_kind(c)) {
      positions_.push_back(Position{false, {}, c, case_rule});
    } else {
      positions_.push_back(Position{true, c, {}, 0});
    }
  }
  // A picture with no ';' keeps the defaults: literals saved, '_' as the blank.
  if (i == mask.size()) return;
  // ";<save literals>[;<blank char>]"
  const std::string rest = mask.substr(i + 1);
  if (rest.empty() || (rest[0] != '0' && rest[0] != '1')) {
    throw std::invalid_argument("Edit mask's second field must be 0 or 1: \"" + mask + "\"");
  }
  save_literals_ = rest[0] == '1';
  if (rest.size() == 1) return;
  // What is left must be exactly flag, ';' and blank: "99:99;0; " leaves "0; ", so literals are
  // not saved and the blank is a space.
  if (rest.size() != 3 || rest[1] != ';') {
    throw std::invalid_argument("Edit mask's blank field must be one character: \"" + mask + "\"");
  }
  blank_ = rest[2];
}

int EditMask::EditableCount() const {
  int count = 0;
  for (const auto& position : positions_) count += position.literal ? 0 : 1;
  return count;
}

std::optional<char> EditMask::Accept(const Position& position, char key) const {
  if (position.literal) return std::nullopt;
  bool allowed = false;
  switch (position.kind) {
    case 'a':
    case 'A':
      allowed = is_letter(key) || is_digit(key);
      break;
    case 'L':
    case 'l':
      allowed = is_letter(key);
      break;
    case '9':
    case '0':
      allowed = is_digit(key);
      break;
    case 'C':
    case 'c':
      // The cast matters where char is signed: bytes from 0x80 up would be negative and fail the
      // comparison.
      allowed = static_cast<unsigned char>(key) >= 0x20 && key != 0x7F;
      break;
    default:
      break;
  }
  if (!allowed) return std::nullopt;
  if (position.case_rule > 0) return base::upper_ascii(key);
  if (position.case_rule < 0) return base::lower_ascii(key);
  return key;
}

std::string EditMask::EmptyDisplay() const {
  std::string display;
  display.reserve(positions_.size());
  for (const auto& position : positions_) display.push_back(position.literal ? position.literal_char : blank_);
  return display;
}

std::string EditMask::TextFromDisplay(const std::string& display) const {
  // Unfilled positions read as blanks, but only up to the last filled one.
  std::string text;
  // Length of the text up to the last filled position; the final resize cuts off what follows,
  // saved literals included. With "99:99;0; " the display "1 :3 " builds "1 3 " and is cut to "1
  // 3".
  std::size_t kept = 0;
  for (std::size_t i = 0; i < positions_.size(); ++i) {
    const Position& position = positions_[i];
    if (position.literal) {
      if (save_literals_) text.push_back(position.literal_char);
      continue;
    }
    const char shown = i < display.size() ? display[i] : blank_;
    if (shown == blank_ || shown == ' ') {
      text.push_back(' ');
    } else {
      text.push_back(shown);
      kept = text.size();
    }
  }
  text.resize(kept);
  return text;
}

std::string EditMask::DisplayFromText(const std::string& text) const {
  std::string display = EmptyDisplay();
  std::size_t next = 0;
  for (std::size_t i = 0; i < positions_.size(); ++i) {
    const Position& position = positions_[i];
    if (position.literal) {
      // A saved literal is skipped only if the text has it at this point, so with "99:99;1;_" both
      // "12:30" and "1230" display as "12:30".
      if (save_literals_ && next < text.size() && text[next] == position.literal_char) ++next;
      continue;
    }
    if (next >= text.size()) break;
    const char c = text[next++];
    // The blank has already used up its character, so later ones keep their places.
    if (c == ' ' || c == blank_) continue;
    if (auto accepted = Accept(position, c)) display[i] = *accepted;
  }
  return display;
}

std::string EditMask::DisplayFromKeys(const std::string& keys) const {
  std::string display = EmptyDisplay();
  std::size_t cursor = 0;
  for (const char key : keys) {
    // Checked before literals are skipped, so with "99:99" the keys "12:30" and "1230" give the
    // same display.
    if (cursor < positions_.size() && positions_[cursor].literal && key == positions_[cursor].literal_char) {
      ++cursor;
      continue;
    }
    std::size_t target = cursor;
    while (target < positions_.size() && positions_[target].literal) ++target;
    if (target == positions_.size()) continue;  // full: the key is refused
    const Position& position = positions_[target];
    if (key == blank_ || key == ' ') {
      // At a required position the blank is ignored and the cursor waits for a real character.
      if (!is_required(position.kind)) cursor = target + 1;
      continue;
    }
    if (auto accepted = Accept(position, key)) {
      display[target] = *accepted;
      cursor = target + 1;
    }
  }
  return display;
}

}  // namespace vcl

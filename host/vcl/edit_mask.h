#pragma once
// Edit masks as the form description writes them: "<picture>;<save
// literals>;<blank char>". Supported picture characters: '>' upper-case
// and '<' lower-case what follows, '!' (ignored), 'a' letter or digit
// (optional), 'A' (required), 'L'/'l' letter, '9' digit (optional), '0'
// digit (required), 'C'/'c' any character, '\' the next character as a
// literal; anything else is a literal shown in place.
#include <optional>
#include <string>
#include <vector>

namespace vcl {

class EditMask {
 public:
  EditMask() = default;
  explicit EditMask(const std::string& mask);  // throws std::invalid_argument on a malformed mask

  bool Empty() const { return positions_.empty(); }
  bool SaveLiterals() const { return save_literals_; }
  char BlankChar() const { return blank_; }
  int DisplayLength() const { return static_cast<int>(positions_.size()); }
  int EditableCount() const;

  // The field's text from what is displayed (one character per position,
  // the blank character where unfilled): literals left out unless saved,
  // unfilled positions as blanks, trailing unfilled ones dropped.
  std::string TextFromDisplay(const std::string& display) const;
  // The display for a text set by a program: characters fill the editable
  // positions in order (literals in the text are skipped when saved),
  // case rules applied, a character a position refuses leaves it blank.
  std::string DisplayFromText(const std::string& text) const;
  // The display after typing `keys` into the emptied field: a key is put at
  // the next editable position if that position allows it (else refused);
  // a literal typed at its own position just moves past it; the blank
  // character leaves an optional position unfilled and moves on.
  std::string DisplayFromKeys(const std::string& keys) const;
  // What the field shows when empty ("  :  " for "99:99;0; ").
  std::string EmptyDisplay() const;

  struct Position {
    bool literal{false};
    char literal_char{};
    char kind{};      // 'a','A','L','l','9','0','C','c'
    int case_rule{};  // -1 lower, 0 keep, 1 upper
  };
  const std::vector<Position>& Positions() const { return positions_; }
  // The character as this position stores it, or nullopt when refused.
  std::optional<char> Accept(const Position& position, char key) const;

 private:
  std::vector<Position> positions_;
  bool save_literals_{true};
  char blank_{'_'};
};

}  // namespace vcl

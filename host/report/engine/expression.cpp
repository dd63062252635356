/*
 * Turns expression text into a flat array of nodes and computes its value by walking that array
 * from the root. The nested parser takes one character position through mutually recursive
 * methods, one per binding level, and appends nodes and names straight to the expression being
 * built. Operands are indexes into the same array and are appended before the node that uses them.
 * Syntax faults throw while parsing; once parsed, an operation that has no result gives null
 * instead of throwing. Evaluation only reads the nodes, so one parsed expression can be evaluated
 * for many rows with different lookups.
 */
#include "host/report/engine/expression.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>

#include "host/db/text_util.h"
#include "host/report/engine/value_format.h"

namespace host::report {

// Null is false, and so are zero and the empty text. The text '0' written as a literal is true,
// while a field holding 0 goes through from_text, becomes a number and is false.
bool ExprValue::truthy() const {
  if (const auto* number = std::get_if<double>(&value)) return *number != 0.0;
  if (const auto* text = std::get_if<std::string>(&value)) return !text->empty();
  return false;
}

ExprValue ExprValue::from_text(std::string_view text, bool is_null) {
  // The null flag is tested before the text, so a null stays distinct from an empty text.
  if (is_null) return {};
  if (const auto number = parse_number(text)) return {*number};
  return {std::string(text)};
}

int compare_values(const ExprValue& a, const ExprValue& b) {
  // The index is the alternative's place in the variant, so reordering the variant's types would
  // change the sort order. With different kinds the contents don't matter: the number 10 comes
  // before the text '9'.
  if (a.value.index() != b.value.index()) return a.value.index() < b.value.index() ? -1 : 1;
  if (const auto* x = std::get_if<double>(&a.value)) {
    const double y = std::get<double>(b.value);
    return *x < y ? -1 : *x > y ? 1 : 0;
  }
  if (const auto* x = std::get_if<std::string>(&a.value)) {
    const auto order = x->compare(std::get<std::string>(b.value));
    return order < 0 ? -1 : order > 0 ? 1 : 0;
  }
  return 0;
}

namespace {

std::string upper(std::string_view text) { return db::to_upper_ascii(text); }

// The cast matters: isalpha and isdigit are undefined for negative values, which a plain char can
// hold for bytes above 127.
bool is_name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_'; }
bool is_name_char(char c) { return is_name_start(c) || std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

// Recursive descent, loosest binding first: or, and, not, comparison,
// sum, product, sign.
class Expression::Parser {
 public:
  Parser(std::string_view text, Expression& out) : text_(text), out_(out) {}

  std::size_t parse() {
    const auto root = disjunction();
    skip_blanks();
    // Whatever the grammar could not absorb is a fault, so "1 2" is refused instead of being read
    // as 1.
    if (position_ < text_.size()) fail("texto inesperado");
    return root;
  }

 private:
  [[noreturn]] void fail(const std::string& problem) const {
    // The position is counted in bytes and reported from 1.
    throw std::invalid_argument("expressão inválida: " + problem + " na posição " + std::to_string(position_ + 1));
  }

  void skip_blanks() {
    while (position_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[position_])) != 0) ++position_;
  }

  // A keyword is a whole word: "order" is a name, not "or" and "der".
  bool keyword(std::string_view word) {
    skip_blanks();
    const auto end = position_ + word.size();
    if (end > text_.size() || upper(text_.substr(position_, word.size())) != upper(word)) return false;
    if (end < text_.size() && is_name_char(text_[end])) return false;
    position_ = end;
    return true;
  }

  // Matches a prefix only, so a caller must try a longer token before a shorter one that begins
  // it. Leading blanks stay consumed even when the token is absent, which is harmless because
  // every token skips them.
  bool symbol(std::string_view token) {
    skip_blanks();
    if (text_.substr(position_, token.size()) != token) return false;
    position_ += token.size();
    return true;
  }

  void expect(std::string_view token) {
    if (!symbol(token)) fail("esperado '" + std::string(token) + "'");
  }

  // Returns an index, not a pointer, because the array may move as it grows. For "2 + 3 * 4" the
  // numbers take 0, 1 and 2, the product {1, 2} takes 3 and the sum {0, 3} takes 4, which is the
  // root.
  std::size_t add(Op op, std::vector<std::size_t> operands) {
    Node node;
    node.op = op;
    node.operands = std::move(operands);
    out_.nodes_.push_back(std::move(node));
    return out_.nodes_.size() - 1;
  }

  std::size_t disjunction() {
    auto left = conjunction();
    while (keyword("or")) left = add(Op::Or, {left, conjunction()});
    return left;
  }

  std::size_t conjunction() {
    auto left = negation();
    while (keyword("and")) left = add(Op::And, {left, negation()});
    return left;
  }

  // Binds looser than a comparison: "not A = B" negates the whole comparison.
  std::size_t negation() {
    if (keyword("not")) return add(Op::Not, {negation()});
    return comparison();
  }

  std::size_t comparison() {
    const auto left = sum();
    // The two-character operators come first; with "<" ahead of "<=", the "=" would be left over
    // and the right side would fail to parse.
    static constexpr std::pair<std::string_view, Op> kComparisons[] = {{"<=", Op::LessEqual}, {">=", Op::GreaterEqual},
                                                                       {"<>", Op::NotEqual},  {"=", Op::Equal},
                                                                       {"<", Op::Less},       {">", Op::Greater}};
    for (const auto& [token, op] : kComparisons) {
      // Takes one comparison at most, so "A < B < C" is refused at the second "<".
      if (symbol(token)) return add(op, {left, sum()});
    }
    return left;
  }

  // Looping rather than recursing on the right keeps equal operators left to right: 10 - 4 - 3 is
  // (10 - 4) - 3 = 3, not 9.
  std::size_t sum() {
    auto left = product();
    while (true) {
      if (symbol("+"))
        left = add(Op::Add, {left, product()});
      else if (symbol("-"))
        left = add(Op::Subtract, {left, product()});
      else
        return left;
    }
  }

  std::size_t product() {
    auto left = sign();
    while (true) {
      if (symbol("*"))
        left = add(Op::Multiply, {left, sign()});
      else if (symbol("/"))
        left = add(Op::Divide, {left, sign()});
      else
        return left;
    }
  }

  std::size_t sign() {
    if (symbol("-")) return add(Op::Negate, {sign()});
    return primary();
  }

  std::size_t primary() {
    skip_blanks();
    if (position_ >= text_.size()) fail("fim inesperado");
    const char c = text_[position_];
    if (symbol("(")) {
      const auto inner = disjunction();
      expect(")");
      return inner;
    }
    if (c == '\'') return text_literal();
    if (std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '.') return number();
    if (is_name_start(c)) return name();
    fail(std::string("caractere inesperado '") + c + "'");
  }

  // Starts on the opening quote. A quote followed by another adds one quote to the value, so
  // 'D''AGUA' yields D'AGUA; a quote followed by anything else closes the text.
  std::size_t text_literal() {
    ++position_;
    std::string value;
    while (true) {
      if (position_ >= text_.size()) fail("texto sem ' de fechamento");
      const char c = text_[position_++];
      if (c != '\'') {
        value += c;
      } else if (position_ < text_.size() && text_[position_] == '\'') {
        value += '\'';
        ++position_;
      } else {
        break;
      }
    }
    const auto node = add(Op::Text, {});
    out_.nodes_[node].text = std::move(value);
    return node;
  }

  std::size_t number() {
    double value = 0;
    const auto* begin = text_.data() + position_;
    // from_chars ignores the locale, so the decimal mark is a point; it also takes an exponent, as
    // in 1e3. A number too large for a double fails here.
    const auto result = std::from_chars(begin, text_.data() + text_.size(), value);
    if (result.ec != std::errc{}) fail("número inválido");
    position_ += static_cast<std::size_t>(result.ptr - begin);
    const auto node = add(Op::Number, {});
    out_.nodes_[node].number = value;
    return node;
  }

  std::size_t name() {
    const auto start = position_;
    while (position_ < text_.size() && is_name_char(text_[position_])) ++position_;
    auto word = upper(text_.substr(start, position_ - start));
    // An opening parenthesis, even after blanks, makes the word a call, so this is tested before
    // the reserved words.
    if (symbol("(")) {
      if (word != "IF") {
        // Moves back so that the message points at the word, not past the parenthesis.
        position_ = start;
        fail("função desconhecida '" + word + "' (use if)");
      }
      const auto condition = disjunction();
      expect(",");
      const auto then = disjunction();
      expect(",");
      const auto otherwise = disjunction();
      expect(")");
      return add(Op::If, {condition, then, otherwise});
    }
    if (word == "AND" || word == "OR" || word == "NOT" || word == "IF") {
      position_ = start;
      fail("palavra reservada '" + word + "' no lugar de um valor");
    }
    // The word is already in upper case, so "Qtd" and "QTD" are recorded once.
    if (std::find(out_.names_.begin(), out_.names_.end(), word) == out_.names_.end()) out_.names_.push_back(word);
    const auto node = add(Op::Name, {});
    out_.nodes_[node].text = std::move(word);
    return node;
  }

  std::string_view text_;
  Expression& out_;
  std::size_t position_{0};
};

Expression Expression::parse(std::string_view text) {
  Expression expression;
  Parser parser(text, expression);
  expression.root_ = parser.parse();
  return expression;
}

ExprValue Expression::evaluate(const Lookup& lookup) const {
  // A default-constructed expression has no nodes, and its value is null.
  if (nodes_.empty()) return {};
  return evaluate(root_, lookup);
}

ExprValue Expression::evaluate(std::size_t index, const Lookup& lookup) const {
  const Node& node = nodes_[index];
  // Operands are computed on demand, so and, or and if never evaluate the side they don't need.
  const auto operand = [&](std::size_t i) { return evaluate(node.operands[i], lookup); };
  const auto boolean = [](bool value) { return ExprValue{value ? 1.0 : 0.0}; };
  switch (node.op) {
    case Op::Number:
      return {node.number};
    case Op::Text:
      return {node.text};
    case Op::Name:
      return lookup ? lookup(node.text) : ExprValue{};
    case Op::Not:
      return boolean(!operand(0).truthy());
    case Op::And:
      return boolean(operand(0).truthy() && operand(1).truthy());
    case Op::Or:
      return boolean(operand(0).truthy() || operand(1).truthy());
    case Op::If:
      return operand(0).truthy() ? operand(1) : operand(2);
    case Op::Negate: {
      const auto value = operand(0);
      const auto* number = std::get_if<double>(&value.value);
      return number != nullptr ? ExprValue{-*number} : ExprValue{};
    }
    case Op::Add:
    case Op::Subtract:
    case Op::Multiply:
    case Op::Divide: {
      const auto left = operand(0);
      const auto right = operand(1);
      const auto* x = std::get_if<double>(&left.value);
      const auto* y = std::get_if<double>(&right.value);
      // A text operand also gives null: "+" does not join texts.
      if (x == nullptr || y == nullptr) return {};
      if (node.op == Op::Add) return {*x + *y};
      if (node.op == Op::Subtract) return {*x - *y};
      if (node.op == Op::Multiply) return {*x * *y};
      // Division by zero gives null, not infinity.
      return *y == 0.0 ? ExprValue{} : ExprValue{*x / *y};
    }
    case Op::Equal:
    case Op::NotEqual:
    case Op::Less:
    case Op::LessEqual:
    case Op::Greater:
    case Op::GreaterEqual: {
      const auto left = operand(0);
      const auto right = operand(1);
      // Even "<>" is false with a null, yet "not (X = 1)" is true when X is null, because the
      // inner comparison gives 0.
      if (left.is_null() || right.is_null()) return boolean(false);
      const int order = compare_values(left, right);
      switch (node.op) {
        case Op::Equal:
          return boolean(order == 0);
        case Op::NotEqual:
          return boolean(order != 0);
        case Op::Less:
          return boolean(order < 0);
        case Op::LessEqual:
          return boolean(order <= 0);
        case Op::Greater:
          return boolean(order > 0);
        default:
          return boolean(order >= 0);
      }
    }
  }
  return {};
}

}  // namespace host::report

#pragma once
// The small expression language of a definition, used where the engine,
// not the database, decides an order (a group's "order"): the definition
// never adds text to a statement, so it can not change what a query does.
//
//   if(P_DTINIMAIOR = 'S' and HRCONSCONF < P_HRCONSCONFINI, HRCONSCONF + 24, HRCONSCONF)
//
// Numbers, 'texts' (a quote inside doubled), names (fields of the main
// query, declared parameters), + - * /, = <> < <= > >=, and, or, not,
// parentheses and if(condition, then, else). A comparison gives 1 or 0; a
// null (an SQL null, an unknown name) makes arithmetic null and compares
// false.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace host::report {

struct ExprValue {
  std::variant<std::monostate, double, std::string> value;

  bool is_null() const { return std::holds_alternative<std::monostate>(value); }
  bool truthy() const;
  // A text that reads as a number becomes that number: fields and
  // parameters reach the engine as texts.
  static ExprValue from_text(std::string_view text, bool is_null);
};

// Orders nulls first, then numbers by value, then texts by their bytes.
int compare_values(const ExprValue& a, const ExprValue& b);

class Expression {
 public:
  // Throws std::invalid_argument with the fault and its position.
  static Expression parse(std::string_view text);

  using Lookup = std::function<ExprValue(const std::string& name)>;
  // Names are passed in upper case, as fields and parameters are kept.
  ExprValue evaluate(const Lookup& lookup) const;

  // Every name the expression reads, upper case, without repeats.
  const std::vector<std::string>& names() const { return names_; }

 private:
  enum class Op {
    Number,
    Text,
    Name,
    Negate,
    Not,
    Add,
    Subtract,
    Multiply,
    Divide,
    Equal,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    And,
    Or,
    If
  };
  struct Node {
    Op op{Op::Number};
    double number{0};
    std::string text;  // Text and Name
    std::vector<std::size_t> operands;
  };
  class Parser;

  ExprValue evaluate(std::size_t node, const Lookup& lookup) const;

  std::vector<Node> nodes_;
  std::size_t root_{0};
  std::vector<std::string> names_;
};

}  // namespace host::report

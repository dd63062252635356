#pragma once
// The command line after the subcommand: long options only, as
// "--name value", "--name=value" or a bare "--name" for flags. Each
// subcommand declares the options it takes; anything else is refused.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace app {

// A command line or script the program can not act on; exit status 2.
// The words it quotes are the user's: their control bytes are shown
// escaped, so none can cut or garble the message.
struct UsageError : std::runtime_error {
  explicit UsageError(const std::string& message);
};

enum class Arity {
  Flag,      // --name
  Required,  // --name VALUE
  Optional,  // --name [VALUE]: takes the next word unless it is an option
};

struct OptionDeclaration {
  std::string name;  // without the dashes
  Arity arity{Arity::Required};
  std::string value_name;  // for the help text ("FILE")
  std::string help;
};

class ParsedOptions {
 public:
  void add(std::string name, std::string value) { values_.emplace_back(std::move(name), std::move(value)); }
  bool has(std::string_view name) const;
  // The last value given for the option (a later one wins, as in an INI
  // file read top to bottom).
  std::optional<std::string> get(std::string_view name) const;

 private:
  std::vector<std::pair<std::string, std::string>> values_;
};

// Throws UsageError naming the option at fault.
ParsedOptions parse_options(const std::vector<std::string>& args, const std::vector<OptionDeclaration>& declarations);

// "  --name VALUE   help" lines, aligned.
std::string describe_options(const std::vector<OptionDeclaration>& declarations);

}  // namespace app

/*
 * Turns command line words into name and value pairs checked against a table of declared options,
 * and prints that table as aligned help. parse_options walks the words once, looks each name up
 * with find_declaration and lets its arity decide whether the next word is consumed too. A word it
 * can not place ends in a UsageError, so the result holds declared names, plus "help" when -h was
 * given.
 */
#include "apps/command_options.h"

#include <algorithm>

#include "host/fw/messages.h"

namespace app {

UsageError::UsageError(const std::string& message) : std::runtime_error(host::EchoText(message)) {}

bool ParsedOptions::has(std::string_view name) const {
  return std::any_of(values_.begin(), values_.end(), [&](const auto& v) { return v.first == name; });
}

std::optional<std::string> ParsedOptions::get(std::string_view name) const {
  // Searched backwards, so the latest pair wins when add ran twice for one name.
  for (auto it = values_.rbegin(); it != values_.rend(); ++it)
    if (it->first == name) return it->second;
  return std::nullopt;
}

namespace {

const OptionDeclaration* find_declaration(const std::vector<OptionDeclaration>& declarations, std::string_view name) {
  const auto found = std::find_if(declarations.begin(), declarations.end(),
                                  [&](const OptionDeclaration& s) { return s.name == name; });
  return found == declarations.end() ? nullptr : &*found;
}

// Something must follow the dashes: a bare "--" is no option, and neither is "-5", so an Optional
// option can take either as its value.
bool looks_like_option(const std::string& word) { return word.size() > 2 && word.compare(0, 2, "--") == 0; }

}  // namespace

ParsedOptions parse_options(const std::vector<std::string>& args, const std::vector<OptionDeclaration>& declarations) {
  ParsedOptions parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    // Accepted without a declaration, unlike "--help", which has to be in the table.
    if (word == "-h") {
      parsed.add("help", "");
      continue;
    }
    if (!looks_like_option(word)) throw UsageError("unexpected argument '" + word + "'");
    std::string name = word.substr(2);
    std::optional<std::string> inline_value;
    // Split at the first equals sign only: "--out=a=b" gives the name "out" and the value "a=b",
    // and "--out=" gives an empty value that still counts as given.
    if (const auto equals = name.find('='); equals != std::string::npos) {
      inline_value = name.substr(equals + 1);
      name.resize(equals);
    }
    const OptionDeclaration* declaration = find_declaration(declarations, name);
    if (declaration == nullptr) throw UsageError("unknown option '--" + name + "'");
    // A second value would silently win over the first: say so instead.
    if (parsed.has(name)) throw UsageError("option '--" + name + "' given twice");
    switch (declaration->arity) {
      case Arity::Flag:
        if (inline_value) throw UsageError("option '--" + name + "' takes no value");
        parsed.add(name, "");
        break;
      case Arity::Required:
        if (inline_value) {
          parsed.add(name, *inline_value);
        } else {
          if (i + 1 >= args.size())
            throw UsageError("option '--" + name + "' needs a value (" + declaration->value_name + ")");
          // Taken whatever it looks like: after a Required option even "--x" is its value.
          parsed.add(name, args[++i]);
        }
        break;
      case Arity::Optional:
        if (inline_value) {
          parsed.add(name, *inline_value);
        } else if (i + 1 < args.size() && !looks_like_option(args[i + 1])) {
          parsed.add(name, args[++i]);
        } else {
          parsed.add(name, "");
        }
        break;
    }
  }
  return parsed;
}

std::string describe_options(const std::vector<OptionDeclaration>& declarations) {
  std::vector<std::string> heads;
  std::size_t width = 0;
  for (const auto& declaration : declarations) {
    std::string head = "  --" + declaration.name;
    if (declaration.arity == Arity::Required) head += " " + declaration.value_name;
    if (declaration.arity == Arity::Optional) head += " [" + declaration.value_name + "]";
    width = std::max(width, head.size());
    heads.push_back(std::move(head));
  }
  std::string text;
  for (std::size_t i = 0; i < declarations.size(); ++i) {
    text += heads[i];
    // The widest head gets two spaces; with a width of 20, a head of 12 gets 10. No head exceeds
    // width, so the subtraction can not wrap.
    text.append(width + 2 - heads[i].size(), ' ');
    text += declarations[i].help;
    text += '\n';
  }
  return text;
}

}  // namespace app

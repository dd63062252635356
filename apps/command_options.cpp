#include "apps/command_options.h"

#include <algorithm>

namespace app {

bool ParsedOptions::has(std::string_view name) const {
  return std::any_of(values_.begin(), values_.end(), [&](const auto& v) { return v.first == name; });
}

std::optional<std::string> ParsedOptions::get(std::string_view name) const {
  for (auto it = values_.rbegin(); it != values_.rend(); ++it)
    if (it->first == name) return it->second;
  return std::nullopt;
}

namespace {

const OptionSpec* find_spec(const std::vector<OptionSpec>& specs, std::string_view name) {
  const auto found = std::find_if(specs.begin(), specs.end(), [&](const OptionSpec& s) { return s.name == name; });
  return found == specs.end() ? nullptr : &*found;
}

bool looks_like_option(const std::string& word) { return word.size() > 2 && word.compare(0, 2, "--") == 0; }

}  // namespace

ParsedOptions parse_options(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs) {
  ParsedOptions parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "-h") {
      parsed.add("help", "");
      continue;
    }
    if (!looks_like_option(word)) throw UsageError("unexpected argument '" + word + "'");
    std::string name = word.substr(2);
    std::optional<std::string> inline_value;
    if (const auto equals = name.find('='); equals != std::string::npos) {
      inline_value = name.substr(equals + 1);
      name.resize(equals);
    }
    const OptionSpec* spec = find_spec(specs, name);
    if (spec == nullptr) throw UsageError("unknown option '--" + name + "'");
    // A second value would silently win over the first: say so instead.
    if (parsed.has(name)) throw UsageError("option '--" + name + "' given twice");
    switch (spec->arity) {
      case Arity::Flag:
        if (inline_value) throw UsageError("option '--" + name + "' takes no value");
        parsed.add(name, "");
        break;
      case Arity::Required:
        if (inline_value) {
          parsed.add(name, *inline_value);
        } else {
          if (i + 1 >= args.size()) throw UsageError("option '--" + name + "' needs a value (" + spec->value_name + ")");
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

std::string describe_options(const std::vector<OptionSpec>& specs) {
  std::vector<std::string> heads;
  std::size_t width = 0;
  for (const auto& spec : specs) {
    std::string head = "  --" + spec.name;
    if (spec.arity == Arity::Required) head += " " + spec.value_name;
    if (spec.arity == Arity::Optional) head += " [" + spec.value_name + "]";
    width = std::max(width, head.size());
    heads.push_back(std::move(head));
  }
  std::string text;
  for (std::size_t i = 0; i < specs.size(); ++i) {
    text += heads[i];
    text.append(width + 2 - heads[i].size(), ' ');
    text += specs[i].help;
    text += '\n';
  }
  return text;
}

}  // namespace app

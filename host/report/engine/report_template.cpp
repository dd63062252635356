/*
 * Splits a template into literal and reference parts in one scan from left to right. Plain
 * characters and doubled braces gather in one buffer, which becomes a part just before a reference
 * and once more at the end, so a literal part is never empty and two never stand side by side. The
 * text inside single braces goes to parse_reference, which takes off the format, then the source.
 * Names are not looked up here, only split.
 */
#include "host/report/engine/report_template.h"

#include <stdexcept>
#include <utility>

namespace host::report {
namespace {

std::optional<ColumnFormat> parse_format(std::string_view name) {
  for (auto format :
       {ColumnFormat::Text, ColumnFormat::Date, ColumnFormat::DateTime, ColumnFormat::Number, ColumnFormat::Hours}) {
    if (format_name(format) == name) return format;
  }
  return std::nullopt;
}

// The format goes first, so a dot after the first colon belongs to the format name, not to a
// source. {Q.NAME:date} gives source Q, text NAME and the date format; {A.B.C} gives source A and
// text B.C.
TemplatePart parse_reference(std::string_view body) {
  TemplatePart part;
  part.literal = false;
  if (const auto colon = body.find(':'); colon != std::string_view::npos) {
    const auto format_text = body.substr(colon + 1);
    part.format = parse_format(format_text);
    if (!part.format) {
      throw std::invalid_argument("formato desconhecido '" + std::string(format_text) + "' em {" + std::string(body) +
                                  "} (use text, date, datetime, number ou hours)");
    }
    body = body.substr(0, colon);
  }
  if (const auto dot = body.find('.'); dot != std::string_view::npos) {
    part.source = std::string(body.substr(0, dot));
    body = body.substr(dot + 1);
    if (part.source.empty()) throw std::invalid_argument("origem vazia em uma referência {.CAMPO}");
  }
  if (body.empty()) throw std::invalid_argument("referência vazia {}");
  part.text = std::string(body);
  return part;
}

}  // namespace

std::vector<TemplatePart> parse_template(std::string_view text) {
  std::vector<TemplatePart> parts;
  std::string literal;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Doubled braces are tested before single ones, or "{{" would open a reference. "{{{A}}}"
    // gives the literal "{", the reference A and the literal "}".
    if (c == '{' && i + 1 < text.size() && text[i + 1] == '{') {
      literal += '{';
      ++i;
    } else if (c == '}' && i + 1 < text.size() && text[i + 1] == '}') {
      literal += '}';
      ++i;
    } else if (c == '{') {
      const auto close = text.find('}', i + 1);
      if (close == std::string_view::npos) {
        throw std::invalid_argument("'{' sem '}' correspondente na posição " + std::to_string(i + 1));
      }
      const auto body = text.substr(i + 1, close - i - 1);
      if (body.find('{') != std::string_view::npos) {
        throw std::invalid_argument("'{' dentro de uma referência na posição " + std::to_string(i + 1));
      }
      if (!literal.empty()) parts.push_back(TemplatePart{true, std::exchange(literal, {}), {}, {}});
      parts.push_back(parse_reference(body));
      i = close;
    } else if (c == '}') {
      throw std::invalid_argument("'}' sem '{' correspondente na posição " + std::to_string(i + 1));
    } else {
      literal += c;
    }
  }
  if (!literal.empty()) parts.push_back(TemplatePart{true, std::move(literal), {}, {}});
  return parts;
}

}  // namespace host::report

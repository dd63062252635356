#pragma once
// The model speaks UTF-8 std::string, Qt speaks QString: one place converts.
#include <QString>

#include <string>
#include <string_view>

namespace desktop {

inline QString qt_text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string model_text(const QString& text) { return text.toStdString(); }

}  // namespace desktop

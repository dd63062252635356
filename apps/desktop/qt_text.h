#pragma once
// The model speaks UTF-8 std::string, Qt speaks QString: one place converts.
#include <QString>

#include <string>

namespace desktop {

inline QString qt_text(const std::string& text) { return QString::fromStdString(text); }
inline std::string model_text(const QString& text) { return text.toStdString(); }

}  // namespace desktop

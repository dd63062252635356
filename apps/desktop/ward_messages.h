#pragma once
// What a ward user reads when the database or the settings fail: a
// sentence in Portuguese that says what happened and what to do, then the
// server's or the host's own text, unchanged, for whoever supports them.
// Texts already meant for the user pass as they are.
#include <QString>

#include <string>

namespace desktop {

QString ward_message(const std::string& text);

// True when `text` is a server's refusal of the login or its password.
bool login_refused(const std::string& text);

}  // namespace desktop

#pragma once
// The operating system's reason for a failure, in Portuguese, for messages
// that are Portuguese sentences: the C library gives its texts in English
// whatever the user reads ("Permission denied", "Host is down").
#include <string>

namespace host::report {

// "permissão negada" for EACCES, ...; a reason without a text of its own is
// given as the system's, after its number ("erro 123 do sistema: ...").
std::string system_error_text(int error);

// `sentence` and the reason after a colon, closed by one full stop however
// the reason ends ("... trabalhos: Sem papel." for "Sem papel.").
std::string with_reason(const std::string& sentence, const std::string& reason);

}  // namespace host::report

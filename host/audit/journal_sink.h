#pragma once
// The system's log for output records: the journal when one runs, syslog
// otherwise. Best effort, as any program's logging: only the file sink can
// refuse an output.
#include <string>
#include <utility>
#include <vector>

namespace host::audit {

// `fields`: journal field names (upper case) and their values; `message`
// the line syslog gets.
void send_to_system_log(const std::vector<std::pair<std::string, std::string>>& fields, const std::string& message);

}  // namespace host::audit

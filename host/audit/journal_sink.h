#pragma once
// The system's log for output records: the journal's native socket when
// one listens, the syslog socket otherwise. Each send says whether the log
// took the record, so a machine with neither refuses the output instead of
// recording nothing.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace host::audit {

// `fields`: journal field names (upper case) and their values; `message`
// the record's line. True when the journal's socket took the datagram;
// `error` then stays as it was, else holds why not.
bool send_to_journal(const std::filesystem::path& socket,
                     const std::vector<std::pair<std::string, std::string>>& fields, const std::string& message,
                     std::string& error);

// The line as one syslog datagram (facility authpriv, identifier
// vmq35000), control bytes shown as \xNN so a typed code can not start a
// record of its own.
bool send_to_syslog(const std::filesystem::path& socket, const std::string& message, std::string& error);

// Whether a datagram socket listens at `socket` (connects), before an
// output that can not be called back starts; `error` says why not.
bool system_log_listens(const std::filesystem::path& socket, std::string& error);

}  // namespace host::audit

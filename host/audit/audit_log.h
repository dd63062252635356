#pragma once
// The record of who printed, previewed or saved which patients' data, and
// of every branch right refused: one structured record per output, sent to
// the system journal (syslog where no journal listens) and, where the site
// names a file, appended to it as one JSON line. A record that no system
// log takes, or that the file does not take whole, is an error of the
// output it records.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace host::audit {

struct AuditError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Record {
  std::string action;         // print, preview, save, design, branch
  std::string operator_code;  // Operador
  std::string login;          // what the database authenticated, or the system account
  std::string user;           // the system account that ran the program
  std::string branch;
  std::string period;       // first and last day, dd/mm/yyyy-dd/mm/yyyy
  std::string window;       // first and last time of day, hh:mm-hh:mm
  std::string services;     // codes, comma-separated, or "Todos"
  std::string diets;        // the same
  std::string variant;      // the report definition's title and file
  std::string format;       // pdf, xlsx, csv, html, png, printer, screen, definition
  std::string destination;  // the file, folder or printer written to
  std::int64_t rows{-1};    // rows the report read; -1 where none were read
  std::string result;       // done, refused, cancelled, failed
  std::string message;      // why, for all but done
  // The browser's address, for an output asked for through the web host;
  // empty (and left out of the record) for the desktop and the batch run.
  std::string remote_address{};
};

struct Settings {
  std::filesystem::path file;  // JSON lines; empty: the system log only
  // The journal's native socket, and syslog's where no journal listens;
  // both empty: no system log (a library used on its own, in tests).
  std::filesystem::path journal_socket;
  std::filesystem::path syslog_socket;
  // Stamped on every record that names none: the web host's session
  // worker serves one browser, from one address.
  std::string remote_address{};
};

// Where the system's logs listen on every machine.
inline constexpr const char* kJournalSocket = "/run/systemd/journal/socket";
inline constexpr const char* kSyslogSocket = "/dev/log";

void Configure(Settings settings);

// Throws AuditError when the file named can not be opened for appending
// or no system log listens, so an output that could not be recorded is
// never started.
void CheckWritable();

// Stamps the record with the time and this machine's name and writes it:
// to the journal, else syslog, then to the file. Throws AuditError naming
// the sockets when neither log takes it, or the file when the file does not
// take it whole (a part written is cut off again).
void Write(const Record& record, std::chrono::system_clock::time_point at = std::chrono::system_clock::now());

// The record as one JSON object, without a line end.
std::string JsonLine(const Record& record, std::chrono::system_clock::time_point at, const std::string& host);

// This machine's name.
std::string HostName();
// The name of the system account running the program, or its number.
std::string SystemUser();

}  // namespace host::audit

#pragma once
// The browser's events, read strictly: one JSON object of at most
// kMaxEventBytes, holding only the fields its kind takes, each of the type
// it must be. Anything else is refused with a reason (never echoed back
// with the client's bytes unescaped), so what reaches the session is what
// a user at the desktop could have done.
//
//   {"kind":"open"} | {"kind":"close"} | {"kind":"state"}
//   {"kind":"type","name":N,"text":T}     the whole text of an edit
//   {"kind":"focus","name":N} | {"kind":"leave","name":N} | {"kind":"click","name":N}
//   {"kind":"select","name":N,"item":T}   an item of a combo box, by its text
//   {"kind":"key","name":N,"key":K}       K: Tab, Shift+Tab, F2, Enter, Escape
//   {"kind":"pick","row":R|null}          answer of a single pick (row from 1)
//   {"kind":"choose","codes":[C,...]|null} answer of a multi-select
//   {"kind":"input","text":T|null}        answer of a text prompt
//   {"kind":"file","format":F|null}       answer of a save dialog: pdf, xlsx, csv, html
//   {"kind":"rows","offset":O,"count":C}  rows of the open search list
//   {"kind":"filter","text":T}            the open search list cut to rows holding T
//
// Names are component names (letters, digits, '_'); texts are UTF-8 with
// no control characters.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace web {

constexpr std::size_t kMaxEventBytes = 16 * 1024;
constexpr std::size_t kMaxTextBytes = 4 * 1024;
constexpr std::size_t kMaxCodes = 1000;
constexpr int kMaxRowsPerPage = 500;

struct EventError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class EventKind {
  Open,
  Close,
  State,
  Type,
  Focus,
  Leave,
  Click,
  Select,
  Key,
  Pick,
  Choose,
  Input,
  File,
  Rows,
  Filter
};

struct Event {
  EventKind kind{EventKind::State};
  std::string name;
  std::string text;  // type's text, select's item, input's text, key's key, file's format
  bool none{false};  // a dialog answered with nothing (cancelled)
  int row{0};        // pick: from 1; rows: offset from 0
  int count{0};      // rows
  std::vector<std::string> codes;
};

// Throws EventError.
Event decode_event(std::string_view json);

// The event as the session worker's command line, in the scripted driver's
// words quoted as apps/headless/script_line.h reads them; a dialog answered
// with nothing is "cancel", so no text or code can read as one.
std::string command_line(const Event& event);

}  // namespace web

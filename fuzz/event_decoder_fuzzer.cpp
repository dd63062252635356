// The browser's events: any request body is either one event, whose
// command line splits back into the driver's words with its name and text
// intact, or is refused; nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "apps/command_options.h"
#include "apps/headless/script_line.h"
#include "apps/web/event_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  web::Event event;
  try {
    event = web::decode_event(body);
  } catch (const web::EventError&) {
    return 0;
  }
  // What is taken must reach the worker as the same words.
  const auto words = app::split_script_line(web::command_line(event));
  if (words.empty()) std::abort();
  if (event.kind == web::EventKind::Type && (words.size() != 3 || words[1] != event.name || words[2] != event.text))
    std::abort();
  if (event.kind == web::EventKind::Choose && !event.none && words.size() != event.codes.size() + 1) std::abort();
  return 0;
}

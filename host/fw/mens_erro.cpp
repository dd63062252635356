/*
 * Shows an error through the front end and then throws EAbort to unwind the action, unless the
 * caller's flag asks to continue.
 */
#include "host/fw/mens_erro.h"

#include "host/vcl/forms.h"

namespace host {

void MensErro(const std::string& text, bool abort_action) {
  vcl::Application().Front().show_message(text, vcl::MessageKind::Error);
  if (abort_action) throw vcl::EAbort{};
}

void MensErro(const std::string& text) {
  vcl::Application().Front().show_message(text, vcl::MessageKind::Error);
  throw vcl::EAbort{};
}

}  // namespace host

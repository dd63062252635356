#include "host/vcl/controls.h"

namespace vcl {

void TCustomEdit::Text(const std::string& value) { StoreText(value); }

void TCustomEdit::StoreText(const std::string& value) {
  if (value == text_) return;
  text_ = value;
  Changed();
  if (OnChange) OnChange(this);
}

void TCustomEdit::TypeText(const std::string& keys) {
  if (read_only_) return;
  StoreText({});  // the user empties the field first: a change of its own
  // MaxLength counts bytes: the fields that set it hold plain ASCII codes.
  if (max_length_ > 0 && keys.size() > static_cast<std::size_t>(max_length_)) {
    StoreText(keys.substr(0, static_cast<std::size_t>(max_length_)));
  } else {
    StoreText(keys);
  }
}

}  // namespace vcl

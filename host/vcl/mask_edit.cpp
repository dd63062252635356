#include "host/vcl/mask_edit.h"

namespace vcl {

void TMaskEdit::EditMask(const std::string& mask) {
  vcl::EditMask parsed(mask);  // a malformed mask leaves the field as it was
  mask_text_ = mask;
  mask_ = std::move(parsed);
  // The text held so far is read again through the new mask.
  const std::string current = TCustomEdit::Text();
  StoreText(mask_.Empty() ? current : mask_.TextFromDisplay(mask_.DisplayFromText(current)));
  Changed();
}

std::string TMaskEdit::DisplayText() const {
  return mask_.Empty() ? TCustomEdit::Text() : mask_.DisplayFromText(TCustomEdit::Text());
}

void TMaskEdit::Text(const std::string& value) {
  if (mask_.Empty()) {
    StoreText(value);
    return;
  }
  StoreText(mask_.TextFromDisplay(mask_.DisplayFromText(value)));
}

// MaxLength is kept for the front-end (the display's length limit); the mask
// already bounds what typing can leave.
void TMaskEdit::TypeText(const std::string& keys) {
  if (mask_.Empty()) {
    TCustomEdit::TypeText(keys);
    return;
  }
  if (ReadOnly()) return;
  StoreText({});  // the user empties the field first: a change of its own
  StoreText(mask_.TextFromDisplay(mask_.DisplayFromKeys(keys)));
}

}  // namespace vcl

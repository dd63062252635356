#pragma once
#include "controls.h"
#include "edit_mask.h"

namespace vcl {

// An edit whose text goes through an edit mask. Text() is the masked text
// (see EditMask::TextFromDisplay); DisplayText() is what the field shows.
class TMaskEdit : public TCustomEdit {
 public:
  using TCustomEdit::TCustomEdit;
  std::string ClassName() const override { return "TMaskEdit"; }

  const std::string& EditMaskText() const { return mask_text_; }
  void EditMask(const std::string& mask);
  const vcl::EditMask& Mask() const { return mask_; }

  std::string DisplayText() const;
  void Text(const std::string& value) override;
  std::string Text() const override { return TCustomEdit::Text(); }
  void TypeText(const std::string& keys) override;

 private:
  std::string mask_text_;
  vcl::EditMask mask_;
};

}  // namespace vcl

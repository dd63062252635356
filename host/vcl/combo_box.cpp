/*
 * Keeps the selected index within the item list, with -1 for no selection, and derives the text
 * from it.
 */
#include <algorithm>
#include <stdexcept>

#include "host/vcl/controls.h"

namespace vcl {

void TComboBox::Items(std::vector<std::string> value) {
  items_ = std::move(value);
  // An index that still fits is kept, whatever text now stands there: index 2 survives a list of
  // three items but becomes -1 with two.
  if (item_index_ >= static_cast<int>(items_.size())) {
    item_index_ = -1;
    if (OnChange) OnChange(this);
  }
  Changed();
}

void TComboBox::ItemIndex(int value) {
  if (value < -1 || value >= static_cast<int>(items_.size())) {
    throw std::out_of_range("List index out of bounds (" + std::to_string(value) + ")");
  }
  if (value == item_index_) return;
  item_index_ = value;
  Changed();
  if (OnChange) OnChange(this);
}

std::string TComboBox::Text() const {
  return item_index_ < 0 ? std::string{} : items_[static_cast<std::size_t>(item_index_)];
}

void TComboBox::Text(const std::string& value) {
  const auto found = std::find(items_.begin(), items_.end(), value);
  ItemIndex(found == items_.end() ? -1 : static_cast<int>(found - items_.begin()));
}

}  // namespace vcl

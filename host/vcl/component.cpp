/*
 * Keeps each component in its owner's list and destroys it from there, one at a time. A component
 * leaves the list before its destructor runs, so code running in that destructor can search or
 * change the list.
 */
#include "host/vcl/component.h"

#include <algorithm>
#include <stdexcept>

#include "base/ascii_text.h"

namespace vcl {

namespace {

bool same_name(std::string_view a, std::string_view b) { return base::iequals(a, b); }

}  // namespace

TComponent::TComponent(TComponent* AOwner, std::string name) : owner_(AOwner), name_(std::move(name)) {}

TComponent::~TComponent() { DestroyComponents(); }

TComponent* TComponent::FindComponent(std::string_view name) const {
  // Components may be unnamed; without this check an empty name would match the first of them.
  if (name.empty()) return nullptr;
  for (const auto& component : components_) {
    if (same_name(component->Name(), name)) return component.get();
  }
  return nullptr;
}

void TComponent::Adopt(std::unique_ptr<TComponent> component) { components_.push_back(std::move(component)); }

void TComponent::DestroyComponent(TComponent& component) {
  auto found = std::find_if(components_.begin(), components_.end(),
                            [&](const std::unique_ptr<TComponent>& owned) { return owned.get() == &component; });
  if (found == components_.end()) {
    // Thrown before the list is touched, so a failed call changes nothing.
    throw std::invalid_argument("Component '" + component.Name() + "' is not owned by '" + name_ + "'");
  }
  // Out of the list before it dies, so its destructor never finds itself here.
  std::unique_ptr<TComponent> dying = std::move(*found);
  components_.erase(found);
  dying.reset();
}

void TComponent::DestroyComponents() {
  // Tests the list afresh on each pass, since a dying component may add or destroy siblings.
  while (!components_.empty()) {
    std::unique_ptr<TComponent> dying = std::move(components_.back());
    components_.pop_back();
    dying.reset();
  }
}

}  // namespace vcl

#pragma once
// How form descriptions create their controls: owned by the form, placed
// in a parent at their stored bounds.
#include "host/vcl/controls.h"

namespace vcl {

template <class T>
T& Place(TComponent& owner, const char* name, TWinControl& parent, int left, int top, int width, int height) {
  T& control = owner.Make<T>(name);
  control.Parent(&parent);
  control.SetBounds(left, top, width, height);
  return control;
}

}  // namespace vcl

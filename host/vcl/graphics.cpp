/*
 * Gives a colour's text: its identifier for the named values, hexadecimal digits for the rest.
 */
#include "host/vcl/graphics.h"

#include <cstdio>

namespace vcl {

std::string ColorToString(TColor color) {
  switch (color) {
    case TColor::clDefault:
      return "clDefault";
    case TColor::clBtnFace:
      return "clBtnFace";
    case TColor::clInfoBk:
      return "clInfoBk";
    case TColor::clWindow:
      return "clWindow";
    case TColor::clBlack:
      return "clBlack";
    case TColor::clBlue:
      return "clBlue";
    case TColor::clRed:
      return "clRed";
    case TColor::clWhite:
      return "clWhite";
  }
  char text[16];
  // Eight digits, the dollar sign and the terminator fit the buffer; 0x123456 gives "$00123456".
  std::snprintf(text, sizeof text, "$%08X", static_cast<unsigned>(color));
  return text;
}

}  // namespace vcl

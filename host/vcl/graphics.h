#pragma once
#include <cstdint>
#include <string>

namespace vcl {

// Colours as the form description names them; system colours are resolved
// by the front-end, fixed ones are 0xBBGGRR as stored.
enum class TColor : std::uint32_t {
  clDefault = 0xFF000000,  // the parent's or the control class's own colour
  clBtnFace = 0xFF00000F,
  clInfoBk = 0xFF000018,
  clWindow = 0xFF000005,
  clBlack = 0x000000,
  clBlue = 0xFF0000,
  clRed = 0x0000FF,
  clWhite = 0xFFFFFF,
};
std::string ColorToString(TColor color);  // "clInfoBk", ... or "$00BBGGRR"

struct TFont {
  std::string Name{"MS Sans Serif"};
  int Size{8};
  bool Bold{false};
  friend bool operator==(const TFont&, const TFont&) = default;
};

struct TRect {
  int Left{};
  int Top{};
  int Width{};
  int Height{};
  friend bool operator==(const TRect&, const TRect&) = default;
};

enum class TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

}  // namespace vcl

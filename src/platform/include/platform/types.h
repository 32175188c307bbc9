// Small value types shared by the platform interfaces.
#pragma once
#include <cstdint>

namespace plat {

// An opaque window identifier handed out by the window system; 0 is no window.
using WindowHandle = uint32_t;
constexpr WindowHandle kNoWindow = 0;

struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
};

}  // namespace plat

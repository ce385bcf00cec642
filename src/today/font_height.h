// The item font's height from the font size and the device's resolution.
#pragma once

#include <cstdint>

// The lfHeight of the item font: -floor(size x dpi / 96 + 0.5), computed in doubles
// step by step (dpi / 8, times size, times 1/12, plus 0.5, truncated), so that the
// rounding is the same on every build.
constexpr int32_t ItemFontHeight(int32_t size, int32_t dpi) {
  const double a = dpi * 0.125;
  const double b = size * a;
  const double t = b * (1.0 / 12.0);
  const double u = t + 0.5;
  return static_cast<int32_t>(-u);
}

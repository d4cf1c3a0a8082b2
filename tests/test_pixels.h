// Frames compared pixel for pixel.
#pragma once

#include <SDL.h>

#include <cstring>

#include "base/bitmap.h"

namespace testing_pixels {

// Every bitmap holds the same pixel format (XRGB: the top byte is not a
// colour, so it does not count).
inline bool same_pixels(const base::Bitmap& a, const base::Bitmap& b) {
  if (a.width() != b.width() || a.height() != b.height()) return false;
  if (a.empty()) return true;
  const SDL_Surface* sa = a.surface();
  const SDL_Surface* sb = b.surface();
  const auto n = static_cast<std::size_t>(a.width());
  for (int y = 0; y < a.height(); ++y) {
    const auto* ra =
        reinterpret_cast<const Uint32*>(static_cast<const char*>(sa->pixels) + y * sa->pitch);
    const auto* rb =
        reinterpret_cast<const Uint32*>(static_cast<const char*>(sb->pixels) + y * sb->pitch);
    if (std::memcmp(ra, rb, n * 4) == 0) continue;
    for (std::size_t x = 0; x < n; ++x)
      if ((ra[x] ^ rb[x]) & 0xFFFFFF) return false;
  }
  return true;
}

}  // namespace testing_pixels

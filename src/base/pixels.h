// Plain pixel loops for 32-bit surfaces, faster than SDL's generic fill.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <cstdint>

namespace base {

// Fills r (clipped to the surface's clip rectangle) with a mapped pixel value.
inline void fill_pixels(SDL_Surface* s, SDL_Rect r, Uint32 value) {
  const SDL_Rect& c = s->clip_rect;
  const int x0 = std::max(r.x, c.x), x1 = std::min(r.x + r.w, c.x + c.w);
  const int y0 = std::max(r.y, c.y), y1 = std::min(r.y + r.h, c.y + c.h);
  if (x0 >= x1 || y0 >= y1) return;
  for (int y = y0; y < y1; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
    std::fill(row + x0, row + x1, value);
  }
}

}  // namespace base

// Plain pixel loops for 32-bit surfaces, faster than SDL's generic fill.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <cstdint>

#include "base/bitmap.h"

namespace base {

// Fills r (clipped to the surface's clip rectangle) with a mapped pixel value.
inline void fill_pixels(SDL_Surface* s, SDL_Rect r, Uint32 value) {
  const SDL_Rect& c = s->clip_rect;
  const Rect in = intersect({r.x, r.y, r.w, r.h}, {c.x, c.y, c.w, c.h});
  for (int y = in.y; y < in.y + in.h; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
    std::fill(row + in.x, row + in.x + in.w, value);
  }
}

}  // namespace base

// Plain pixel loops for 32-bit surfaces, faster than SDL's generic fill.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/bitmap.h"

namespace base {

// Sets n pixels from p on to value, four at a time where the compiler can.
inline void fill_row(Uint32* p, int n, Uint32 value) {
#if defined(__GNUC__)
  typedef Uint32 Quad __attribute__((vector_size(16)));
  const Quad quad = {value, value, value, value};
  int i = 0;
  for (; i + 4 <= n; i += 4) std::memcpy(p + i, &quad, sizeof quad);
  for (; i < n; ++i) p[i] = value;
#else
  std::fill(p, p + n, value);
#endif
}

// Fills r (clipped to the surface's clip rectangle) with a mapped pixel value.
inline void fill_pixels(SDL_Surface* s, SDL_Rect r, Uint32 value) {
  const SDL_Rect& c = s->clip_rect;
  const Rect in = intersect({r.x, r.y, r.w, r.h}, {c.x, c.y, c.w, c.h});
  for (int y = in.y; y < in.y + in.h; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
    fill_row(row + in.x, in.w, value);
  }
}

// One ARGB pixel over a frame pixel, rounded as SDL's blend rounds it on
// the machines we know: each channel d * (255 - a) / 256 + s * a / 256, each
// part rounded down, the top byte taken as the source's alpha over 255;
// nothing under a clear pixel changes and an opaque one is copied.
inline Uint32 blend_pixel(Uint32 s, Uint32 d) {
  const Uint32 a = s >> 24;
  if (a == 0) return d;
  if (a == 255) return s;
  const Uint32 na = 255 - a;
  // Two channels a word: every product stays below its 16-bit field.
  const Uint32 rb = ((d & 0xff00ff) * na >> 8 & 0xff00ff) + ((s & 0xff00ff) * a >> 8 & 0xff00ff);
  const Uint32 ag = ((d >> 8 & 0xff00ff) * na >> 8 & 0xff00ff) +
                    (((s | 0xff000000) >> 8 & 0xff00ff) * a >> 8 & 0xff00ff);
  return rb | ag << 8;
}

#if defined(__SSE2__)
// blend_pixel for four pixels at once.
inline void blend_four(const Uint32* from, Uint32* to) {
  const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  const __m128i zero = _mm_setzero_si128();
  const __m128i a = _mm_srli_epi32(s, 24);
  const __m128i clear = _mm_cmpeq_epi32(a, zero);
  if (_mm_movemask_epi8(clear) == 0xffff) return;  // the clear around the glyphs
  const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to));
  const __m128i solid = _mm_cmpeq_epi32(a, _mm_set1_epi32(255));
  // Each pixel's alpha (and 255 less it) in the four 16-bit lanes of its channels.
  const __m128i a2 = _mm_or_si128(a, _mm_slli_epi32(a, 16));
  const __m128i na2 = _mm_sub_epi16(_mm_set1_epi16(255), a2);
  const __m128i s255 = _mm_or_si128(s, _mm_set1_epi32(static_cast<int>(0xff000000u)));
  auto half = [](__m128i sc, __m128i dc, __m128i al, __m128i nal) {
    return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(dc, nal), 8),
                         _mm_srli_epi16(_mm_mullo_epi16(sc, al), 8));
  };
  const __m128i lo = half(_mm_unpacklo_epi8(s255, zero), _mm_unpacklo_epi8(d, zero),
                          _mm_unpacklo_epi32(a2, a2), _mm_unpacklo_epi32(na2, na2));
  const __m128i hi = half(_mm_unpackhi_epi8(s255, zero), _mm_unpackhi_epi8(d, zero),
                          _mm_unpackhi_epi32(a2, a2), _mm_unpackhi_epi32(na2, na2));
  const __m128i mixed = _mm_packus_epi16(lo, hi);
  const __m128i out = _mm_or_si128(_mm_or_si128(_mm_and_si128(solid, s), _mm_and_si128(clear, d)),
                                   _mm_andnot_si128(_mm_or_si128(solid, clear), mixed));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), out);
}
#endif

// Blends the whole of src (ARGB8888) onto dst (32 bits a pixel) with its
// top-left at x, y, inside dst's clip rectangle.
inline void blend_pixels(const SDL_Surface* src, SDL_Surface* dst, int x, int y) {
  const SDL_Rect& c = dst->clip_rect;
  const Rect in = intersect({x, y, src->w, src->h}, {c.x, c.y, c.w, c.h});
  for (int row = in.y; row < in.y + in.h; ++row) {
    const auto* from = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) +
                                                       (row - y) * src->pitch) +
                       (in.x - x);
    auto* to =
        reinterpret_cast<Uint32*>(static_cast<Uint8*>(dst->pixels) + row * dst->pitch) + in.x;
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= in.w; i += 4) blend_four(from + i, to + i);
#endif
    for (; i < in.w; ++i) to[i] = blend_pixel(from[i], to[i]);
  }
}

}  // namespace base

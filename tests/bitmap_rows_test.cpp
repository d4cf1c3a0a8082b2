// A bitmap's rows moved by copies within itself, drawn on, copied, resized
// and read back in every way the game does: each step is also run on a plain
// picture kept pixel by pixel, and the two must agree on every pixel, on
// which rows hold the same numbers, on where each row's plain tail starts
// and on its last pixel, after every step.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/bitmap.h"

namespace {

using base::Bitmap;
using base::Color;
using base::Rect;

// The plain picture: its pixels, and each row's number and tail as the
// bitmap tells them (a fill across the whole row numbers it by its colour,
// a whole-row copy takes its source's, any other drawing a new number).
struct Plain {
  int w = 0, h = 0;
  std::vector<Color> px;
  std::vector<std::uint64_t> id;
  std::vector<int> end;

  Plain(int width, int height) : w(width), h(height) {
    px.assign(static_cast<std::size_t>(w * h), base::colors::white);
    id.assign(static_cast<std::size_t>(h), solid(base::colors::white));
    end.assign(static_cast<std::size_t>(h), 0);
  }
  Color& at(int x, int y) { return px[static_cast<std::size_t>(y * w + x)]; }
  Color at(int x, int y) const { return px[static_cast<std::size_t>(y * w + x)]; }
  std::uint64_t solid(Color c) const {
    return (1ULL << 63) | (std::uint64_t(w) << 32) | (std::uint64_t(c.r) << 16) |
           (std::uint64_t(c.g) << 8) | c.b;
  }
  void fresh(int y0, int y1, std::uint64_t& next) {
    for (int y = std::max(y0, 0); y < std::min(y1, h); ++y) {
      id[static_cast<std::size_t>(y)] = next++;
      end[static_cast<std::size_t>(y)] = w;
    }
  }
  void fill(Rect r, Color c, std::uint64_t& next) {
    if (r.w <= 0 || r.h <= 0) return;
    const Rect in = base::intersect(r, {0, 0, w, h});
    for (int y = in.y; y < in.y + in.h; ++y)
      for (int x = in.x; x < in.x + in.w; ++x) at(x, y) = c;
    if (in.x == 0 && in.w == w) {
      for (int y = in.y; y < in.y + in.h; ++y) id[y] = solid(c), end[y] = 0;
    } else {
      fresh(in.y, in.y + in.h, next);
    }
  }
  void frame(Rect r, Color c, std::uint64_t& next) {
    if (r.w <= 0 || r.h <= 0) return;
    fill({r.x, r.y, r.w, 1}, c, next);
    fill({r.x, r.y + r.h - 1, r.w, 1}, c, next);
    fill({r.x, r.y, 1, r.h}, c, next);
    fill({r.x + r.w - 1, r.y, 1, r.h}, c, next);
  }
  void settle(int y0, int y1, std::uint64_t& next) {
    fresh(y0, y1, next);
    for (int y = std::max(y0, 0); y < std::min(y1, h); ++y) {
      int e = w - 1;
      while (e > 0 && at(e - 1, y) == at(w - 1, y)) --e;
      if (e == 0) {
        id[y] = solid(at(0, y)), end[y] = 0;
      } else {
        end[y] = e;
      }
    }
  }
  void resize(int nw, int nh, std::uint64_t& next) {
    Plain r(nw, nh);
    for (int y = 0; y < std::min(h, nh); ++y)
      for (int x = 0; x < std::min(w, nw); ++x) r.at(x, y) = at(x, y);
    *this = r;
    fresh(0, h, next);
  }
};

int nearest(int i, int d0, int dn, int s0, int sn, bool flip) {
  const long long u = ((2LL * (i - d0) + 1) * sn) / (2LL * dn);
  return s0 + static_cast<int>(flip ? sn - 1 - u : u);
}

// A copy as a pixel-by-pixel loop reading a copy of its source.
void copy(Plain& d, const Plain& source, Rect dr, Rect sr, std::uint64_t& next) {
  const Plain s = source;
  bool fx = false, fy = false;
  auto turn = [&](Rect& r) {
    if (r.w < 0) r.x += r.w, r.w = -r.w, fx = !fx;
    if (r.h < 0) r.y += r.h, r.h = -r.h, fy = !fy;
  };
  turn(dr), turn(sr);
  if (dr.w == 0 || dr.h == 0 || sr.w == 0 || sr.h == 0) return;
  const bool whole =
      s.w == d.w && dr.x == sr.x && dr.x <= 0 && dr.x + dr.w >= s.w && dr.w == sr.w && !fx;
  auto take_row = [&](int y, int sy) {
    if (d.id[y] == s.id[sy]) return;
    for (int x = 0; x < d.w; ++x) d.at(x, y) = s.at(x, sy);
    d.id[y] = s.id[sy], d.end[y] = s.end[sy];
  };
  if (dr.w == sr.w && dr.h == sr.h && !fx && !fy) {
    int dx = dr.x, dy = dr.y, sx = sr.x, sy = sr.y, w = dr.w, h = dr.h;
    auto clip = [](int& a, int& b, int& n, int alimit, int blimit) {
      const int cut = std::max({0, -a, -b});
      a += cut, b += cut, n -= cut;
      n = std::min({n, alimit - a, blimit - b});
    };
    clip(dx, sx, w, d.w, s.w);
    clip(dy, sy, h, d.h, s.h);
    if (w <= 0 || h <= 0) return;
    for (int r = 0; r < h; ++r) {
      if (whole) {
        take_row(dy + r, sy + r);
        continue;
      }
      for (int x = 0; x < w; ++x) d.at(dx + x, dy + r) = s.at(sx + x, sy + r);
    }
    if (!whole) d.fresh(dy, dy + h, next);
    return;
  }
  const int x0 = std::max(dr.x, 0), x1 = std::min(dr.x + dr.w, d.w);
  const int y0 = std::max(dr.y, 0), y1 = std::min(dr.y + dr.h, d.h);
  if (x0 >= x1 || y0 >= y1) return;
  for (int y = y0; y < y1; ++y) {
    const int sy = nearest(y, dr.y, dr.h, sr.y, sr.h, fy);
    if (sy < 0 || sy >= s.h) continue;
    if (whole) {
      take_row(y, sy);
      continue;
    }
    d.fresh(y, y + 1, next);
    for (int x = x0; x < x1; ++x) {
      const int sx = nearest(x, dr.x, dr.w, sr.x, sr.w, fx);
      if (sx >= 0 && sx < s.w) d.at(x, y) = s.at(sx, sy);
    }
  }
}

std::uint32_t value(const SDL_Surface* s, Color c) {
  return SDL_MapRGB(s->format, c.r, c.g, c.b) & 0xFFFFFF;
}

// Row numbers agree when each number of the bitmap stands for one number of
// the plain picture and the other way round, over the whole run.
struct SameNumbers {
  std::unordered_map<std::uint64_t, std::uint64_t> to_plain, to_bitmap;
  bool agree(std::uint64_t got, std::uint64_t want) {
    const auto a = to_plain.emplace(got, want).first;
    const auto b = to_bitmap.emplace(want, got).first;
    return a->second == want && b->second == got;
  }
};

testing::AssertionResult agree(const Bitmap& b, const Plain& p, SameNumbers& numbers) {
  if (b.width() != p.w || b.height() != p.h)
    return testing::AssertionFailure() << "size " << b.width() << "x" << b.height();
  for (int y = 0; y < p.h; ++y) {
    for (int x = 0; x < p.w; ++x)
      if (!(b.pixel(x, y) == p.at(x, y)))
        return testing::AssertionFailure() << "pixel " << x << "," << y;
    if (!numbers.agree(b.row_id(y), p.id[y]))
      return testing::AssertionFailure() << "row number of " << y;
    if (b.row_end(y) != p.end[y])
      return testing::AssertionFailure()
             << "tail of row " << y << ": " << b.row_end(y) << " for " << p.end[y];
    const Color last = p.at(p.w - 1, y);
    const std::uint32_t tail = (std::uint32_t(last.r) << 16) | (last.g << 8) | last.b;
    if ((b.row_tail(y) & 0xFFFFFF) != tail)
      return testing::AssertionFailure() << "last pixel of row " << y;
  }
  return testing::AssertionSuccess();
}

// What surface() hands out: every row in its place.
testing::AssertionResult surface_agrees(const Bitmap& b, const Plain& p) {
  const SDL_Surface* s = b.surface();
  for (int y = 0; y < p.h; ++y) {
    const auto* r = reinterpret_cast<const Uint32*>(static_cast<const char*>(s->pixels) +
                                                    static_cast<std::ptrdiff_t>(y) * s->pitch);
    for (int x = 0; x < p.w; ++x)
      if ((r[x] & 0xFFFFFF) != value(s, p.at(x, y)))
        return testing::AssertionFailure() << "surface pixel " << x << "," << y;
  }
  return testing::AssertionSuccess();
}

// Glyph-like pixels written straight into the surface, as text is drawn,
// then told with touch_rows or touch_rows_settled.
void write_text(Bitmap& b, Plain& p, int y0, int rows, int x_end, bool settled, std::mt19937& rng,
                std::uint64_t& next) {
  SDL_Surface* s = b.surface();
  for (int y = std::max(y0, 0); y < std::min(y0 + rows, p.h); ++y)
    for (int x = 0; x < std::min(x_end, p.w); ++x) {
      if (rng() % 3 != 0) continue;
      auto* r = reinterpret_cast<Uint32*>(static_cast<char*>(s->pixels) +
                                          static_cast<std::ptrdiff_t>(y) * s->pitch);
      r[x] = value(s, base::colors::white);
      p.at(x, y) = base::colors::white;
    }
  if (settled) {
    b.touch_rows_settled(y0, y0 + rows);
    p.settle(y0, y0 + rows, next);
  } else {
    b.touch_rows(y0, y0 + rows);
    p.fresh(y0, y0 + rows, next);
  }
}

TEST(BitmapRows, RandomStepsAgreeWithAPlainPicture) {
  std::mt19937 rng(20261219);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  // Whole rows in a few colours, so that rows come to share numbers; single
  // pixels in any, so that rows told apart differ in their pixels too.
  const Color colours[] = {base::colors::black, base::colors::white, base::colors::red};
  auto colour = [&] { return colours[pick(0, 2)]; };
  auto any_colour = [&] {
    return Color{static_cast<std::uint8_t>(pick(0, 255)), static_cast<std::uint8_t>(pick(0, 255)),
                 static_cast<std::uint8_t>(pick(0, 255))};
  };
  // Mostly copies within the bitmap and drawing on it, between the steps
  // that put its rows in order.
  const int kinds[] = {0, 0, 1, 1, 2, 3, 3, 4, 5, 5, 6, 6, 6, 7, 8, 8, 9, 9, 10, 11, 12, 12, 13};
  std::uint64_t next = 1;
  SameNumbers numbers;
  Bitmap b(7, 9), other(7, 9);
  Plain pb(7, 9), po(7, 9);
  const std::pair<int, int> sizes[] = {{7, 9}, {7, 9}, {8, 9}, {7, 6}, {7, 12}};
  for (int step = 0; step < 4000; ++step) {
    const int w = pb.w, h = pb.h;
    const int kind = kinds[pick(0, std::size(kinds) - 1)];
    std::string what = std::to_string(kind);
    // A rectangle of whole rows: from the left edge or before it, at least
    // as wide as the picture.
    auto rows_rect = [&](int y, int n) {
      const int x = -pick(0, 2);
      return Rect{x, y, w - x + pick(0, 2), n};
    };
    auto any_rect = [&] {
      return Rect{pick(-3, w), pick(-3, h), pick(-w - 2, w + 3), pick(-h - 2, h + 3)};
    };
    switch (kind) {
      case 0:
      case 1: {  // shifted up or down, maybe cut at the edges
        const int n = pick(1, h + 2), dy = pick(-3, h), sy = pick(-3, h);
        Rect d = rows_rect(dy, n), s = d;
        s.y = sy;
        b.copy_rect(d, b, s);
        copy(pb, pb, d, s, next);
        break;
      }
      case 2: {  // the opening's stretch
        const Rect d{0, -2, w, h + 1}, s{0, 1, w, h - 1};
        b.copy_rect(d, b, s);
        copy(pb, pb, d, s, next);
        break;
      }
      case 3:
      case 4: {  // stretched: rows repeated or dropped, maybe upside down
        Rect d = rows_rect(pick(-3, h), pick(1, 2 * h)), s = d;
        s.y = pick(-3, h), s.h = pick(1, 2 * h);
        if (pick(0, 3) == 0) d.y += d.h, d.h = -d.h;
        b.copy_rect(d, b, s);
        copy(pb, pb, d, s, next);
        break;
      }
      case 5: {  // a fill, across whole rows or part of them
        const bool whole = pick(0, 1);
        const Rect r = whole ? rows_rect(pick(-2, h), pick(0, 4)) : any_rect();
        const Color c = whole ? colour() : any_colour();
        b.fill_rect(r, c);
        pb.fill(r, c, next);
        break;
      }
      case 6: {
        const int x = pick(-1, w), y = pick(-1, h);
        const Color c = any_colour();
        b.set_pixel(x, y, c);
        if (x >= 0 && y >= 0 && x < w && y < h) pb.at(x, y) = c, pb.fresh(y, y + 1, next);
        break;
      }
      case 7: {  // text written straight into its pixels
        ASSERT_TRUE(surface_agrees(b, pb)) << "step " << step;
        write_text(b, pb, pick(-1, h - 1), pick(1, 3), pick(1, w), pick(0, 1), rng, next);
        break;
      }
      case 8: {  // onto another bitmap and back
        const Rect d = pick(0, 1) ? rows_rect(pick(-2, h), pick(1, h)) : any_rect();
        const Rect s = pick(0, 1) ? d : any_rect();
        if (pick(0, 1)) {
          other.copy_rect(d, b, s);
          copy(po, pb, d, s, next);
        } else {
          b.copy_rect(d, other, s);
          copy(pb, po, d, s, next);
        }
        break;
      }
      case 9: {  // within itself, not whole rows
        const Rect d = any_rect(),
                   s = pick(0, 1) ? Rect{d.x + pick(-2, 2), pick(-2, h), d.w, d.h} : any_rect();
        b.copy_rect(d, b, s);
        copy(pb, pb, d, s, next);
        break;
      }
      case 10:  // copied, assigned and moved, from and onto rows out of place
        switch (pick(0, 3)) {
          case 0: {
            const Bitmap copied(b);
            ASSERT_TRUE(agree(copied, pb, numbers)) << "copy at step " << step;
            b = copied;
            break;
          }
          case 1:
            other = b;
            po = pb;
            break;
          case 2:
            b = other;
            pb = po;
            break;
          case 3: {
            Bitmap moved(std::move(b));
            b = std::move(moved);
            break;
          }
        }
        break;
      case 11: {
        const auto [nw, nh] = sizes[pick(0, 4)];
        b.resize(nw, nh);
        pb.resize(nw, nh, next);
        break;
      }
      case 12: {  // an outline over rows that may share their pixels
        const Rect r{pick(-1, w - 1), pick(-1, h - 1), pick(0, w + 1), pick(0, 4)};
        const Color c = any_colour();
        b.frame_rect(r, c);
        pb.frame(r, c, next);
        break;
      }
      case 13:  // handed out in order
        ASSERT_TRUE(surface_agrees(b, pb)) << "step " << step;
        break;
    }
    ASSERT_TRUE(agree(b, pb, numbers)) << "step " << step << " (" << what << ")";
    ASSERT_TRUE(agree(other, po, numbers)) << "other, step " << step << " (" << what << ")";
  }
}

// The opening's own picture: white lines on black rising three rows a tick,
// a new line at the bottom every ten ticks, and the picture handed out now
// and then as a repaint would.
TEST(BitmapRows, TheOpeningsScrollAgreesWithAPlainPicture) {
  std::mt19937 rng(7);
  std::uint64_t next = 1;
  SameNumbers numbers;
  Bitmap pic(690, 360);
  Plain plain(690, 360);
  pic.fill_rect({0, 0, 690, 360}, base::colors::black);
  plain.fill({0, 0, 690, 360}, base::colors::black, next);
  for (int tick = 0; tick < 150; ++tick) {
    pic.copy_rect({0, -2, 690, 361}, pic, {0, 1, 690, 359});
    copy(plain, plain, {0, -2, 690, 361}, {0, 1, 690, 359}, next);
    if (tick % 10 == 0) {
      const int len = 100 + 37 * (tick % 7);
      pic.fill_rect({30, 330, len, 27}, base::colors::black);
      plain.fill({30, 330, len, 27}, base::colors::black, next);
      write_text(pic, plain, 330, 27, 30 + len, true, rng, next);
    }
    // Dots past the text, on lines climbing and on lines about to leave.
    for (const int y : {200 + tick % 100, tick % 30}) {
      if (tick % 3 != 0) break;
      const int x = 300 + tick;
      pic.set_pixel(x, y, base::colors::white);
      plain.at(x, y) = base::colors::white;
      plain.fresh(y, y + 1, next);
    }
    if (tick % 13 == 0) {
      ASSERT_TRUE(surface_agrees(pic, plain)) << "tick " << tick;
    }
    ASSERT_TRUE(agree(pic, plain, numbers)) << "tick " << tick;
  }
}

}  // namespace

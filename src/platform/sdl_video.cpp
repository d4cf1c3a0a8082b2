#include "platform/sdl_video.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace platform {
namespace {

constexpr int design_w = base::design_width;
constexpr int design_h = base::design_height;
constexpr int band_rows = 8;  // changed rows are gathered in bands this high

int floor_div(int a, int b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// A small 5 × 7 face for the sound keys' note: rows top to bottom, the
// leftmost pixel in bit 4.
struct Glyph {
  char c;
  std::uint8_t rows[7];
};
constexpr Glyph note_face[] = {
    {'0', {14, 17, 19, 21, 25, 17, 14}}, {'1', {4, 12, 4, 4, 4, 4, 14}},
    {'2', {14, 17, 1, 2, 4, 8, 31}},     {'3', {31, 2, 4, 2, 1, 17, 14}},
    {'4', {2, 6, 10, 18, 31, 2, 2}},     {'5', {31, 16, 30, 1, 1, 17, 14}},
    {'6', {6, 8, 16, 30, 17, 17, 14}},   {'7', {31, 1, 2, 4, 8, 8, 8}},
    {'8', {14, 17, 17, 14, 17, 17, 14}}, {'9', {14, 17, 17, 15, 1, 2, 12}},
    {'%', {24, 25, 2, 4, 8, 19, 3}},     {'C', {14, 17, 16, 16, 16, 17, 14}},
    {'D', {28, 18, 17, 17, 17, 18, 28}}, {'E', {31, 16, 16, 30, 16, 16, 31}},
    {'F', {31, 16, 16, 30, 16, 16, 16}}, {'I', {14, 4, 4, 4, 4, 4, 14}},
    {'L', {16, 16, 16, 16, 16, 16, 31}}, {'M', {17, 27, 21, 21, 17, 17, 17}},
    {'N', {17, 17, 25, 21, 19, 17, 17}}, {'O', {14, 17, 17, 17, 17, 17, 14}},
    {'S', {15, 16, 16, 14, 1, 1, 30}},   {'T', {31, 4, 4, 4, 4, 4, 4}},
    {'U', {17, 17, 17, 17, 17, 17, 14}}, {'V', {17, 17, 17, 17, 17, 10, 4}},
};

const Glyph* glyph_of(char c) {
  for (const Glyph& g : note_face)
    if (g.c == c) return &g;
  return nullptr;  // a space, or what the face lacks
}

// Mixes two XRGB pixels, w/256 of the second.
// Where two rows of n pixels first differ (n when they do not), and where
// the difference ends, searched from either side 16 pixels at a time: the
// opening changes most rows of the frame on every tick.
constexpr int block = 16;
inline bool same_block(const std::uint32_t* a, const std::uint32_t* b) {
  std::uint32_t d = 0;
  for (int k = 0; k < block; ++k) d |= a[k] ^ b[k];
  return d == 0;
}
int first_difference(const std::uint32_t* a, const std::uint32_t* b, int n) {
  int i = 0;
  while (i + block <= n && same_block(a + i, b + i)) i += block;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}
int end_of_difference(const std::uint32_t* a, const std::uint32_t* b, int from, int n) {
  int i = n;
  while (i - block >= from && same_block(a + i - block, b + i - block)) i -= block;
  while (i > from && a[i - 1] == b[i - 1]) --i;
  return i;
}

inline std::uint32_t mix(std::uint32_t p, std::uint32_t q, int w) {
  const std::uint32_t rb = ((p & 0xFF00FF) * (256 - w) + (q & 0xFF00FF) * w) >> 8;
  const std::uint32_t g = ((p & 0x00FF00) * (256 - w) + (q & 0x00FF00) * w) >> 8;
  return (rb & 0xFF00FF) | (g & 0x00FF00);
}

}  // namespace

SDL_Rect View::to_window(SDL_Rect r) const {
  if (!smooth()) return {x + r.x * scale, y + r.y * scale, r.w * scale, r.h * scale};
  // Every window pixel any part of r reaches.
  const long long dw = design_w, dh = rows > 0 ? rows : 1;
  const int x0 = static_cast<int>(r.x * w / dw), y0 = static_cast<int>(r.y * h / dh);
  const int x1 = static_cast<int>(((r.x + r.w) * static_cast<long long>(w) + dw - 1) / dw);
  const int y1 = static_cast<int>(((r.y + r.h) * static_cast<long long>(h) + dh - 1) / dh);
  return {x + x0, y + y0, x1 - x0, y1 - y0};
}

void View::to_design(int wx, int wy, int& dx, int& dy) const {
  if (!smooth()) {
    dx = floor_div(wx - x, scale);
    dy = floor_div(wy - y, scale);
    return;
  }
  dx = floor_div((wx - x) * design_w, std::max(w, 1));
  dy = floor_div((wy - y) * rows, std::max(h, 1));
}

View fit_view(Scaling mode, int w, int h, int rows) {
  rows = std::max(rows, 1);
  View v;
  v.rows = rows;
  v.scale = std::max(1, std::min(w / design_w, h / rows));
  if (mode == Scaling::fit && w > 0 && h > 0) {
    // The largest picture of the design's shape that the window holds,
    // rounded to the nearest pixel (a window made for the shape is filled).
    const long long wide_h = (2LL * w * rows + design_w) / (2LL * design_w);
    if (wide_h <= h) {
      v.w = w;
      v.h = static_cast<int>(wide_h);
    } else {
      v.h = h;
      v.w = static_cast<int>(std::min<long long>(w, (2LL * h * design_w + rows) / (2LL * rows)));
    }
  } else {
    v.w = design_w * v.scale;
    v.h = rows * v.scale;
  }
  v.x = (w - v.w) / 2;
  v.y = (h - v.h) / 2;
  return v;
}

SdlVideo::SdlVideo(const SdlInit& sdl, std::string_view caption_utf8, int scale, Scaling scaling)
    : scale_(scale), scaling_(scaling), caption_(caption_utf8) {
  if (!sdl.ok()) {
    throw DisplayError(std::string("cannot open the game window (no display?): ") + SDL_GetError());
  }
  // With no display SDL falls back to an invisible window: say so instead,
  // unless that driver was asked for by name.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") &&
      !(wanted && driver == wanted)) {
    throw DisplayError(
        "no display to open the game window on (is DISPLAY or WAYLAND_DISPLAY set?)");
  }
  window_.reset(SDL_CreateWindow(caption_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 design_w, client_h_, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE));
  if (!window_) throw DisplayError(std::string("cannot open the game window: ") + SDL_GetError());
  // On X11 the idle loop can wait on the display connection itself (see SdlInput).
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_.get(), &info) && info.subsystem == SDL_SYSWM_X11) {
    x_display_ = info.info.x11.display;
    x_window_ = info.info.x11.window;
  }
  // The X server scales the sharp picture; the smoothed one is ours.
  const char* sdl_surface = SDL_getenv("SEIREI_SDL_SURFACE");
  if (x_display_ && scaling_ == Scaling::integer && !(sdl_surface && *sdl_surface == '1')) {
    xp_ = XPresent::open(DisplayString(static_cast<Display*>(x_display_)), x_window_, design_w,
                         design_h);
  }
  if (xp_) {
    pixels_ = xp_->pixels();
  } else {
    shown_.assign(static_cast<std::size_t>(design_w) * design_h, 0);
    pixels_ = shown_.data();
  }
  shown_surface_.reset(SDL_CreateRGBSurfaceWithFormatFrom(pixels_, design_w, design_h, 32,
                                                          design_w * 4, SDL_PIXELFORMAT_XRGB8888));
  if (!shown_surface_) throw DisplayError(std::string("cannot draw the game: ") + SDL_GetError());
  fix_title_property();
  apply_size();
  display_changed();
}

// A frame as often as the display refreshes, in whole 10 ms ticks of the
// game's timers (a pace between two ticks would wake the game for itself):
// 20 ms at 60 Hz, every tick from 100 Hz on.
void SdlVideo::display_changed() {
  SDL_DisplayMode mode;
  const int display = std::max(SDL_GetWindowDisplayIndex(window_.get()), 0);
  const int hz = SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0
                     ? mode.refresh_rate
                     : 60;
  const int period = (1000 + hz - 1) / hz;
  pace_ms_ = (period + 9) / 10 * 10;
}

SDL_Point SdlVideo::window_size() const {
  SDL_Point p{0, 0};
  SDL_GetWindowSize(window_.get(), &p.x, &p.y);
  return p;
}

View SdlVideo::view() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_.get(), &w, &h);
  return fit_view(scaling_, w, h, client_h_);
}

namespace {

// Gathers the changed rows of a frame, top down, into rectangles: one for
// each band of rows, and a band that touches the one before joins it.
class Bands {
 public:
  explicit Bands(std::vector<SDL_Rect>& out) : out_(out) {}
  void next(int y) {
    if (y % band_rows == 0) close();
  }
  void row(int y, int x0, int x1) {
    if (end_ < 0) {
      band_ = {x0, y, x1 - x0, 1};
    } else {
      const int b0 = std::min(band_.x, x0), b1 = std::max(band_.x + band_.w, x1);
      band_ = {b0, band_.y, b1 - b0, y + 1 - band_.y};
    }
    end_ = y + 1;
  }
  void close() {
    if (end_ < 0) return;
    if (!out_.empty() && out_.back().y + out_.back().h == band_.y) {
      SDL_Rect& last = out_.back();
      const int x0 = std::min(last.x, band_.x), x1 = std::max(last.x + last.w, band_.x + band_.w);
      last = {x0, last.y, x1 - x0, band_.y + band_.h - last.y};
    } else {
      out_.push_back(band_);
    }
    end_ = -1;
  }

 private:
  std::vector<SDL_Rect>& out_;
  SDL_Rect band_{};
  int end_ = -1;
};

}  // namespace

void SdlVideo::take_frame(const base::Bitmap& frame, std::vector<SDL_Rect>& changed) {
  const SDL_Surface& s = *frame.surface();
  const int w = std::min(s.w, design_w), h = std::min(s.h, design_h);
  shown_rows_.resize(design_h, 0);  // 0: no frame's row
  const auto* pixels = static_cast<const std::uint8_t*>(s.pixels);
  Bands bands(changed);
  for (int y = 0; y < h; ++y) {
    const auto* src =
        reinterpret_cast<const std::uint32_t*>(pixels + static_cast<std::size_t>(y) * s.pitch);
    std::uint32_t* dst = pixels_ + static_cast<std::size_t>(y) * design_w;
    bands.next(y);
    const std::uint64_t id = s.w == design_w ? frame.row_id(y) : 0;
    if (id != 0 && id == shown_rows_[y]) continue;
    // Drawn on once since it was shown: only the columns drawn can differ.
    int lo = 0, hi = w;
    if (id != 0 && frame.changed_columns(y, shown_rows_[y], lo, hi)) hi = std::min(hi, w);
    shown_rows_[y] = id;
    const int x0 = lo + first_difference(src + lo, dst + lo, hi - lo);
    if (x0 == hi) continue;
    const int x1 = end_of_difference(src, dst, x0, hi);
    std::memcpy(dst + x0, src + x0, static_cast<std::size_t>(x1 - x0) * 4);
    if (y >= client_h_ && !xp_) continue;  // below the visible part: kept, not shown
    bands.row(y, x0, x1);
  }
  bands.close();
}

void SdlVideo::take_rows(const base::Bitmap& frame, std::vector<SDL_Rect>& changed) {
  shown_rows_.resize(design_h, 0);
  Bands bands(changed);
  for (int y = 0; y < design_h; ++y) {
    bands.next(y);
    const std::uint64_t id = frame.row_id(y);
    if (id == shown_rows_[y]) continue;
    int lo = 0, hi = design_w;
    frame.changed_columns(y, shown_rows_[y], lo, hi);
    shown_rows_[y] = id;
    if (hi <= lo || (y >= client_h_ && !xp_)) continue;  // below the visible part: not shown
    bands.row(y, lo, hi);
  }
  bands.close();
}

void SdlVideo::before_drawing() {
  if (!xp_) return;
  xp_->settle();  // the server has read the pixels the game is about to draw on
  if (xp_->failed()) leave_x();
}

void SdlVideo::move_rows(std::span<const RowMove> moves) {
  if (!xp_) return;
  for (const RowMove& m : moves) {
    const SDL_Rect to{m.to.x, m.to.y, m.to.w, m.to.h};
    xp_->move(to, m.from_y);
    moved_.push_back(to);
  }
}

const std::uint32_t* SdlVideo::shown() const {
  if (!xp_) return pixels_;
  read_back_.resize(static_cast<std::size_t>(design_w) * design_h);
  return xp_->read(read_back_.data()) ? read_back_.data() : pixels_;
}

bool SdlVideo::present(const base::Bitmap& frame) {
  const SDL_Surface* s = frame.surface();
  if (!s || s->format->format != SDL_PIXELFORMAT_XRGB8888) return false;
  std::vector<SDL_Rect> changed;
  if (s->pixels == pixels_ && s->w == design_w && s->h == design_h && s->pitch == design_w * 4) {
    take_rows(frame, changed);  // drawn in place, after before_drawing
  } else {
    if (xp_) {
      xp_->settle();  // the server has read the pixels we are about to write
      if (xp_->failed()) leave_x();
    }
    take_frame(frame, changed);
  }
  if (xp_ && !changed.empty()) xp_->put(changed.data(), static_cast<int>(changed.size()));
  // What moved on the server is shown with what was sent.
  changed.insert(changed.end(), moved_.begin(), moved_.end());
  moved_.clear();
  if (!shown_once_) {
    if (scale_ > 0 && chosen_scale_ < scale_ && !told_scale_ && !fullscreen_) {
      told_scale_ = true;
      std::fprintf(stderr,
                   "seirei: a scale of %d does not fit the screen: the window opens at %d\n",
                   scale_, chosen_scale_);
    }
    SDL_ShowWindow(window_.get());
    shown_once_ = true;
    draw_all();
    return true;
  }
  if (!changed.empty()) draw(changed);
  return false;
}

void SdlVideo::draw(const std::vector<SDL_Rect>& rects) {
  if (xp_) {
    draw_x(rects, false);
    return;
  }
  SDL_Surface* ws = SDL_GetWindowSurface(window_.get());
  if (!ws) return;
  const View v = view();
  std::vector<SDL_Rect> out;
  out.reserve(rects.size());
  const bool fits = v.x >= 0 && v.y >= 0 && v.x + design_w * v.scale <= ws->w &&
                    v.y + client_h_ * v.scale <= ws->h;
  const bool xrgb = ws->format->format == SDL_PIXELFORMAT_XRGB8888;
  const bool fast = fits && xrgb;
  if (v.smooth() && xrgb) prepare_smooth(v);
  for (SDL_Rect r : rects) {
    SDL_Rect to = v.to_window(r);
    if (v.smooth() && xrgb) {
      // A smoothed pixel also takes from the design pixels beside it.
      to = {to.x - 2, to.y - 2, to.w + 4, to.h + 4};
      draw_smooth(*ws, v, to);
    } else if (fast) {
      // Whole-factor nearest scaling: widen each row once, then repeat it.
      const int sc = v.scale;
      for (int y = r.y; y < r.y + r.h; ++y) {
        const std::uint32_t* src = pixels_ + static_cast<std::size_t>(y) * design_w + r.x;
        auto* row = reinterpret_cast<std::uint8_t*>(ws->pixels) +
                    static_cast<std::size_t>(v.y + y * sc) * ws->pitch;
        auto* d = reinterpret_cast<std::uint32_t*>(row) + v.x + r.x * sc;
        for (int x = 0; x < r.w; ++x)
          for (int k = 0; k < sc; ++k) *d++ = src[x];
        const std::size_t from = static_cast<std::size_t>(v.x + r.x * sc) * 4;
        for (int k = 1; k < sc; ++k) {
          std::memcpy(row + static_cast<std::size_t>(k) * ws->pitch + from, row + from,
                      static_cast<std::size_t>(r.w * sc) * 4);
        }
      }
    } else {
      SDL_Rect from = r;
      SDL_BlitScaled(shown_surface_.get(), &from, ws, &to);
    }
    out.push_back(to);
  }
  if (!note_.empty()) out.push_back(draw_note(*ws, v));
  // Rectangles reaching out of the window are cut to it (SDL refuses no
  // part of them, but X does).
  for (SDL_Rect& r : out) {
    SDL_Rect all{0, 0, ws->w, ws->h}, cut{};
    r = SDL_IntersectRect(&r, &all, &cut) ? cut : SDL_Rect{0, 0, 0, 0};
  }
  SDL_UpdateWindowSurfaceRects(window_.get(), out.data(), static_cast<int>(out.size()));
}

// The smoothed picture stands for the design at the largest whole factor
// that fits, filtered once more to the window's size: inside a design pixel
// the colour stays flat, and only the one pixel across each edge is mixed,
// so edges stay crisp. Each output column and row knows its two sources.
void SdlVideo::prepare_smooth(const View& v) {
  if (v.w == smooth_view_.w && v.h == smooth_view_.h && v.scale == smooth_view_.scale &&
      v.rows == smooth_view_.rows && !cols_.empty())
    return;
  smooth_view_ = v;
  auto taps = [&](std::vector<Tap>& out, int to, int from) {
    const long long big = static_cast<long long>(from) * v.scale;  // the whole-factor picture
    out.resize(static_cast<std::size_t>(std::max(to, 0)));
    for (int i = 0; i < to; ++i) {
      // The output pixel's centre in the whole-factor picture, in 1/256.
      long long u = ((2LL * i + 1) * big * 256) / (2LL * to) - 128;
      u = std::clamp<long long>(u, 0, (big - 1) * 256);
      const long long i0 = u >> 8, i1 = std::min(i0 + 1, big - 1);
      Tap t;
      t.a = static_cast<int>(i0 / v.scale);
      t.b = static_cast<int>(i1 / v.scale);
      t.weight = t.a == t.b ? 0 : static_cast<int>(u & 255);
      out[static_cast<std::size_t>(i)] = t;
    }
  };
  taps(cols_, v.w, design_w);
  taps(rows_, v.h, v.rows);
}

void SdlVideo::draw_smooth(SDL_Surface& ws, const View& v, SDL_Rect to) {
  const int x0 = std::max({to.x, v.x, 0}), y0 = std::max({to.y, v.y, 0});
  const int x1 = std::min({to.x + to.w, v.x + v.w, ws.w});
  const int y1 = std::min({to.y + to.h, v.y + v.h, ws.h});
  for (int y = y0; y < y1; ++y) {
    const Tap& ty = rows_[static_cast<std::size_t>(y - v.y)];
    const std::uint32_t* ra = pixels_ + static_cast<std::size_t>(ty.a) * design_w;
    const std::uint32_t* rb = pixels_ + static_cast<std::size_t>(ty.b) * design_w;
    auto* d = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(ws.pixels) +
                                               static_cast<std::size_t>(y) * ws.pitch);
    for (int x = x0; x < x1; ++x) {
      const Tap& tx = cols_[static_cast<std::size_t>(x - v.x)];
      const std::uint32_t top = tx.weight ? mix(ra[tx.a], ra[tx.b], tx.weight) : ra[tx.a];
      if (!ty.weight) {
        d[x] = top;
        continue;
      }
      const std::uint32_t bottom = tx.weight ? mix(rb[tx.a], rb[tx.b], tx.weight) : rb[tx.a];
      d[x] = mix(top, bottom, ty.weight);
    }
  }
}

SDL_Rect SdlVideo::note_rects(const View& v, std::vector<SDL_Rect>& dots) const {
  const int px = std::max(2, v.h / 190);  // one pixel of the face
  const int n = static_cast<int>(note_.size());
  const int w = (n * 6 + 5) * px, h = 13 * px;
  const SDL_Rect box{v.x + v.w - w - 4 * px, v.y + 4 * px, w, h};
  dots.clear();
  for (int i = 0; i < n; ++i) {
    const Glyph* g = glyph_of(note_[static_cast<std::size_t>(i)]);
    if (!g) continue;
    for (int row = 0; row < 7; ++row) {
      for (int col = 0; col < 5; ++col) {
        if (g->rows[row] & (16 >> col))
          dots.push_back({box.x + (3 + i * 6 + col) * px, box.y + (3 + row) * px, px, px});
      }
    }
  }
  return box;
}

SDL_Rect SdlVideo::draw_note(SDL_Surface& ws, const View& v) {
  std::vector<SDL_Rect> dots;
  const SDL_Rect box = note_rects(v, dots);
  SDL_FillRect(&ws, &box, SDL_MapRGB(ws.format, 32, 32, 40));
  SDL_FillRects(&ws, dots.data(), static_cast<int>(dots.size()),
                SDL_MapRGB(ws.format, 255, 255, 255));
  return box;
}

void SdlVideo::draw_x(const std::vector<SDL_Rect>& rects, bool all) {
  const View v = view();
  if (all) {
    // The letterbox: the window around the picture.
    const SDL_Point ws = window_size();
    const int x1 = v.x + v.w, y1 = v.y + v.h;
    const SDL_Rect bars[] = {
        {0, 0, ws.x, v.y}, {0, y1, ws.x, ws.y - y1}, {0, v.y, v.x, v.h}, {x1, v.y, ws.x - x1, v.h}};
    xp_->fill(bars, 4, 0, 0, 0);
  }
  std::vector<SDL_Rect> visible;  // the server's copy also holds the rows below
  visible.reserve(rects.size());
  for (const SDL_Rect& r : rects) {
    const int y1 = std::min(r.y + r.h, client_h_);
    if (y1 > r.y) visible.push_back({r.x, r.y, r.w, y1 - r.y});
  }
  xp_->show(visible.data(), static_cast<int>(visible.size()), v.scale, v.x, v.y);
  if (!note_.empty()) {
    std::vector<SDL_Rect> dots;
    const SDL_Rect box = note_rects(v, dots);
    xp_->fill(&box, 1, 32, 32, 40);
    xp_->fill(dots.data(), static_cast<int>(dots.size()), 255, 255, 255);
  }
  xp_->flush();
  if (xp_->failed()) leave_x();
}

void SdlVideo::leave_x() {
  std::fprintf(stderr, "seirei: the X server refused the picture: drawing it ourselves\n");
  // The pixels stay where they are: the game's frame may be drawn in them.
  left_pixels_ = xp_->take_pixels();
  xp_.reset();
  if (shown_once_) draw_all();
}

void SdlVideo::show_note(std::string_view text) {
  note_ = text;
  redraw();  // a shorter note than the last must not leave part of that one
}

void SdlVideo::hide_note() {
  if (note_.empty()) return;
  note_.clear();
  redraw();  // once, when the note goes
}

void SdlVideo::draw_all() {
  if (xp_) {
    draw_x({SDL_Rect{0, 0, design_w, client_h_}}, true);
    return;
  }
  SDL_Surface* ws = SDL_GetWindowSurface(window_.get());
  if (!ws) return;
  SDL_FillRect(ws, nullptr, SDL_MapRGB(ws->format, 0, 0, 0));  // the letterbox
  const SDL_Rect all{0, 0, design_w, client_h_};
  std::vector<SDL_Rect> one{all};
  draw(one);
  SDL_UpdateWindowSurface(window_.get());
}

void SdlVideo::set_caption(std::string_view utf8) {
  caption_ = utf8;
  SDL_SetWindowTitle(window_.get(), caption_.c_str());
  fix_title_property();
}

// SDL writes WM_NAME as the locale's bytes typed as Latin-1 (STRING), which
// a window manager that reads only WM_NAME shows garbled: write it as
// compound text, the ICCCM's form for text beyond Latin-1. (_NET_WM_NAME,
// which SDL writes as UTF-8, is what most window managers show.)
void SdlVideo::fix_title_property() {
  if (!x_display_ || !x_window_) return;
  auto* display = static_cast<Display*>(x_display_);
  char* list[] = {caption_.data()};
  XTextProperty prop{};
  if (Xutf8TextListToTextProperty(display, list, 1, XStdICCTextStyle, &prop) == Success) {
    XSetWMName(display, x_window_, &prop);
    XFree(prop.value);
  }
  // Set here too in case SDL's own conversion refused the text.
  const Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  XChangeProperty(display, x_window_, net_wm_name, utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(caption_.data()),
                  static_cast<int>(caption_.size()));
  XFlush(display);
}

void SdlVideo::set_client_height(int h) {
  client_h_ = std::clamp(h, 1, design_h);
  apply_size();
  redraw();
}

void SdlVideo::apply_size() {
  if (fullscreen_) return;  // the window keeps the display's size; the view follows
  // The largest whole scale that fits the desktop, leaving room for the frame.
  SDL_Rect usable{0, 0, 0, 0};
  int display = std::max(SDL_GetWindowDisplayIndex(window_.get()), 0);
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w <= 0) {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(display, &mode) == 0) usable = {0, 0, mode.w, mode.h};
  }
  const int fit = std::max(1, std::min(usable.w / design_w, (usable.h - 40) / client_h_));
  const int scale = scale_ > 0 ? std::min(scale_, fit) : fit;
  chosen_scale_ = scale;
  int w = design_w * scale, h = client_h_ * scale;
  if (scaling_ == Scaling::fit && scale_ == 0) {
    // The largest window of the picture's shape that the desktop holds.
    const View v = fit_view(Scaling::fit, usable.w, usable.h - 40, client_h_);
    w = std::max(v.w, 1), h = std::max(v.h, 1);
  }
  SDL_SetWindowSize(window_.get(), w, h);
  SDL_SetWindowPosition(window_.get(), SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                        SDL_WINDOWPOS_CENTERED_DISPLAY(display));
}

// A window manager says it is there through the root window's
// _NET_SUPPORTING_WM_CHECK, which names a window of its own.
bool SdlVideo::has_window_manager() const {
  if (!x_display_) return true;  // elsewhere the compositor is always there
  auto* display = static_cast<Display*>(x_display_);
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                         &format, &count, &after, &data) == Success &&
      data) {
    found = type == XA_WINDOW && count == 1;
    XFree(data);
  }
  return found;
}

void SdlVideo::set_fullscreen(bool on) {
  if (on == fullscreen_) return;
  SDL_Window* w = window_.get();
  const int display = std::max(SDL_GetWindowDisplayIndex(w), 0);
  if (on) {
    wm_fullscreen_ = has_window_manager();
    if (wm_fullscreen_) {
      SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
      // Nobody answers a fullscreen request without a window manager: the
      // window covers the display by itself.
      SDL_GetWindowPosition(w, &windowed_.x, &windowed_.y);
      SDL_GetWindowSize(w, &windowed_.w, &windowed_.h);
      SDL_Rect b{};
      if (SDL_GetDisplayBounds(display, &b) != 0) return;
      SDL_SetWindowPosition(w, b.x, b.y);
      SDL_SetWindowSize(w, b.w, b.h);
      SDL_RaiseWindow(w);
    }
    fullscreen_ = true;
  } else {
    if (wm_fullscreen_) {
      SDL_SetWindowFullscreen(w, 0);
    } else {
      SDL_SetWindowSize(w, windowed_.w, windowed_.h);
      SDL_SetWindowPosition(w, windowed_.x, windowed_.y);
    }
    fullscreen_ = false;
    wm_fullscreen_ = false;
    apply_size();
  }
  redraw();
}

void SdlVideo::redraw() {
  if (shown_once_) draw_all();
}

}  // namespace platform

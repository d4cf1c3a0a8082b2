#include "base/bitmap.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "base/pixels.h"

namespace base {
namespace {

constexpr Uint32 pixel_format = SDL_PIXELFORMAT_XRGB8888;

// One counter for every bitmap, so a generation is never reused by another
// picture that takes this one's place.
std::atomic<std::uint64_t> generations{0};

SDL_Surface* create_surface(int w, int h) {
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormat(0, std::max(w, 1), std::max(h, 1), 32, pixel_format);
  if (s) {
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 255, 255, 255));
  }
  return s;
}

Uint32* row(SDL_Surface* s, int y) {
  return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
}

// A rectangle with a negative width or height turned around: the flag says
// that the copy mirrors along that axis.
void normalize(Rect& r, bool& flip_x, bool& flip_y) {
  if (r.w < 0) r.x += r.w, r.w = -r.w, flip_x = !flip_x;
  if (r.h < 0) r.y += r.h, r.h = -r.h, flip_y = !flip_y;
}

}  // namespace

Bitmap::Bitmap(int w, int h) : surface_(create_surface(w, h)) {
  touch();
}

Bitmap::Bitmap(Bitmap&& other) noexcept : surface_(other.surface_) {
  other.surface_ = nullptr;
  touch();
  other.touch();
}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
  if (this != &other) {
    if (surface_) SDL_FreeSurface(surface_);
    surface_ = other.surface_;
    other.surface_ = nullptr;
    touch();
    other.touch();
  }
  return *this;
}

Bitmap::Bitmap(const Bitmap& other)
    : surface_(other.surface_ ? SDL_DuplicateSurface(other.surface_) : nullptr) {
  touch();
}

Bitmap& Bitmap::operator=(const Bitmap& other) {
  if (this != &other) {
    SDL_Surface* copy = other.surface_ ? SDL_DuplicateSurface(other.surface_) : nullptr;
    if (surface_) SDL_FreeSurface(surface_);
    surface_ = copy;
    touch();
  }
  return *this;
}

Bitmap::~Bitmap() {
  if (surface_) SDL_FreeSurface(surface_);
}

void Bitmap::touch() {
  generation_ = ++generations;
}

bool Bitmap::load_bmp(const std::filesystem::path& path) {
  SDL_Surface* loaded = SDL_LoadBMP(path.c_str());
  if (!loaded) return false;
  SDL_Surface* converted = SDL_ConvertSurfaceFormat(loaded, pixel_format, 0);
  SDL_FreeSurface(loaded);
  if (!converted) return false;
  SDL_SetSurfaceBlendMode(converted, SDL_BLENDMODE_NONE);
  if (surface_) SDL_FreeSurface(surface_);
  surface_ = converted;
  touch();
  return true;
}

bool Bitmap::save_png(const std::filesystem::path& path) const {
  return surface_ && IMG_SavePNG(surface_, path.c_str()) == 0;
}

int Bitmap::width() const {
  return surface_ ? surface_->w : 0;
}
int Bitmap::height() const {
  return surface_ ? surface_->h : 0;
}

void Bitmap::resize(int w, int h) {
  SDL_Surface* next = create_surface(w, h);
  if (!next) return;
  if (surface_) {
    SDL_BlitSurface(surface_, nullptr, next, nullptr);
    SDL_FreeSurface(surface_);
  }
  surface_ = next;
  touch();
}

void Bitmap::fill_rect(Rect r, Color c) {
  if (!surface_ || r.w <= 0 || r.h <= 0) return;
  fill_pixels(surface_, {r.x, r.y, r.w, r.h}, SDL_MapRGB(surface_->format, c.r, c.g, c.b));
  touch();
}

void Bitmap::frame_rect(Rect r, Color c) {
  if (r.w <= 0 || r.h <= 0) return;
  fill_rect({r.x, r.y, r.w, 1}, c);
  fill_rect({r.x, r.y + r.h - 1, r.w, 1}, c);
  fill_rect({r.x, r.y, 1, r.h}, c);
  fill_rect({r.x + r.w - 1, r.y, 1, r.h}, c);
}

void Bitmap::copy_rect(Rect dst_rect, const Bitmap& src, Rect src_rect) {
  if (!surface_ || !src.surface_) return;
  bool flip_x = false, flip_y = false;
  normalize(dst_rect, flip_x, flip_y);
  normalize(src_rect, flip_x, flip_y);
  if (dst_rect.w == 0 || dst_rect.h == 0 || src_rect.w == 0 || src_rect.h == 0) return;

  const SDL_Surface* from = src.surface_;
  const int sw = from->w, sh = from->h;

  // The common case, an unstretched copy: whole rows at a time. Rows are
  // taken in the order that keeps an overlapping copy within one bitmap right.
  if (dst_rect.w == src_rect.w && dst_rect.h == src_rect.h && !flip_x && !flip_y) {
    int dx = dst_rect.x, dy = dst_rect.y, sx = src_rect.x, sy = src_rect.y;
    int w = dst_rect.w, h = dst_rect.h;
    auto clip = [](int& d, int& s, int& n, int dlimit, int slimit) {
      int cut = std::max({0, -d, -s});
      d += cut, s += cut, n -= cut;
      n = std::min({n, dlimit - d, slimit - s});
    };
    clip(dx, sx, w, surface_->w, sw);
    clip(dy, sy, h, surface_->h, sh);
    if (w <= 0 || h <= 0) return;
    const bool upwards = from == surface_ && dy > sy;
    for (int i = 0; i < h; ++i) {
      int r = upwards ? h - 1 - i : i;
      std::memmove(row(surface_, dy + r) + dx, row(const_cast<SDL_Surface*>(from), sy + r) + sx,
                   static_cast<std::size_t>(w) * 4);
    }
    touch();
    return;
  }

  // Copying within one bitmap reads from a snapshot, so overlapping areas come out right.
  std::vector<Uint32> snapshot;
  if (from == surface_) {
    snapshot.resize(static_cast<std::size_t>(sw) * sh);
    for (int y = 0; y < sh; ++y) std::memcpy(&snapshot[y * sw], row(surface_, y), sw * 4);
  }
  auto src_row = [&](int y) -> const Uint32* {
    return snapshot.empty() ? row(const_cast<SDL_Surface*>(from), y) : &snapshot[y * sw];
  };

  const int x0 = std::max(dst_rect.x, 0), x1 = std::min(dst_rect.x + dst_rect.w, surface_->w);
  const int y0 = std::max(dst_rect.y, 0), y1 = std::min(dst_rect.y + dst_rect.h, surface_->h);
  if (x0 >= x1 || y0 >= y1) return;
  // Nearest source pixel: the centre of each destination pixel mapped back.
  std::vector<int> columns(static_cast<std::size_t>(x1 - x0));
  for (int x = x0; x < x1; ++x) {
    long long u = ((2LL * (x - dst_rect.x) + 1) * src_rect.w) / (2LL * dst_rect.w);
    columns[x - x0] = src_rect.x + static_cast<int>(flip_x ? src_rect.w - 1 - u : u);
  }
  for (int y = y0; y < y1; ++y) {
    long long v = ((2LL * (y - dst_rect.y) + 1) * src_rect.h) / (2LL * dst_rect.h);
    int sy = src_rect.y + static_cast<int>(flip_y ? src_rect.h - 1 - v : v);
    if (sy < 0 || sy >= sh) continue;
    Uint32* out = row(surface_, y);
    const Uint32* in = src_row(sy);
    for (int x = x0; x < x1; ++x) {
      int sx = columns[x - x0];
      if (sx >= 0 && sx < sw) out[x] = in[sx];
    }
  }
  touch();
}

Color Bitmap::pixel(int x, int y) const {
  if (!surface_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return {};
  Uint8 r, g, b;
  SDL_GetRGB(row(surface_, y)[x], surface_->format, &r, &g, &b);
  return {r, g, b};
}

void Bitmap::set_pixel(int x, int y, Color c) {
  if (!surface_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return;
  row(surface_, y)[x] = SDL_MapRGB(surface_->format, c.r, c.g, c.b);
  touch();
}

}  // namespace base

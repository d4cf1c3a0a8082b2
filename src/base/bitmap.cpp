#include "base/bitmap.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <numeric>
#include <vector>

#include "base/file_read.h"
#include "base/file_write.h"
#include "base/pixels.h"

namespace base {
namespace {

constexpr Uint32 pixel_format = SDL_PIXELFORMAT_XRGB8888;

// One counter for every bitmap, so a generation is never reused by another
// picture that takes this one's place.
std::atomic<std::uint64_t> generations{0};

// The pixels of every picture alive: a surface read from a file, or copied
// from one, is counted here, and its deleter counts it off.
std::atomic<std::size_t> held_bytes{0};

std::size_t bytes_of(const SDL_Surface* s) {
  return s ? static_cast<std::size_t>(s->h) * static_cast<std::size_t>(s->pitch) : 0;
}

SDL_Surface* counted(SDL_Surface* s) {
  held_bytes += bytes_of(s);
  return s;
}

// A copy of a picture counts as the picture does; a copy of a canvas not.
SDL_Surface* duplicate(SDL_Surface* s, bool picture) {
  SDL_Surface* d = s ? SDL_DuplicateSurface(s) : nullptr;
  return picture ? counted(d) : d;
}

// Row numbers of one colour across a whole row: the top bit set, which a
// counted number never reaches, with the width and the pixel.
std::uint64_t solid_id(int width, std::uint32_t pixel) {
  return (1ULL << 63) | (static_cast<std::uint64_t>(width) << 32) | pixel;
}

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

// The source row or column nearest to the centre of destination pixel i of a
// stretch from [s0, s0 + sn) onto [d0, d0 + dn).
int nearest(int i, int d0, int dn, int s0, int sn, bool flip) {
  const long long u = ((2LL * (i - d0) + 1) * sn) / (2LL * dn);
  return s0 + static_cast<int>(flip ? sn - 1 - u : u);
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
  if (surface_) solid_rows(0, height(), SDL_MapRGB(surface_->format, 255, 255, 255));
}

Bitmap Bitmap::over(std::uint32_t* pixels, int w, int h) {
  Bitmap b;
  if (!pixels || w <= 0 || h <= 0) return b;
  b.surface_.reset(SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, w * 4, pixel_format));
  if (b.surface_) SDL_SetSurfaceBlendMode(b.surface_.get(), SDL_BLENDMODE_NONE);
  b.touch();
  return b;
}

Bitmap::Bitmap(const Bitmap& other)
    : surface_(duplicate(other.surface(), other.surface_.get_deleter().counted),
               other.surface_.get_deleter()) {
  touch();
  if (surface_) rows_ = other.rows_, ends_ = other.ends_, tails_ = other.tails_;  // the same pixels
}

Bitmap& Bitmap::operator=(const Bitmap& other) {
  if (this != &other) {
    const bool picture = other.surface_.get_deleter().counted;
    surface_ = {duplicate(other.surface(), picture), FreeSurface{picture}};
    drop_map();
    touch();
    if (surface_) rows_ = other.rows_, ends_ = other.ends_, tails_ = other.tails_;
    drawn_.clear();
  }
  return *this;
}

std::size_t pictures_bytes() {
  return held_bytes;
}

void Bitmap::FreeSurface::operator()(SDL_Surface* s) const noexcept {
  if (counted) held_bytes -= bytes_of(s);
  SDL_FreeSurface(s);
}

void Bitmap::touch() {
  generation_ = ++generations;
  rows_.resize(static_cast<std::size_t>(height()));
  ends_.resize(static_cast<std::size_t>(height()));
  tails_.resize(static_cast<std::size_t>(height()));
  fresh_rows(0, height());
}

void Bitmap::touch_rows(int y0, int y1) {
  generation_ = ++generations;
  fresh_rows(y0, y1);
}

void Bitmap::touch_rect(Rect r) {
  const int y0 = std::max(r.y, 0), y1 = std::min(r.y + r.h, static_cast<int>(rows_.size()));
  if (y0 >= y1) return touch_rows(r.y, r.y + r.h);
  drawn_.resize(rows_.size());
  for (int y = y0; y < y1; ++y) drawn_[static_cast<std::size_t>(y)].before = row_id(y);
  touch_rows(y0, y1);
  for (int y = y0; y < y1; ++y) {
    Drawn& d = drawn_[static_cast<std::size_t>(y)];
    d.id = row_id(y), d.x0 = r.x, d.x1 = r.x + r.w;
  }
}

bool Bitmap::changed_columns(int y, std::uint64_t seen, int& x0, int& x1) const {
  if (y < 0 || static_cast<std::size_t>(y) >= drawn_.size() || seen == 0) return false;
  const Drawn& d = drawn_[static_cast<std::size_t>(y)];
  if (d.id != row_id(y) || d.before != seen) return false;
  x0 = std::clamp(d.x0, 0, width()), x1 = std::clamp(d.x1, x0, width());
  return true;
}

std::uint32_t Bitmap::row_tail(int y) const {
  std::int64_t& tail = tails_[static_cast<std::size_t>(y)];
  if (tail < 0) tail = line(y)[surface_->w - 1];
  return static_cast<std::uint32_t>(tail);
}

void Bitmap::touch_rows_settled(int y0, int y1) {
  touch_rows(y0, y1);
  y0 = std::max(y0, 0), y1 = std::min(y1, static_cast<int>(rows_.size()));
  for (int y = y0; y < y1; ++y) {
    const Uint32* r = line(y);
    int end = surface_->w - 1;
    while (end > 0 && r[end - 1] == r[surface_->w - 1]) --end;
    if (end == 0) {
      solid_rows(y, y + 1, r[0]);
    } else {
      ends_[static_cast<std::size_t>(y)] = end;
      tails_[static_cast<std::size_t>(y)] = r[surface_->w - 1];
    }
  }
}

void Bitmap::fresh_rows(int y0, int y1) {
  y0 = std::max(y0, 0), y1 = std::min(y1, static_cast<int>(rows_.size()));
  if (y0 >= y1) return;
  // One step of the shared counter for the lot: numbers above the
  // generation just taken are left for these rows.
  const std::uint64_t first = generations.fetch_add(static_cast<std::uint64_t>(y1 - y0)) + 1;
  for (int y = y0; y < y1; ++y) {
    rows_[static_cast<std::size_t>(y)] = first + (y - y0);
    ends_[static_cast<std::size_t>(y)] = width();
    tails_[static_cast<std::size_t>(y)] = -1;
  }
}

void Bitmap::solid_rows(int y0, int y1, std::uint32_t pixel) {
  y0 = std::max(y0, 0), y1 = std::min(y1, static_cast<int>(rows_.size()));
  const std::uint64_t id = solid_id(width(), pixel);
  for (int y = y0; y < y1; ++y) {
    rows_[static_cast<std::size_t>(y)] = id;
    ends_[static_cast<std::size_t>(y)] = 0;
    tails_[static_cast<std::size_t>(y)] = pixel;
  }
}

bool bmp_acceptable(std::string_view bytes) {
  // The file header (14 bytes), then an info header of 40 bytes or one of its
  // longer versions (108, 124), all little-endian.
  auto u16 = [&](std::size_t at) -> std::uint32_t {
    return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
  };
  auto u32 = [&](std::size_t at) -> std::uint32_t { return u16(at) | u16(at + 2) << 16; };
  if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return false;
  const std::uint32_t pixels_at = u32(10), info_size = u32(14);
  if (info_size != 40 && info_size != 108 && info_size != 124) return false;
  const auto width = static_cast<std::int32_t>(u32(18));
  const auto height = static_cast<std::int32_t>(u32(22));  // negative: rows top down
  const std::uint32_t planes = u16(26), bits = u16(28), compression = u32(30);
  const std::uint32_t colors_used = u32(46);
  if (planes != 1 || compression != 0) return false;  // BI_RGB only: the size is known
  if (bits != 8 && bits != 24 && bits != 32) return false;
  if (width < 1 || width > max_bmp_side || height == 0 || height < -max_bmp_side ||
      height > max_bmp_side)
    return false;
  const std::uint64_t rows = height < 0 ? -static_cast<std::int64_t>(height) : height;
  // The colour table of an 8-bit picture lies between the headers and the pixels.
  std::uint64_t table = 0;
  if (bits == 8) {
    if (colors_used > 256) return false;
    table = 4ULL * (colors_used == 0 ? 256 : colors_used);
  }
  const std::uint64_t headers = 14ULL + info_size + table;
  if (headers > bytes.size() || pixels_at < headers || pixels_at > bytes.size()) return false;
  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
  return stride * rows <= bytes.size() - pixels_at;
}

bool Bitmap::load_bmp(const std::filesystem::path& path) {
  // The largest file a picture of the largest size can be, with its headers.
  constexpr std::size_t max_file =
      std::size_t{max_bmp_side} * max_bmp_side * 4 + 14 + 124 + 4 * 256;
  FileRead file = read_regular_file(path, max_file);
  return file.status == ReadStatus::ok && load_bmp_bytes(file.bytes);
}

bool Bitmap::load_bmp_bytes(std::string_view bytes) {
  // SDL would allocate (and clear) whatever size a header claims, so the
  // header is checked against the file first.
  if (!bmp_acceptable(bytes)) return false;
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return false;
  std::unique_ptr<SDL_Surface, FreeSurface> loaded(SDL_LoadBMP_RW(rw, 1));
  if (!loaded) return false;
  // This picture takes the place of the one held, in four bytes a pixel.
  const std::size_t need =
      std::size_t{4} * static_cast<std::size_t>(loaded->w) * static_cast<std::size_t>(loaded->h);
  if (pictures_bytes() - picture_bytes() + need > max_pictures_bytes) return false;
  std::unique_ptr<SDL_Surface, FreeSurface> converted(
      counted(SDL_ConvertSurfaceFormat(loaded.get(), pixel_format, 0)), FreeSurface{true});
  if (!converted) return false;
  SDL_SetSurfaceBlendMode(converted.get(), SDL_BLENDMODE_NONE);
  surface_ = std::move(converted);
  drop_map();
  touch();
  return true;
}

namespace {

// SDL has no memory stream that grows: this one appends to a string.
size_t append_to_string(SDL_RWops* rw, const void* data, size_t size, size_t count) {
  auto* out = static_cast<std::string*>(rw->hidden.unknown.data1);
  out->append(static_cast<const char*>(data), size * count);
  return count;
}

}  // namespace

bool Bitmap::save_png(const std::filesystem::path& path) const {
  if (!surface_) return false;
  // Encoded in memory first, then written in one step: a full disk leaves
  // no half picture behind, and a failure is a failure.
  std::string png;
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) return false;
  rw->size = [](SDL_RWops*) -> Sint64 { return -1; };
  rw->seek = [](SDL_RWops*, Sint64, int) -> Sint64 { return -1; };
  rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
  rw->write = append_to_string;
  rw->close = [](SDL_RWops* self) {
    SDL_FreeRW(self);
    return 0;
  };
  rw->hidden.unknown.data1 = &png;
  if (IMG_SavePNG_RW(surface(), rw, 1) != 0 || png.empty()) return false;
  return write_file_atomically(path, png).ok;
}

int Bitmap::width() const {
  return surface_ ? surface_->w : 0;
}
int Bitmap::height() const {
  return surface_ ? surface_->h : 0;
}
std::size_t Bitmap::bytes() const {
  return bytes_of(surface_.get());
}

void Bitmap::resize(int w, int h) {
  std::unique_ptr<SDL_Surface, FreeSurface> next(create_surface(w, h));
  if (!next) return;
  if (surface_) SDL_BlitSurface(surface(), nullptr, next.get(), nullptr);
  surface_ = std::move(next);
  drop_map();
  touch();
}

void Bitmap::fill_rect(Rect r, Color c) {
  if (!surface_ || r.w <= 0 || r.h <= 0) return;
  const Uint32 pixel = SDL_MapRGB(surface_->format, c.r, c.g, c.b);
  const SDL_Rect& clip = surface_->clip_rect;
  const Rect in = intersect(r, {clip.x, clip.y, clip.w, clip.h});
  const bool whole = in.x == 0 && in.w == surface_->w;
  for (int y = in.y; in.w > 0 && y < in.y + in.h; ++y) {
    own_row(y, !whole);
    fill_row(line(y) + in.x, in.w, pixel);
  }
  generation_ = ++generations;
  if (whole) {
    solid_rows(in.y, in.y + in.h, pixel);
  } else {
    fresh_rows(in.y, in.y + in.h);
  }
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

  const SDL_Surface* from = src.surface_.get();
  const bool self = from == surface_.get();
  const int sw = from->w, sh = from->h;
  // Whole rows of one width keep their numbers, and a row that already
  // holds what would be copied into it is left alone.
  const bool whole_rows = sw == surface_->w && dst_rect.x == src_rect.x && dst_rect.x <= 0 &&
                          dst_rect.x + dst_rect.w >= sw && dst_rect.w == src_rect.w && !flip_x;
  // Within a bitmap of its own, such a copy only moves rows in the row map.
  if (self && whole_rows && !(surface_->flags & SDL_PREALLOC)) {
    generation_ = ++generations;
    return map_rows(dst_rect, src_rect, flip_y);
  }
  const std::vector<std::uint64_t> src_rows =
      self && whole_rows ? rows_ : std::vector<std::uint64_t>{};
  const std::vector<std::uint64_t>& from_rows = self ? src_rows : src.rows_;
  const std::vector<int> src_ends = self && whole_rows ? ends_ : std::vector<int>{};
  const std::vector<int>& from_ends = self ? src_ends : src.ends_;
  const std::vector<std::int64_t> src_tails =
      self && whole_rows ? tails_ : std::vector<std::int64_t>{};
  const std::vector<std::int64_t>& from_tails = self ? src_tails : src.tails_;
  generation_ = ++generations;
  // A whole row copied over one whose plain tail has the same colour: only
  // the columns before the later of the two tails can change.
  auto whole_row = [&](int y, int sy, const Uint32* in) {
    own_row(y, true);
    Uint32* out = line(y);
    const int w = surface_->w;
    const int end = from_ends[static_cast<std::size_t>(sy)];
    const int n = out[w - 1] == in[w - 1] ? std::max(end, ends_[static_cast<std::size_t>(y)]) : w;
    rows_[static_cast<std::size_t>(y)] = from_rows[static_cast<std::size_t>(sy)];
    ends_[static_cast<std::size_t>(y)] = end;
    tails_[static_cast<std::size_t>(y)] = from_tails[static_cast<std::size_t>(sy)];
    if (out != in) std::memmove(out, in, static_cast<std::size_t>(n) * 4);
  };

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
    const bool upwards = self && dy > sy;
    for (int i = 0; i < h; ++i) {
      int r = upwards ? h - 1 - i : i;
      if (whole_rows) {
        const std::uint64_t id = from_rows[static_cast<std::size_t>(sy + r)];
        if (rows_[static_cast<std::size_t>(dy + r)] == id) continue;
        whole_row(dy + r, sy + r, src.line(sy + r));
        continue;
      }
      own_row(dy + r, true);
      std::memmove(line(dy + r) + dx, src.line(sy + r) + sx, static_cast<std::size_t>(w) * 4);
    }
    if (!whole_rows) fresh_rows(dy, dy + h);
    return;
  }

  const int x0 = std::max(dst_rect.x, 0), x1 = std::min(dst_rect.x + dst_rect.w, surface_->w);
  const int y0 = std::max(dst_rect.y, 0), y1 = std::min(dst_rect.y + dst_rect.h, surface_->h);
  if (x0 >= x1 || y0 >= y1) return;
  // Nearest source pixel: the centre of each destination pixel mapped back.
  std::vector<int> columns(static_cast<std::size_t>(x1 - x0));
  bool same_columns = true;
  for (int x = x0; x < x1; ++x) {
    columns[x - x0] = nearest(x, dst_rect.x, dst_rect.w, src_rect.x, src_rect.w, flip_x);
    same_columns = same_columns && columns[x - x0] == x;
  }
  auto source_row = [&](int y) {
    return nearest(y, dst_rect.y, dst_rect.h, src_rect.y, src_rect.h, flip_y);
  };
  // Within one bitmap the rows go in an order that reads each source row
  // before it is written (the scroll reads every row from below itself);
  // only a copy that reads both ways, or sideways, works from a snapshot.
  bool down = true, up = true;
  for (int y = y0; y < y1; ++y) {
    down = down && source_row(y) >= y;
    up = up && source_row(y) <= y;
  }
  std::vector<Uint32> snapshot;
  if (self && !(same_columns && (down || up))) {
    snapshot.resize(static_cast<std::size_t>(sw) * sh);
    for (int y = 0; y < sh; ++y) std::memcpy(&snapshot[y * sw], line(y), sw * 4);
  }
  auto src_row = [&](int y) -> const Uint32* {
    return snapshot.empty() ? src.line(y) : &snapshot[y * sw];
  };
  const bool bottom_up = self && snapshot.empty() && !down;
  for (int i = 0; i < y1 - y0; ++i) {
    const int y = bottom_up ? y1 - 1 - i : y0 + i;
    int sy = source_row(y);
    if (sy < 0 || sy >= sh) continue;
    const Uint32* in = src_row(sy);
    if (whole_rows && same_columns) {
      if (rows_[static_cast<std::size_t>(y)] != from_rows[static_cast<std::size_t>(sy)])
        whole_row(y, sy, in);
      continue;
    }
    if (whole_rows) {
      const std::uint64_t id = from_rows[static_cast<std::size_t>(sy)];
      if (rows_[static_cast<std::size_t>(y)] == id) continue;
      rows_[static_cast<std::size_t>(y)] = id;
      ends_[static_cast<std::size_t>(y)] = width();
      tails_[static_cast<std::size_t>(y)] = from_tails[static_cast<std::size_t>(sy)];
    } else {
      fresh_rows(y, y + 1);
    }
    own_row(y, true);
    Uint32* out = line(y);
    if (same_columns) {
      if (out != in) std::memmove(out + x0, in + x0, static_cast<std::size_t>(x1 - x0) * 4);
      continue;
    }
    for (int x = x0; x < x1; ++x) {
      int sx = columns[x - x0];
      if (sx >= 0 && sx < sw) out[x] = in[sx];
    }
  }
}

Color Bitmap::pixel(int x, int y) const {
  if (!surface_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return {};
  Uint8 r, g, b;
  SDL_GetRGB(line(y)[x], surface_->format, &r, &g, &b);
  return {r, g, b};
}

void Bitmap::set_pixel(int x, int y, Color c) {
  if (!surface_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return;
  own_row(y, true);
  line(y)[x] = SDL_MapRGB(surface_->format, c.r, c.g, c.b);
  touch_rows(y, y + 1);
}

// ---------------------------------------------------------------- row map

Uint32* Bitmap::line(int y) const {
  return row(surface_.get(), map_.at.empty() ? y : map_.at[static_cast<std::size_t>(y)]);
}

void Bitmap::own_row(int y, bool keep) {
  if (map_.at.empty()) return;
  int& at = map_.at[static_cast<std::size_t>(y)];
  if (map_.users[static_cast<std::size_t>(at)] == 1) return;
  // Rows that share a surface row leave another one unused.
  const int mine = map_.unused.back();
  map_.unused.pop_back();
  if (keep) {
    map_.ends[static_cast<std::size_t>(at)] = row_end(y);
    move_row(at, mine);
  }
  --map_.users[static_cast<std::size_t>(at)];
  map_.users[static_cast<std::size_t>(mine)] = 1;
  at = mine;
  map_.ordered = false;
}

// A whole-row copy within the bitmap: each row copied takes the surface row
// that its source row had before the copy, with its number and tail.
void Bitmap::map_rows(Rect dst, Rect src, bool flip_y) {
  const int h = surface_->h;
  RowMap& m = map_;
  if (m.at.empty()) {
    m.at.resize(static_cast<std::size_t>(h));
    std::iota(m.at.begin(), m.at.end(), 0);
    m.users.assign(static_cast<std::size_t>(h), 1);
    m.unused.clear();
    m.unused.reserve(static_cast<std::size_t>(h));
    m.ends.assign(static_cast<std::size_t>(h) + 1, surface_->w);
    m.spare.assign(static_cast<std::size_t>(surface_->w), 0);
    m.pending.reserve(static_cast<std::size_t>(h));
    m.todo.reserve(static_cast<std::size_t>(h));
  }
  const int y0 = std::max(dst.y, 0), y1 = std::min(dst.y + dst.h, h);
  if (y0 >= y1) return;
  m.before.assign(m.at.begin(), m.at.end());
  m.before_ids.assign(rows_.begin(), rows_.end());
  m.before_ends.assign(ends_.begin(), ends_.end());
  m.before_tails.assign(tails_.begin(), tails_.end());
  for (int y = y0; y < y1; ++y) {
    const int sy = nearest(y, dst.y, dst.h, src.y, src.h, flip_y);
    if (sy < 0 || sy >= h) continue;
    const auto from = static_cast<std::size_t>(sy), to = static_cast<std::size_t>(y);
    if (rows_[to] == m.before_ids[from]) continue;  // already holds those pixels
    rows_[to] = m.before_ids[from];
    ends_[to] = m.before_ends[from];
    tails_[to] = m.before_tails[from];
    if (m.at[to] == m.before[from]) continue;
    m.at[to] = m.before[from];
    ++m.users[static_cast<std::size_t>(m.at[to])];
    m.ordered = false;
  }
  // Only once every row has its new place: a surface row left by one row may
  // be taken by another in the same copy.
  for (int y = y0; y < y1; ++y) {
    const auto i = static_cast<std::size_t>(y);
    const int left = m.before[i];
    if (m.at[i] == left || --m.users[static_cast<std::size_t>(left)] > 0) continue;
    m.unused.push_back(left);
    m.ends[static_cast<std::size_t>(left)] = m.before_ends[i];
  }
}

// Held row `from` copied onto held row `to` (surface rows, or the spare at
// the height): up to the later of the two tails when they end in one colour.
void Bitmap::move_row(int from, int to) const {
  const int h = surface_->h, w = surface_->w;
  Uint32* out = to < h ? row(surface_.get(), to) : map_.spare.data();
  const Uint32* in = from < h ? row(surface_.get(), from) : map_.spare.data();
  const int end = map_.ends[static_cast<std::size_t>(from)];
  const int n =
      out[w - 1] == in[w - 1] ? std::max(end, map_.ends[static_cast<std::size_t>(to)]) : w;
  std::memcpy(out, in, static_cast<std::size_t>(n) * 4);
  map_.ends[static_cast<std::size_t>(to)] = end;
}

// Each row's pixels moved into its own surface row, once each, leaving the
// rows already there alone. A surface row is written once no other row still
// has to read it; what is left after that turns in cycles, and each cycle
// starts by setting one row aside in the spare.
void Bitmap::put_in_order() const {
  RowMap& m = map_;
  m.ordered = true;
  if (!surface_ || m.at.empty()) return;
  const int h = surface_->h;
  auto at = [&](int y) -> int& { return m.at[static_cast<std::size_t>(y)]; };
  for (int y = 0; y < h; ++y) m.ends[static_cast<std::size_t>(at(y))] = row_end(y);
  // How many other rows still read each surface row.
  m.pending.assign(static_cast<std::size_t>(h), 0);
  for (int y = 0; y < h; ++y)
    if (at(y) != y) ++m.pending[static_cast<std::size_t>(at(y))];
  m.todo.clear();
  for (int y = h - 1; y >= 0; --y)
    if (at(y) != y && m.pending[static_cast<std::size_t>(y)] == 0) m.todo.push_back(y);
  while (!m.todo.empty()) {
    const int y = m.todo.back();
    m.todo.pop_back();
    const int from = at(y);
    move_row(from, y);
    at(y) = y;
    if (--m.pending[static_cast<std::size_t>(from)] == 0 && at(from) != from)
      m.todo.push_back(from);
  }
  for (int y = 0; y < h; ++y) {
    if (at(y) == y) continue;
    move_row(y, h);
    for (int to = y;;) {
      const int from = at(to);
      at(to) = to;
      if (from == y) {
        move_row(h, to);
        break;
      }
      move_row(from, to);
      to = from;
    }
  }
  m.users.assign(static_cast<std::size_t>(h), 1);
  m.unused.clear();
}

void Bitmap::drop_map() {
  map_.at.clear();
  map_.ordered = true;
}

}  // namespace base

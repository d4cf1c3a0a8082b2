// A pixel surface (RGB, 32 bits per pixel in memory) with the drawing
// operations the game's canvases need.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct SDL_Surface;

namespace base {

// The window's design size in pixels (the form's client area, rows below 380
// included); every frame and mouse position is in these pixels.
inline constexpr int design_width = 709;
inline constexpr int design_height = 562;

struct Color {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(Color, Color) = default;
};

namespace colors {
inline constexpr Color black{0, 0, 0};
inline constexpr Color white{255, 255, 255};
inline constexpr Color maroon{128, 0, 0};
inline constexpr Color red{255, 0, 0};
inline constexpr Color green{0, 128, 0};
inline constexpr Color lime{0, 255, 0};
inline constexpr Color olive{128, 128, 0};
inline constexpr Color yellow{255, 255, 0};
inline constexpr Color navy{0, 0, 128};
inline constexpr Color blue{0, 0, 255};
inline constexpr Color purple{128, 0, 128};
inline constexpr Color fuchsia{255, 0, 255};
inline constexpr Color teal{0, 128, 128};
inline constexpr Color aqua{0, 255, 255};
inline constexpr Color gray{128, 128, 128};
inline constexpr Color silver{192, 192, 192};
inline constexpr Color btn_face{212, 208, 200};  // the classic button face
inline constexpr Color window_bg{64, 128, 128};  // the main window's background
}  // namespace colors

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(Rect, Rect) = default;
};

// The part of a inside b; width and height are 0 where they do not meet.
constexpr Rect intersect(Rect a, Rect b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

enum class Face { PGothic, Gothic, Mincho };

struct Font {
  Face face = Face::PGothic;
  int size = 12;  // pixels
  bool bold = true;
  Color color = colors::black;
  friend bool operator==(const Font&, const Font&) = default;
};

// The largest picture a BMP file may hold, each way; the game's pictures are
// at most 640 pixels wide.
inline constexpr int max_bmp_side = 4096;

// True when bytes hold a BMP that the loader takes: an uncompressed picture
// of 8, 24 or 32 bits per pixel, at most max_bmp_side each way, whose header
// and pixel rows all lie inside the file.
bool bmp_acceptable(std::string_view bytes);

// All pictures held at once, in bytes of pixels: a picture that would take
// the total past it is refused as a bad file is (every picture of cg/ at the
// largest size would otherwise ask for gigabytes at start). The game's own
// pictures hold a few megabytes.
inline constexpr std::size_t max_pictures_bytes = std::size_t{256} << 20;
// The bytes of pixels that the pictures alive hold together: the bitmaps
// loaded from files and their copies (canvases and frames are not counted,
// so a test that keeps many frames or games loads as the game does).
std::size_t pictures_bytes();

// Owns one SDL_Surface. Empty until created or loaded.
class Bitmap {
 public:
  Bitmap() = default;
  Bitmap(int w, int h);
  // A bitmap drawn in memory that is not its own (w × h pixels of 32 bits,
  // one row after another), which must outlive it; it keeps the pixels that
  // are there. A copy owns its own pixels.
  static Bitmap over(std::uint32_t* pixels, int w, int h);
  // A copy owns its own pixels.
  Bitmap(const Bitmap& other);
  Bitmap& operator=(const Bitmap& other);
  Bitmap(Bitmap&&) noexcept = default;
  Bitmap& operator=(Bitmap&&) noexcept = default;

  // Loads a BMP file; false (and the bitmap unchanged) when it cannot, or
  // when the file is not one that bmp_acceptable takes (a FIFO, a device, a
  // header that claims more than the file holds).
  bool load_bmp(const std::filesystem::path& path);
  // The same from the bytes of a file.
  bool load_bmp_bytes(std::string_view bytes);
  bool save_png(const std::filesystem::path& path) const;

  bool empty() const { return surface_ == nullptr; }
  int width() const;
  int height() const;
  // Of its pixels: width × height × 4, the picture's own (the row map's spare
  // row and its numbers are not a picture's bytes).
  std::size_t bytes() const;
  // What it adds to pictures_bytes(): its bytes when it holds a picture.
  std::size_t picture_bytes() const { return surface_.get_deleter().counted ? bytes() : 0; }
  void resize(int w, int h);  // keeps the top-left content, new area white

  // Canvas operations (coordinates in this bitmap's pixels).
  void fill_rect(Rect r, Color c);
  void frame_rect(Rect r, Color c);  // one-pixel outline inside r
  // Stretch-copies src_rect of src into dst_rect of this bitmap (nearest).
  void copy_rect(Rect dst_rect, const Bitmap& src, Rect src_rect);
  Color pixel(int x, int y) const;
  void set_pixel(int x, int y, Color c);

  // The pixels with their rows in order: a bitmap whose rows a copy within
  // itself only moved in its row map (below) puts them in place first, so the
  // pointer is good for reading and writing until the next copy_rect of this
  // bitmap onto itself. Not to be called from two threads at once.
  SDL_Surface* surface() const {
    if (!map_.ordered) put_in_order();
    return surface_.get();
  }

  // Changes whenever the pixels may have changed (every drawing call, load,
  // resize, assignment): the window's repaint test reads it. Code that writes
  // to surface() directly calls touch() afterwards.
  std::uint64_t generation() const { return generation_; }
  void touch();
  // The same for direct writes that stayed within rows y0 .. y1 - 1.
  void touch_rows(int y0, int y1);
  // The same, for a few rows: those left all one colour take that colour's
  // number, so copies of them are known to be the same (text drawn on the
  // opening's black leaves black rows between its glyphs).
  void touch_rows_settled(int y0, int y1);

  // What row y holds, as a number: rows of bitmaps of one width with the same
  // number hold the same pixels. A row filled with one colour across the
  // whole width has that colour's number; a whole-row copy takes its
  // source's; any other drawing gives the row a number never used before. The
  // scroll's copy leaves alone the rows that already hold what it would put
  // there, and the repaint and the window find what changed without
  // comparing pixels.
  std::uint64_t row_id(int y) const { return rows_[static_cast<std::size_t>(y)]; }
  const std::vector<std::uint64_t>& row_ids() const { return rows_; }
  // Where row y's plain tail starts: the pixels from there to the end of the
  // row are all the colour of its last one. Known after a fill of the whole
  // row (0), text drawn with touch_rows_settled and a whole-row copy (the
  // source's); the width after any other drawing. Copies and repaints of the
  // opening's black leave out the tails that are black both ways.
  int row_end(int y) const { return ends_[static_cast<std::size_t>(y)]; }
  const std::vector<int>& row_ends() const { return ends_; }
  // The colour of row y's last pixel, as stored.
  std::uint32_t row_tail(int y) const;

  // touch_rows for a drawing that stayed within r, remembering its columns:
  // the repaint draws a narrow damage across many rows.
  void touch_rect(Rect r);
  // Where row y may differ from the row it was while it had the number
  // `seen`: [x0, x1) when the one drawing since then was a touch_rect, else
  // false (look at the whole row).
  bool changed_columns(int y, std::uint64_t seen, int& x0, int& x1) const;

 private:
  void fresh_rows(int y0, int y1);  // rows y0 .. y1 - 1 (clipped) drawn on
  void solid_rows(int y0, int y1, std::uint32_t pixel);
  std::uint32_t* line(int y) const;  // where row y's pixels are held
  void own_row(int y, bool keep);    // row y about to be drawn on
  void map_rows(Rect dst, Rect src, bool flip_y);
  void move_row(int from, int to) const;
  void put_in_order() const;
  void drop_map();

  // Frees the surface; one that holds a picture is counted off the total.
  struct FreeSurface {
    FreeSurface() noexcept : counted(false) {}
    explicit FreeSurface(bool picture) noexcept : counted(picture) {}
    bool counted;
    void operator()(SDL_Surface* s) const noexcept;
  };
  std::unique_ptr<SDL_Surface, FreeSurface> surface_;
  std::uint64_t generation_ = 0;
  std::vector<std::uint64_t> rows_;  // row_id of each row
  std::vector<int> ends_;            // row_end of each row
  // row_tail of each row once known (-1: not yet looked at): the repaint
  // asks for every row of a picture each time it changed.
  mutable std::vector<std::int64_t> tails_;
  // The last touch_rect of each row: the number it gave the row, the number
  // the row had before, and the columns drawn. Only good while the row still
  // has that number.
  struct Drawn {
    std::uint64_t id = 0, before = 0;
    int x0 = 0, x1 = 0;
  };
  std::vector<Drawn> drawn_;
  // A whole-row copy within the bitmap moves no pixels: it changes which
  // surface row holds each row of the picture, and rows of the same pixels
  // share one until one of them is drawn on. Empty until the first such copy
  // (never for a bitmap over memory not its own); surface() puts the rows
  // back in place. Kept once made, so the scroll's ticks allocate nothing.
  struct RowMap {
    std::vector<int> at;      // the surface row holding each row
    std::vector<int> users;   // how many rows each surface row holds
    std::vector<int> unused;  // the surface rows that hold none
    // Where the plain tail of each surface row's pixels starts, the spare's
    // last: good for a row no row uses, and while rows are put in place.
    std::vector<int> ends;
    std::vector<std::uint32_t> spare;  // one row, to turn a cycle of rows around
    // What a copy reads (the rows before it) and what putting in place works with.
    std::vector<int> before, pending, todo;
    std::vector<std::uint64_t> before_ids;
    std::vector<int> before_ends;
    std::vector<std::int64_t> before_tails;
    bool ordered = true;  // every row in its own place
  };
  mutable RowMap map_;
};

}  // namespace base

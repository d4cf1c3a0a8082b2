// The window's picture scaled by the X server: the design-size frame lives
// in a shared-memory image, the changed rows go at 1 × into a pixmap of the
// server's, and the server composites them to the window at the whole scale
// (nearest, so the pixels are those of our own widening). On a connection of
// its own, so the completions of the puts wake nobody and SDL's event queue
// never sees them. Used on X11 only when the server has MIT-SHM and RENDER.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>

namespace platform {

// The pixels of a shared segment taken out of an XPresent, unmapped when
// this goes.
struct DetachPixels {
  void operator()(std::uint32_t* p) const;
};
using SharedPixels = std::unique_ptr<std::uint32_t, DetachPixels>;

class XPresent {
 public:
  // Null when this server or window cannot be drawn this way (no MIT-SHM or
  // RENDER, a remote server, a window whose pixels are not 32-bit XRGB, an
  // X error while setting up): the caller draws through SDL instead.
  // On the display named as SDL's connection has it.
  static std::unique_ptr<XPresent> open(const char* display_name, unsigned long window, int w,
                                        int h);
  ~XPresent();
  XPresent(const XPresent&) = delete;
  XPresent& operator=(const XPresent&) = delete;

  // The w × h picture, w pixels a row, shared with the server.
  std::uint32_t* pixels() const { return pixels_; }
  // Takes pixels() out of this, to stay where they are after it goes (the
  // game's frame is drawn in them).
  SharedPixels take_pixels();
  // Waits until the server no longer reads pixels(): call before writing
  // them. Costs a round trip only when the last put is still unanswered.
  void settle();
  // Sends the given rectangles of pixels() (design pixels) to the server's copy.
  void put(const SDL_Rect* rects, int n);
  // Moves a rectangle of the server's copy: `to` takes the pixels of the
  // same columns from row from_y down. Moves and puts happen in the order sent.
  void move(const SDL_Rect& to, int from_y);
  // Reads the server's copy into out (w × h pixels): false after an X error.
  bool read(std::uint32_t* out);
  // Shows rectangles of the server's copy in the window at a whole scale,
  // the design's (0, 0) at window pixel (x, y).
  void show(const SDL_Rect* rects, int n, int scale, int x, int y);
  // Fills window rectangles with one colour.
  void fill(const SDL_Rect* rects, int n, std::uint8_t r, std::uint8_t g, std::uint8_t b);
  void flush();
  // An X error came back for this connection: draw through SDL from now on.
  bool failed() const;

  struct X;  // Xlib's side, kept out of this header (its macros clash)

 private:
  XPresent() = default;
  std::unique_ptr<X> x_;
  std::uint32_t* pixels_ = nullptr;
  int w_ = 0, h_ = 0;
  int scale_ = 0;  // the transform set on the source
};

}  // namespace platform

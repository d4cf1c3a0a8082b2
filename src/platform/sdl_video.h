// The real window: the design frame drawn by our own code into the
// window's surface (no OpenGL) at a whole scale, or filling the window
// (`fit`), letterboxed either way; the fullscreen toggle and the small note
// of the sound keys drawn over the picture. On X11 it also keeps the title
// bar's text readable for every window manager.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/bitmap.h"
#include "platform/platform.h"
#include "platform/sdl_handles.h"
#include "platform/sdl_x_present.h"

namespace platform {

// No window could be opened (no display, no video driver). The text says why.
struct DisplayError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// How the picture is scaled to the window.
enum class Scaling {
  integer,  // sharp whole factors, letterboxed
  fit,      // the largest size of the same shape: the largest whole factor, then smoothed
};

// Where the picture lies in the window: its whole scale, and the rectangle
// it covers (design_width × rows at that scale unless smoothed).
struct View {
  int scale = 1, x = 0, y = 0;
  int w = base::design_width, h = 380;  // the picture in window pixels
  int rows = 380;                       // design rows shown

  // A smoothed picture: its size is no whole multiple of the design.
  bool smooth() const { return w != base::design_width * scale || h != rows * scale; }
  // Design pixels to window pixels (the window pixels they cover) and back
  // (a point left of or above the picture maps to a negative design pixel).
  SDL_Rect to_window(SDL_Rect r) const;
  void to_design(int wx, int wy, int& x, int& y) const;
};

// The view of a picture of `rows` design rows in a window of w × h pixels.
View fit_view(Scaling mode, int w, int h, int rows);

class SdlVideo {
 public:
  // Opens the window, hidden until the first frame, at the largest whole
  // scale that fits the desktop (at most `scale` when that is above 0).
  // Throws DisplayError when SDL did not start or found no display.
  SdlVideo(const SdlInit& sdl, std::string_view caption_utf8, int scale,
           Scaling scaling = Scaling::integer);
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;

  // Shows what changed since the last frame; true for the first frame, which
  // shows the window. A frame drawn in frame_memory() is not copied: its
  // rows that changed since they were shown (base::Bitmap::row_id) are sent
  // as they are.
  bool present(const base::Bitmap& frame);
  // Where the game may draw its frame: the pixels the window shows from,
  // design_width × design_height, there as long as this is.
  std::uint32_t* frame_memory() const { return pixels_; }
  // Returns once the window no longer reads frame_memory(): call before
  // drawing in it.
  void before_drawing();
  // The server's copy of the picture moves rows itself (XPresent::move):
  // the frame there is then left as it was (see Platform::moves_rows).
  bool moves_rows() const { return xp_ != nullptr; }
  void move_rows(std::span<const RowMove> moves);
  // See Platform::frame_pace_ms: from the refresh of the window's display.
  int frame_pace_ms() const { return pace_ms_; }
  // The window went to another display: its refresh may differ.
  void display_changed();
  void set_caption(std::string_view utf8);
  void set_client_height(int h);
  void set_fullscreen(bool on);
  bool fullscreen() const { return fullscreen_; }
  // Draws the whole window again, once it has been shown (after an expose).
  void redraw();

  View view() const;
  SDL_Point window_size() const;
  // A short note (capital letters, digits, %, space) over the picture's top
  // right corner, until hide_note.
  void show_note(std::string_view text);
  void hide_note();
  bool note_shown() const { return !note_.empty(); }
  // The X11 connection when SDL runs on X11, else null.
  void* x_display() const { return x_display_; }
  // The picture on screen, design_width pixels a row, and its visible
  // height. Read back from the server when it keeps the copy: the rows it
  // moved are not in the frame.
  const std::uint32_t* shown() const;
  int client_height() const { return client_h_; }
  // The X server scales the picture (XPresent); false when it is drawn
  // through SDL's window surface (SEIREI_SDL_SURFACE=1 asks for that).
  bool server_scaled() const { return xp_ != nullptr; }

 private:
  void apply_size();  // window size from scale and client height
  bool has_window_manager() const;
  void fix_title_property();
  // Copies the frame into shown_ and lists the rows that changed, as
  // rectangles in design pixels within the visible height. Rows whose
  // number (base::Bitmap::row_id) is the one shown are not compared.
  // The server's copy is kept whole, so there the rows below the visible
  // height are listed too.
  void take_frame(const base::Bitmap& frame, std::vector<SDL_Rect>& changed);
  // The same for a frame drawn in place, in pixels_: nothing to copy or compare.
  void take_rows(const base::Bitmap& frame, std::vector<SDL_Rect>& changed);
  void draw(const std::vector<SDL_Rect>& rects);              // the given parts of shown_
  void draw_all();                                            // letterbox and the whole picture
  void draw_x(const std::vector<SDL_Rect>& rects, bool all);  // the same by the X server
  void leave_x();  // an X error: on through SDL's window surface
  // Smoothed: the window pixels in `to` from shown_ (the column and row
  // tables made for the view when it changed).
  void draw_smooth(SDL_Surface& ws, const View& v, SDL_Rect to);
  void prepare_smooth(const View& v);
  SDL_Rect draw_note(SDL_Surface& ws, const View& v);  // the note's window rect
  // The note's box and its dots, in window pixels.
  SDL_Rect note_rects(const View& v, std::vector<SDL_Rect>& dots) const;

  // One output pixel's two source pixels along an axis and the weight of the second (0..256).
  struct Tap {
    int a = 0, b = 0, weight = 0;
  };

  // The row numbers of the frames taken into shown_.
  std::vector<std::uint64_t> shown_rows_;
  WindowPtr window_;
  std::vector<std::uint32_t> shown_;  // the frame on screen when SDL draws it
  std::vector<SDL_Rect> moved_;       // moved on the server since the last present, to show
  mutable std::vector<std::uint32_t> read_back_;  // the server's copy, for shown()
  std::uint32_t* pixels_ = nullptr;  // the frame on screen, design_width × design_height
  SurfacePtr shown_surface_;         // pixels_ as a surface, for the slow paths
  int scale_ = 0;                    // asked for; 0 = the largest that fits
  Scaling scaling_ = Scaling::integer;
  int chosen_scale_ = 0;  // the whole factor the window opened at (below scale_: it did not fit)
  bool told_scale_ = false;
  View smooth_view_{};  // the view the tables below were made for
  std::vector<Tap> cols_, rows_;
  std::string note_;
  int client_h_ = 562;
  int pace_ms_ = 20;
  bool shown_once_ = false;
  bool fullscreen_ = false;
  SDL_Rect windowed_{};         // the window before a fullscreen made without a window manager
  bool wm_fullscreen_ = false;  // the window manager made it fullscreen
  std::string caption_;
  void* x_display_ = nullptr;     // the X11 connection, when SDL runs on X11
  unsigned long x_window_ = 0;    // and the window's id there
  SharedPixels left_pixels_;      // the server's, kept as pixels_ once the server was left
  std::unique_ptr<XPresent> xp_;  // the server scales: after window_, so it goes first
};

}  // namespace platform

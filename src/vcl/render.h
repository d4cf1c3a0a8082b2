// Draws the control tree into a design-size frame. Text is rendered through
// SDL2_ttf with the IPA faces standing in for the Windows ones, and cached,
// so a repaint that changes nothing costs only blits.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/bitmap.h"
#include "vcl/form.h"

namespace vcl {

class Fonts;  // one TTF_Font per (face, size, style) and a cache of rendered texts

// The process-wide font set (opened on first use; text is drawn empty when
// no face can be found, never a crash).
Fonts& fonts();

// Size in pixels of CP932 text in a font (for auto-size labels and wrapping).
Rect measure_text(std::string_view sjis, const Font& font);

// Draws CP932 text onto a canvas with its top-left at x, y; transparent background.
void text_out(Bitmap& canvas, int x, int y, std::string_view sjis, const Font& font);

// How many whole lines of its font a list box shows (at least one).
int list_row_count(const Control& list);

// Renders every showing control of form into frame (sized design_width x design_height).
void render(const Form& form, Bitmap& frame);

// What a drawing pass works with, kept by a repainter so that a repaint
// allocates nothing.
struct DrawScratch {
  struct Placed {
    const Control* c = nullptr;
    Rect at, shown;  // the control's window rectangle and the part of it that shows
  };
  struct Job {
    std::size_t entry = 0, cut_begin = 0, cut_end = 0;
    Rect clip;
  };
  std::vector<Placed> placed;  // the showing controls in drawing order
  std::vector<Rect> covers, cuts;
  std::vector<Job> jobs;
};

// Draws only what changed. It remembers how each control looked when it
// was last drawn and where; a control that changed marks the rectangle it
// was shown in and the one it shows in now (an image only its rows that
// changed), and the repaint draws the tree clipped to those rectangles,
// which gives the pixels a full render gives.
class Repainter {
 public:
  // Brings frame up to date with form. False, leaving the frame as it is,
  // when nothing changed in the rows the window shows (form.view_height):
  // changes below them are drawn with the next one that shows. With
  // everything, a change is drawn by drawing the whole tree.
  bool repaint(const Form& form, Bitmap& frame, bool everything = false);
  // The next repaint draws everything.
  void forget() { drawn_.clear(), frame_generation_ = 0; }
  // The rectangles the last repaint drew (the whole frame after a full one).
  const std::vector<Rect>& damage() const { return damage_; }
  // Runs before a repaint draws anything (the window may still read the frame).
  std::function<void()> before_drawing;

 private:
  struct Seen {
    const Control* c = nullptr;
    std::uint64_t look = 0;
    Rect at, shown;             // the control's window rectangle and the part of it that shows
    std::uint64_t picture = 0;  // an unstretched image's picture generation
    std::uint64_t caption = 0;  // a wrapped label's text, hashed (not in look)
    std::uint64_t text = 0;     // and the text block it was drawn with (0: not known)
    int text_bottom = 0;        // how far down that block's picture reaches
  };
  void walk(const Form& form, const Control& c, int x, int y, Rect clip);
  void compare(const Seen& was, Seen& is);
  void mark(Rect r);
  void keep_seen();  // what was walked now is what the frame shows

  std::vector<Seen> drawn_, now_;
  // The row numbers of each unstretched image's picture when it was drawn,
  // with where each row's plain tail started and its colour.
  struct Kept {
    std::uint64_t generation = 0;
    std::vector<std::uint64_t> rows;
    std::vector<int> ends;
    std::vector<std::uint32_t> tails;
  };
  std::unordered_map<const Control*, Kept> picture_rows_;
  std::vector<Rect> damage_;
  std::uint64_t frame_generation_ = 0;  // the frame as this left it
  DrawScratch scratch_;
};

}  // namespace vcl

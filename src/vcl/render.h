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
#include "platform/platform.h"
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
  //
  // With moves (the window keeps its own copy and moves rows of it), an
  // opaque image with nothing over it whose picture's rows only moved, as a
  // scroll moves them, is not drawn: the repaint lists the moves instead, for
  // the window to make, and the frame keeps there what it held. Only when
  // nothing at all is to be drawn: a repaint that draws draws those rows too,
  // and the rows moved before, which the frame is behind on.
  bool repaint(const Form& form, Bitmap& frame, bool everything = false, bool moves = false);
  // The next repaint draws everything.
  void forget() { drawn_.clear(), frame_generation_ = 0; }
  // The rectangles the last repaint drew (the whole frame after a full one).
  const std::vector<Rect>& damage() const { return damage_; }
  // The moves the last repaint left to the window, in the order to make them.
  const std::vector<platform::RowMove>& moves() const { return moves_; }
  // The window shows rows moved there that the frame does not hold.
  bool frame_behind() const { return behind_.w > 0; }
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
  struct Kept;
  void walk(const Form& form, const Control& c, int x, int y, Rect clip);
  // at: where is stands in now_, when its rows may be moved rather than
  // drawn (an image whose picture changed is then looked at, see movable).
  static constexpr std::size_t nowhere = static_cast<std::size_t>(-1);
  void compare(const Seen& was, Seen& is, std::size_t at = nowhere);
  // The moves that bring the rows of is's picture from k to now into the
  // window, added to moves_; the rows that must be drawn are marked. False,
  // adding nothing, when moves cannot do it.
  bool move_rows(const Kept& k, const Seen& is);
  bool movable(std::size_t i) const;  // now_[i] may have its rows moved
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
  std::vector<platform::RowMove> moves_;
  std::unordered_map<std::uint64_t, int> rows_at_;  // move_rows' scratch
  bool may_move_ = false;                           // the repaint under way may leave moves
  Rect behind_;                         // around the rows moved since the frame was drawn there
  std::uint64_t frame_generation_ = 0;  // the frame as this left it
  DrawScratch scratch_;
};

}  // namespace vcl

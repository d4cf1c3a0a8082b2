// The controls the game window is made of. One plain record serves every
// kind; each kind reads the fields it needs. The game changes fields
// directly (visible, caption, font.color, ...) and the renderer draws what
// it finds on the next repaint.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/bitmap.h"
#include "base/input.h"
#include "base/modal.h"
#include "base/text.h"

namespace vcl {
// The pixel, text, input and box types below the control layer are the
// controls' own vocabulary: re-exported by name, so nothing else of base
// leaks into every file that includes a control.
namespace colors = base::colors;
using base::Bitmap;
using base::bmp_acceptable;
using base::Color;
using base::design_height;
using base::design_width;
using base::Face;
using base::Font;
using base::InputEvent;
using base::intersect;
using base::is_lead_byte;
using base::Key;
using base::max_bmp_side;
using base::max_pictures_bytes;
using base::Modal;
using base::Pad;
using base::pictures_bytes;
using base::Rect;
using base::sj;
using base::sjis_fit;
using base::sjis_to_one_line;
using base::sjis_to_utf8;
using base::utf8_to_sjis;

enum class Kind {
  Form,      // the window's client area (root)
  GroupBox,  // a screen: framed, with a caption; clips its children
  Button,    // push button
  BitBtn,    // bitmap button (drawn like a button; glyph optional)
  Label,     // text, word wrap, CR line breaks, transparency, alignment
  Image,     // a picture with a drawable canvas
  Shape,     // a rectangle outline (the acting-enemy frame)
  Gauge,     // horizontal progress bar
  TrackBar,  // horizontal slider
  ListBox,   // list of CP932 lines, one selected
  Edit,      // one-line edit box with a byte limit
  Panel,     // a raised 3D panel (the frame of the window's own boxes)
};

// Labels, images, shapes and gauges are drawn on their parent, so they always
// lie under the parent's boxes, buttons, lists, track bars and edit boxes,
// whatever order they were added in. Form::add keeps `children` in that order.
constexpr bool is_windowed(Kind k) {
  return k != Kind::Label && k != Kind::Image && k != Kind::Shape && k != Kind::Gauge;
}

enum class Align { Left, Right, Center };

using MouseHandler = std::function<void(int x, int y)>;  // x, y local to the control

struct Control {
  std::string name;  // the designer name the game uses (map3, Button27, moji_l)
  Kind kind = Kind::Label;
  Control* parent = nullptr;
  std::vector<Control*> children;  // in z-order: later ones lie on top

  int left = 0, top = 0, width = 0, height = 0;  // relative to the parent
  bool visible = true;
  bool enabled = true;
  std::string caption;  // CP932: caption of a box/button, text of a label or edit box

  // Form::add starts a control with its parent's font, and a label with its
  // parent's colour (an edit box, list box and gauge start white).
  Font font;
  Color color = colors::btn_face;  // background (labels, boxes, edit, list, gauge)
  bool transparent = false;        // labels: draw no background
  bool word_wrap = false;          // labels
  bool auto_size = false;  // labels: size follows the text (right-aligned keep their right edge)
  Align alignment = Align::Left;  // labels

  // Image: the canvas shown at the control's top-left (clipped to its size),
  // or stretched over it when stretch is set.
  Bitmap picture;
  bool stretch = false;

  // Gauge and track bar. A shape's outline is drawn in font.color.
  int min = 0, max = 100;
  int progress = 0;       // gauge
  bool show_text = true;  // gauge: the percentage in the middle
  Color fore_color = colors::navy;
  int position = 0;  // track bar

  // List box.
  std::vector<std::string> items;  // CP932
  int item_index = -1;
  int top_index = 0;  // first line shown (the list scrolls to keep item_index in view)

  // Edit box.
  int max_length = 0;       // bytes of CP932; 0 = no limit
  std::string composition;  // input-method text not yet committed (UTF-8), drawn underlined

  // Buttons: Esc (and a controller's B) clicks the showing cancel button
  // when no box is open, as the Cancel property of a form's button does.
  bool cancel = false;

  // Handlers, bound by the code that owns the screen.
  std::function<void()> on_click;
  std::function<void()> on_change;  // track bar moved, edit text changed
  MouseHandler on_mouse_move, on_mouse_down, on_mouse_up;
  std::function<void(Key)> on_key_down;  // the window (root) and the modal box get keys

  // Kept by Form::apply_layout: the text, font and width an auto-size label
  // was last measured with, and the size that gave, so an unchanged label
  // is not measured again.
  struct LayoutMemo {
    std::uint64_t key = 0;
    int w = -1, h = -1;
  } layout_memo;

  Rect bounds() const { return {left, top, width, height}; }
  void set_bounds(int l, int t, int w, int h) { left = l, top = t, width = w, height = h; }

  // The image's drawable canvas: an empty picture first becomes a white
  // bitmap of the control's size, as a fresh image's canvas does.
  Bitmap& canvas() {
    if (picture.empty()) picture = Bitmap(width > 0 ? width : 1, height > 0 ? height : 1);
    return picture;
  }
};

}  // namespace vcl

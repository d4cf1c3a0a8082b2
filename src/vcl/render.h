// Draws the control tree into a design-size frame. Text is rendered through
// SDL2_ttf with the IPA faces standing in for the Windows ones, and cached,
// so a repaint that changes nothing costs only blits.
#pragma once

#include <memory>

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

}  // namespace vcl

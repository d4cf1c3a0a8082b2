#include "ui/opening.h"

#include <array>
#include <string>

#include "core/control_names.h"
#include "core/game.h"
#include "ui/layout.h"
#include "ui/sound.h"
#include "vcl/render.h"

namespace seirei {

namespace {

using vcl::Kind;

constexpr ControlRow opening_rows[] = {
    {Kind::Image, "open_cg", names::open_box, {8, 8, 690, 360}, "", {}},
};

// The scroll's pen: white bold Gothic of size 20 on a black brush. Size 20 is
// in points, as a canvas font is set: 27 pixels on the 96-dot screen (the
// walk's big buttons carry the same font as "27 pixels").
constexpr vcl::Font open_font{vcl::Face::Gothic, 27, true, vcl::colors::white};

// Rows of open.dat the scroll may read; the last one is always followed by
// the end, whether or not the file says "end".
constexpr int last_row = static_cast<int>(std::tuple_size_v<decltype(Tables::open_text)>) - 1;

void back_to_start(Game& g) {
  g.c(names::open_box).visible = false;
  g.timer(names::Timer6).enabled = false;
  g.c(names::start_box).visible = true;
}

}  // namespace

void build_opening(Game& g) {
  add_controls(g, opening_rows);
  g.c("BitBtn7").on_click = [&g] { BitBtn7Click(g); };
  g.c("open_cg").on_click = [&g] { open_cgClick(g); };
  g.timer(names::Timer6).on_drawing_timer = [&g] { return Timer6Timer(g); };
}

void BitBtn7Click(Game& g) {
  se_play(g, "1.wav");
  bgm_play(g, "rise4.mid");
  g.c(names::start_box).visible = false;
  g.c(names::open_box).visible = true;
  g.c("open_cg").canvas().fill_rect({0, 0, 690, 360}, vcl::colors::black);
  g.timer(names::Timer6).enabled = true;
  g.w.open_tick = 0;
  g.w.open_line = 0;
}

bool Timer6Timer(Game& g) {
  if (!g.ui.open_cg) g.ui.open_cg = &g.c("open_cg");
  vcl::Bitmap& pic = g.ui.open_cg->canvas();
  // Rows 1..359 stretched onto -2..358: the picture rises three rows a tick at
  // the top and one at the bottom, so the lines grow a little as they climb.
  pic.copy_rect({0, -2, 690, 361}, pic, {0, 1, 690, 359});
  if (++g.w.open_tick <= 30) return false;
  g.w.open_tick = 1;
  ++g.w.open_line;
  // A file without "end" stops after its last row as if that were next.
  if (g.w.open_line > last_row || g.tab.open_text[g.w.open_line] == "end") {
    g.w.open_tick = 0;
    g.w.open_line = 0;
    se_play(g, "1.wav");
    bgm_play(g, "claping.mid");
    back_to_start(g);
    return true;
  }
  // The black brush lies behind the glyphs.
  const std::string& line = g.tab.open_text[g.w.open_line];
  const vcl::Rect box = vcl::measure_text(line, open_font);
  pic.fill_rect({30, 330, box.w, box.h}, vcl::colors::black);
  vcl::text_out(pic, 30, 330, line, open_font);
  return false;
}

void open_cgClick(Game& g) {
  se_play(g, "1.wav");
  bgm_play(g, "claping.mid");
  back_to_start(g);
  g.w.open_tick = 0;  // open_line starts afresh with the next opening
}

}  // namespace seirei

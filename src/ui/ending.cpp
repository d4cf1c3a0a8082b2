#include "ui/ending.h"

#include "core/control_names.h"
#include "core/game.h"
#include "ui/layout.h"

namespace seirei {

namespace {

using vcl::Kind;

constexpr Look white16{.size = 16, .text = vcl::colors::white, .transparent = true};

// end_cg (title.bmp, stretched) is made and loaded by the start-up; these lie
// over it and beside it. The status refresh writes star_cl from my.star; the
// battle's end puts the ending's picture into end_cg2 and its text into end_l.
constexpr ControlRow end_rows[] = {
    {Kind::Label, "star_cl", names::end_box, {16, 16, 360, 20}, "", white16},
    {Kind::Label, "end_up1", names::end_box, {16, 40, 20, 16}, "↑", white16},
    {Kind::Label, "end_up2", names::end_box, {16, 56, 20, 16}, "↑", white16},
    {Kind::Label, "end_up3", names::end_box, {16, 72, 20, 16}, "↑", white16},
    {Kind::Image, "end_cg2", names::end_box, {548, 8, 153, 261}, "", {}},
    // Opaque, in the box's colour; the texts wrap after the name and its colon.
    {Kind::Label,
     "end_l",
     names::end_box,
     {548, 272, 149, 77},
     "",
     {.text = vcl::colors::white, .wrap = true}},
};

}  // namespace

void build_end_screen(Game& g) {
  // The box has no colour of its own, so it shows the window's: the white
  // captions beside the title picture stand on teal, not on a grey face.
  g.c(names::end_box).color = vcl::colors::window_bg;
  add_controls(g, end_rows);
  vcl::Control& portrait = g.c("end_cg2");
  portrait.stretch = true;
  // The picture the form keeps there until an ending brings its own (and
  // that a missing ending picture leaves): the empty painting frame.
  portrait.picture.load_bmp(g.cg_path("pic_box.bmp"));
}

}  // namespace seirei

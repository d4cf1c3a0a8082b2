#include "world/dungeon_walk.h"

#include <algorithm>

#include "battle/encounter_setup.h"
#include "core/control_names.h"
#include "core/game.h"
#include "ui/layout.h"
#include "ui/status_panel.h"
#include "world/dungeon_events.h"
#include "world/world_map.h"

namespace seirei {

using vcl::Kind;

namespace {

constexpr Look big{.size = 27};
constexpr Look hidden{.visible = false};

// danjyon_box: the two walking buttons, and the four event buttons that
// share two places (at most one of them shows at a time).
constexpr ControlRow walk_rows[] = {
    {Kind::Button, "Button27", names::danjyon_box, {4, 12, 181, 53}, "すすむ", big},
    {Kind::Button, "Button16", names::danjyon_box, {4, 64, 181, 53}, "さがる", big},
    {Kind::Button, "sira_b", names::danjyon_box, {4, 116, 93, 33}, "調べる", hidden},
    {Kind::Button, "sira2_b", names::danjyon_box, {4, 116, 93, 33}, "見る", hidden},
    {Kind::Button, "wana_b", names::danjyon_box, {96, 116, 89, 33}, "ワナ解除", hidden},
    {Kind::Button, "d_wana_b", names::danjyon_box, {96, 116, 89, 33}, "ﾄﾗｯﾌﾟ箱", hidden},
};

// The lifespan warning, over the foot of the message line. A label of the
// window lies under every screen by itself.
constexpr ControlRow warning_rows[] = {
    {Kind::Label,
     "moji_l2",
     "",
     {156, 352, 201, 13},
     "",
     {.text = vcl::colors::navy,
      .transparent = true,
      .align = vcl::Align::Right,
      .visible = false}},
};

// What the roll of 56 may leave at a kilometre besides an encounter (1..8):
// a flash of its colour, then its button. 0 and 18..55 leave nothing.
struct Sight {
  int first, last;
  vcl::Color flash;
  const char* button;
};
constexpr Sight sights[] = {
    {9, 12, vcl::colors::white, "sira_b"},      // something to search
    {13, 14, vcl::colors::red, "wana_b"},       // a trap
    {15, 16, vcl::colors::yellow, "d_wana_b"},  // a trap box
    {17, 17, vcl::colors::blue, "sira2_b"},     // a sign
};

// The scene picture; a blank canvas when map.bmp could not be loaded, so the
// animations still play.
vcl::Bitmap& scene(Game& g) {
  return g.c(names::cg).canvas();
}

vcl::Rect centre_square(int a) {
  return {a, a, 200 - 2 * a, 200 - 2 * a};
}

void hide_events(Game& g) {
  for (const Sight& s : sights) g.c(s.button).visible = false;
}

// The corridor band at step i, from (75 - 3i, 8i) to (125 + 3i, 8i + 25):
// maroon in a black frame, shown, then painted over black.
void corridor_frame(Game& g, int i, bool wait) {
  vcl::Bitmap& cg = scene(g);
  vcl::Rect band{75 - 3 * i, 8 * i, 50 + 6 * i, 25};
  cg.fill_rect(band, vcl::colors::maroon);
  cg.frame_rect(band, vcl::colors::black);
  if (wait)
    g.sleep_ms(1);  // repaints first
  else
    g.repaint();
  cg.fill_rect(band, vcl::colors::black);
}

// A square of the event's colour grows from the centre to 80 pixels and
// shrinks back, leaving the scene black: 22 frames of 1 ms.
void color_flash(Game& g, vcl::Color c) {
  vcl::Bitmap& cg = scene(g);
  auto square = [&](int step) {
    vcl::Rect r = centre_square(4 * (25 - step));
    cg.fill_rect(r, c);
    cg.frame_rect(r, vcl::colors::black);
    g.sleep_ms(1);
  };
  for (int i = 0; i <= 10; ++i) square(i);
  for (int n = 10; n >= 0; --n) {
    square(n);
    cg.fill_rect({0, 0, 200, 200}, vcl::colors::black);
  }
}

// One kilometre of lifespan: at 0 each step costs 1 Hp and 1 spirit instead,
// neither falling below 1. The labels catch up at the next refresh.
void jumyou_step(Game& g) {
  tmy& my = g.my;
  vcl::Control& warning = g.c("moji_l2");
  if (my.jumyou > 1) {
    --my.jumyou;
    warning.visible = false;
    return;
  }
  my.jumyou = 0;
  warning.visible = true;
  warning.caption = sj("寿命が0です＞Hp,精霊-1");
  my.hp = my.hp > 1 ? my.hp - 1 : 1;
  my.seirei = my.seirei > 1 ? my.seirei - 1 : 1;
}

void encounter(Game& g) {
  g.c("d_state").visible = false;
  g.c(names::danjyon_box).visible = false;
  if (g.Random(g.w.extra_rate) == 0) {
    g.w.extra_fight = 1;
    extra_make(g);
  } else {
    enemy_make(g);
  }
}

void boss(Game& g) {
  g.w.boss_fight = 1;
  g.c("d_state").visible = false;
  g.c(names::danjyon_box).visible = false;
  boss_make(g);
  // Reaching the last story boss opens the star store, won or lost.
  if (g.d.dest == 7) g.my.flag[200] = 1;
}

}  // namespace

void build_dungeon_walk(Game& g) {
  add_controls(g, walk_rows);
  g.c("Button27").on_click = [&g] { Button27Click(g); };
  g.c("Button16").on_click = [&g] { Button16Click(g); };
  g.c("sira_b").on_click = [&g] { sira_bClick(g); };
  g.c("sira2_b").on_click = [&g] { sira2_bClick(g); };
  g.c("wana_b").on_click = [&g] { wana_bClick(g); };
  g.c("d_wana_b").on_click = [&g] { d_wana_bClick(g); };
  add_controls(g, warning_rows);
  g.battle.danjyon_out = danjyon_out;
}

void Button27Click(Game& g) {
  if (g.c("wana_b").visible) {
    wana_spring(g);
    return;
  }
  if (g.c("d_wana_b").visible) {
    d_wana_spring(g);
    return;
  }
  hide_events(g);  // an event walked past is lost
  for (int i = 0; i <= 25; ++i) corridor_frame(g, i, true);

  ++g.d.pos;
  g.w.extra_rate = std::min(g.w.extra_rate, 29) + 1;  // up by one, not above 30
  jumyou_step(g);

  if (g.d.pos >= g.d.distance) {
    boss(g);
    return;
  }
  int r = g.Random(56);
  if (r >= 1 && r <= 8) {
    encounter(g);
    return;
  }
  for (const Sight& s : sights) {
    if (r < s.first || r > s.last) continue;
    color_flash(g, s.flash);
    g.c(s.button).visible = true;
  }
}

void Button16Click(Game& g) {
  hide_events(g);  // a pending trap is left behind unsprung
  for (int n = 25; n >= 0; --n) corridor_frame(g, n, false);
  --g.d.pos;
  jumyou_step(g);
  state_refresh(g);
  if (g.d.pos <= 0) danjyon_out(g);
}

void danjyon_out(Game& g) {
  g.c("d_state").visible = false;
  g.c(names::map_box).visible = true;
  g.c(names::danjyon_box).visible = false;
  // An event left untaken (the escape item leaves from anywhere) must not
  // wait at the first kilometre of the next destination.
  hide_events(g);

  // The map grows back from the centre of the scene.
  vcl::Bitmap& cg = scene(g);
  const vcl::Bitmap& map = g.c(names::bakmap).picture;  // empty when map.bmp was missing
  for (int i = 0; i <= 25; ++i) {
    vcl::Rect r = centre_square(4 * (25 - i));
    if (!map.empty()) cg.copy_rect(r, map, r);
    g.sleep_ms(1);
  }
  msg_quick(g, sj("････") + g.my.name + sj("は") + g.d.name + sj("から地上へ出た"));
}

}  // namespace seirei

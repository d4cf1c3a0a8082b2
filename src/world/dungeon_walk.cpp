#include "world/dungeon_walk.h"

#include <algorithm>
#include <vector>

#include "core/game.h"
#include "ui/layout.h"
#include "ui/status_panel.h"
#include "world/dungeon_events.h"
#include "world/encounter_setup.h"
#include "world/world_map.h"

namespace seirei {

using vcl::Kind;

namespace {

constexpr Look big{.size = 27};
constexpr Look hidden{.visible = false};

// danjyon_box: the two walking buttons, and the four event buttons that
// share two places (at most one of them shows at a time).
constexpr ControlRow walk_rows[] = {
    {Kind::Button, "Button27", "danjyon_box", {4, 12, 181, 53}, "すすむ", big},
    {Kind::Button, "Button16", "danjyon_box", {4, 64, 181, 53}, "さがる", big},
    {Kind::Button, "sira_b", "danjyon_box", {4, 116, 93, 33}, "調べる", hidden},
    {Kind::Button, "sira2_b", "danjyon_box", {4, 116, 93, 33}, "見る", hidden},
    {Kind::Button, "wana_b", "danjyon_box", {96, 116, 89, 33}, "ワナ解除", hidden},
    {Kind::Button, "d_wana_b", "danjyon_box", {96, 116, 89, 33}, "ﾄﾗｯﾌﾟ箱", hidden},
};

// The lifespan warning, over the foot of the message line.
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

// Root-level labels lie over the scene and the status panel but under every
// screen: move c just below the window's first group box.
void under_screens(Game& g, vcl::Control& c) {
  std::vector<vcl::Control*>& kids = g.form.root().children;
  auto box = std::find_if(kids.begin(), kids.end(),
                          [](const vcl::Control* k) { return k->kind == Kind::GroupBox; });
  auto self = std::find(kids.begin(), kids.end(), &c);
  if (box == kids.end() || self == kids.end() || self < box) return;
  kids.erase(self);
  box = std::find_if(kids.begin(), kids.end(),
                     [](const vcl::Control* k) { return k->kind == Kind::GroupBox; });
  kids.insert(box, &c);
}

void hide_events(Game& g) {
  for (const char* b : {"sira_b", "sira2_b", "wana_b", "d_wana_b"}) g.c(b).visible = false;
}

// The corridor band at step i: from (75 - 3i, 8i) to (125 + 3i, 8i + 25).
void corridor_frame(Game& g, int i, bool wait) {
  vcl::Bitmap& scene = scene_canvas(g);
  vcl::Rect band{75 - 3 * i, 8 * i, 50 + 6 * i, 25};
  scene.fill_rect(band, vcl::colors::maroon);
  scene.frame_rect(band, vcl::colors::black);
  g.repaint();
  if (wait) g.sleep_ms(1);
  scene.fill_rect(band, vcl::colors::black);
}

vcl::Rect centre_square(int a) {
  return {a, a, 200 - 2 * a, 200 - 2 * a};
}

void encounter(Game& g) {
  g.c("d_state").visible = false;
  g.c("danjyon_box").visible = false;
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
  g.c("danjyon_box").visible = false;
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
  under_screens(g, g.c("moji_l2"));
}

void jumyou_step(Game& g) {
  if (g.my.jumyou > 1) {
    --g.my.jumyou;
    g.c("moji_l2").visible = false;
    return;
  }
  g.my.jumyou = 0;
  vcl::Control& warning = g.c("moji_l2");
  warning.visible = true;
  warning.caption = sj("寿命が0です＞Hp,精霊-1");
  g.my.hp = g.my.hp > 1 ? g.my.hp - 1 : 1;
  g.my.seirei = g.my.seirei > 1 ? g.my.seirei - 1 : 1;
}

vcl::Bitmap& scene_canvas(Game& g) {
  vcl::Control& cg = g.c("cg");
  if (cg.picture.empty()) cg.picture = vcl::Bitmap(cg.width, cg.height);
  return cg.picture;
}

void color_flash(Game& g, vcl::Color c) {
  vcl::Bitmap& scene = scene_canvas(g);
  auto square = [&](int step) {
    vcl::Rect r = centre_square(4 * (25 - step));
    scene.fill_rect(r, c);
    scene.frame_rect(r, vcl::colors::black);
    g.repaint();
    g.sleep_ms(1);
  };
  for (int i = 0; i <= 10; ++i) square(i);
  for (int n = 10; n >= 0; --n) {
    square(n);
    scene.fill_rect({0, 0, 200, 200}, vcl::colors::black);
  }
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
  g.w.extra_rate = std::min(g.w.extra_rate + 1, 30);
  jumyou_step(g);
  // The labels catch up at the next refresh.

  if (g.d.pos >= g.d.distance) {
    boss(g);
    return;
  }
  int r = g.Random(56);
  if (r >= 1 && r <= 8) {
    encounter(g);
  } else if (r >= 9 && r <= 12) {
    color_flash(g, vcl::colors::white);
    g.c("sira_b").visible = true;  // something to search
  } else if (r >= 13 && r <= 14) {
    color_flash(g, vcl::colors::red);
    g.c("wana_b").visible = true;  // a trap
  } else if (r >= 15 && r <= 16) {
    color_flash(g, vcl::colors::yellow);
    g.c("d_wana_b").visible = true;  // a trap box
  } else if (r == 17) {
    color_flash(g, vcl::colors::blue);
    g.c("sira2_b").visible = true;  // a sign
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
  g.c("map_box").visible = true;
  g.c("danjyon_box").visible = false;
  // An event left untaken does not wait for the next visit.
  hide_events(g);

  // The map grows back from the centre of the scene.
  vcl::Bitmap& scene = scene_canvas(g);
  const vcl::Bitmap& map = g.c("bakmap").picture;  // empty when map.bmp was missing
  for (int i = 0; i <= 25; ++i) {
    vcl::Rect r = centre_square(4 * (25 - i));
    if (!map.empty()) scene.copy_rect(r, map, r);
    g.repaint();
    g.sleep_ms(1);
  }
  msg_quick(g, sj("････") + g.my.name + sj("は") + g.d.name + sj("から地上へ出た"));
}

}  // namespace seirei

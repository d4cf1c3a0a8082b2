/*
 * Fills the enemy slots for a new fight and hands over the first turn. The slots are cleared, then
 * each enemy is rolled, given a picture, zoomed into its quadrant and shown in the status panel,
 * and the collected announcement follows. Boss and Extra fights use the same path but overwrite
 * slot 1 with the destination's data. The zoom also renews the clean picture that the battle
 * effects restore from, so other code that changes a slot's picture should go through it too.
 */
#include "battle/encounter_setup.h"

#include <algorithm>
#include <string>

#include "battle/ally_turn.h"
#include "battle/damage_status.h"
#include "battle/turn_flow.h"
#include "core/control_names.h"
#include "core/game.h"
#include "ui/message_line.h"
#include "ui/start_screen.h"
#include "ui/status_panel.h"

namespace seirei {

namespace {

enum class Setup { ordinary, boss, extra };

// Entry 0 repeats the first holder so that slot numbers 1..4 index the table directly.
constexpr const char* holders[] = {names::bak, names::bak, names::bak2, names::bak3, names::bak4};

// Common start: no highlight, markers away, four empty slots.
void clear_slots(Game& g) {
  park_marks(g);
  // State dead with an empty name marks a slot as unused: defeat_check passes over it, and
  // fallen_angel_water may call a ghost into it.
  for (int k = 1; k <= 4; ++k) {
    g.enemy[k].hp = 0;
    g.enemy[k].name.clear();
    g.enemy[k].state = status::dead;
  }
}

// How many enemies an ordinary encounter brings: one draw of nine.
int ordinary_count(Game& g, int m) {
  // Draws 0..3 give two enemies, 4 and 5 one, 6 and 7 three, 8 four. The result is capped by m, so
  // at dest 1 a lone enemy comes whatever the draw.
  const int r = g.Random(9);
  int n;
  if (r <= 3)
    n = 2;
  else if (r <= 5)
    n = 1;
  else if (r <= 7)
    n = 3;
  else
    n = 4;
  return std::max(1, std::min(n, m));
}

// r has to be 0..11. Five of the twelve entries are 0, so the hero's own level is the likeliest
// base.
int level_offset(int r) {
  static constexpr int offsets[12] = {-2, -1, -1, -1, 0, 0, 0, 0, 1, 2, -3, 0};
  return offsets[r];
}

void make_one(Game& g, int k, Setup kind) {
  tenemy& e = g.enemy[k];
  const bool special = kind != Setup::ordinary;

  // Hero level 10 with offset -2 and rank 3 gives 10 - 2 + 2 = 10. The floor of 1 on the next line
  // keeps L usable as the range of a draw.
  long long lv = static_cast<long long>(g.my.lv) + level_offset(g.Random(12)) + (g.d.rank - 1);
  const int L = sat32(std::max(1LL, lv));
  e.lv = L;
  e.name = make_name(g);

  if (!special) {
    // At L = 10 this gives 55..64 Hp and 9..16 Mp; the companions of a boss or Extra enemy get
    // 45..54 Hp.
    e.max_hp = sat32(static_cast<long long>(g.Random(L)) + 5LL * L + 5);
    e.max_mp = sat32(static_cast<long long>(g.Random(8)) + 8 + L / 10);
  } else {
    e.max_hp = sat32(static_cast<long long>(g.Random(L)) + 4LL * L + 5);
    e.max_mp = g.Random(13) + 8;
  }
  e.hp = e.max_hp;
  e.mp = e.max_mp;

  const int q = kind == Setup::boss ? 2 : 4;
  // The first draw uses a third of the hero's level, the redraws a half for a boss fight and a
  // quarter otherwise. At level 120 and rank 1 the first range is 0..40, and an ordinary redraw
  // from 0..30 always fits. The limit of 34 matches the rows of the move table in the enemy
  // actions.
  e.job = g.Random(g.my.lv / 3 + g.d.rank);
  // Redraws until a kind below 34 comes; after a fixed number of misses the
  // last draw is folded into the kinds, so a huge range cannot hang the walk.
  for (int tries = 0; e.job >= 34; ++tries) {
    if (tries >= 1000) {
      e.job %= 34;
      break;
    }
    e.job = g.Random(g.my.lv / q + g.d.rank);
  }
  e.zokusei = g.Random(5);
  if (!special)
    e.seirei = sat32(static_cast<long long>(g.Random(8)) + 2LL * L + L / 2);
  else
    e.seirei = sat32(static_cast<long long>(g.Random(10)) + 3LL * L);
  // Names change every 10 spirits: 47 spirits read entry 4, and from 2550 on the last entry is
  // used.
  e.seirei_name = g.tab.aiko[std::clamp(e.seirei / 10, 0, 255)];
  if (e.seirei_name.empty()) e.seirei_name = sj("ｾｶﾝﾄﾞﾁｬﾝｽ");

  // A boss or an Extra enemy takes slot 1 again each time a slot is made.
  if (special) {
    tenemy& s = g.enemy[1];
    const td& d = g.d;
    const bool boss = kind == Setup::boss;
    s.lv = boss ? d.boss_lv : d.ex_lv;
    s.name = boss ? d.boss_name : d.ex_name;
    s.max_hp = s.hp = boss ? d.boss_max_hp : d.ex_max_hp;
    s.max_mp = s.mp = boss ? d.boss_max_mp : d.ex_max_mp;
    s.job = boss ? d.boss_job : d.ex_job;
    s.zokusei = boss ? d.boss_zokusei : d.ex_zokusei;
    s.seirei = boss ? d.boss_seirei : d.ex_seirei;
    s.seirei_name = boss ? d.boss_seirei_name : d.ex_seirei_name;
    s.state = status::none;
  }

  std::string file = "unit" + std::to_string(e.job) + ".bmp";
  if (k == 1 && kind == Setup::boss) file = "boss" + std::to_string(g.d.dest) + ".bmp";
  if (k == 1 && kind == Setup::extra) file = "ex" + std::to_string(g.d.dest) + ".bmp";
  // A picture that fails to load would leave the holder as it was, with an earlier enemy in it, so
  // the stock picture is tried next.
  if (!load_enemy_pic(g, k, file)) load_enemy_pic(g, k, "unit-1.bmp");
  enemy_zoom(g, k, enemy_pic(g, k));

  e.state = status::none;
  state_refresh(g);
}

// Makes the slots and returns the announcement, one line an enemy.
std::string make_all(Game& g, Setup kind) {
  const int m = std::min(g.d.dest, 4);
  // A boss or Extra enemy brings at least one companion: dest 1 still fills two slots, and dest 4
  // or more fills four.
  const int n = kind == Setup::ordinary ? ordinary_count(g, m) : std::max(2, m);
  std::string text;
  for (int k = 1; k <= n; ++k) {
    make_one(g, k, kind);
    text += g.enemy[k].name + sj("が現れた") + "\r";
  }
  return text;
}

// The first turn: a first strike 1 in 10, else the allies' phase.
void first_turn(Game& g) {
  if (g.Random(10) == 0) {
    msg(g, sj("敵の先制攻撃"));
    g.w.enemy_turn = 0;
    enemy_phase(g);
  } else {
    ally_phase(g);
  }
}

}  // namespace

vcl::Bitmap& enemy_pic(Game& g, int k) {
  return g.c(holders[std::clamp(k, 1, 4)]).picture;
}

bool load_enemy_pic(Game& g, int k, std::string_view file) {
  return enemy_pic(g, k).load_bmp(g.cg_path(file));
}

void enemy_zoom(Game& g, int k, const vcl::Bitmap& pic) {
  vcl::Bitmap& scene = g.c(names::cg).picture;
  const vcl::Rect q = quadrant(k);
  for (int i = 0; i <= 25; ++i) {
    // The inset runs from 50 to 0, so the target square grows from nothing to 100 x 100, 4 pixels
    // a step, around the quadrant's centre.
    const int inset = 50 - 2 * i;
    if (!scene.empty() && !pic.empty())
      scene.copy_rect({q.x + inset, q.y + inset, 100 - 2 * inset, 100 - 2 * inset}, pic,
                      {0, 0, 64, 64});
    g.repaint();
  }
  // The effects put this picture back after every step.
  vcl::Bitmap& clean = g.c(names::cg_bak).picture;
  // The copy has to follow the last zoom step. Otherwise the next restore would bring back the
  // scene without this picture.
  if (!scene.empty()) clean = scene;
}

void enemy_make(Game& g) {
  clear_slots(g);
  if (vcl::Control* m = g.form.find("mark")) m->caption = sj("▼");
  const std::string text = make_all(g, Setup::ordinary);
  msg(g, text);
  g.w.enemy_turn = 0;
  first_turn(g);
}

// The boss's line is spoken after the announcement, and the first turn starts last because it
// hands control to a battle phase.
void boss_make(Game& g) {
  clear_slots(g);
  const std::string text = make_all(g, Setup::boss);
  g.w.enemy_turn = 0;
  msg(g, text);
  g.sleep_ms(300);
  msg(g, sj("「") + g.d.boss_line + sj("」"));
  g.sleep_ms(500);
  first_turn(g);
}

void extra_make(Game& g) {
  clear_slots(g);
  const std::string text = make_all(g, Setup::extra);
  g.w.enemy_turn = 0;
  msg(g, sj("【Extraエネミー】に出会った！"));
  g.sleep_ms(500);
  msg(g, text);
  g.sleep_ms(300);
  msg(g, sj("「") + g.d.ex_line + sj("」"));
  g.sleep_ms(500);
  first_turn(g);
}

}  // namespace seirei

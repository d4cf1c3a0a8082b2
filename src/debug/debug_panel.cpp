/*
 * Builds the panel's controls from one constexpr table and ties each button to a free function by
 * its name. A click goes through the stored lambda to that function, which works on the one shared
 * Game: some write the player record g.my directly, others call into the battle code. Nothing is
 * kept here between clicks, so every effect lives in Game. build_debug_panel has to run before
 * debug_mode, which only reveals the finished box.
 */
#include "debug/debug_panel.h"

#include <algorithm>

#include "battle/ally_turn.h"
#include "battle/battle_end.h"
#include "battle/damage_status.h"
#include "battle/encounter_setup.h"
#include "battle/turn_flow.h"
#include "core/control_names.h"
#include "core/game.h"
#include "ui/layout.h"
#include "ui/message_line.h"
#include "ui/sound.h"
#include "ui/start_screen.h"

namespace seirei {

namespace {

using vcl::Kind;

// Three rows of seven buttons; the music switch stands in a column at the
// right, OFF under its label and ON under OFF; the reading time below the rows.
constexpr int col(int i) {
  // The pitch of 79 is one more than bw, so a pixel parts neighbours. The last column starts at
  // 480 and ends at 558, just short of bgm_x.
  return 6 + 79 * i;
}
constexpr int row(int j) {
  // The pitch equals bh, so rows touch: they start at 14, 33 and 52, and row(3) at 71 holds the
  // sp_l_l label.
  return 14 + 19 * j;
}
constexpr int bw = 78, bh = 19;
constexpr int bgm_x = 562, bgm_w = 38;
constexpr Look plain{};
constexpr Look hidden{.visible = false};

// clang-format off
constexpr ControlRow debug_rows[] = {
    {Kind::Button, "Button59", names::GroupBox1, {col(0), row(0), bw, bh}, "ダンジョン進む", plain},
    {Kind::Button, "Button25", names::GroupBox1, {col(1), row(0), bw, bh}, "フシギュア", plain},
    // The start screen's new game, on a second button.
    {Kind::Button, "Button60", names::GroupBox1, {col(2), row(0), bw, bh}, "初期化", plain},
    {Kind::Button, "Button6",  names::GroupBox1, {col(3), row(0), bw, bh}, "味方のターン", plain},
    {Kind::Button, "Button10", names::GroupBox1, {col(4), row(0), bw, bh}, "star", plain},
    {Kind::Button, "Button67", names::GroupBox1, {col(5), row(0), bw, bh}, "☆", plain},
    // Shown by the name confirmation, inside the still hidden box.
    {Kind::Button, "first_b",  names::GroupBox1, {col(6), row(0), bw, bh}, "マップへ", hidden},
    {Kind::Button, "Button54", names::GroupBox1, {col(0), row(1), bw, bh}, "かね", plain},
    {Kind::Button, "Button68", names::GroupBox1, {col(1), row(1), bw, bh}, "攻撃・属性", plain},
    {Kind::Button, "Button40", names::GroupBox1, {col(2), row(1), bw, bh}, "lvup", plain},
    {Kind::Button, "Button5",  names::GroupBox1, {col(3), row(1), bw, bh}, "敵のターン", plain},
    {Kind::Button, "Button57", names::GroupBox1, {col(4), row(1), bw, bh}, "w.lv", plain},
    {Kind::Button, "Button69", names::GroupBox1, {col(5), row(1), bw, bh}, "死の回数0", plain},
    {Kind::Button, "Button70", names::GroupBox1, {col(6), row(1), bw, bh}, "クラスup", plain},
    {Kind::Button, "Button58", names::GroupBox1, {col(0), row(2), bw, bh}, "exp", plain},
    {Kind::Button, "Button4",  names::GroupBox1, {col(1), row(2), bw, bh}, "戦闘終了", plain},
    {Kind::Button, "Button3",  names::GroupBox1, {col(2), row(2), bw, bh}, "敵出現", plain},
    {Kind::Button, "Button55", names::GroupBox1, {col(3), row(2), bw, bh}, "lv:=100;", plain},
    {Kind::Button, "Button2",  names::GroupBox1, {col(4), row(2), bw, bh}, "全技", plain},
    {Kind::Button, "Button66", names::GroupBox1, {col(5), row(2), bw, bh}, "エクストラ敵", plain},
    {Kind::Button, "Button61", names::GroupBox1, {col(6), row(2), bw, bh}, "point", plain},
    {Kind::Label,  "bgm_l",    names::GroupBox1, {bgm_x + 5, row(0) + 3, 30, 13}, "ＢＧＭ", {.transparent = true}},
    {Kind::BitBtn, "BitBtn9",  names::GroupBox1, {bgm_x, row(1), bgm_w, bh}, "OFF", plain},
    {Kind::BitBtn, "BitBtn8",  names::GroupBox1, {bgm_x, row(2), bgm_w, bh}, "ON", plain},
    {Kind::Label,  "sp_l_l",   names::GroupBox1, {8, row(3) + 3, 120, 13}, "", {.transparent = true}},
};
// clang-format on

}  // namespace

void build_debug_panel(Game& g) {
  // The controls must exist before the binding below, which looks each one up by name.
  add_controls(g, debug_rows);
  // The handler holds g by reference, so the Game must outlive its controls.
  auto bind = [&g](const char* name, void (*f)(Game&)) { g.c(name).on_click = [&g, f] { f(g); }; };
  bind("Button59", Button59Click);
  bind("Button25", Button25Click);
  bind("Button60", Button1Click);
  bind("Button6", Button6Click);
  bind("Button10", Button10Click);
  bind("Button67", Button67Click);
  bind("first_b", first_bClick);
  bind("Button54", Button54Click);
  bind("Button68", Button68Click);
  bind("Button40", Button40Click);
  bind("Button5", Button5Click);
  bind("Button57", Button57Click);
  bind("Button69", Button69Click);
  bind("Button70", Button70Click);
  bind("Button58", Button58Click);
  bind("Button4", Button4Click);
  bind("Button3", Button3Click);
  bind("Button55", Button55Click);
  bind("Button2", Button2Click);
  bind("Button66", Button66Click);
  bind("Button61", Button61Click);
  bind("BitBtn9", BitBtn9Click);
  bind("BitBtn8", BitBtn8Click);
}

void debug_mode(Game& g) {
  // The whole design shows; message boxes stay centred on the game's own rows.
  g.sys.set_client_height(vcl::Form::design_height);
  g.form.view_height = vcl::Form::design_height;
  g.c(names::GroupBox1).visible = true;
}

void Button59Click(Game& g) {
  g.d.pos = 10;
}

void Button25Click(Game& g) {
  // The pick ignores what is already set, so a press may land on a flag that is 1 and change
  // nothing.
  g.my.item_flag[g.Random(17)] = 1;
}

void Button6Click(Game& g) {
  ally_phase(g);
}

void Button10Click(Game& g) {
  // The LL constant makes the sum 64 bits wide, so it cannot overflow a 32-bit field before sat32
  // narrows it.
  g.my.star = sat32(g.my.star + 10LL);
}

void Button67Click(Game& g) {
  g.my.star = sat32(g.my.star + 10LL);
}

void first_bClick(Game& g) {
  se_play(g, "1.wav");
  g.c(names::map_box).visible = true;
}

void Button54Click(Game& g) {
  // An assignment, not an addition: a larger sum drops to this one.
  g.my.money = 100000;
}

void Button68Click(Game& g) {
  tmy& my = g.my;
  // These seven are set outright, so a second press changes nothing and a value above 99 comes
  // down. Only def grows, by 999 a press.
  my.z_sun = my.z_water = my.z_ma = my.z_ten = 99;
  my.mag = my.atk = my.luck = 99;
  my.def = sat32(my.def + 999LL);
}

void Button40Click(Game& g) {
  tmy& my = g.my;
  // Level and maxima rise by fixed steps; exp is left as it was.
  my.lv = sat32(my.lv + 10LL);
  my.max_hp = sat32(my.max_hp + 55LL);
  my.max_mp = sat32(my.max_mp + 15LL);
}

void Button5Click(Game& g) {
  enemy_phase(g);
}

void Button57Click(Game& g) {
  // With nothing pointed at this is my.flag[0], which nothing reads.
  byte& lv = g.my.flag[2 * g.w.waza_no];
  // Stops at 255, since one more step would wrap the byte to 0.
  if (lv < 255) ++lv;
}

void Button69Click(Game& g) {
  g.my.die = 0;
}

void Button70Click(Game& g) {
  // A save may hold a class number past the table: there is no pair to raise.
  if (g.my.job >= g.my.job_exp.size()) return;
  byte& exp = g.my.job_exp[g.my.job];
  // The sum is made in int and capped before it is narrowed: 240 becomes 255, where plain byte
  // arithmetic would wrap to 14.
  exp = static_cast<byte>(std::min(255, exp + 30));
}

void Button58Click(Game& g) {
  g.my.exp = sat32(g.my.exp + 99LL);
}

void Button4Click(Game& g) {
  // At any moment, with the battle flags as they stand.
  battle_end(g);
}

void Button3Click(Game& g) {
  enemy_make(g);
}

void Button55Click(Game& g) {
  g.my.lv = 101;
}

void Button2Click(Game& g) {
  // Entries come in pairs, at 2t and 2t + 1, so this fills indices 2 to 199 and leaves pair 0
  // alone. The first of a pair is the byte Button57Click raises.
  for (int t = 1; t <= 99; ++t) {
    g.my.flag[2 * t] = 9;
    g.my.flag[2 * t + 1] = 9;
  }
  // The first bytes of pairs 34 and 35 get 10; this must follow the loop, which would put them
  // back to 9.
  g.my.flag[68] = 10;
  g.my.flag[70] = 10;
}

void Button66Click(Game& g) {
  // Set before the call, so the flag is already 1 while extra_make runs.
  g.w.extra_fight = 1;
  extra_make(g);
}

void Button61Click(Game& g) {
  point_add(g, 1000, sj("ボーナス"));
}

void BitBtn9Click(Game& g) {
  se_play(g, "on1.wav");
  // Cleared first, so the switch already reads 0 when bgm_play runs.
  g.my.bgm_on = 0;
  bgm_play(g, "not");
}

void BitBtn8Click(Game& g) {
  se_play(g, "on1.wav");
  // Only the switch changes; this handler starts no music itself.
  g.my.bgm_on = 1;
}

}  // namespace seirei

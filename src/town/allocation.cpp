/*
 * Lets the player trade param_points for higher values in g.my. build_allocation creates the
 * controls and binds each row of the raises table to spend_point, while Button79Click puts back
 * the starting values and the points. The clicks change only the numbers; Timer4Timer later
 * rebuilds the text from them and reports whether it differs, so no handler has to refresh the
 * label.
 */
#include "town/allocation.h"

#include <string>

#include "battle/damage_status.h"
#include "core/control_names.h"
#include "core/game.h"
#include "ui/layout.h"
#include "ui/sound.h"

namespace seirei {

namespace {

using vcl::Kind;

// Inside name_box (425 x 217), between the name line and the OK row: the
// text on the left, the buttons on the right in the rows of the text.
// clang-format off
constexpr ControlRow allocation_rows[] = {
    {Kind::Label, "state_up", "name_box", {16, 80, 204, 92}, "", {.transparent = true}},
    {Kind::Button, "Button80", "name_box", {224, 80, 90, 22}, "最大HP", {}},
    {Kind::Button, "Button81", "name_box", {316, 80, 90, 22}, "最大MP", {}},
    {Kind::Button, "Button71", "name_box", {224, 104, 44, 22}, "攻撃力", {}},
    {Kind::Button, "Button72", "name_box", {270, 104, 44, 22}, "魔力", {}},
    {Kind::Button, "Button73", "name_box", {316, 104, 44, 22}, "防御力", {}},
    {Kind::Button, "Button74", "name_box", {362, 104, 44, 22}, "運", {}},
    {Kind::Button, "Button75", "name_box", {224, 128, 44, 22}, "太陽", {}},
    {Kind::Button, "Button76", "name_box", {270, 128, 44, 22}, "水", {}},
    {Kind::Button, "Button77", "name_box", {316, 128, 44, 22}, "魔", {}},
    {Kind::Button, "Button78", "name_box", {362, 128, 44, 22}, "天使", {}},
    {Kind::Button, "Button79", "name_box", {224, 152, 182, 22}, "パラメーターを戻す", {}},
};
// clang-format on

// What each button raises, and by how much.
struct Raise {
  std::string_view button;
  // A pointer to member lets one handler serve all the parameters; the field must be an int of
  // tmy.
  int tmy::*field;
  int amount;
};
// A point buys 2 of max_hp or of a z_ field, and 1 of the others. All five points put into max_hp
// take it from 60 to 70.
constexpr Raise raises[] = {
    {"Button71", &tmy::atk, 1},   {"Button72", &tmy::mag, 1},     {"Button73", &tmy::def, 1},
    {"Button74", &tmy::luck, 1},  {"Button80", &tmy::max_hp, 2},  {"Button81", &tmy::max_mp, 1},
    {"Button75", &tmy::z_sun, 2}, {"Button76", &tmy::z_water, 2}, {"Button77", &tmy::z_ma, 2},
    {"Button78", &tmy::z_ten, 2},
};

void spend_point(Game& g, int tmy::*field, int amount) {
  // Tested before anything changes, so a refused click costs nothing and the count is not taken
  // below zero here.
  if (g.w.param_points <= 0) {
    se_play(g, "off1.wav");
    return;
  }
  sat_add(g.my.*field, amount);
  g.w.param_points -= 1;
}

}  // namespace

void build_allocation(Game& g) {
  add_controls(g, allocation_rows);
  // The field and the amount are copied into each handler, so a click needs no lookup in the
  // table.
  for (const Raise& r : raises)
    g.c(r.button).on_click = [&g, field = r.field, amount = r.amount] {
      spend_point(g, field, amount);
    };
  g.c("Button79").on_click = [&g] { Button79Click(g); };
  g.timer(names::Timer4).on_quiet_timer = [&g] { return Timer4Timer(g); };
}

void Button79Click(Game& g) {
  se_play(g, "1.wav");
  tmy& my = g.my;
  my.max_hp = 60;
  my.max_mp = 5;
  my.luck = 0;
  my.z_sun = my.z_water = my.z_ma = my.z_ten = 0;
  my.atk = my.mag = my.def = 0;
  // The refund is correct only together with the resets above: a raised field left out of them
  // would keep its gain while its point came back. A new row in raises therefore needs a reset
  // here too.
  g.w.param_points = 5;
}

bool Timer4Timer(Game& g) {
  const tmy& my = g.my;
  auto n = [](int v) { return std::to_string(v); };
  std::string text = sj("▼パラメーターの振り分け＞") + n(g.w.param_points) + "\r\r" +
                     sj("最大HP：") + n(my.max_hp) + sj("　最大MP：") + n(my.max_mp) + "\r" +
                     sj("攻撃：") + n(my.atk) + sj("　魔力：") + n(my.mag) + sj("　防御：") +
                     n(my.def) + sj("　運：") + n(my.luck) + "\r" + sj("太陽：") + n(my.z_sun) +
                     sj("　水：") + n(my.z_water) + sj("　魔：") + n(my.z_ma) + sj("　天使：") +
                     n(my.z_ten);
  vcl::Control& label = g.c("state_up");
  // Compares the whole text, so a tick without a change leaves the caption alone and returns
  // false.
  if (label.caption == text) return false;
  label.caption = std::move(text);
  return true;
}

}  // namespace seirei

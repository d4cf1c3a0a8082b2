/*
 * Builds the battle menus and moves a turn from the prompt to the enemies and on to the allies.
 * Moving over a technique button stores its number in w.waza_no; the click acts on that number,
 * going to player_act at once or through the target chooser, which sets w.target first.
 * enemy_phase takes the living enemies one per call, keeping its place in w.enemy_turn, and hands
 * over to ally_phase when none is left. Controls are built once and then shown or hidden, so their
 * visibility carries over between turns.
 */
#include "battle/turn_flow.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "battle/ally_turn.h"
#include "battle/battle_end.h"
#include "battle/damage_status.h"
#include "battle/enemy_actions.h"
#include "battle/player_actions.h"
#include "core/control_names.h"
#include "core/game.h"
#include "ui/message_line.h"
#include "ui/sound.h"
#include "ui/status_panel.h"

namespace seirei {

namespace {
using vcl::Kind;

// One control of the table below. The caption stays UTF-8 here and goes through sj when the
// control is built; visible is only the starting state, which the menu handlers change later.
struct Row {
  Kind kind;
  const char* name;
  const char* parent;
  vcl::Rect bounds;
  const char* caption;  // UTF-8
  int font_size;
  bool visible;
};

// The battle screens, like a form file. The technique buttons show only
// when learned; the attack menu pairs each technique with its evolution.
constexpr Row rows[] = {
    // the prompt
    {Kind::Button, "w1_b", names::battle_box, {8, 18, 173, 30}, "こうげき", 12, true},
    {Kind::Button, "w2_b", names::battle_box, {8, 50, 173, 30}, "まほう", 12, true},
    {Kind::Button, "w3_b", names::battle_box, {8, 82, 173, 30}, "とくしゅ", 12, true},
    {Kind::Button, "Button50", names::battle_box, {8, 114, 173, 30}, "逃亡", 12, true},
    // attack techniques
    {Kind::Button, "w1", names::w_box, {4, 16, 71, 30}, "でこぴん", 10, false},
    {Kind::Button, "w35", names::w_box, {78, 16, 71, 30}, "奥義ライジンでこぴん", 10, false},
    {Kind::Button, "w2", names::w_box, {4, 48, 71, 30}, "剣術", 10, false},
    {Kind::Button, "w30", names::w_box, {78, 48, 71, 30}, "タマネギ剣", 10, false},
    {Kind::Button, "w3", names::w_box, {4, 80, 71, 30}, "弓矢狼", 10, false},
    {Kind::Button, "w31", names::w_box, {78, 80, 71, 30}, "暗黒弓矢狼", 10, false},
    {Kind::Button, "w4", names::w_box, {4, 112, 71, 30}, "機械", 10, false},
    {Kind::Button, "w5", names::w_box, {78, 112, 71, 30}, "けもの", 10, false},
    {Kind::Button, "w6", names::w_box, {4, 144, 71, 30}, "スターソード", 10, false},
    {Kind::Button, "w32", names::w_box, {78, 144, 71, 30}, "シルヴィア剣", 10, false},
    {Kind::Button, "w7", names::w_box, {4, 176, 71, 30}, "ビンタ", 10, false},
    {Kind::Button, "w34", names::w_box, {78, 176, 71, 30}, "奥義ビンタ・キングダム", 10, false},
    // magic
    {Kind::Button, "w8", names::m_box, {6, 16, 141, 23}, "まじゅつ", 12, false},
    {Kind::Button, "w33", names::m_box, {6, 40, 141, 23}, "ｳﾞｧﾝﾊﾟｲｱ･ﾌﾞﾗｯﾃﾞｨｰ", 12, false},
    {Kind::Button, "w9", names::m_box, {6, 64, 141, 23}, "占星術", 12, false},
    {Kind::Button, "w10", names::m_box, {6, 88, 141, 23}, "りゅうげんごまほう", 12, false},
    {Kind::Button, "w11", names::m_box, {6, 112, 141, 23}, "猫しょうかん", 12, false},
    {Kind::Button, "w12", names::m_box, {6, 136, 141, 23}, "Ｍ法", 12, false},
    {Kind::Button, "w13", names::m_box, {6, 160, 141, 23}, "ようせい術", 12, false},
    {Kind::Button, "w14", names::m_box, {6, 184, 141, 23}, "ダンス", 12, false},
    // specials
    {Kind::Button, "w20", names::t_box, {6, 18, 141, 34}, "盗む", 12, false},
    {Kind::Button, "w21", names::t_box, {6, 56, 141, 34}, "泣く", 12, false},
    {Kind::Button, "w22", names::t_box, {6, 94, 141, 34}, "カード化", 12, false},
    {Kind::Button, "w23", names::t_box, {6, 132, 141, 34}, "食べる", 12, false},
    {Kind::Button, "w24", names::t_box, {6, 170, 141, 34}, "星を見上げる", 12, false},
    // the target chooser
    {Kind::Button, "e1", names::e_who_box, {6, 18, 141, 34}, "", 12, false},
    {Kind::Button, "e2", names::e_who_box, {6, 56, 141, 34}, "", 12, false},
    {Kind::Button, "e3", names::e_who_box, {6, 94, 141, 34}, "", 12, false},
    {Kind::Button, "e4", names::e_who_box, {6, 132, 141, 34}, "", 12, false},
    {Kind::Button, "Button8", names::e_who_box, {6, 170, 141, 34}, "Cancel", 12, true},
};

// Techniques 34 and 35 are in none of these three lists, so a learned level alone does not bring
// up their buttons; w1_bClick has its own rules for w35.
constexpr std::array<int, 10> attack_techniques = {1, 2, 3, 4, 5, 6, 7, 30, 31, 32};
constexpr std::array<int, 8> magic_techniques = {8, 9, 10, 11, 12, 13, 14, 33};
constexpr std::array<int, 5> special_techniques = {20, 21, 22, 23, 24};
// Techniques that choose no target: all enemies, a random one, or the hero.
constexpr std::array<int, 9> untargeted = {6, 8, 9, 12, 13, 14, 21, 24, 32};

// Entry 0 repeats slot 1's name so that slots 1 to 4 can index the array directly.
constexpr const char* state_labels[] = {"e_state", "e_state", "e_state2", "e_state3", "e_state4"};
constexpr const char* target_buttons[] = {"e1", "e1", "e2", "e3", "e4"};

std::string w_name(int t) {
  return "w" + std::to_string(t);
}

void show(Game& g, std::string_view name, bool on) {
  g.c(name).visible = on;
}

// Only switches buttons on; an unlearned one keeps the visibility it had. The byte tested is the
// technique's level, where 0 means not learned.
void show_learned(Game& g, const auto& techniques) {
  for (int t : techniques)
    if (g.my.flag[2 * t] != 0) show(g, w_name(t), true);
}

// Only this slot's status label is opaque (0: none).
void highlight(Game& g, int k) {
  for (int j = 1; j <= 4; ++j)
    if (vcl::Control* l = g.form.find(state_labels[j])) l->transparent = j != k;
}

void move_to(vcl::Control* c, int x, int y) {
  if (c) {
    c->left = x;
    c->top = y;
  }
}

// Both tests are needed: a slot without a name is empty whatever its Hp says.
bool alive(const tenemy& e) {
  return !e.name.empty() && e.hp >= 1;
}

void target_hover(Game& g, int k) {
  const vcl::Control& cg = g.c(names::cg);
  const vcl::Rect q = quadrant(k);
  // The quadrant is relative to cg, so cg's own corner is added: cg.left 10 and q.x 100 put mark
  // at left 152.
  move_to(g.form.find("mark"), cg.left + q.x + 42, cg.top + q.y);
  highlight(g, k);
}

void target_click(Game& g, int k) {
  // Must come before player_act, which runs the whole effect on w.target.
  g.w.target = k;
  player_act(g);
}

}  // namespace

// All controls are added before any handler is attached, because g.c looks them up by name. The
// handlers hold g by reference; the form is a member of that same Game, which cannot be copied.
void build_battle_screens(Game& g) {
  for (const Row& r : rows) {
    // e1 to e4 start with an empty caption, which skips sj; target_select fills them in.
    vcl::Control& c = g.form.add(r.kind, r.name, r.parent, r.bounds,
                                 *r.caption ? std::string_view{sj(r.caption)} : std::string_view{});
    c.font.size = r.font_size;
    c.visible = r.visible;
  }

  g.c("w1_b").on_click = [&g] { w1_bClick(g); };
  g.c("w2_b").on_click = [&g] { w2_bClick(g); };
  g.c("w3_b").on_click = [&g] { w3_bClick(g); };
  g.c("Button50").on_click = [&g] { Button50Click(g); };
  auto bind_technique = [&g](int t) {
    vcl::Control& b = g.c(w_name(t));
    // Each button captures its own t, while the click handler is the same for all and relies on
    // this move having stored the number first.
    b.on_mouse_move = [&g, t](int, int) { w_mouse_move(g, t); };
    b.on_click = [&g] { w1Click(g); };
  };
  for (int t : attack_techniques) bind_technique(t);
  for (int t : magic_techniques) bind_technique(t);
  for (int t : special_techniques) bind_technique(t);
  bind_technique(34);
  bind_technique(35);
  g.c("e1").on_mouse_move = [&g](int, int) { e1MouseMove(g); };
  g.c("e2").on_mouse_move = [&g](int, int) { e2MouseMove(g); };
  g.c("e3").on_mouse_move = [&g](int, int) { e3MouseMove(g); };
  g.c("e4").on_mouse_move = [&g](int, int) { e4MouseMove(g); };
  g.c("e1").on_click = [&g] { e1Click(g); };
  g.c("e2").on_click = [&g] { e2Click(g); };
  g.c("e3").on_click = [&g] { e3Click(g); };
  g.c("e4").on_click = [&g] { e4Click(g); };
  g.c("Button8").on_click = [&g] { Button8Click(g); };
}

// --- the menus ---

void w1_bClick(Game& g) {
  se_play(g, "1.wav");
  for (const char* box : {names::m_box, names::t_box, names::shop_box}) show(g, box, false);
  show(g, names::about_box, true);
  show_learned(g, attack_techniques);
  // The secret でこぴん: earned by use, and now and then when the hero is in
  // danger (two rules: the danger draw is made whatever the counter says).
  const tmy& my = g.my;
  if (my.dekopin > 33) show(g, "w35", true);
  // With max_hp 95 this covers Hp 1 to 9, one chance in twenty each time the menu opens. Below
  // max_hp 10 the limit is 0, so it never applies. Outside the danger range no random number is
  // drawn.
  if (my.hp > 0 && my.hp <= my.max_hp / 10 && g.Random(20) == 0) show(g, "w35", true);
  show(g, names::w_box, true);
}

void w2_bClick(Game& g) {
  se_play(g, "1.wav");
  for (const char* box : {names::w_box, names::t_box, names::shop_box}) show(g, box, false);
  show(g, names::about_box, true);
  show_learned(g, magic_techniques);
  show(g, names::m_box, true);
}

void w3_bClick(Game& g) {
  se_play(g, "1.wav");
  for (const char* box : {names::w_box, names::m_box, names::shop_box}) show(g, box, false);
  show(g, names::about_box, true);
  show_learned(g, special_techniques);
  show(g, names::t_box, true);
}

void w_mouse_move(Game& g, int n) {
  g.w.waza_no = static_cast<byte>(n);
}

void w1Click(Game& g) {
  se_play(g, "1.wav");
  const int t = g.w.waza_no;
  if (t < 1 || t > 35) return;  // no technique under the mouse
  // Tests the same cost player_act will charge, and returns before hiding anything, so the menu
  // stays open for another choice.
  if (g.tab.magic[(t - 1) * 10].mp > g.my.mp) {
    msg(g, sj("Mpが足りません"));
    return;
  }
  for (const char* box : {names::battle_box, names::w_box, names::m_box, names::t_box})
    show(g, box, false);
  // The action may run inside this click, so the hidden menus are painted away before it starts.
  g.repaint();
  if (std::find(untargeted.begin(), untargeted.end(), t) != untargeted.end())
    player_act(g);
  else
    target_select(g);
}

void target_select(Game& g) {
  // All four are hidden first, because an enemy offered last time may have fallen since.
  for (int k = 1; k <= 4; ++k) show(g, target_buttons[k], false);
  for (int k = 1; k <= 4; ++k) {
    if (g.enemy[k].hp <= 0) continue;
    vcl::Control& b = g.c(target_buttons[k]);
    b.caption = g.enemy[k].name;
    b.visible = true;
  }
  // Long names are cut by bytes, as the button shows them.
  for (int k = 1; k <= 4; ++k) {
    std::string& c = g.c(target_buttons[k]).caption;
    // At most ten bytes remain: a 12-byte name keeps 8 and gains two dots. Hidden buttons pass
    // through too, and a caption already cut is not cut again.
    if (c.size() > 10) c = c.substr(0, 8) + "..";
  }
  show(g, names::e_who_box, true);
}

void e1MouseMove(Game& g) {
  target_hover(g, 1);
}
void e2MouseMove(Game& g) {
  target_hover(g, 2);
}
void e3MouseMove(Game& g) {
  target_hover(g, 3);
}
void e4MouseMove(Game& g) {
  target_hover(g, 4);
}
void e1Click(Game& g) {
  target_click(g, 1);
}
void e2Click(Game& g) {
  target_click(g, 2);
}
void e3Click(Game& g) {
  target_click(g, 3);
}
void e4Click(Game& g) {
  target_click(g, 4);
}

// Going back costs nothing, since Mp and spirits are charged only in player_act.
void Button8Click(Game& g) {
  show(g, names::e_who_box, false);
  show(g, names::battle_box, true);
  se_play(g, "1.wav");
}

void Button50Click(Game& g) {
  for (const char* box : {names::battle_box, names::w_box, names::t_box, names::m_box})
    show(g, box, false);
  // A boss fight cannot be left, and trying still gives the enemies their turn.
  if (g.w.boss_fight == 1) {
    msg(g, sj("逃げられない！"));
    enemy_phase(g);
    return;
  }
  msg(g, g.my.name + sj("＞逃げる") + "\r" + sj("↓") + "\r" + sj("↓") + "\r" + sj("↓"));
  int n = 3 - g.my.luck / 10;
  if (n < 0) n = 1;
  if (g.Random(n) != 0) {
    msg(g, sj("↓\r↓\r↓\r成功！"));
    msg(g, sj("経験値を10取得した"));
    g.my.exp = sat32(static_cast<long long>(g.my.exp) + 10);  // the level waits for a defeat
    g.my.escape = sat32(static_cast<long long>(g.my.escape) + 1);
    battle_end(g);
  } else {
    msg(g, sj("↓\r↓\r↓\r失敗！"));
    enemy_phase(g);
  }
}

// --- the enemy phase and the prompt ---

void park_marks(Game& g) {
  move_to(g.form.find("mark"), -100, -100);
  move_to(g.form.find("mark2"), -100, -100);
  highlight(g, 0);
}

// Runs one step of the phase; enemy_turn is 0 when it has not begun. With slots 1 and 3 alive, the
// first call acts with 1, the second skips to 3, and the third runs past 4 and goes to the allies.
void enemy_phase(Game& g) {
  g.w.enemy_turn += 1;
  park_marks(g);
  if (vcl::Control* m = g.form.find("mark")) m->caption = sj("▼");
  for (int j = 1; j <= 4; ++j)
    if (vcl::Control* l = g.form.find(state_labels[j])) l->font.color = vcl::colors::yellow;

  // The range test stands before alive, so the loop stops at 5 without examining that slot.
  while (g.w.enemy_turn >= 1 && g.w.enemy_turn <= 4 && !alive(g.enemy[g.w.enemy_turn]))
    g.w.enemy_turn += 1;
  if (g.w.enemy_turn >= 5 || g.w.enemy_turn < 1) {
    // Reset before ally_phase, so that the next enemy phase starts again from slot 1.
    g.w.enemy_turn = 0;
    g.w.target = 0;
    ally_phase(g);
    return;
  }
  const int k = g.w.enemy_turn;
  const vcl::Control& cg = g.c(names::cg);
  const vcl::Rect q = quadrant(k);
  move_to(g.form.find("mark2"), cg.left + q.x, cg.top + q.y);
  highlight(g, k);
  enemy_act(g, k);
}

void battle_prompt(Game& g) {
  msg_quick(g, g.my.name + sj("の攻撃"));
  // Both are shown first, because a seal in an earlier turn may have left one hidden. The state
  // holds a single code, so at most one of them is hidden again.
  show(g, "w1_b", true);
  show(g, "w2_b", true);
  if (g.my.state == status::attack_seal) show(g, "w1_b", false);  // attack seal
  if (g.my.state == status::magic_seal) show(g, "w2_b", false);   // magic seal
  show(g, names::battle_box, true);
}

}  // namespace seirei

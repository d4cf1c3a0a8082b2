/*
 * Settles a battle once it is over. battle_end takes down the battle controls, empties the enemy
 * slots and gives back part of Hp and Mp, then follows the fight flags in World. A boss fight pays
 * by destination through boss_rewards and leaves by the ending or by the danjyon_out callback; an
 * extra fight pays through extra_rewards and, like a plain one, returns to the walk. Rewards are
 * written straight into g.my, and one-time items are guarded by owns, so winning again at a
 * destination skips what the hero still has.
 */
#include "battle/battle_end.h"

#include <climits>
#include <string>

#include "battle/damage_status.h"
#include "core/control_names.h"
#include "core/game.h"
#include "ui/message_line.h"
#include "ui/sound.h"
#include "ui/status_panel.h"

namespace seirei {

namespace {

void add_money(Game& g, long long m) {
  // m is 64-bit, so the sum is formed wide and cannot wrap before sat32 brings it back to 32 bits.
  g.my.money = sat32(g.my.money + m);
}

// The four endings: picture cg/pic<k>.bmp and its caption.
const char* const ending_texts[] = {
    "ライジン・スターダンス： "
    "　通称ライズと呼ばれた男。宇宙150億年周期を改定させた創世主スターダンスの末裔。「全生命は星と"
    "なって昇れ」が遺言。",
    "スター・スターダンス：　 "
    "　ライジン・スターダンスの父親であり、初代昇星士の肩書きを持つ。もはや宇宙に散らばる星士達の伝"
    "説となった男。",
    "ラアラ・スターダンス：　 "
    "　ライジンとヂャウとの間にもうけられた娘。言い伝えによれば彼女を最後に星士達は忽然と世界から姿"
    "を消したと言うが。",
    "ビクトリードール：　　　 "
    "　宇宙猫ビクトリーが所持していた人形だが、ビクトリーより生命を吹き込まれ以後戦士となって多くの"
    "貴族達に仕えたと言う",
};

// A one-time item of a boss: owned once, with its line and points.
void boss_item(Game& g, int item, std::string_view line_utf8, int points, int wait_ms) {
  // Leaving here skips the line, the points and the wait too, not just the item.
  if (g.my.owns(item)) return;
  g.my.give(item);
  msg(g, sj(line_utf8));
  point_add(g, points, sj("ExtraItem!"));
  g.sleep_ms(wait_ms);
}

// A figure's reward item, named by the item table.
void figure_reward(Game& g, int item, int points) {
  if (g.my.owns(item)) return;
  g.my.give(item);
  msg(g, sj("【") + g.tab.item[item].name + sj("】を入手した！"));
  point_add(g, points, sj("ExtraItem!"));
  g.sleep_ms(200);
}

// The sum paid and the sum in the line are separate arguments: change one and the other must
// follow.
void gold_bar(Game& g, int amount, std::string_view line_utf8, int wait_ms) {
  add_money(g, amount);
  msg(g, sj(line_utf8));
  g.sleep_ms(wait_ms);
}

void boss_rewards(Game& g) {
  tmy& my = g.my;
  int n = g.d.dest;
  my.plant += 1;
  // For destination 7 at level 10 this is 8 * 100 + 200 = 1000; the case below then adds its own
  // 3000.
  long long bar = (n + 1LL) * 100 + 20LL * my.lv;
  add_money(g, bar);
  msg(g, sj("金塊") + std::to_string(bar) + sj("円を発見した"));
  // Destinations 0 to 7 map to flags 201 to 208. Higher ones set a flag only where their case does
  // so, as 13 does with 209.
  if (n >= 0 && n <= 7) my.flag[201 + n] = 1;
  switch (n) {
    case 7:
      gold_bar(g, 3000, "金塊3000円を発見した", 200);
      boss_item(g, 308, "【宝石・エリスグリーン】を手に入れた！", 1000, 500);
      break;
    case 8:
      gold_bar(g, 7000, "金塊7000円を発見した", 200);
      break;
    case 9:
      gold_bar(g, 5000, "金塊5000円を発見した", 300);
      // The flag makes the skill and its points one-time, while the gold above is paid on every
      // win.
      if (my.flag[46] == 0) {
        msg(g, sj("なんと・・・・"));
        my.flag[46] = 1;
        msg(g, sj("【食べる】を修得した！"));
        point_add(g, 1000);
        g.sleep_ms(500);
      }
      break;
    case 10:
      gold_bar(g, 8000, "金塊8000円を発見した", 200);
      break;
    case 11:
      gold_bar(g, 9000, "金塊9000円を発見した", 200);
      break;
    case 12:
      gold_bar(g, 15000, "金塊15000円を発見した", 200);
      boss_item(g, 309, "【宝石・アマンディーヌ】を手に入れた！", 5000, 500);
      break;
    case 13:
      // For destinations 13 to 18 the item_flag index is the destination less 3.
      my.item_flag[10] = 2;
      my.flag[209] = 1;
      msg(g, sj("【幻の試合場スペシャリスト１】が出現した・・・・"));
      g.sleep_ms(200);
      break;
    case 14:
      my.item_flag[11] = 2;
      figure_reward(g, 301, 3000);
      break;
    case 15:
      my.item_flag[12] = 2;
      figure_reward(g, 302, 4000);
      break;
    case 16:
      my.item_flag[13] = 2;
      figure_reward(g, 303, 5000);
      break;
    case 17:
      my.item_flag[14] = 2;
      my.flag[212] = 1;
      msg(g, sj("【幻の試合場スペシャリスト４】が出現した・・・・"));
      g.sleep_ms(200);
      break;
    case 18:
      my.item_flag[15] = 2;
      figure_reward(g, 304, 10000);
      break;
    case 19:
      my.flag[220] = 1;
      gold_bar(g, 10000, "金塊10000円を発見した", 200);
      boss_item(g, 306, "【宝石・グーグーの願い】を手に入れた！", 7000, 500);
      break;
    case 20:
      gold_bar(g, 10000, "金塊10000円を発見した", 200);
      boss_item(g, 307, "【宝石・君と共に】を手に入れた！", 10000, 500);
      break;
    default:  // destinations 2..6: the gold bar and the flag only
      break;
  }
}

void rare_item(Game& g, int item) {
  g.my.give(item);
  msg(g, sj("レアItem【") + g.tab.item[item].name + sj("】を手に入れた！"));
  g.sleep_ms(300);
  point_add(g, 4444, sj("レアItem!"));
}

// A rare item with chance 1 in `chance`, drawn only while it is not owned.
bool rare_by_chance(Game& g, int item, int chance) {
  // False covers both an item already owned and a missed draw; callers that offer a second item
  // treat the two alike.
  if (g.my.owns(item) || g.Random(chance) != 0) return false;
  rare_item(g, item);
  return true;
}

// Gives at most one item a call: second comes only when first is already owned, and with both
// owned nothing happens.
void rare_or_else(Game& g, int first, int second) {
  if (!g.my.owns(first))
    rare_item(g, first);
  else if (!g.my.owns(second))
    rare_item(g, second);
}

void extra_gold(Game& g) {
  msg(g, sj("金塊3000円を手に入れた！"));
  add_money(g, 3000);
  state_refresh(g);
}

void extra_rewards(Game& g) {
  tmy& my = g.my;
  switch (g.d.dest) {
    case 2:
      rare_by_chance(g, 310, 3);
      extra_gold(g);
      break;
    case 3:
      rare_by_chance(g, 311, 3);
      extra_gold(g);
      break;
    case 4:
      rare_by_chance(g, 312, 2);
      extra_gold(g);
      break;
    case 5:
      // A missed draw for 313 gives 401 instead, unless that is owned; a hit gives 313 alone.
      if (!rare_by_chance(g, 313, 2) && !g.my.owns(401)) rare_item(g, 401);
      break;
    case 6:
      if (!rare_by_chance(g, 314, 2) && !g.my.owns(400)) rare_item(g, 400);
      break;
    case 7:
      rare_or_else(g, 315, 317);
      break;
    case 8:
      rare_or_else(g, 316, 318);
      break;
    case 19:
      msg(g, sj("【寿命】の上限が100増えた！"));
      my.max_jumyou = sat32(my.max_jumyou + 100LL);
      break;
    case 20:
      msg(g, sj("【防御力】の上限が100増えた！"));
      my.max_def = sat32(my.max_def + 100LL);
      break;
    default:
      break;
  }
}

void game_clear(Game& g) {
  msg(g, sj("この世界を統括した"));
  msg(g, sj("クリア！！！"));
  if (g.my.die == 0) {
    msg(g, sj("NoMissボーナス!!"));
    point_add(g, 9999, sj("NoMiss!!"));
  }
  bgm_play(g, "rise4.mid");
  // One draw, 0 to 3, picks both picture and caption, so ending_texts must keep four entries in
  // the order of the pic files.
  int k = g.Random(4);
  g.c("end_cg2").picture.load_bmp(g.cg_path("pic" + std::to_string(k) + ".bmp"));
  g.c("end_l").caption = sj(ending_texts[k]);
  g.c(names::end_box).visible = true;
}

// Back to the walk: the enemies are wiped away from the centre outward.
void back_to_walk(Game& g) {
  g.c("d_state").visible = true;
  g.c(names::danjyon_box).visible = true;
  vcl::Bitmap& cg = g.c(names::cg).picture;
  for (int i = 0; i <= 25; ++i) {
    // The inset a falls from 100 to 0, so the black square grows from nothing (i = 0) through 8
    // pixels a side (i = 1) to the full 200 (i = 25).
    int a = 4 * (25 - i);
    if (!cg.empty()) cg.fill_rect({a, a, 200 - 2 * a, 200 - 2 * a}, vcl::colors::black);
    g.sleep_ms(1);
  }
}

}  // namespace

void battle_end(Game& g) {
  tmy& my = g.my;
  g.c("w34").visible = false;
  // Visibility of w35 decides whether dekopin is reset, so it has to be tested before the control
  // is hidden.
  if (g.c("w35").visible) {
    my.dekopin = 0;
    g.c("w35").visible = false;
  }
  for (const char* m : {"mark", "mark2"}) {
    vcl::Control& c = g.c(m);
    c.left = -100;
    c.top = -100;
  }
  for (const char* box : {names::battle_box, names::w_box, names::t_box, names::m_box, "e_state",
                          "e_state2", "e_state3", "e_state4"})
    g.c(box).visible = false;
  g.w.waza_no = 0;
  // An empty name and the dead state also keep these slots from counting as unsettled in the ally
  // phase's prompt, which would send them to defeat_check.
  for (int i = 1; i <= 4; ++i) {
    tenemy& e = g.enemy[i];
    e.hp = 0;
    e.name.clear();
    e.state = status::dead;
  }
  // The rest; the status refresh clamps to the maxima.
  my.hp = sat32(static_cast<long long>(my.hp) + my.max_hp / 4);
  my.mp = sat32(static_cast<long long>(my.mp) + my.max_mp / 3);
  my.state = status::none;

  // The boss branch returns, so extra_fight is neither paid nor cleared when both flags are set.
  if (g.w.boss_fight == 1) {
    boss_rewards(g);
    if (g.d.dest == 7) {
      game_clear(g);  // boss_fight stays 1: the game rests on the ending
    } else {
      // Cleared before the callback, which therefore runs with boss_fight already 0. With no
      // callback set the battle just ends here, without back_to_walk.
      g.w.boss_fight = 0;
      if (g.battle.danjyon_out) g.battle.danjyon_out(g);
    }
    return;
  }
  if (g.w.extra_fight == 1) {
    extra_rewards(g);
    g.w.extra_fight = 0;
  }
  back_to_walk(g);
}

}  // namespace seirei

#include "battle/ally_turn.h"

#include <algorithm>
#include <climits>
#include <string>
#include <utility>

#include "battle/damage_status.h"
#include "battle/defeat_settlement.h"
#include "battle/turn_flow.h"
#include "core/control_names.h"
#include "core/game.h"
#include "ui/message_line.h"
#include "ui/status_panel.h"

namespace seirei {

namespace {

// Figure b (1..10) is item 34 + b.
constexpr int figure_item(int b) {
  return 34 + b;
}

// Every living enemy takes status `state`.
void all_enemies_state(Game& g, int state) {
  for (int j = 1; j <= 4; ++j)
    if (g.enemy[j].hp >= 1) g.enemy[j].state = state;
}

void figure_effect(Game& g, int b) {
  tmy& my = g.my;
  const std::string& hero = my.name;
  switch (b) {
    case 1:
      msg(g, sj("【スターソード】\r↓\r↓"));
      for (int j = 1; j <= 4; ++j) {
        tenemy& t = g.enemy[j];
        if (t.hp < 1) continue;
        g.w.target = j;
        int d = sat32(2LL * my.lv);
        if (static_cast<long long>(t.hp) - d <= 0) d = t.hp - 1;  // figures never finish one off
        hit_flash(g, j);
        t.hp -= d;
        state_refresh(g);
        msg(g, std::to_string(d) + sj("ダメージ与えた"));
      }
      return;
    case 2:
      all_enemies_state(g, 2);
      msg(g, sj("【毒攻撃】\r↓\r↓\r敵全員を毒におかさせた！"));
      break;
    case 3:
      all_enemies_state(g, 1);
      msg(g, sj("【眠りのキッス】\r↓\r↓\r敵全員を眠らせた！"));
      break;
    case 4:
      all_enemies_state(g, 3);
      msg(g, sj("【悪魔のベーゼ】\r↓\r↓\r敵全員を石化させた！"));
      break;
    case 5:
      my.state = status::healing;
      msg(g, sj("【優しさの傷跡】\r↓\r↓\r") + hero + sj("を癒し状態にした"));
      break;
    case 6:
      my.hp = my.max_hp;
      my.state = status::none;
      msg(g, sj("【神様の御水】\r↓\r↓\r") + hero + sj("のHpを完全回復させた"));
      break;
    case 7:
      my.mp = my.max_mp;
      msg(g, sj("【沸き上がる力】\r↓\r↓\r") + hero + sj("のMpを完全回復させた"));
      break;
    case 8: {
      int up = sat32(3LL * my.lv);
      my.seirei = sat32(static_cast<long long>(my.seirei) + up);
      msg(g, sj("【精霊への呼びかけ】\r↓\r↓\r") + hero + sj("の精霊を") + std::to_string(up) +
                 sj("上昇させた"));
      break;
    }
    case 9:
      // Half of the Hp, less one: an enemy at 1 Hp ends at 2.
      for (int j = 1; j <= 4; ++j) {
        tenemy& t = g.enemy[j];
        if (t.hp >= 1) t.hp -= t.hp / 2 - 1;
      }
      msg(g, sj("【ｍ刻印】\r↓\r↓\r敵全員のHpを1/2にした！"));
      break;
    case 10: {
      int k = random_enemy(g);
      g.w.target = k;
      std::swap(my.hp, g.enemy[k].hp);
      msg(g, sj("【イタズラ】\r↓\r↓\r") + g.enemy[k].name + sj("と") + hero +
                 sj("のHpを入れ替えてしまった！"));
      state_refresh(g);
      break;
    }
    default:
      return;
  }
  g.sleep_ms(250);
}

// A partner hit with factor f on slot target; like the figures it stops at 1 Hp.
void partner_hit(Game& g, int f) {
  tenemy& t = g.enemy[g.w.target];
  int d = sat32(static_cast<long long>(f) * g.my.pet_str);
  if (static_cast<long long>(t.hp) - d < 1) d = sat32(static_cast<long long>(t.hp) - 1);
  hit_flash(g, g.w.target);
  t.hp = sat32(static_cast<long long>(t.hp) - d);
  state_refresh(g);
  msg(g, std::to_string(d) + sj("ダメージ与えた"));
}

// The pet rises through the battle picture, pauses, and rises out of it; a
// missing picture keeps the timing.
void partner_rise(Game& g) {
  vcl::Bitmap& cg = g.c(names::cg).picture;
  const vcl::Bitmap& back = g.c(names::cg_bak).picture;
  const vcl::Bitmap& jau = g.c(names::jau_cg).picture;
  for (int i = 0; i <= 70; ++i) {
    if (!cg.empty() && !jau.empty())
      cg.copy_rect({30, 200 - 4 * i, 140, 140}, jau, {0, 0, jau.width(), jau.height()});
    g.sleep_ms(1);
    if (!cg.empty() && !back.empty()) cg.copy_rect({0, 0, 200, 200}, back, {0, 0, 200, 200});
    if (i == 25) g.sleep_ms(300);
  }
}

void pet_wear(Game& g) {
  tmy& my = g.my;
  if (g.Random(3) != 0) my.pet_life -= 1;
  if (my.pet_life > 0) return;
  msg(g, my.pet_name + sj("「ヂャウ、ヂャウ・・・・バタ」"));
  g.sleep_ms(200);
  msg(g, sj("↓\r↓\r↓\r") + my.pet_name + sj("ちゃんは息絶えてしまった・・・・"));
  g.sleep_ms(300);
  if (!g.my.owns(319)) msg(g, sj("「ヂャウの形見」を入手した"));
  g.sleep_ms(300);  // whether or not the keepsake was new
  my.give(319);     // the keepsake
  my.take(pet_bond);
}

// The prompt, unless every enemy left is down without having been settled
// (brought to 0 Hp outside the hero's action): with no one to target the
// battle could not go on, so they are settled and the battle is won now.
void prompt(Game& g) {
  bool unsettled = false;
  for (int j = 1; j <= 4; ++j) {
    const tenemy& t = g.enemy[j];
    if (t.hp > 0) {
      battle_prompt(g);
      return;
    }
    unsettled |= t.hp <= 0 && t.state != status::dead && !t.name.empty();
  }
  if (unsettled)
    defeat_check(g);
  else
    battle_prompt(g);
}

}  // namespace

void figure_act(Game& g) {
  int b = g.Random(10) + 1;
  for (int tries = 0; tries < 10 && !g.my.owns(figure_item(b)); ++tries) b = g.Random(10) + 1;
  const titem& it = g.tab.item[figure_item(b)];
  if (!g.my.owns(figure_item(b)) || it.type != 8) return;  // the turn passes without help
  name_rise(g, it.name);
  msg(g, sj("ﾌｨｷﾞｭｱ【") + it.name + sj("】の攻撃"));
  figure_effect(g, b);
}

void partner_act(Game& g) {
  tmy& my = g.my;
  partner_rise(g);
  msg(g, sj("ﾊﾟｰﾄﾅｰ【") + my.pet_name + sj("】ちゃんの攻撃"));
  g.w.target = random_enemy(g);
  const std::string& hero = my.name;
  // The printed amount of the two heals is five times what they give.
  std::string shown = std::to_string(50LL * my.pet_str);
  switch (g.Random(my.pet_wis)) {
    case 0:
      msg(g, sj("【きっく】\r↓\r↓"));
      partner_hit(g, 50);
      break;
    case 2:
      msg(g, sj("【ヂャウビーム】\r↓\r↓"));
      partner_hit(g, 100);
      break;
    case 3:
    case 4:
      my.hp = sat32(my.hp + 10LL * my.pet_str);
      my.state = status::none;
      msg(g, sj("【なでなで】\r↓\r↓\r") + hero + sj("のHpを") + shown + sj("回復させた"));
      g.sleep_ms(200);
      break;
    case 5:
      msg(g, sj("【ヂャウ魔砲】\r↓\r↓"));
      partner_hit(g, 150);
      break;
    case 6: {
      tenemy& t = g.enemy[g.w.target];
      t.state = status::sleep;
      msg(g, sj("【ちゅっ】\r↓\r↓\r") + t.name + sj("を眠らせた！"));
      g.sleep_ms(100);
      break;
    }
    case 7:
      my.mp = sat32(my.mp + 10LL * my.pet_str);
      msg(g, sj("【首をかしげる】\r↓\r↓\r") + hero + sj("のMp") + shown + sj("回復させた"));
      g.sleep_ms(200);
      break;
    case 8:
      msg(g, sj("【ヂャウ閃光】\r↓\r↓"));
      partner_hit(g, 200);
      break;
    case 9:
      msg(g, sj("【獣の魂】\r↓\r↓"));
      for (int j = 1; j <= 4; ++j) {
        if (g.enemy[j].hp <= 0) continue;
        g.w.target = j;
        partner_hit(g, 150);
      }
      break;
    default:  // 1, and any draw of a wisdom above the pet's cap: it plays
      msg(g, sj("【遊んでる】\r↓\r↓\r何も起きなかった"));
      state_refresh(g);
      break;
  }
  pet_wear(g);
}

void ally_phase(Game& g) {
  park_marks(g);
  g.c("mark").caption = sj("▼");
  switch (my_state_turn(g)) {
    case StatusTurn::lose_turn:
      enemy_phase(g);
      return;
    case StatusTurn::sealed:
      prompt(g);
      return;
    case StatusTurn::go_on:
      break;
  }
  state_refresh(g);

  // At most one helper a turn; a figure roll that finds no figure still
  // takes the partner's chance.
  int n = sat32(std::max(15LL, 50LL - g.my.luck));
  if (g.Random(n) == 0)
    figure_act(g);
  else if (g.my.owns(pet_bond) && g.Random(sat32(50LL - g.my.pet_love)) == 0)
    partner_act(g);

  // An enemy left below 0 Hp without being settled stands again at 1.
  for (int j = 1; j <= 4; ++j) {
    tenemy& t = g.enemy[j];
    if (t.state != status::dead && t.hp < 0) t.hp = 1;
  }
  prompt(g);
}

}  // namespace seirei

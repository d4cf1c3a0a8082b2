/*
 * Closes a hero action: each enemy newly brought to 0 Hp is settled, then control passes to the
 * enemies or to the victory. Settling marks the slot dead first, then pays experience and money,
 * rolls growth and rewards, and offers the enemy's spirit. The dead state is the guard against
 * paying twice for one defeat. Slots are settled before the search for survivors, so one action
 * that fells several enemies pays for each of them.
 */
#include "battle/defeat_settlement.h"

#include <algorithm>
#include <array>
#include <climits>
#include <string>

#include "battle/battle_end.h"
#include "battle/damage_status.h"
#include "battle/encounter_setup.h"
#include "battle/player_actions.h"
#include "battle/turn_flow.h"
#include "core/control_names.h"
#include "core/game.h"
#include "ui/message_line.h"
#include "ui/status_panel.h"

namespace seirei {

namespace {

// Class names of the rank-up message, by my.job (1..6).
const char* const class_names[] = {"",         "ミサイリスト", "アサシン", "フェニックス",
                                   "天界騎士", "夢の住人",     "グーグー"};

// Entry c - 1 belongs to class c; bonus is the number of points handed to point_add along with the
// message.
struct Painting {
  const char* line;
  int bonus;
};
// The painting of class c (1..6), given once its rank reaches 5.
constexpr std::array<Painting, 6> paintings = {{
    {"絵画【ミサイリスト神話】を入手した！", 1000},
    {"絵画【ビクトリー】を入手した！", 2000},
    {"絵画【ｼｭｰﾃｨﾝｸﾞ･ｽﾀｰ】を入手した！", 3000},
    {"絵画【エウテルペ】を入手した！", 4000},
    {"絵画【夢】を入手した！", 5000},
    {"絵画【エリス】を入手した！", 9000},
}};

// Experience for defeating slot i: by the level gap, the boss of slot 1 above all.
int experience(Game& g, int i) {
  // The six level tests exclude each other, so exactly one of them sets p before the boss rule may
  // replace it. At hero level 10 an enemy of level 12 gives 20..29; class 4 adds a fifth, turning
  // 25 into 30.
  long long e = g.enemy[i].lv, m = g.my.lv;
  int p = 1;
  if (e <= m - 2) p = 1 + g.Random(2);
  if (e == m - 1) p = 5 + g.Random(2);
  if (e == m) p = 10 + g.Random(3);
  if (e == m + 1) p = 15 + g.Random(6);
  if (e == m + 2) p = 20 + g.Random(10);
  if (e >= m + 3) p = 30 + g.Random(10);
  if (g.w.boss_fight == 1 && i == 1) p = 80 + g.Random(10);
  if (g.my.job == 4) p += p / 5;
  return p;
}

int money_for(Game& g, int i) {
  // Kind 12 pays 12 / 5 * 5 + 5 = 15. One draw in ten replaces that with 100, before the stars are
  // added; with 3 stars the usual sum is 18, and class 4 makes it 21.
  long long m = (g.enemy[i].job / 5) * 5LL + 5;
  if (g.Random(10) == 0) m = 100;
  m += g.my.star;
  if (g.my.job == 4) m += m / 5;
  return sat32(m);
}

void level_up(Game& g) {
  tmy& my = g.my;
  if (my.lv <= 999) {
    my.lv += 1;  // the status refresh holds it at 999
    my.exp = 0;
    msg(g, my.name + sj("はLVUPした"));
    int x = g.Random(4) + 4;
    my.max_hp = sat32(static_cast<long long>(my.max_hp) + x);
    msg(g, sj("最大Hpが") + std::to_string(x) + sj("増えた"));
    int y = g.Random(2) + 1;
    my.max_mp = sat32(static_cast<long long>(my.max_mp) + y);
    msg(g, sj("最大Mpが") + std::to_string(y) + sj("増えた"));
    if (my.job == 1) {
      my.z_ma += 1;
      msg(g, sj("属性【魔】が1上がった"));
    }
    if (my.job == 2) {
      my.mag += 1;
      msg(g, sj("【魔力】が1上がった"));
    }
    msg(g, my.name + sj("は回復した"));
    // The refill comes after both maxima have grown, so the hero starts the new level at full
    // strength.
    my.hp = my.max_hp;
    my.mp = my.max_mp;
  }
  // The technique roll stands outside the level test, so a hero past the level limit can still
  // learn. It succeeds one time in three.
  if (g.Random(3) != 0) return;
  int t = g.Random(13) + 2;  // techniques 2..14
  // Technique levels sit at the even entries of flag: technique 2 at 4, technique 14 at 28. The
  // reference writes straight into the hero's record.
  byte& level = my.flag[2 * t];
  const std::string& name = g.tab.magic_n[t];
  if (level == 0) {
    level = 1;
    msg(g, sj("【") + name + sj("】を修得した！"));
    point_add(g, 1000);
  } else if (level < 10) {
    level += 1;
    msg(g, sj("【") + name + sj("】のLvが1あがった！"));
    point_add(g, 100);
  } else {
    my.money = sat32(static_cast<long long>(my.money) + 1000);
    msg(g, sj("ボーナス1000円を入手した！"));
  }
  g.sleep_ms(200);
}

void class_growth(Game& g) {
  tmy& my = g.my;
  if (g.Random(5) == 0) return;
  int c = my.job;
  // This bound check has to come before c indexes job_lv and job_exp below.
  if (c >= static_cast<int>(my.job_lv.size())) return;
  // Class experience grows only up to rank 4, so the step from 4 to 5 is the last one earned this
  // way, and rank 5 is what grant_paintings asks for. Class 0 earns nothing.
  if (c != 0 && my.job_lv[c] <= 4) my.job_exp[c] += 1;
  if (my.job_exp[c] < 30 || my.job_lv[c] == 255) return;
  my.job_exp[c] = 0;
  my.job_lv[c] += 1;
  std::string line = sj("クラス【") + (c <= 6 ? sj(class_names[c]) : std::string()) + sj("】");
  for (int i = 0; i < 3; ++i) line += "\r" + sj("↓");
  msg(g, line + sj("クラスＵＰ！"));
  point_add(g, 500);
  g.sleep_ms(200);
}

void grant_paintings(Game& g) {
  for (int c = 1; c <= 6; ++c) {
    // Flags 20..25 record the paintings of classes 1..6. All six classes are tested, not just the
    // current one, and a set flag blocks a second award.
    if (g.my.job_lv[c] < 5 || g.my.item_flag[19 + c] != 0) continue;
    const Painting& p = paintings[c - 1];
    msg(g, sj(p.line));
    g.my.item_flag[19 + c] = 1;
    g.sleep_ms(500);
    point_add(g, p.bonus, sj("ExtraItem!"));
  }
}

void spirit_offer(Game& g, const tenemy& e) {
  tmy& my = g.my;
  std::string ask = sj("敵の精霊【") + e.seirei_name + sj("】△") + std::to_string(e.seirei) +
                    sj("を奪いますか？") + "\r\r" + sj("アナタの精霊") + "\r" + sj("＞【") +
                    my.seirei_name + sj("】△") + std::to_string(my.seirei);
  // Declining leaves the hero's name and spirit value untouched; accepting replaces both, even
  // when the enemy's value is lower.
  if (!g.modal.confirm(ask)) return;
  my.seirei_name = e.seirei_name;
  my.seirei = e.seirei;
  msg(g, sj("敵の精霊【") + my.seirei_name + sj("】を奪った"));
}

void settle(Game& g, int i) {
  tmy& my = g.my;
  tenemy& e = g.enemy[i];
  vcl::Bitmap& fallen = g.c(names::bak5).picture;
  fallen.load_bmp(g.cg_path("char-1.bmp"));  // a failure keeps what bak5 held
  enemy_zoom(g, i, fallen);

  if (my.combo < INT_MAX) my.combo += 1;
  e.hp = 0;
  // defeat_check skips a slot in this state. The name is kept on purpose of no other step here,
  // yet fallen_angel_water needs it to tell a fallen enemy from an empty slot.
  e.state = status::dead;
  state_refresh(g);
  msg(g, e.name + sj("を倒した"));

  int p = experience(g, i);
  my.exp = sat32(static_cast<long long>(my.exp) + p);
  int m = money_for(g, i);
  my.money = sat32(static_cast<long long>(my.money) + m);
  state_refresh(g);
  msg(g,
      std::to_string(p) + sj("expの経験値を得た") + "\r" + std::to_string(m) + sj("円手に入れた"));

  // level_up resets the experience to 0, so one enemy brings at most one level, however large the
  // gain.
  if (my.exp >= 100) level_up(g);  // what lies above 100 is lost
  class_growth(g);
  grant_paintings(g);
  spirit_offer(g, e);
}

void victory(Game& g) {
  ++g.settle.victories;
  // Luck 0 gives one chance in 6, luck 25 one in 4, and from luck 40 on it stays at one in 2.
  int n = std::max(2, 6 - g.my.luck / 10);
  if (g.Random(n) == 0) {
    int i = random_item(g);
    // The index is checked before use, and an item the hero already owns counts as finding
    // nothing.
    if (i >= 0 && i < static_cast<int>(g.tab.item.size()) && !g.my.owns(i)) {
      g.my.give(i);
      msg(g, g.my.name + sj("は【") + g.tab.item[i].name + sj("】を見つけた！"));
    }
  }
  battle_end(g);
}

}  // namespace

void defeat_check(Game& g) {
  for (int i = 1; i <= 4; ++i) {
    const tenemy& e = g.enemy[i];
    // A cleared slot has state dead and no name, so it earns no reward although its Hp is 0.
    if (e.hp <= 0 && e.state != status::dead && !e.name.empty()) settle(g, i);
  }
  // One living enemy is enough to go on. The return keeps the victory from running after
  // enemy_phase has been started.
  for (int i = 1; i <= 4; ++i)
    if (g.enemy[i].hp > 0) {
      enemy_phase(g);
      return;
    }
  victory(g);
}

}  // namespace seirei

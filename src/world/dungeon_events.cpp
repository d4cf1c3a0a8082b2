#include "world/dungeon_events.h"

#include <algorithm>
#include <climits>
#include <string>

#include "battle/damage_status.h"
#include "core/game.h"
#include "ui/message_line.h"
#include "ui/status_panel.h"

namespace seirei {

namespace {

const std::string& nothing() {
  return sj("↓\r↓\r何も無かった････");
}

// The events' item draw over rows first .. first + 255. Owned rows are drawn
// again at most 253 times; rows the draw never accepts (empty, or cards when
// they are excluded) would be drawn again for ever, so a table without an
// acceptable row gives -1 at once, and the redraws stop after a few thousand
// in any case.
int draw_item(Game& g, int first, bool no_cards) {
  auto acceptable = [&](int i) {
    const titem& it = g.tab.item[i];
    return !it.name.empty() && !(no_cards && it.type == 111);
  };
  bool any = false;
  for (int i = first; i < first + 256 && !any; ++i) any = acceptable(i);
  if (!any) return -1;

  constexpr int max_draws = 4096;
  int i = first + g.Random(256);
  for (int repeats = 0; !acceptable(i) || (g.my.owns(i) && repeats < 253); ++repeats) {
    if (repeats + 1 >= max_draws) return -1;
    i = first + g.Random(256);
  }
  return i;
}

// What a trap and a trap box do by their roll of 6: the value the trap
// halves and the trap box cuts to a third, and the texts on either side of
// "\r↓\r" after the hero's name. Roll 2 is dodged, roll 4 drops money.
struct Wound {
  int tmy::*value;  // null: nothing is cut
  std::string_view hurt, loss;
};
constexpr Wound trap_wounds[6] = {
    {&tmy::hp, "は足をケガした。", "Hpが半分になってしまった"},
    {&tmy::mp, "は頭をケガした。", "Mpが半分になってしまった"},
    {nullptr, "は素早くかわした。", ""},
    {&tmy::exp, "は腕をケガした。", "経験値が半分になってしまった"},
    {nullptr, "はつまづいた。", ""},
    {&tmy::seirei, "は胸をケガした。", "精霊達が半分減少した"},
};
constexpr Wound trap_box_wounds[6] = {
    {&tmy::hp, "は足を大ケガした。", "Hpが1/3になってしまった"},
    {&tmy::mp, "は頭を大ケガした。", "Mpが1/3になってしまった"},
    {nullptr, "は素早くかわした。", ""},
    {&tmy::exp, "は腕を大ケガした。", "経験値が1/3になってしまった"},
    {nullptr, "はつまづいた。", ""},
    {&tmy::seirei, "は胸を大ケガした。", "精霊達が2/3減少した"},
};

// A trap (box false) or a trap box (box true) springs. Each hurtful outcome
// blinks, changes, refreshes the panel, then tells.
void spring(Game& g, bool box) {
  msg(g, sj("トラップ！！"));
  const int r = g.Random(6);
  const Wound& w = (box ? trap_box_wounds : trap_wounds)[r];
  std::string text = g.my.name + sj(w.hurt);
  if (r == 2) {
    msg(g, text);
    return;
  }
  shock_flash(g);
  text += sj("\r↓\r");
  if (r == 4) {
    int x = (g.Random(90) + 10) * (box ? 2 : 1);
    sat_add(g.my.money, -x);  // may fall below 0: the refresh sets it back to 0
    text += sj("お金を") + std::to_string(x) + sj("円落としてしまった");
  } else {
    g.my.*w.value /= box ? 3 : 2;
    text += sj(w.loss);
  }
  state_refresh(g);
  msg(g, text);
}

void star_found(Game& g) {
  sat_add(g.my.star, 1);
  msg(g, sj("なんと星を1個見つけた！"));
}

}  // namespace

int findable_item(Game& g) {
  return draw_item(g, 0, true);
}

int rare_item(Game& g) {
  return draw_item(g, 512, false);
}

void wana_spring(Game& g) {
  g.c("wana_b").visible = false;
  spring(g, false);
}

void d_wana_spring(Game& g) {
  g.c("d_wana_b").visible = false;
  spring(g, true);
}

void wana_bClick(Game& g) {
  msg(g, sj("カチャカチャ\r↓\r↓\r↓"));
  if (g.Random(5) != 0) {
    msg(g, sj("↓\r↓\r↓\rワナの解除に成功した！"));
    g.my.exp = std::min(sat32(g.my.exp + 10LL), 100);
    state_refresh(g);
    msg(g, sj("経験値を10取得した"));
  } else {
    // A failed disarm hurts but does not spring the trap.
    msg(g, sj("↓\r↓\r失敗！！"));
    shock_flash(g);
    g.my.hp = std::max(sat32(g.my.hp - 10LL), 1);
    state_refresh(g);
    msg(g, sj("Hpが10減った"));
  }
  g.c("wana_b").visible = false;
}

void d_wana_bClick(Game& g) {
  msg(g, sj("ガチャリ・・・\r↓\r↓\r↓"));
  if (g.Random(5) == 0) {
    msg(g, sj("↓\r↓\r大失敗！！"));
    shock_flash(g);
    g.my.mp = std::max(sat32(g.my.mp - 20LL), 1);
    state_refresh(g);
    msg(g, sj("Mpが20減った"));
  } else {
    msg(g, sj("↓\r↓\r↓\rトラップ箱の解除に成功した！"));
    int i = findable_item(g);
    if (i < 0 || g.my.owns(i)) {
      msg(g, nothing());
    } else {
      int r = g.Random(10);
      if (r <= 5) {
        g.my.give(i);
        msg(g, sj("【") + g.tab.item[i].name + sj("】を見つけた！"));
      } else if (r == 6) {
        int j = rare_item(g);
        if (j < 0) {
          msg(g, nothing());  // no rare row in the table at all
        } else if (g.my.owns(j)) {
          star_found(g);
        } else {
          g.my.give(j);
          msg(g, sj("レアitem＞\r【") + g.tab.item[j].name + sj("】を見つけた！"));
          point_add(g, 777, sj("レアItem!"));
        }
      } else if (r <= 8) {
        int m = sat32(2LL * g.Random(g.my.lv) + 100);
        sat_add(g.my.money, m);
        msg(g, sj("お金") + std::to_string(m) + sj("円を手に入れた！"));
      } else {
        star_found(g);
      }
    }
  }
  g.c("d_wana_b").visible = false;
}

void sira_bClick(Game& g) {
  msg(g, sj("ゴソゴソ\r↓\r↓\r↓"));
  int i = findable_item(g);
  if (i < 0 || g.my.owns(i)) {
    msg(g, nothing());
  } else {
    int r = g.Random(12);
    if (r < 10) msg(g, sj("↓\r↓\r↓\r何かを発見した！"));
    if (r <= 5) {
      g.my.give(i);
      msg(g, sj("【") + g.tab.item[i].name + sj("】を手に入れた"));
    } else if (r == 6) {
      int s = sat32(g.Random(g.my.lv) + 5LL);
      sat_add(g.my.seirei, s);
      msg(g, sj("精霊達を見つけた！\r精霊が") + std::to_string(s) + sj("増えた"));
    } else if (r <= 8) {
      int m = sat32(g.Random(g.my.lv) + 100LL);
      sat_add(g.my.money, m);
      msg(g, sj("お金") + std::to_string(m) + sj("円を手に入れた"));
    } else if (r == 9) {
      star_found(g);
    } else if (r == 10) {
      msg(g, nothing());
    } else {
      msg(g, sj("↓\r↓\r「天使の泉」"));
      msg(g, sj("Hp,Mpを回復した"));
      g.my.hp = g.my.max_hp;
      g.my.mp = g.my.max_mp;
    }
  }
  // No refresh here: the next one shows the gains.
  g.c("sira_b").visible = false;
}

void sira2_bClick(Game& g) {
  msg(g, sj("ジロジロ\r・・・・・・・・・・\r・・・・・・・・・・\r・・・・・・・・・・"));
  int r = g.Random(12);
  td& d = g.d;
  if (r <= 6) {
    if (d.pos < d.distance - 10) {
      msg(g, sj("『こっちに近道があるよ！』\r\r　　　　　　　　林より"));
      g.sleep_ms(500);
      int k = g.Random(10) + 10;
      // A shortcut stops one kilometre before the boss at the latest.
      if (sat32(d.pos + static_cast<long long>(k)) >= d.distance) k = d.distance - d.pos - 1;
      msg(g, std::to_string(k) + sj("Km先に進むことができた！"));
      sat_add(d.pos, k);
    } else {
      msg(g, sj("何も書いていなかった・・・・"));
    }
  } else if (r == 7) {
    msg(g, sj("『旅人よ、ここで療養すべし』\r\r　　　　　　　　林より"));
    g.sleep_ms(400);
    int j = g.Random(50) + 5;
    sat_add(g.my.jumyou, j);  // the refresh caps it at the maximum
    msg(g, sj("【寿命】が") + std::to_string(j) + sj("回復した！"));
  } else if (r <= 9) {
    msg(g, sj("『へのへのもへじ』\r\r　　　　　　　　林より"));
    g.sleep_ms(400);
    msg(g, sj("ただの落書きのようだ・・・・"));
  } else {
    msg(g, sj("『この近くに、「") + d.ex_name + sj("」がいるらしい』") + sj("\r\r") +
               sj("　　　　　　　　林より"));
    g.sleep_ms(400);
    g.w.extra_rate = 1;
  }
  g.c("sira2_b").visible = false;
}

}  // namespace seirei

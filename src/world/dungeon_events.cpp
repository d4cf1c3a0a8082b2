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

// Sums that saturate instead of wrapping.
int plus(int a, int b) {
  long long s = static_cast<long long>(a) + b;
  return static_cast<int>(std::clamp<long long>(s, INT_MIN, INT_MAX));
}

std::string num(int n) {
  return std::to_string(n);
}

bool owned(const Game& g, int i) {
  return g.my.flag[300 + i] == 1;
}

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
  for (int repeats = 0; !acceptable(i) || (owned(g, i) && repeats < 253); ++repeats) {
    if (repeats + 1 >= max_draws) return -1;
    i = first + g.Random(256);
  }
  return i;
}

// A hurtful outcome: the blink, the change, the refresh, then the message.
template <typename Change>
void hurt(Game& g, Change change, const std::string& text) {
  shock_flash(g);
  change();
  state_refresh(g);
  msg(g, text);
}

// The trap (divisor 2) and the trap box (divisor 3) spring alike.
void spring(Game& g, int div) {
  msg(g, sj("トラップ！！"));
  const std::string& name = g.my.name;
  bool big = div == 3;
  switch (g.Random(6)) {
    case 0:
      hurt(
          g, [&] { g.my.hp /= div; },
          name + (big ? sj("は足を大ケガした。") : sj("は足をケガした。")) + sj("\r↓\r") +
              (big ? sj("Hpが1/3になってしまった") : sj("Hpが半分になってしまった")));
      break;
    case 1:
      hurt(
          g, [&] { g.my.mp /= div; },
          name + (big ? sj("は頭を大ケガした。") : sj("は頭をケガした。")) + sj("\r↓\r") +
              (big ? sj("Mpが1/3になってしまった") : sj("Mpが半分になってしまった")));
      break;
    case 2:
      msg(g, name + sj("は素早くかわした。"));
      break;
    case 3:
      hurt(
          g, [&] { g.my.exp /= div; },
          name + (big ? sj("は腕を大ケガした。") : sj("は腕をケガした。")) + sj("\r↓\r") +
              (big ? sj("経験値が1/3になってしまった") : sj("経験値が半分になってしまった")));
      break;
    case 4: {
      int x = g.Random(90) + 10;
      if (big) x *= 2;
      // Money may fall below 0 here; the refresh sets it back to 0.
      hurt(
          g, [&] { g.my.money = plus(g.my.money, -x); },
          name + sj("はつまづいた。") + sj("\r↓\r") + sj("お金を") + num(x) +
              sj("円落としてしまった"));
      break;
    }
    default:
      hurt(
          g, [&] { g.my.seirei /= div; },
          name + (big ? sj("は胸を大ケガした。") : sj("は胸をケガした。")) + sj("\r↓\r") +
              (big ? sj("精霊達が2/3減少した") : sj("精霊達が半分減少した")));
      break;
  }
}

void star_found(Game& g) {
  g.my.star = plus(g.my.star, 1);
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
  spring(g, 2);
}

void d_wana_spring(Game& g) {
  g.c("d_wana_b").visible = false;
  spring(g, 3);
}

void wana_bClick(Game& g) {
  msg(g, sj("カチャカチャ\r↓\r↓\r↓"));
  if (g.Random(5) != 0) {
    msg(g, sj("↓\r↓\r↓\rワナの解除に成功した！"));
    g.my.exp = std::min(plus(g.my.exp, 10), 100);
    state_refresh(g);
    msg(g, sj("経験値を10取得した"));
  } else {
    // A failed disarm hurts but does not spring the trap.
    msg(g, sj("↓\r↓\r失敗！！"));
    shock_flash(g);
    g.my.hp = std::max(plus(g.my.hp, -10), 1);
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
    g.my.mp = std::max(plus(g.my.mp, -20), 1);
    state_refresh(g);
    msg(g, sj("Mpが20減った"));
  } else {
    msg(g, sj("↓\r↓\r↓\rトラップ箱の解除に成功した！"));
    int i = findable_item(g);
    if (i < 0 || owned(g, i)) {
      msg(g, nothing());
    } else {
      int r = g.Random(10);
      if (r <= 5) {
        g.my.flag[300 + i] = 1;
        msg(g, sj("【") + g.tab.item[i].name + sj("】を見つけた！"));
      } else if (r == 6) {
        int j = rare_item(g);
        if (j < 0) {
          msg(g, nothing());  // no rare row in the table at all
        } else if (owned(g, j)) {
          star_found(g);
        } else {
          g.my.flag[300 + j] = 1;
          msg(g, sj("レアitem＞\r【") + g.tab.item[j].name + sj("】を見つけた！"));
          point_add(g, 777, sj("レアItem!"));
        }
      } else if (r <= 8) {
        int half = g.Random(g.my.lv);
        int m = plus(plus(half, half), 100);
        g.my.money = plus(g.my.money, m);
        msg(g, sj("お金") + num(m) + sj("円を手に入れた！"));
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
  if (i < 0 || owned(g, i)) {
    msg(g, nothing());
  } else {
    int r = g.Random(12);
    if (r < 10) msg(g, sj("↓\r↓\r↓\r何かを発見した！"));
    if (r <= 5) {
      g.my.flag[300 + i] = 1;
      msg(g, sj("【") + g.tab.item[i].name + sj("】を手に入れた"));
    } else if (r == 6) {
      int s = plus(g.Random(g.my.lv), 5);
      g.my.seirei = plus(g.my.seirei, s);
      msg(g, sj("精霊達を見つけた！\r精霊が") + num(s) + sj("増えた"));
    } else if (r <= 8) {
      int m = plus(g.Random(g.my.lv), 100);
      g.my.money = plus(g.my.money, m);
      msg(g, sj("お金") + num(m) + sj("円を手に入れた"));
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
      if (plus(d.pos, k) >= d.distance) k = d.distance - d.pos - 1;
      msg(g, num(k) + sj("Km先に進むことができた！"));
      d.pos = plus(d.pos, k);
    } else {
      msg(g, sj("何も書いていなかった・・・・"));
    }
  } else if (r == 7) {
    msg(g, sj("『旅人よ、ここで療養すべし』\r\r　　　　　　　　林より"));
    g.sleep_ms(400);
    int j = g.Random(50) + 5;
    g.my.jumyou = plus(g.my.jumyou, j);  // the refresh caps it at the maximum
    msg(g, sj("【寿命】が") + num(j) + sj("回復した！"));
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

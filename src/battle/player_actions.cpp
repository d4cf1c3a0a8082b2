/*
 * Carries out the hero's chosen technique. player_act charges the cost, lets state_refresh settle
 * the record, then passes level and spirits through technique_act to the attack switch here or to
 * magic_special_act. The returned bool picks what follows: true starts the enemy phase, false runs
 * the defeat check. Effects find their enemy through w.target, so it must be set before a
 * single-target technique runs.
 */
#include "battle/player_actions.h"

#include <algorithm>
#include <string>

#include "battle/damage_status.h"
#include "battle/defeat_settlement.h"
#include "battle/magic_tokushu.h"
#include "battle/turn_flow.h"
#include "core/control_names.h"
#include "core/game.h"
#include "ui/message_line.h"
#include "ui/status_panel.h"

namespace seirei {

namespace {

// The target's attribute resists the attack: a third of it.
void resisted(Game& g, long long& u) {
  effect_down(g);
  msg(g, sj("あまり効かない"));
  // Integer division: a multiplier below 3 becomes 0 and only the caller's flat bonus is left.
  u /= 3;
}

// The target's attribute is weak to the attack: three times it.
void weak_to(Game& g, long long& u) {
  effect_up(g);
  msg(g, sj("効果増大"));
  u *= 3;
}

// The opening line's ending by menu: attack, magic, special and the secrets.
const std::string& opening_end(int t) {
  if ((t >= 8 && t <= 14) || t == 33) return sj("】を唱えた");
  if ((t >= 20 && t <= 24) || t == 34 || t == 35) return sj("】を使った");
  return sj("】で攻撃した");
}

// Effect of an attack technique; true when the turn goes straight to the enemies.
bool attack_act(Game& g, int t, int L, int S) {
  tmy& my = g.my;
  switch (t) {
    case 1: {  // でこぴん
      // 1LL makes the product 64-bit. S 45 and L 2 give (2 + 1) * 2 + 3 = 9, or 27 on a critical.
      long long b = (S / 20 + 1LL) * L + 3;
      if (g.Random(crit_n(g)) == 0) {
        msg(g, sj("でこぴんｸﾘﾃｨｶﾙ！"));
        b *= 3;
      }
      if (target_enemy(g).state == status::reflect) {
        msg(g, sj("でこぴんは反射された！"));
        my_damage(g, sat32(b));
      } else {
        enemy_damage(g, sat32(b));
      }
      my.dekopin = sat32(static_cast<long long>(my.dekopin) + 1);
      return false;
    }
    case 2: {  // 剣術
      long long b = (S / 10 + 1LL) * L + 5;
      if (g.Random(crit_n(g)) == 0) {
        msg(g, sj("剣ｸﾘﾃｨｶﾙ！"));
        b *= 3;
      }
      enemy_damage(g, sat32(b));
      return false;
    }
    case 3: {  // 弓矢狼
      long long u = S / 20 + 1;
      if (target_enemy(g).zokusei == 3) {
        resisted(g, u);
      } else if (target_enemy(g).zokusei == 4) {
        weak_to(g, u);
      }
      enemy_damage(g, sat32(u * L + 1));
      return false;
    }
    case 4: {  // 機械: no attribute or attack bonus
      long long u = my.lv / 3;
      if (target_enemy(g).zokusei == 0) {
        resisted(g, u);
      }
      const int amount = sat32(u * L + 5);
      hit_flash(g, g.w.target);
      // Taken off directly instead of through enemy_damage, so the message shows exactly what was
      // subtracted: lv 30 at L 2 gives 10 * 2 + 5 = 25.
      target_enemy(g).hp = sat32(static_cast<long long>(target_enemy(g).hp) - amount);
      state_refresh(g);
      msg(g, std::to_string(amount) + sj("ダメージ与えた"));
      return false;
    }
    case 5: {  // けもの
      long long u = S / 15 + 1;
      if (target_enemy(g).zokusei == 3) {
        weak_to(g, u);
      } else if (target_enemy(g).zokusei == 4) {
        resisted(g, u);
      }
      enemy_damage(g, sat32(u * L + 1));
      if (g.Random(3) == 0) {
        my.state = status::berserk;
        msg(g, my.name + sj("は凶暴化した"));
      }
      return false;
    }
    case 6:     // スターソード: the sun resists
    case 32: {  // シルヴィア剣: the plain resist
      const int resist = t == 6 ? 1 : 0;
      const int u = sat32((S / (t == 6 ? 20 : 15) + 1LL) * L + 5);
      for (int k = 1; k <= 4; ++k) {
        if (g.enemy[k].hp <= 0) continue;
        // enemy_damage takes no slot, so each living enemy is made the target in turn.
        g.w.target = k;
        enemy_damage(g, g.enemy[k].zokusei == resist ? u / 3 : u);
      }
      return false;
    }
    case 7: {  // ビンタ
      msg(g, sj("電光石火ホトバシル"));
      SpeedFor fast(g, 300);
      const long long u = S / 50 + 1;
      // L 3 gives 2 to 4 blows. Each costs a spirit even when it misses, while u keeps the
      // strength from before the first.
      const int hits = g.Random(L) + 2;
      const bool slap_back = target_enemy(g).job == 24;
      if (slap_back) {
        msg(g, target_enemy(g).name + sj("＞【ビンタ返し!!】"));
        g.sleep_ms(150);
      }
      for (int i = 0; i < hits; ++i) {
        my.seirei = sat32(static_cast<long long>(my.seirei) - 1);  // no floor here
        const int v = sat32(g.Random(8) + u * L);
        if (g.Random(10) == 0) {
          msg(g, sj("ミスした"));
        } else if (slap_back) {
          my_damage(g, v);
          if (my.hp < 1) {
            my.hp = 1;
            state_refresh(g);
          }
        } else {
          enemy_damage(g, v);
        }
      }
      return false;
    }
    case 30: {  // タマネギ剣
      long long b = (S / 10 + 1LL) * L + 5;
      if (g.Random(20) == 0) {
        msg(g, sj("タマネギｸﾘﾃｨｶﾙ！"));
        b *= 3;
      }
      enemy_damage(g, sat32(b));
      if (g.Random(3) == 0) {
        msg(g, sj("＞タマネギ登場\r↓\r↓\r↓"));
        target_enemy(g).state = status::sleep;
        msg(g, sj("↓\r↓\r↓\r敵を眠らせた！"));
      }
      return false;
    }
    case 31: {  // 暗黒弓矢狼: the hero pays with Hp
      long long u = S / 5 + 1;
      if (target_enemy(g).zokusei == 4) {
        weak_to(g, u);
      }
      const int o = sat32(u * L + 5);
      enemy_damage(g, o);
      // Follows the strength handed to enemy_damage: S 50 and L 3 without the weakness give o = 11
      // * 3 + 5 = 38 and a cost of 8.
      const int cost = o / 5 + 1;
      my.hp = sat32(static_cast<long long>(my.hp) - cost);  // no floor
      shock_flash(g);
      state_refresh(g);
      msg(g, sj("暗黒の契約\r････") + std::to_string(cost) + sj("のダメージを受けた"));
      return false;
    }
    case 34: {  // 奥義ビンタ・キングダム
      SpeedFor fast(g, 50);
      msg(g, sj("ビンタ>\r奥義ビンタ・キングダム"));
      const int hits = g.Random(6) + 2;
      for (int i = 0; i < hits; ++i) {
        const long long v = g.Random(5) + S / 7 + 1;
        hit_flash(g, g.w.target);
        // S 70 gives v from 11 to 15, so one round takes 44 to 60 Hp, listed as four equal hits. L
        // plays no part.
        target_enemy(g).hp = sat32(target_enemy(g).hp - 4 * v);
        state_refresh(g);
        std::string line;
        for (int j = 0; j < 4; ++j) {
          if (j) line += "\r";
          line += std::to_string(v) + sj("ダメージ与えた");
        }
        msg(g, line);
      }
      g.c("w34").visible = false;
      return false;
    }
    case 35: {  // 奥義ライジンでこぴん
      msg(g, sj("でこぴん>\r奥義ライジンでこぴん"));
      const int b = sat32(((S / 20 + 10LL) * L + 3) * 4);
      if (target_enemy(g).state == status::reflect) {
        msg(g, sj("奥義ライジンでこぴんは反射された！"));
        my_damage(g, b);
      } else {
        enemy_damage(g, b);
      }
      g.c("w35").visible = false;
      // The count must pass 33 again before use alone brings w35 back.
      my.dekopin = 0;
      return false;
    }
    default:
      return false;
  }
}

}  // namespace

void player_act(Game& g) {
  tmy& my = g.my;
  const int t = g.w.waza_no;
  // Also keeps the flag and table indexes below in range; waza_no starts at 0, which is no
  // technique.
  if (t < 1 || t > 35) return;

  g.c(names::e_who_box).visible = false;
  if (vcl::Control* m = g.form.find("mark")) {
    m->left = -100;
    m->top = -100;
  }
  byte& exp = my.flag[2 * t + 1];
  // Held at 255, since the byte would otherwise wrap to 0.
  if (exp < 255) ++exp;
  // Each technique has ten rows, one per level; the cost comes from the first at every level, the
  // same row w1Click checks.
  const tmagic& row = g.tab.magic[(t - 1) * 10];
  my.mp = sat32(static_cast<long long>(my.mp) - row.mp);
  // Both 2 and 1 end at 1, so the effect gets at least one spirit.
  my.seirei = my.seirei <= 2 ? 1 : my.seirei - 1;
  const int S = my.seirei;  // the spirits as paid, before the refresh clamps them
  state_refresh(g);

  const int L = my.flag[2 * t];  // after the refresh: a full exp byte has raised it
  // Clamped for the name lookup only; the effect gets L as it is. Technique 3 at level 4 reads row
  // 20 + 3 = 23.
  const int row_l = std::clamp(L, 1, 10) - 1;
  msg(g, sj("【") + g.tab.magic[(t - 1) * 10 + row_l].name + opening_end(t));

  if (technique_act(g, t, L, S))
    enemy_phase(g);
  else
    defeat_check(g);
}

bool technique_act(Game& g, int t, int L, int S) {
  const bool magic = (t >= 8 && t <= 14) || t == 33 || (t >= 20 && t <= 24);
  return magic ? magic_special_act(g, t, L, S) : attack_act(g, t, L, S);
}

int crit_n(Game& g) {
  // Luck 35 gives 10 - 3 = 7, one chance in seven; from luck 80 on it stays at 2, so a critical is
  // never certain.
  return std::max(2, 10 - g.my.luck / 10);
}

int random_item(Game& g) {
  // Redraws past empty rows, and past owned items for a while. A table with
  // no named row at all gives -1 instead of drawing for ever.
  constexpr int max_draws = 4096;
  int i = g.Random(252);
  int tries = 0;
  while (true) {
    const bool unnamed = g.tab.item[i].name.empty();
    const bool owned = g.my.owns(i);
    // Only an unnamed draw can end in -1; callers must check for it before using it as an index.
    if (unnamed && tries >= max_draws) return -1;
    // Owned items are refused for the first 254 draws and accepted after that, so a hero who owns
    // every named item still gets one.
    if (!unnamed && !(owned && tries <= 253)) return i;
    i = g.Random(253);
    ++tries;
  }
}

int success_pct(int L) {
  static constexpr int pct[] = {10, 11, 12, 14, 16, 20, 25, 33, 40, 60};
  return L >= 1 && L <= 10 ? pct[L - 1] : 0;
}

}  // namespace seirei

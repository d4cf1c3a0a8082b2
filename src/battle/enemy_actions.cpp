/*
 * Plays an enemy's whole action: status rule, choice of a move, the move itself, then the next
 * phase or the hero's death. The enemy's kind picks a row of a weighted table, and a Move object
 * carries out the chosen number against the shared game state. A move returns true when the turn
 * simply passes, which skips the death check; otherwise the hero's Hp decides. The spirit cost is
 * taken before the Move is built, because the object keeps its own copy of spirits and level.
 * Death applies its losses, revives the hero and ends the battle.
 */
#include "battle/enemy_actions.h"

#include <array>
#include <climits>
#include <string>
#include <vector>

#include "battle/battle_end.h"
#include "battle/damage_status.h"
#include "battle/encounter_setup.h"
#include "battle/turn_flow.h"
#include "core/game.h"
#include "ui/message_line.h"
#include "ui/status_panel.h"

namespace seirei {

namespace {

// The move each kind picks, by the draw: kinds[job][draw]. -1 marks the draw
// of kind 27 that is the robot's own move for the robot and 18 for others.
const std::vector<std::vector<int>>& kinds() {
  // Odds are set by repetition: row 0 has nine 0s, one 1 and one 6, so the basic flick comes nine
  // times in eleven. Rows may differ in length because the draw uses the row's own size. A new
  // kind needs a row here and a higher limit in make_one.
  static const std::vector<std::vector<int>> table = {
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 6},                                            // 0
      {0, 0, 0, 0, 23, 23, 23, 23, 23, 1, 6},                                       // 1
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 6, 13},                                        // 2
      {0, 0, 0, 0, 0, 0, 15, 15, 13, 1, 6},                                         // 3
      {0, 0, 0, 14, 14, 14, 14, 14, 14, 1, 6},                                      // 4
      {0, 0, 0, 0, 2, 2, 2, 8, 0, 1, 6},                                            // 5
      {0, 0, 0, 0, 0, 7, 7, 7, 7, 1, 6},                                            // 6
      {0, 0, 0, 0, 0, 25, 25, 25, 21, 18, 6},                                       // 7
      {0, 0, 0, 3, 3, 15, 15, 13, 13, 1, 6},                                        // 8
      {4, 0, 0, 0, 0, 0, 0, 0, 0, 1, 6},                                            // 9
      {18, 18, 9, 2, 0, 0, 0, 0, 0, 1, 6},                                          // 10
      {3, 8, 8, 12, 21, 0, 0, 0, 0, 1, 6},                                          // 11
      {17, 17, 17, 20, 13, 0, 0, 0, 0, 1, 6},                                       // 12
      {0, 0, 1, 6, 4, 4, 24, 20, 26},                                               // 13
      {7, 8, 9, 10, 11, 12, 0, 0, 0, 6, 6},                                         // 14
      {5, 5, 10, 10, 11, 4, 0, 0, 0, 1, 6, 38, 38},                                 // 15
      {13, 13, 21, 18, 18, 18, 19, 0, 0, 1, 6, 37, 37},                             // 16
      {7, 7, 13, 13, 17, 17, 17, 20, 0, 0, 6},                                      // 17
      {4, 4, 12, 14, 15, 0, 0, 0, 0, 1, 6},                                         // 18
      {4, 4, 19, 19, 19, 0, 0, 0, 0, 1, 6},                                         // 19
      {20, 20, 4, 16, 16, 23, 0, 0, 0, 1, 6, 30, 33},                               // 20
      {4, 4, 20, 20, 0, 0, 0, 0, 0, 1, 6, 34},                                      // 21
      {24, 24, 20, 20, 0, 0, 0, 25, 26, 1, 6, 37},                                  // 22
      {3, 3, 16, 16, 0, 0, 0, 0, 0, 1, 6},                                          // 23
      {0,  1, 3, 7, 8, 10, 11, 12, 21, 14, 16, 17, 18, 19, 20, 22, 22, 22, 22, 22,  //
       29, 29},                                                                     // 24
      {1, 23, 26, 6, 1, 25, 24, 27, 28},                                            // 25
      {0, 1, 23, 30, 31, 0, 0, 0, 0},                                               // 26
      {23, 14, 4, 0, -1, 12, 35, 33},                                               // 27
      {0, 5, 14, 35, 0},                                                            // 28
      {0, 36, 25, 10, 0},                                                           // 29
      {0, 10, 11, 12, 34, 23},                                                      // 30
      {0, 30, 4, 33, 6, 34, 16, 23},                                                // 31
      {1, 1, 1, 1, 1, 13, 34, 6},                                                   // 32
      {26, 26, 26, 26, 20, 34, 34, 38},                                             // 33
  };
  return table;
}

// One enemy's move. The caster is enemy[k]; s its spirits after paying for
// the action, l its level.
class Move {
 public:
  Move(Game& g, int k) : g(g), k(k), e(g.enemy[k]), s(e.seirei), l(e.lv) {}

  // True when the move passed the turn (no death check after it).
  bool run(int m);

 private:
  Game& g;
  int k;
  // e has to be declared before s and l: members are initialised in declaration order, and both
  // copies are read through it. Later changes to e.seirei do not alter s, so formulas keep the
  // value from the start of the move.
  tenemy& e;
  int s, l;

  const std::string& hero() const { return g.my.name; }
  void show(const std::string& text) { msg(g, text); }
  void refresh() { state_refresh(g); }

  // Opening line and cast effect, then the Mp; false when the caster is short.
  bool pay(std::string_view opening, int cost) {
    if (!opening.empty()) show(sj(opening));
    // The line and the flash come before the Mp test, so a caster who falls short is still seen
    // trying. Callers then return true and the turn passes.
    cast_flash(g);
    if (e.mp < cost) {
      show(sj("Mpが足らなかった"));
      return false;
    }
    e.mp -= cost;
    return true;
  }

  // The でこぴん family: a hero behind a magic wall turns it back on the
  // caster, who is left at 1 Hp at the least.
  void flick(int d) {
    if (g.my.state == status::reflect) {
      show(sj("でこぴんを反射した！"));
      hit_flash(g, k);
      // With 8 Hp left and d = 12 the caster takes 7 and stays at 1. The reflected blow thus never
      // leaves a defeat to settle.
      if (static_cast<long long>(e.hp) - d <= 0) d = e.hp - 1;
      e.hp -= d;
      refresh();
      show(std::to_string(d) + sj("ダメージ与えた"));
    } else {
      my_damage(g, d);
    }
  }

  // Damage that skips my_damage: no bonus, no defence, no minimum.
  void direct(int d) {
    // There is no floor, so Hp may fall below 0; enemy_act looks at it once the move has returned.
    g.my.hp = sat32(static_cast<long long>(g.my.hp) - d);
    shock_flash(g);
    refresh();
  }

  // A status move on the hero: it takes `state` when the draw hit, else dodges.
  void inflict(bool hit, int state, std::string_view took) {
    if (hit) {
      // The hero holds a single state, so a new affliction replaces the current one, even a
      // helpful one such as healing.
      g.my.state = state;
      show(hero() + sj(took));
    } else {
      show(hero() + sj("は攻撃をかわした"));
    }
  }

  // Slot t gains h Hp (uncapped: the status refresh holds it at its
  // maximum); with `cure` its status is cleared too.
  void heal(tenemy& t, int h, bool cure) {
    t.hp = sat32(static_cast<long long>(t.hp) + h);
    std::string line = t.name + sj("のHpが") + std::to_string(h) + sj("回復した");
    if (cure) {
      t.state = status::none;
      line += "\r" + sj("ステータス異常が治った");
    }
    show(line);
  }
  // The heal of one slot, the one in target.
  void heal_one(int h, bool cure) {
    // target has to be set before the call. It picks both the quadrant of the blue bar and the
    // slot that gains Hp.
    heal_effect(g);
    heal(g.enemy[g.w.target], h, cure);
  }

  void fallen_angel_water();
  void googoo();
  void robot();
};

// The true results are the turns that pass: too little Mp, the miss of move 6, a failed move 19,
// and moves 26 and 27. The rest return false so that enemy_act checks whether the hero still
// stands.
bool Move::run(int m) {
  switch (m) {
    case 0:
      show(sj("でこぴん>Lv1でこぴん"));
      // With s = 30 and l = 10 this is (2 + 10) / 4 + 1 plus 0..1, so 4..5 before my_damage
      // applies the defences.
      flick(sat32(g.Random(2) + (s / 15 + static_cast<long long>(l)) / 4 + 1));
      return false;
    case 1:
      show(sj("でこぴん>でこぴんｸﾘﾃｨｶﾙ"));
      // The critical flick is not divided: the same caster gives 2 + 10 + 6 plus 0..1, so 18..19.
      flick(sat32(g.Random(2) + s / 15 + static_cast<long long>(l) + 6));
      return false;
    case 2:
      if (!pay("魔術>天使の雫", 2)) return true;
      {
        int h = sat32(g.Random(2) + s / 15 + static_cast<long long>(l));
        // The draw covers all living slots, so the caster may well heal itself.
        g.w.target = random_enemy(g);
        heal_one(h, false);
      }
      return false;
    case 3:
      if (!pay("魔術>天使の水", 2)) return true;
      {
        int h = sat32(g.Random(2) + s / 10 + static_cast<long long>(l));
        g.w.target = random_enemy(g);
        heal_one(h, true);
      }
      return false;
    case 4:
      if (!pay("魔術>堕天使の水", 2)) return true;
      fallen_angel_water();
      return false;
    case 5:
      if (!pay("魔術>神の御水", 3)) return true;
      g.w.target = random_enemy(g);
      // The amount is the caster's maximum Hp, not the target's, so a weak caster may not fill a
      // strong ally.
      heal_one(e.max_hp, true);
      return false;
    case 6:
      show(sj("でこぴん>Lv1でこぴん\r\rミスした"));
      return true;
    case 7:
      if (!pay("猫召喚>アリラン", 2)) return true;
      // The raw numbers 1, 2, 3, 6, 7 and 8 passed to inflict end up in my.state, which
      // my_state_turn compares with the status constants, so the two must agree. A draw of 4 hits
      // three times in four, a draw of 3 two times in three.
      inflict(g.Random(4) != 0, 2, "は毒に犯された");
      return false;
    case 8:
      if (!pay("猫召喚>白川冷子", 3)) return true;
      inflict(g.Random(4) != 0, 1, "は眠ってしまった");
      return false;
    case 9:
      if (!pay("猫召喚>ｶﾞﾆｭﾒｰﾄ", 7)) return true;
      inflict(g.Random(3) != 0, 3, "は石化してしまった");
      return false;
    case 10:
      if (!pay("猫召喚>ミルテ", 2)) return true;
      if (g.Random(4) != 0) {
        g.w.target = random_enemy(g);
        tenemy& t = g.enemy[g.w.target];
        // No Hp is given now; the gain comes from enemy_state_turn when the target's own turn
        // starts.
        t.state = status::healing;
        show(t.name + sj("は癒し状態になった"));
      } else {
        show(e.name + sj("は召喚に失敗した"));
      }
      return false;
    case 11:
      if (!pay("猫召喚>林", 5)) return true;
      inflict(g.Random(3) != 0, 6, "は攻撃を封印されてしまった");
      return false;
    case 12:
      if (!pay("猫召喚>ﾋﾞｳﾞｧﾙﾃﾞｨ竹原", 5)) return true;
      inflict(g.Random(3) != 0, 7, "は魔法を封印されてしまった");
      return false;
    case 13:
      if (!pay("獣>無想", 2)) return true;
      if (g.Random(7) != 0) {
        // This sets the state alone. The rise in spirits starts with the caster's next turn in
        // enemy_state_turn.
        e.state = status::berserk;
        show(e.name + sj("は凶暴化した"));
      } else {
        show(e.name + sj("は失敗した"));
      }
      return false;
    case 14: {
      show(sj("機械>トロッコ銃"));
      // Level 10 gives 10..11 damage, and the hero's defence does not reduce it.
      int d = sat32(g.Random(2) + static_cast<long long>(l));
      direct(d);
      show(std::to_string(d) + sj("のダメージを受けた"));
      return false;
    }
    case 15: {
      show(sj("スターソード>ブッカ・ブー刀"));
      // This blow hits spirits instead of Hp: s = 50 and l = 10 take away 12..13.
      int d = sat32(g.Random(2) + s / 25 + static_cast<long long>(l));
      g.my.seirei = sat32(static_cast<long long>(g.my.seirei) - d);  // the refresh keeps 1
      shock_flash(g);
      show(sj("精霊が") + std::to_string(d) + sj("削られた"));
      return false;
    }
    case 16: {
      if (!pay("占星術>光り輝く星", 3)) return true;
      // quick lives until the end of the case, so it covers every star of the shower.
      SpeedFor quick(g, 200);
      int stars = g.Random(4) + 1;
      for (int i = 0; i < stars; ++i) {
        // Each of the 1..4 stars draws its own damage. With s = 30 and l = 10 the sum 0..9 + 1 +
        // 10 is quartered to 2..5.
        int d = sat32((g.Random(s / 3) + s / 25 + static_cast<long long>(l)) / 4);
        direct(d);
        show(sj("星が降る\r") + std::to_string(d) + sj("ダメージ受けた"));
      }
      return false;
    }
    case 17: {
      if (!pay("竜言語魔法>ダークドラゴン", 2)) return true;
      // The damage equals what the caster has lost: 40 of 100 Hp left means 60. A hero with 50 Hp
      // takes 49 and keeps 1, and an unhurt caster does nothing.
      int d = sat32(static_cast<long long>(e.max_hp) - e.hp);
      if (static_cast<long long>(g.my.hp) - d <= 0) d = sat32(static_cast<long long>(g.my.hp) - 1);
      direct(d);
      show(e.name + sj("のダメージ分") + std::to_string(d) + sj("ダメージ受けた"));
      return false;
    }
    case 18: {
      if (!pay("禁呪>ネクロマンス", 3)) return true;
      // With s = 40 and l = 11 the drain is (4 + 11 + 6) / 3 = 7, taken from the hero and given to
      // the caster.
      int d = sat32((s / 10 + static_cast<long long>(l) + 6) / 3);
      g.my.hp = sat32(static_cast<long long>(g.my.hp) - d);
      // The caster becomes the target so that the blue bar rises over its own quadrant.
      g.w.target = k;
      heal_effect(g);
      e.hp = sat32(static_cast<long long>(e.hp) + d);
      shock_flash(g);
      show(std::to_string(d) + sj("のダメージを吸い取られた"));
      return false;
    }
    case 19: {
      if (!pay("ｍ法>月光", 3)) return true;
      // Entry r is 100 / (r + 1) rounded down, matching the test below, which succeeds one time in
      // r + 1. At r = 3 the line shows 25 and the draw is one in four.
      static constexpr std::array<int, 10> pct = {100, 50, 33, 25, 20, 16, 14, 12, 11, 10};
      int r = g.Random(10);
      show(sj("成功確率") + std::to_string(pct[r]) + sj("％") + sj("\r↓\r↓\r↓"));
      if (g.Random(r + 1) == 0) {
        g.my.hp /= 2;
        shock_flash(g);
        show(sj("↓\r↓\r") + hero() + sj("のHpが1/2にされた！"));
        return false;
      }
      show(sj("↓\r↓\r失敗した"));
      return true;
    }
    case 20: {
      if (!pay("妖精術>インプ", 5)) return true;
      show(sj("精霊【") + e.seirei_name + sj("】達の妖精力が爆発する"));
      // The blast goes through my_damage, so defences count. It is computed from s, and the caster
      // then keeps a quarter: 41 spirits fall to 10 and the message reports 31.
      my_damage(g, sat32(g.Random(2) + static_cast<long long>(s) + 6));
      e.seirei = s / 4;
      refresh();
      show(e.name + sj("の精霊が") + std::to_string(s - s / 4) + sj("減少した"));
      if (g.Random(3) == 0) {
        g.my.state = status::healing;
        show(hero() + sj("は癒し状態になった"));
      }
      return false;
    }
    case 21:
      if (!pay("猫召喚>アーサー", 4)) return true;
      inflict(g.Random(3) != 0, 8, "は混乱してしまった");
      return false;
    case 22: {
      show(sj("ビンタ>真ビンタ"));
      SpeedFor quick(g, 150);
      int hits = g.Random(7) + 1;
      for (int i = 0; i < hits; ++i) {
        // Each of the 1..7 slaps is small: s = 50 and l = 10 give (0..4 + 2 + 10) / 4, so 3..4,
        // with no defence applied.
        int d = sat32((g.Random(5) + s / 25 + static_cast<long long>(l)) / 4);
        direct(d);
        show(std::to_string(d) + sj("ダメージ受けた"));
      }
      return false;
    }
    case 23:
      show(sj("でこぴん>Lv2でこぴん"));
      // Half the sum instead of a quarter: s = 30 and l = 10 give 7..8.
      flick(sat32(g.Random(2) + (s / 15 + static_cast<long long>(l)) / 2 + 1));
      return false;
    case 24: {
      if (!pay("魔術>女神達の水", 4)) return true;
      int h = sat32(g.Random(2) + s / 15 + static_cast<long long>(l));
      // Target 0 makes the heal bar sweep the whole picture, as the healing reaches every living
      // slot. The fallen are skipped, so this move does not revive.
      g.w.target = 0;
      heal_effect(g);
      for (int j = 1; j <= 4; ++j)
        if (g.enemy[j].hp >= 1) heal(g.enemy[j], h, true);
      return false;
    }
    case 25: {
      if (!pay("禁呪＞ブラッディー", 1)) return true;
      shock_flash(g);
      // With max_mp 30 the drain is 5 plus 0..5. It is based on the maximum, so it does not shrink
      // as the hero's Mp runs low.
      int d = g.Random(6) + g.my.max_mp / 6;
      g.my.mp = sat32(static_cast<long long>(g.my.mp) - d);  // the refresh floors it at 0
      show(sj("Mpが") + std::to_string(d) + sj("吸い取られた"));
      e.mp = sat32(static_cast<long long>(e.mp) + d);
      g.w.target = k;
      heal_effect(g);
      return false;
    }
    case 26:
      show(e.name + sj("は何もしなかった"));
      return true;
    case 27:
      show(e.name + sj("はニコッと笑った"));
      // The gain is lasting help: z_water adds to the hero's blows on attribute 1 and guards
      // against attribute 2.
      g.my.z_water += 1;
      show(sj("属性<水>を1上げてくれた"));
      g.sleep_ms(100);
      return true;
    case 28:
      googoo();
      return false;
    case 29: {
      show(sj("ビンタ>\r奥義ビンタ・キングダム"));
      SpeedFor quick(g, 50);
      int hits = g.Random(7) + 1;
      for (int i = 0; i < hits; ++i) {
        // v is one quarter of the blow. With s = 50 it is 5..9, so each hit takes 20..36 in a
        // single step while the message repeats the smaller number four times.
        int v = sat32(g.Random(5) + static_cast<long long>(s / 10));
        direct(sat32(4LL * v));
        std::string line = std::to_string(v) + sj("ダメージ受けた");
        show(line + "\r" + line + "\r" + line + "\r" + line);
      }
      return false;
    }
    case 30:
      // The empty opening makes pay skip its line; the flash and the cost of 2 Mp still apply.
      if (!pay("", 2)) return true;
      e.state = status::reflect;
      show(e.name + sj("は魔法の壁に包まれた"));
      return false;
    case 31:
      show(sj("でこぴん>\r奥義ライジンでこぴん"));
      // The strongest of the flicks: s = 30 and l = 10 give 10 + 10 + 1 plus 0..1, so 21..22.
      flick(sat32(g.Random(2) + s / 3 + static_cast<long long>(l) + 1));
      return false;
    case 32:
      robot();
      return false;
    case 33: {
      if (!pay("魔術>大いなる流れ", 10)) return true;
      // A quarter of the caster's maximum is added to the target's maximum. Current Hp stays as it
      // is, so the new room has to be healed up.
      int gain = e.max_hp / 4;
      g.w.target = random_enemy(g);
      heal_effect(g);
      tenemy& t = g.enemy[g.w.target];
      t.max_hp = sat32(static_cast<long long>(t.max_hp) + gain);
      show(t.name + sj("の最大Hpが") + std::to_string(gain) + sj("増幅した"));
      return false;
    }
    case 34: {
      if (!pay("禁呪＞ｳﾞｧﾝﾊﾟｲｱｽﾋﾟﾘﾁｭｱ", 1)) return true;
      // The third is rounded down: 100 spirits lose 33 and keep 67, while 1 or 2 spirits lose
      // nothing.
      int q = g.my.seirei / 3;
      g.my.seirei -= q;
      e.seirei = sat32(static_cast<long long>(e.seirei) + q);
      shock_flash(g);
      show(sj("精霊が") + std::to_string(q) + sj("奪われた！"));
      return false;
    }
    case 35: {
      show(sj("機械>ミサイル"));
      // One and a half times the level: level 10 gives 15..16, past any defence.
      int d = sat32(g.Random(2) + l / 2 + static_cast<long long>(l));
      direct(d);
      show(std::to_string(d) + sj("のダメージを受けた"));
      return false;
    }
    case 36:
      if (!pay("＞ダンス", 6)) return true;
      switch (g.Random(5)) {
        case 0:
          show(sj("【攻撃力】を1下げられた！"));
          // Attack and defence stop at 0; without the test they would turn negative and weaken the
          // formulas that add or subtract them.
          if (g.my.atk > 0) g.my.atk -= 1;
          break;
        case 1:
          show(sj("【防御力】を1下げられた！"));
          if (g.my.def > 0) g.my.def -= 1;
          break;
        case 2:
          show(sj("Ｍｐを1/5にさせられた！"));
          g.my.mp /= 5;
          break;
        case 3:
          show(sj("Ｈｐを1/3にさせられた！"));
          // Integer division takes 1 or 2 Hp to 0, so this dance can kill. The false result below
          // lets enemy_act notice.
          g.my.hp /= 3;
          break;
        default:
          show(sj("・・・・つまづいた！失敗したようだ"));
          break;
      }
      return false;
    case 37:
    case 38: {
      bool devil = m == 37;
      if (!pay(devil ? "＞悪魔のささやき" : "＞天使のささやき", 4)) return true;
      show(sj(devil ? "Your<魔>×10のダメージ\r↓\r↓\r↓\r↓" : "Your<天使>×10のダメージ\r↓\r↓\r↓\r↓"));
      g.sleep_ms(100);
      // The hero's own attribute is turned against him: a value of 4 costs 40 Hp, with no defence
      // applied.
      int d = sat32(10LL * (devil ? g.my.z_ma : g.my.z_ten));
      direct(d);
      show(sj("↓\r↓\r↓\r") + std::to_string(d) + sj("ダメージ受けた"));
      return false;
    }
    default:  // no such move: the kind's basic flick
      // An unknown number falls back to move 0, which returns at once, so the recursion is one
      // level deep.
      return run(0);
  }
}

// 堕天使の水: heals, revives a fallen enemy, or calls a ghost into an empty slot.
void Move::fallen_angel_water() {
  // With s = 30 and l = 10 the heal is 16..17; it is used only when the drawn slot is alive.
  int h = sat32(g.Random(2) + s / 5 + static_cast<long long>(l));
  int t = g.Random(4) + 1;  // any slot, living or not
  g.w.target = t;
  heal_effect(g);
  tenemy& x = g.enemy[t];
  if (x.hp >= 1) {
    heal(x, h, true);
  } else if (!x.name.empty()) {
    // A slot closed by settle has 0 Hp, so the enemy rises with 0 + 0 + 1 = 1.
    x.hp = sat32(static_cast<long long>(x.hp) + x.hp / 5 + 1);  // far below 0: no wrap
    // Leaving the dead state puts the enemy back into play: defeat_check will settle it again,
    // rewards included, when it falls once more.
    x.state = status::none;
    show(x.name + sj("が生き返った"));
    // settle draws the fallen picture from bak5, so the slot's own holder still has the enemy's
    // picture to zoom back in.
    enemy_zoom(g, t, enemy_pic(g, t));
  } else {
    // The ghost gets level 0..49 and 20..119 Hp, regardless of the hero's level. Its name makes
    // the slot count as occupied for defeat_check and for a later revival.
    x.lv = g.Random(50);
    x.name = sj("人魂");
    x.seirei_name = sj("冥界の杖");
    x.seirei = g.Random(100);
    // Kind 22 decides which row of the move table the ghost draws from.
    x.job = 22;
    x.max_mp = g.Random(100);
    x.max_hp = g.Random(100) + 20;
    x.mp = x.max_mp;
    x.hp = x.max_hp;
    x.state = status::none;
    show(sj("【人魂】を召喚した"));
    load_enemy_pic(g, t, "ghost.bmp");  // a missing picture is ignored
    enemy_zoom(g, t, enemy_pic(g, t));
  }
}

// グーグー gives to a friend of its kind and punches everyone else.
void Move::googoo() {
  // Classes 5 and 6 get a present instead of a blow; for them the move does no harm at all.
  if (g.my.job != 5 && g.my.job != 6) {
    show(sj("グーグーパンチ！"));
    my_damage(g, sat32(g.Random(2) + s / 15 + static_cast<long long>(l)));
    return;
  }
  switch (g.Random(3)) {
    case 0:
      show(e.name + sj("「グーグー♪」"));
      g.my.money = sat32(static_cast<long long>(g.my.money) + 500);
      show(sj("何故かお金を500円くれた"));
      g.sleep_ms(200);
      break;
    case 1:
      show(e.name + sj("「君、グーグーの友達！」"));
      g.my.mp = sat32(static_cast<long long>(g.my.mp) + g.my.max_mp / 10);
      show(sj("Ｍｐを少し回復してくれた"));
      g.sleep_ms(200);
      break;
    default: {
      show(e.name + sj("「グーグーの宝物あげる☆"));
      int gift = 305;
      if (g.my.owns(305)) {
        // Once item 305 is owned, numbers 0..255 are redrawn until one is named and not yet owned.
        // The cap on tries ends the search for a hero who owns nearly everything.
        gift = g.Random(256);
        for (int tries = 0; tries < 256 && (g.my.owns(gift) || g.tab.item[gift].name.empty());
             ++tries)
          gift = g.Random(256);
      }
      const titem& it = g.tab.item[gift];
      // The search may have stopped at its cap, so the pick is tested again. If it fails, the hero
      // gets a star, which raises the money from each later defeat by 1.
      if (!it.name.empty() && !g.my.owns(gift)) {
        g.my.give(gift);
        show(sj("【") + it.name + sj("】をもらった！"));
        g.sleep_ms(300);
      } else {
        g.my.star += 1;
        show(sj("星を1つもらった"));
        g.sleep_ms(200);
      }
      break;
    }
  }
}

// The robot's own move: a glitch, a time stop, or the hero's spirits rebelling.
void Move::robot() {
  switch (g.Random(3)) {
    case 0:
      show(sj("＞バグ"));
      show(sj("ﾊｼﾞﾒﾛﾎﾞ「％★＊＆４￥◎×」"));
      break;
    case 1: {
      show(sj("＞タイムストップ"));
      g.sleep_ms(200);
      std::string dots;
      for (int i = 0; i < 50; ++i) dots += sj("・");
      show(dots);
      g.sleep_ms(500);
      // s / 2 is taken first, so an odd value loses its half: 41 spirits become 60.
      e.seirei = sat32(static_cast<long long>(s / 2) * 3);
      show(e.name + sj("の精霊が１．５倍になっていた！"));
      refresh();
      break;
    }
    default: {
      show(sj("＞ｽﾋﾟﾘﾁｭｱﾙ･ﾘﾍﾞﾘｵﾝ"));
      show(hero() + sj("の精霊達が裏切った！"));
      // The blow starts from half the hero's Hp and gets the usual bonuses of enemy_damage. It
      // lands on whichever slot was last put in target, since this move does not choose one.
      enemy_damage(g, g.my.hp / 2);  // on the slot in target
      // A quarter of the spirits, rounded down, is lost: 100 leave 75, and fewer than 4 lose none.
      int q = g.my.seirei / 4;
      g.my.seirei -= q;
      refresh();
      show(sj("精霊が") + std::to_string(q) + sj("消滅した････"));
      break;
    }
  }
}

}  // namespace

int enemy_move_choice(Game& g, int job, std::string_view name) {
  const auto& table = kinds();
  // Ordinary enemies are rolled below 34, but a boss or Extra enemy brings its kind from the
  // destination's data, so anything outside the table falls back to the basic flick.
  if (job < 0 || job >= static_cast<int>(table.size())) return 0;
  const std::vector<int>& row = table[job];
  int m = row[g.Random(static_cast<int>(row.size()))];
  if (m == -1) m = name == sj("ﾊｼﾞﾒﾛﾎﾞｯﾄ") ? 32 : 18;
  return m;
}

bool enemy_move(Game& g, int k, int m) {
  return Move(g, k).run(m);
}

// Each path ends in exactly one of enemy_phase or my_death, which keeps the battle moving; a new
// early return has to do the same.
void enemy_act(Game& g, int k) {
  if (k < 1 || k > 4) {  // the sequencer only hands out slots 1..4
    enemy_phase(g);
    return;
  }
  ++g.settle.enemy_actions;
  if (!enemy_state_turn(g, k)) {
    enemy_phase(g);
    return;
  }
  tenemy& e = g.enemy[k];
  state_refresh(g);
  msg(g, e.name + sj("の攻撃"));
  // Acting costs one spirit, but never the last: 5 becomes 4, while 2 and 1 both end at 1. It has
  // to come before enemy_move, as Move copies the value when built.
  e.seirei = e.seirei <= 2 ? 1 : e.seirei - 1;
  int m = enemy_move_choice(g, e.job, e.name);
  bool passed = enemy_move(g, k, m);
  // A passed turn goes on without looking at the hero's Hp; after any other move, 0 or less means
  // death.
  if (passed || g.my.hp > 0)
    enemy_phase(g);
  else
    my_death(g);
}

// The losses come first, then the refill of Hp and Mp, and battle_end after that, so the battle is
// closed with a living hero.
void my_death(Game& g) {
  tmy& my = g.my;
  my.hp = 0;
  msg(g, my.name + sj("は死んでしまった"));
  point_add(g, -30, sj("YourDeath!"));
  my.combo = 0;
  g.c("combo_l").caption.clear();
  if (my.die < INT_MAX) my.die += 1;
  // The count is held at 100 when the title is given, and extra[3] makes sure that title and
  // penalty come once. Later deaths go on counting.
  if (my.die > 100 && my.extra[3] == 0) {
    my.die = 100;
    msg(g, sj("Extra称号【死神】を受諾した！"));
    my.extra[3] = 1;
    g.sleep_ms(400);
    point_add(g, -3000, sj("BadCode!!"));
  }
  // Class 3 keeps spirits and money; other classes drop to 1 spirit under a new name and lose half
  // their money.
  if (my.job == 3) {
    msg(g, sj("････復活した"));
  } else {
    my.seirei = 1;
    msg(g, my.name + sj("の精霊【") + my.seirei_name + sj("】が奪われた"));
    my.seirei_name = sj("ぬけがら");
    my.money /= 2;
    msg(g, sj("お金が1/2になった\r････復活した"));
  }
  my.hp = my.max_hp;
  my.mp = my.max_mp;
  g.w.boss_fight = 0;
  g.w.extra_fight = 0;
  ++g.settle.deaths;
  battle_end(g);
  // The hook is optional, so it is tested first. It runs last, after battle_end has closed the
  // fight.
  if (g.battle.danjyon_out) g.battle.danjyon_out(g);
}

}  // namespace seirei

// Battles on the headless game with forced draws: encounters, the menus and
// the order of phases, damage and status rules, and the hero's techniques.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/headless_game.h"
#include "battle/damage_status.h"
#include "battle/player_actions.h"
#include "battle/turn_flow.h"
#include "core/start_screen.h"
#include "world/encounter_setup.h"

namespace seirei {
namespace {

// The trace line of a message (line breaks are written as \r there).
std::string m(std::string_view text) {
  std::string out = "msg: ";
  for (char ch : text) {
    if (ch == '\r')
      out += "\\r";
    else
      out += ch;
  }
  return out;
}

struct Fight : ::testing::Test {
  HeadlessGame h;
  Game& g = h.g;

  void SetUp() override {
    new_game_values(g);
    g.my.name = sj("ミカ");
    g.my.hp = g.my.max_hp = 100;
    g.my.mp = g.my.max_mp = 100;
    g.my.speed = 0;
    g.c("start_box").visible = false;
    for (std::string& n : g.tab.names) n = sj("ゴブ");
    for (int k = 1; k <= 4; ++k) g.enemy[k] = tenemy{};
    for (int k = 1; k <= 4; ++k) g.enemy[k].state = 9;
    h.trace.lines.clear();
  }

  tenemy& put(int k, std::string_view utf8_name, int hp, int zokusei = 0, int job = 0) {
    tenemy& e = g.enemy[k];
    e.name = sj(utf8_name);
    e.hp = e.max_hp = hp;
    e.mp = e.max_mp = 10;
    e.zokusei = zokusei;
    e.job = job;
    e.seirei = 10;
    e.state = 0;
    return e;
  }
  void queue(std::initializer_list<int> draws) {
    for (int v : draws) g.rng.queue(v);
  }
  std::vector<std::string> msgs() const {
    std::vector<std::string> out;
    for (const std::string& l : h.trace.lines)
      if (l.rfind("msg: ", 0) == 0) out.push_back(l);
    return out;
  }
  bool said(std::string_view utf8_text) const {
    const std::vector<std::string> all = msgs();
    return std::find(all.begin(), all.end(), m(utf8_text)) != all.end();
  }
  bool shows(std::string_view name) { return vcl::Form::showing(g.c(name)); }
  // The effect of technique t alone, as the hero's action runs it.
  bool act(int t, int L, int S, int target = 1) {
    g.w.waza_no = static_cast<byte>(t);
    g.w.target = target;
    return technique_act(g, t, L, S);
  }
};

// ---------------------------------------------------------------- damage

TEST_F(Fight, EnemyDamageAddsAttributeAndStatBonuses) {
  g.my.z_sun = 1, g.my.z_water = 2, g.my.z_ma = 3, g.my.z_ten = 40;
  g.my.atk = 5, g.my.mag = 7;
  struct Case {
    int zokusei, waza, loss;
  } cases[] = {
      {0, 20, 10},            // no bonus at all
      {1, 20, 10 + 4},        // water attacks the sun
      {2, 20, 10 + 2},        // sun attacks water
      {3, 20, 10 + 80},       // heaven attacks the demon
      {4, 20, 10 + 6},        // demon attacks heaven
      {0, 1, 10 + 10},        // attack techniques add 2 x atk
      {0, 9, 10 + 14},        // magic adds 2 x mag
      {0, 0, 10},             // no technique
      {3, 16, 10 + 80 + 14},  // both
  };
  for (const Case& c : cases) {
    put(1, "ゴブ", 500, c.zokusei);
    g.w.target = 1;
    g.w.waza_no = static_cast<byte>(c.waza);
    enemy_damage(g, 10);
    EXPECT_EQ(g.enemy[1].hp, 500 - c.loss) << c.zokusei << " " << c.waza;
  }
  EXPECT_EQ(msgs().back(), m(std::to_string(104) + "ダメージ与えた"));
}

TEST_F(Fight, EnemyDamageSaturatesInsteadOfWrapping) {
  put(1, "ゴブ", 10);
  g.enemy[1].hp = INT_MIN + 5;
  g.w.target = 1;
  enemy_damage(g, 1000);
  EXPECT_EQ(g.enemy[1].hp, INT_MIN);
}

TEST_F(Fight, MyDamageDefenceDestinationAndAttribute) {
  g.d.dest = 2;
  g.my.def = 50;
  g.w.enemy_turn = 1;
  put(1, "ゴブ", 10, 0);
  my_damage(g, 10);  // 10 + 4 - 50 gives at least 1
  EXPECT_EQ(g.my.hp, 99);
  EXPECT_EQ(msgs().back(), m("1のダメージを受けた"));

  g.my.def = 0;
  g.my.z_water = 6;
  g.enemy[1].zokusei = 2;  // water attacker: the hero's water defends
  my_damage(g, 10);
  EXPECT_EQ(g.my.hp, 99 - 8);

  g.w.enemy_turn = 0;  // turned back during the hero's action: no attribute
  my_damage(g, 10);
  EXPECT_EQ(g.my.hp, 91 - 14);
}

TEST_F(Fight, RandomEnemyFindsTheLivingOrGivesUp) {
  put(3, "ゴブ", 5);
  queue({0, 1, 3, 2});  // slots 1, 2, 4 are empty; the fourth draw hits 3
  EXPECT_EQ(random_enemy(g), 3);
  g.enemy[3].hp = 0;
  EXPECT_EQ(random_enemy(g), 0);  // 151 draws, none alive
}

// ---------------------------------------------------------------- status

TEST_F(Fight, HeroStatusRules) {
  struct Case {
    int state;
    std::initializer_list<int> draws;
    StatusTurn outcome;
    int state_after;
    const char* text;
  } cases[] = {
      {1, {1}, StatusTurn::lose_turn, 1, "ミカは眠っている････"},
      {1, {0}, StatusTurn::go_on, 0, "ミカは目を覚ました！"},
      {3, {2}, StatusTurn::lose_turn, 3, "ミカは石化して動けない････"},
      {3, {0}, StatusTurn::go_on, 0, "ミカは石化から復活した"},
      {6, {3}, StatusTurn::sealed, 6, nullptr},
      {6, {0}, StatusTurn::go_on, 0, "ミカは攻撃技が使えるようになった"},
      {7, {1}, StatusTurn::sealed, 7, nullptr},
      {8, {0}, StatusTurn::go_on, 0, "ミカは正気を取り戻した！"},
      {8, {1, 0}, StatusTurn::lose_turn, 8, "何もしなかった"},
      {10, {}, StatusTurn::go_on, 10, nullptr},
  };
  for (const Case& c : cases) {
    g.my.state = c.state;
    h.trace.lines.clear();
    queue(c.draws);
    EXPECT_EQ(my_state_turn(g), c.outcome) << c.state;
    EXPECT_EQ(g.my.state, c.state_after) << c.state;
    if (c.text)
      EXPECT_EQ(msgs().back(), m(c.text));
    else
      EXPECT_TRUE(msgs().empty());
  }
}

TEST_F(Fight, PoisonNeverFellsTheHero) {
  g.my.state = 2;
  g.my.hp = 3;
  g.my.max_hp = 70;
  queue({2});  // 2 + 70 div 11 = 8
  EXPECT_EQ(my_state_turn(g), StatusTurn::go_on);
  EXPECT_EQ(g.my.hp, 1);
  EXPECT_EQ(msgs().back(), m("ミカは毒に苦しんでいる････\r＞0のダメージ"));
}

TEST_F(Fight, ConfusedHeroHitsAnEnemyButNeverFellsIt) {
  g.my.state = 8;
  g.my.seirei = 50;
  put(2, "ゴブ", 20);
  queue({1, 2, 1});  // confused, attacks an enemy, random_enemy picks slot 2
  EXPECT_EQ(my_state_turn(g), StatusTurn::lose_turn);
  EXPECT_EQ(g.enemy[2].hp, 1);
  EXPECT_TRUE(said("ゴブを攻撃した\r\r19ダメージ与えた"));
}

TEST_F(Fight, EnemyStatusRules) {
  // A sleeping enemy wakes only on a draw of exactly 1.
  for (int draw = 0; draw < 4; ++draw) {
    put(1, "ゴブ", 30).state = 1;
    queue({draw});
    EXPECT_EQ(enemy_state_turn(g, 1), draw == 1) << draw;
    EXPECT_EQ(g.enemy[1].state, draw == 1 ? 0 : 1);
  }
  // A healing enemy at full Hp heals 0.
  put(1, "ゴブ", 30).state = 4;
  queue({3});
  EXPECT_TRUE(enemy_state_turn(g, 1));
  EXPECT_EQ(g.enemy[1].hp, 30);
  EXPECT_EQ(msgs().back(), m("ゴブは癒された････\r＞0の回復"));
  // A confused enemy hitting the hero at 0 Hp does not heal the hero.
  put(1, "ゴブ", 30).state = 8;
  g.enemy[1].seirei = 40;
  g.my.hp = 0;
  queue({1, 2});
  EXPECT_FALSE(enemy_state_turn(g, 1));
  EXPECT_EQ(g.my.hp, 0);
}

TEST_F(Fight, BerserkSpiritsSaturate) {
  g.my.state = 5;
  g.my.seirei = 2000000000;
  queue({3, 1});
  my_state_turn(g);
  EXPECT_EQ(g.my.seirei, INT_MAX);
}

// ---------------------------------------------------------------- helpers

TEST_F(Fight, CritRangeAndSuccessPercentages) {
  for (auto [luck, n] : {std::pair{0, 10}, {9, 10}, {10, 9}, {79, 3}, {80, 2}, {99, 2}}) {
    g.my.luck = luck;
    EXPECT_EQ(crit_n(g), n) << luck;
  }
  const int pct[] = {0, 10, 11, 12, 14, 16, 20, 25, 33, 40, 60, 0};
  for (int L = 0; L <= 11; ++L) EXPECT_EQ(success_pct(L), pct[L]) << L;
}

TEST_F(Fight, RandomItemSkipsUnnamedAndOwned) {
  EXPECT_EQ(random_item(g), -1);  // no named row: no endless drawing
  g.tab.item[5].name = sj("やくそう");
  g.tab.item[7].name = sj("どくけし");
  g.my.flag[305] = 1;
  queue({3, 5, 7});  // unnamed, owned, then a free one
  EXPECT_EQ(random_item(g), 7);
}

// ---------------------------------------------------------------- techniques

TEST_F(Fight, DekopinSpiritBoundaryCriticalAndReflection) {
  for (auto [S, loss] : {std::pair{19, 4}, {20, 5}}) {
    put(1, "ゴブ", 100);
    queue({1});  // no critical
    act(1, 1, S);
    EXPECT_EQ(g.enemy[1].hp, 100 - loss) << S;
  }
  put(1, "ゴブ", 100);
  queue({0});  // critical: 5 x 3
  act(1, 1, 20);
  EXPECT_EQ(g.enemy[1].hp, 85);
  EXPECT_TRUE(said("でこぴんｸﾘﾃｨｶﾙ！"));
  EXPECT_EQ(g.my.dekopin, 3);

  put(1, "ゴブ", 100).state = 10;  // the magic wall turns it back
  queue({1});
  act(1, 1, 20);
  EXPECT_EQ(g.enemy[1].hp, 100);
  EXPECT_EQ(g.my.hp, 100 - 5);
  EXPECT_TRUE(said("でこぴんは反射された！"));
}

TEST_F(Fight, AttackFormulas) {
  g.my.lv = 9;
  struct Case {
    int t, L, S, zokusei;
    std::initializer_list<int> draws;
    int loss;
  } cases[] = {
      {2, 2, 30, 0, {1}, (3 + 1) * 2 + 5},        // 剣術
      {2, 2, 30, 0, {0}, ((3 + 1) * 2 + 5) * 3},  // 剣術, critical
      {3, 3, 40, 3, {}, (3 / 3) * 3 + 1},         // 弓矢狼 against the demon
      {3, 3, 40, 4, {}, (3 * 3) * 3 + 1},         // 弓矢狼 against heaven
      {4, 2, 0, 0, {}, (3 / 3) * 2 + 5},          // 機械 against the plain
      {4, 2, 0, 1, {}, 3 * 2 + 5},                // 機械
      {5, 1, 30, 3, {1}, 3 * 3 + 1},              // けもの, no rage
      {30, 1, 0, 0, {1, 1}, 6},                   // タマネギ剣
      {31, 2, 10, 4, {}, 3 * 3 * 2 + 5},          // 暗黒弓矢狼 against heaven
      {35, 1, 0, 0, {}, (10 + 3) * 4},            // 奥義ライジンでこぴん
  };
  for (const Case& c : cases) {
    put(1, "ゴブ", 1000, c.zokusei);
    g.my.hp = 100;
    queue(c.draws);
    EXPECT_FALSE(act(c.t, c.L, c.S));
    EXPECT_EQ(g.enemy[1].hp, 1000 - c.loss) << c.t;
  }
}

TEST_F(Fight, DarkBowCostsHpWithoutFloor) {
  put(1, "ゴブ", 1000);
  g.my.hp = 3;
  act(31, 1, 20);  // o = 5 + 5 = 10, the hero pays 3
  EXPECT_EQ(g.enemy[1].hp, 990);
  EXPECT_EQ(g.my.hp, 0);
  EXPECT_TRUE(said("暗黒の契約\r････3のダメージを受けた"));
}

TEST_F(Fight, StarSwordsHitEveryLivingEnemyWithResistances) {
  put(1, "ア", 100, 1);
  put(3, "イ", 100, 0);
  act(6, 1, 0);  // u = 6; the sun takes a third
  EXPECT_EQ(g.enemy[1].hp, 98);
  EXPECT_EQ(g.enemy[3].hp, 94);
  act(32, 1, 0);  // シルヴィア剣: the plain takes a third
  EXPECT_EQ(g.enemy[1].hp, 92);
  EXPECT_EQ(g.enemy[3].hp, 92);
}

TEST_F(Fight, SlapHitsMissesAndSlapBack) {
  put(1, "ゴブ", 1000);
  g.my.seirei = 10;
  queue({1, 3, 1, 4, 0, 5, 1});  // 3 hits of Random(8) + 2: 5, a miss, 7
  act(7, 2, 10);
  EXPECT_EQ(g.enemy[1].hp, 1000 - 5 - 7);
  EXPECT_EQ(g.my.seirei, 7);
  EXPECT_TRUE(said("ミスした"));

  put(1, "カエシ", 1000, 0, 24);  // a slap-back enemy sends every hit home
  g.my.hp = 5;
  g.d.dest = 0;
  queue({0, 7, 1, 7, 1});
  act(7, 1, 10);
  EXPECT_EQ(g.enemy[1].hp, 1000);
  EXPECT_EQ(g.my.hp, 1);  // raised back to 1
  EXPECT_TRUE(said("カエシ＞【ビンタ返し!!】"));
}

TEST_F(Fight, KingdomHitsFourfoldAndHidesItsButton) {
  put(1, "ゴブ", 1000);
  g.c("w34").visible = true;
  queue({0, 2, 4});  // two hits
  act(34, 10, 14);
  EXPECT_EQ(g.enemy[1].hp, 1000 - 4 * (2 + 3) - 4 * (4 + 3));
  EXPECT_EQ(msgs().back(), m("7ダメージ与えた\r7ダメージ与えた\r7ダメージ与えた\r7ダメージ与えた"));
  EXPECT_FALSE(g.c("w34").visible);
}

TEST_F(Fight, AstrologyWithFewSpirits) {
  put(1, "ア", 100, 1);
  put(2, "イ", 100, 0);
  queue({0, 0, 1, 4});  // 2 stars: slot 1 (the sun: 0), slot 2 (4)
  act(9, 1, 19);
  EXPECT_EQ(g.enemy[1].hp, 100);
  EXPECT_EQ(g.enemy[2].hp, 96);
}

TEST_F(Fight, MagicFormulas) {
  put(1, "ゴブ", 500);
  g.my.hp = 40;
  act(10, 1, 0);  // りゅうげんごまほう: the hero's lost Hp
  EXPECT_EQ(g.enemy[1].hp, 440);

  g.my.hp = 10;
  g.my.state = 2;
  act(8, 2, 40);  // まじゅつ: 100 div 15 + 3 x 2
  EXPECT_EQ(g.my.hp, 10 + 6 + 6);
  EXPECT_EQ(g.my.state, 0);
  EXPECT_TRUE(said("ステータス状態が戻った"));

  act(33, 1, 0);  // ｳﾞｧﾝﾊﾟｲｱ･ﾌﾞﾗｯﾃﾞｨｰ: 6 + 1 drained
  EXPECT_EQ(g.enemy[1].hp, 433);
  EXPECT_EQ(g.my.hp, 29);

  g.my.seirei = 51;
  act(13, 1, 50);  // ようせい術: S + 5, then half the spirits
  EXPECT_EQ(g.enemy[1].hp, 433 - 55);
  EXPECT_EQ(g.my.seirei, 25);
  EXPECT_TRUE(said("ミカの精霊が26減少した"));
}

TEST_F(Fight, CatSummonAbsorbedOrReflectedHandsOver) {
  put(1, "ゴブ", 100, 3).max_hp = 200;
  EXPECT_TRUE(act(11, 1, 0));
  EXPECT_EQ(g.enemy[1].hp, 106);
  put(1, "ゴブ", 100, 4);
  EXPECT_TRUE(act(11, 2, 30));
  EXPECT_EQ(g.my.hp, 100 - 14);
  put(1, "ゴブ", 100, 0);
  queue({6, 0});  // ビクトリー, the 1 in 4
  EXPECT_FALSE(act(11, 1, 0));
  EXPECT_EQ(g.enemy[1].hp, 0);
  EXPECT_TRUE(said("9999ダメージ与えた"));
}

TEST_F(Fight, MMethodHalvesOnTheLuckyDraw) {
  put(1, "ア", 100);
  put(2, "イ", 100);
  queue({0, 1});
  act(12, 1, 0);
  EXPECT_EQ(g.enemy[1].hp, 50);
  EXPECT_EQ(g.enemy[2].hp, 100);
  EXPECT_TRUE(said("成功確率10％\r↓\r↓\r↓"));
  EXPECT_TRUE(said("↓\r↓\rイ＞失敗した"));
}

TEST_F(Fight, DanceRevivesTheFallen) {
  put(1, "ア", 10).hp = 0;
  g.enemy[1].state = 9;
  put(2, "イ", 10);
  queue({13});
  act(14, 10, 0);
  EXPECT_EQ(g.enemy[1].hp, 1);
  EXPECT_EQ(g.enemy[1].state, 0);
  EXPECT_TRUE(said("アが生き返った"));
}

TEST_F(Fight, CryStealCardAndEatInABossBattle) {
  put(1, "ボス", 100);
  g.w.boss_fight = 1;
  EXPECT_TRUE(act(21, 1, 0));
  EXPECT_TRUE(said("泣く＞ボス戦では効果無効"));
  EXPECT_FALSE(act(22, 1, 0));
  EXPECT_TRUE(said("カード化＞ボス戦では効果無効"));
  EXPECT_FALSE(act(23, 1, 0));
  EXPECT_TRUE(said("食べる＞ボス戦では効果無効"));
  EXPECT_EQ(g.enemy[1].hp, 100);
}

TEST_F(Fight, CryOutcomes) {
  put(1, "ゴブ", 100);
  queue({0, 6});  // random_enemy picks slot 1; it surrenders
  EXPECT_FALSE(act(21, 10, 0));
  EXPECT_EQ(g.enemy[1].hp, 0);
  put(1, "ゴブ", 100);
  queue({0, 0, 0});  // ignored? no: the 1 in 3 heals
  act(21, 10, 0);
  EXPECT_EQ(g.my.state, 4);
}

TEST_F(Fight, CardTakesTheEnemyOrHealsWhenOwned) {
  g.tab.item[256 + 3].name = sj("ゴブのカード");
  put(1, "ゴブ", 100, 0, 3);
  queue({0});
  act(22, 1, 0);
  EXPECT_EQ(g.my.flag[300 + 259], 1);
  EXPECT_EQ(g.enemy[1].hp, 0);
  EXPECT_TRUE(said("「ゴブのカード」を入手した!"));

  put(1, "ゴブ", 100, 0, 3);
  g.my.hp = 7;
  queue({0});
  act(22, 1, 0);
  EXPECT_EQ(g.enemy[1].hp, 100);
  EXPECT_EQ(g.my.hp, g.my.max_hp);
}

TEST_F(Fight, EatShowsFailureOddsAndDoublesSpiritsSafely) {
  put(1, "ゴブ", 90);
  queue({0});
  act(23, 1, 0);
  EXPECT_TRUE(said("ミカはゴブの体を食べた！\r\r失敗確率：50％"));
  EXPECT_TRUE(said("食べ損ねた！"));
  queue({0});
  act(23, 10, 0);
  EXPECT_TRUE(said("ミカはゴブの体を食べた！\r\r失敗確率：9％"));

  for (auto [before, after] :
       {std::pair{1000, 2000}, {1050000000, 2100000000}, {1050000001, 1050010001}}) {
    put(1, "ゴブ", 90);
    g.my.seirei = before;
    queue({1, 8});
    act(23, 1, 0);
    EXPECT_EQ(g.enemy[1].hp, 90 - 29);
    EXPECT_EQ(g.my.seirei, after) << before;
  }
}

TEST_F(Fight, StargazeNovaFindsALivingEnemyOrFails) {
  put(4, "ゴブ", 100000);
  queue({0, 0, 3});
  act(24, 1, 0);
  EXPECT_EQ(g.enemy[4].hp, 1);
  g.enemy[4].hp = 0;
  queue({0, 0});
  act(24, 1, 0);  // 101 draws, nobody
  EXPECT_TRUE(said("・・・・失敗"));
}

TEST_F(Fight, HugeSpiritsSaturateInFormulas) {
  put(1, "ゴブ", 100);
  queue({0});  // critical
  act(2, 10, 2000000000);
  EXPECT_EQ(g.enemy[1].hp, 100 - INT_MAX);
}

// ---------------------------------------------------------------- turn flow

struct FightPrompt : Fight {
  void SetUp() override {
    Fight::SetUp();
    put(1, "ゴブ", 50);
    g.c("battle_box").visible = true;
  }
};

TEST_F(FightPrompt, NotEnoughMpKeepsTheMenusOpen) {
  g.my.flag[2 * 8] = 1;
  g.tab.magic[70].mp = 5;
  g.my.mp = 4;
  h.click("w2_b");
  h.move("w8");
  h.click("w8");
  EXPECT_EQ(msgs().back(), m("Mpが足りません"));
  EXPECT_TRUE(shows("m_box"));
  EXPECT_TRUE(shows("battle_box"));
  EXPECT_EQ(g.my.mp, 4);
}

TEST_F(FightPrompt, TargetMenuCutsLongNamesAndCancelReturns) {
  put(2, "アイウエオカ", 50);  // 12 bytes
  put(3, "アイウエオ", 50);    // 10 bytes: kept
  h.click("w1_b");
  EXPECT_TRUE(shows("w1"));
  EXPECT_TRUE(shows("about_box"));
  h.move("w1");
  h.click("w1");
  EXPECT_TRUE(shows("e_who_box"));
  EXPECT_FALSE(shows("battle_box"));
  EXPECT_EQ(g.c("e2").caption, sj("アイウエ") + "..");
  EXPECT_EQ(g.c("e3").caption, sj("アイウエオ"));
  EXPECT_FALSE(g.c("e4").visible);
  h.move("e2");
  EXPECT_EQ(g.c("mark").left, g.c("cg").left + 142);
  EXPECT_FALSE(g.c("e_state2").transparent);
  h.click("Button8");
  EXPECT_FALSE(shows("e_who_box"));
  EXPECT_TRUE(shows("battle_box"));
  EXPECT_FALSE(shows("w_box"));
  EXPECT_EQ(g.my.flag[3], 0);  // nothing used
}

TEST_F(FightPrompt, SecretDekopinButton) {
  struct Case {
    int dekopin, hp;
    std::initializer_list<int> draws;
    bool shown;
  } cases[] = {
      {34, 100, {}, true}, {33, 100, {}, false},  // healthy: no draw
      {0, 10, {0}, true},                         // red Hp, the 1 in 20
      {0, 10, {1}, false}, {0, 0, {}, false},     // 0 Hp is not red
      {34, 10, {1}, true},                        // red Hp draws even when earned
  };
  for (const Case& c : cases) {
    g.c("w35").visible = false;
    g.my.dekopin = c.dekopin;
    g.my.hp = c.hp;
    queue(c.draws);
    w1_bClick(g);
    EXPECT_EQ(g.c("w35").visible, c.shown) << c.dekopin << " " << c.hp;
    EXPECT_EQ(g.rng.queued(), 0u);
  }
}

TEST_F(FightPrompt, EscapeNeverFromABossAndNeverWithLuck) {
  g.w.boss_fight = 1;
  g.my.hp = 100000;
  g.my.max_hp = 100000;
  h.click("Button50");
  EXPECT_TRUE(said("逃げられない！"));
  EXPECT_TRUE(said("ゴブの攻撃"));  // the enemies act

  g.w.boss_fight = 0;
  for (int luck : {25, 35}) {
    g.my.luck = luck;
    g.c("battle_box").visible = true;
    h.trace.lines.clear();
    queue({0});
    h.click("Button50");
    EXPECT_TRUE(said("↓\r↓\r↓\r失敗！")) << luck;
  }
}

TEST_F(FightPrompt, EscapeSucceedsWithoutALevelUp) {
  g.my.exp = 95;
  queue({1});  // luck 0: n = 3
  h.click("Button50");
  EXPECT_TRUE(said("ミカ＞逃げる\r↓\r↓\r↓"));
  EXPECT_TRUE(said("経験値を10取得した"));
  EXPECT_EQ(g.my.exp, 105);
  EXPECT_EQ(g.my.lv, 1);
  EXPECT_EQ(g.my.escape, 1);
  EXPECT_TRUE(g.enemy[1].name.empty());  // the battle is over
}

TEST_F(FightPrompt, EnemyPhaseRunsLivingSlotsInOrder) {
  g.enemy[1] = tenemy{};
  g.enemy[1].state = 9;
  put(2, "ニ", 50);
  put(4, "ヨン", 50);
  g.enemy[3].hp = 5;  // an empty slot never acts, whatever its Hp
  g.my.hp = g.my.max_hp = 100000;
  g.w.enemy_turn = 0;
  enemy_phase(g);
  std::vector<std::string> order;
  for (const std::string& l : msgs())
    for (const char* who : {"ニの攻撃", "ヨンの攻撃", "ミカの攻撃"})
      if (l == m(who)) order.push_back(who);
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(order[0], "ニの攻撃");
  EXPECT_EQ(order[1], "ヨンの攻撃");
  EXPECT_EQ(order[2], "ミカの攻撃");
  EXPECT_EQ(g.w.enemy_turn, 0);
  EXPECT_TRUE(shows("battle_box"));
}

TEST_F(FightPrompt, SealsChooseTheMenus) {
  g.my.state = 6;
  battle_prompt(g);
  EXPECT_FALSE(g.c("w1_b").visible);
  EXPECT_TRUE(g.c("w2_b").visible);
  EXPECT_TRUE(g.c("w3_b").visible);
  g.my.state = 7;
  battle_prompt(g);
  EXPECT_TRUE(g.c("w1_b").visible);
  EXPECT_FALSE(g.c("w2_b").visible);
}

TEST_F(FightPrompt, AnActionPaysItsCostAndCountsItsUse) {
  g.my.seirei = 2;
  g.tab.magic[10].mp = 3;  // 剣術
  g.tab.magic[11].name = sj("二段斬り");
  g.my.flag[4] = 2;
  g.enemy[1].hp = g.enemy[1].max_hp = 1000;
  g.my.hp = g.my.max_hp = 100000;
  h.click("w1_b");
  h.move("w2");
  h.click("w2");
  h.click("e1");
  EXPECT_EQ(msgs().front(), m("【二段斬り】で攻撃した"));
  EXPECT_EQ(g.my.flag[5], 1);
  EXPECT_EQ(g.my.mp, 97);
  EXPECT_EQ(g.my.seirei, 1);
}

// ---------------------------------------------------------------- encounters

struct FightEncounter : Fight {
  void SetUp() override {
    Fight::SetUp();
    g.my.lv = 1;
    g.d.dest = 2;
    g.d.rank = 0;
  }
  // One ordinary enemy's draws: level, name (2), Hp, Mp, kind, attribute, spirits.
  void enemy_draws(int level_draw) { queue({level_draw, 0, 0, 0, 0, 0, 0, 0}); }
};

TEST_F(FightEncounter, DestinationTwoBringsAtMostTwoLowLevelEnemies) {
  queue({8});      // the largest group
  enemy_draws(9);  // +2: level 2
  enemy_draws(0);  // -2: level 1 at least
  queue({1});      // no first strike
  enemy_make(g);
  EXPECT_EQ(g.enemy[1].lv, 2);
  EXPECT_EQ(g.enemy[2].lv, 1);
  EXPECT_TRUE(g.enemy[3].name.empty());
  EXPECT_EQ(g.enemy[3].state, 9);
  EXPECT_EQ(g.enemy[1].job, 0);
  EXPECT_EQ(g.enemy[1].max_hp, 2 * 5 + 5);
  EXPECT_EQ(g.enemy[2].max_mp, 8);
  EXPECT_EQ(g.enemy[1].seirei, 2 * 2 + 1);
  EXPECT_EQ(g.enemy[1].seirei_name, sj("ｾｶﾝﾄﾞﾁｬﾝｽ"));
  EXPECT_TRUE(said("ゴブが現れた\rゴブが現れた\r"));
  EXPECT_TRUE(shows("battle_box"));  // the allies' phase ended at the prompt
}

TEST_F(FightEncounter, FirstStrikeOpensWithTheEnemies) {
  g.my.hp = g.my.max_hp = 100000;
  queue({4});  // one enemy
  enemy_draws(4);
  queue({0});  // first strike
  enemy_make(g);
  const std::vector<std::string> all = msgs();
  auto strike = std::find(all.begin(), all.end(), m("敵の先制攻撃"));
  ASSERT_NE(strike, all.end());
  EXPECT_EQ(*(strike + 1), m("ゴブの攻撃"));
}

TEST_F(FightEncounter, BossTakesSlotOneWithOneEscort) {
  g.d.boss_name = sj("大ボス");
  g.d.boss_line = sj("来たな");
  g.d.boss_lv = 9;
  g.d.boss_max_hp = 300;
  g.d.boss_max_mp = 20;
  g.d.boss_job = 5;
  g.d.boss_seirei = 77;
  g.d.boss_seirei_name = sj("闇");
  g.tab.aiko[255] = sj("終");
  g.my.lv = 900;  // the escort's spirits pass 2550
  for (int k = 0; k < 2; ++k) queue({4, 0, 0, 0, 0, 0, 0, 0});
  queue({1});
  boss_make(g);
  EXPECT_EQ(g.enemy[1].name, sj("大ボス"));
  EXPECT_EQ(g.enemy[1].hp, 300);
  EXPECT_EQ(g.enemy[1].job, 5);
  EXPECT_EQ(g.enemy[1].state, 0);
  EXPECT_EQ(g.enemy[2].seirei_name, sj("終"));
  EXPECT_TRUE(g.enemy[3].name.empty());
  const std::vector<std::string> all = msgs();
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(all[0], m("大ボスが現れた\rゴブが現れた\r"));
  EXPECT_EQ(all[1], m("「来たな」"));
}

}  // namespace
}  // namespace seirei

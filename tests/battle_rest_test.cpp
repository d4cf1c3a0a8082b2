// The enemies' moves, the hero's death, the allies' phase, the defeat
// settlement and the end of a battle, on the headless game with forced draws.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "app/headless_game.h"
#include "battle/ally_turn.h"
#include "battle/battle_end.h"
#include "battle/defeat_settlement.h"
#include "battle/enemy_actions.h"
#include "battle/turn_flow.h"
#include "ui/message_line.h"
#include "ui/status_panel.h"

namespace seirei {
namespace {

class BattleRest : public ::testing::Test {
 protected:
  HeadlessGame h;
  Game& g = h.g;

  void SetUp() override {
    g.my = tmy{};
    g.w = World{};
    tmy& my = g.my;
    my.name = sj("ゆうしゃ");
    my.seirei_name = sj("こだま");
    my.lv = 10;
    my.hp = my.max_hp = 100;
    my.mp = my.max_mp = 50;
    my.seirei = 100;
    my.money = 1000;
    my.speed = 0;
    my.flag[2] = 1;  // でこぴん learned, as in a new game
    g.d.dest = 0;    // no destination bonus on the hero's damage
    for (int k = 1; k <= 4; ++k) {
      g.enemy[k] = tenemy{};
      g.enemy[k].state = 9;  // an empty slot
    }
    h.trace.lines.clear();
  }

  tenemy& put(int k, int job, int hp = 50, int lv = 5, int seirei = 30, int mp = 20) {
    tenemy& e = g.enemy[k];
    e = tenemy{};
    e.name = sj("てき") + std::to_string(k);
    e.seirei_name = sj("ほむら");
    e.lv = lv;
    e.hp = e.max_hp = hp;
    e.mp = e.max_mp = mp;
    e.job = job;
    e.seirei = seirei;
    return e;
  }

  void draws(std::initializer_list<int> values) {
    for (int v : values) g.rng.queue(v);
  }

  // A message of the trace, given in UTF-8 with CR written as "\r".
  bool said(const std::string& utf8) const {
    for (const std::string& l : h.trace.lines)
      if (l == "msg: " + utf8) return true;
    return false;
  }
  int boxes() const {
    int n = 0;
    for (const std::string& l : h.trace.lines) n += l.rfind("box: ", 0) == 0;
    return n;
  }
};

// --- the move-choice table ---

TEST_F(BattleRest, EveryKindDrawsFromItsOwnRange) {
  const int n[34] = {11, 11, 12, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 9, 11, 13, 13,
                     11, 11, 11, 13, 12, 12, 11, 22, 9,  9,  8,  5,  5,  6, 8,  8,  8};
  for (int job = 0; job < 34; ++job) {
    g.rng.clear_queue();
    g.rng.queue(n[job] - 1);
    EXPECT_NO_THROW(enemy_move_choice(g, job, "")) << "kind " << job;
    g.rng.queue(n[job]);
    EXPECT_THROW(enemy_move_choice(g, job, ""), std::logic_error) << "kind " << job;
  }
  g.rng.clear_queue();
  EXPECT_EQ(enemy_move_choice(g, 34, ""), 0);  // no draw at all
  EXPECT_EQ(enemy_move_choice(g, 99, ""), 0);
  EXPECT_EQ(g.rng.queued(), 0u);
}

TEST_F(BattleRest, MoveChoiceRows) {
  struct Row {
    int job, draw;
    const char* name;
    int move;
  } rows[] = {
      {0, 0, "", 0},       {0, 8, "", 0},    {0, 9, "", 1},
      {0, 10, "", 6},      {5, 8, "", 0},    {5, 7, "", 8},
      {13, 8, "", 26},     {14, 9, "", 6},   {15, 12, "", 38},
      {20, 12, "", 33},    {24, 19, "", 22}, {24, 20, "", 29},
      {25, 4, "", 1},      {26, 4, "", 31},  {27, 4, "ﾊｼﾞﾒﾛﾎﾞｯﾄ", 32},
      {27, 4, "ロボ", 18}, {28, 3, "", 35},  {29, 1, "", 36},
      {33, 7, "", 38},     {32, 6, "", 34},
  };
  for (const Row& r : rows) {
    g.rng.queue(r.draw);
    EXPECT_EQ(enemy_move_choice(g, r.job, sj(r.name)), r.move)
        << "kind " << r.job << " draw " << r.draw;
  }
}

// --- the moves ---

TEST_F(BattleRest, FlickFormulaAndItsReflection) {
  tenemy& e = put(1, 0, 3, 5, 45);
  g.w.enemy_turn = 1;
  draws({1});  // d = 1 + (45 div 15 + 5) div 4 + 1 = 4
  EXPECT_FALSE(enemy_move(g, 1, 0));
  EXPECT_EQ(g.my.hp, 96);
  EXPECT_TRUE(said("4のダメージを受けた"));

  g.my.state = 10;  // behind a magic wall the critical hurts the caster, down to 1 Hp
  draws({0});
  enemy_move(g, 1, 1);
  EXPECT_EQ(g.my.hp, 96);
  EXPECT_EQ(e.hp, 1);
  EXPECT_TRUE(said("でこぴんを反射した！"));
  EXPECT_TRUE(said("2ダメージ与えた"));
}

TEST_F(BattleRest, StatusMovesHitOrMissByTheirDraws) {
  struct Row {
    int move, draw, state;  // state 0: dodged
  } rows[] = {{7, 1, 2},  {7, 0, 0},  {8, 3, 1},  {9, 2, 3}, {9, 0, 0},
              {11, 1, 6}, {12, 2, 7}, {21, 1, 8}, {21, 0, 0}};
  for (const Row& r : rows) {
    put(1, 14, 50, 5, 30, 20);
    g.my.state = 0;
    g.w.enemy_turn = 1;
    draws({r.draw});
    EXPECT_FALSE(enemy_move(g, 1, r.move));
    EXPECT_EQ(g.my.state, r.state) << "move " << r.move << " draw " << r.draw;
    EXPECT_EQ(g.rng.queued(), 0u);
  }
  EXPECT_TRUE(said("ゆうしゃは攻撃をかわした"));
}

TEST_F(BattleRest, ShortOfMpPassesTheTurnAndChangesNothing) {
  tenemy& e = put(1, 14, 50, 5, 30, 6);
  g.w.enemy_turn = 1;
  EXPECT_TRUE(enemy_move(g, 1, 9));  // ｶﾞﾆｭﾒｰﾄ costs 7
  EXPECT_EQ(e.mp, 6);
  EXPECT_EQ(g.my.state, 0);
  EXPECT_TRUE(said("猫召喚>ｶﾞﾆｭﾒｰﾄ"));
  EXPECT_TRUE(said("Mpが足らなかった"));
  EXPECT_EQ(g.rng.queued(), 0u);
}

TEST_F(BattleRest, MpCostOfEveryMove) {
  struct Row {
    int move, cost;
  } rows[] = {{2, 2},  {3, 2},  {4, 2},   {5, 3},  {7, 2},  {8, 3},  {9, 7},  {10, 2}, {11, 5},
              {12, 5}, {13, 2}, {16, 3},  {17, 2}, {18, 3}, {19, 3}, {20, 5}, {21, 4}, {24, 4},
              {25, 1}, {30, 2}, {33, 10}, {34, 1}, {36, 6}, {37, 4}, {38, 4}};
  for (const Row& r : rows) {
    SetUp();
    tenemy& e = put(1, 0, 50, 5, 30, r.cost - 1);
    put(2, 0, 50);
    g.w.enemy_turn = 1;
    EXPECT_TRUE(enemy_move(g, 1, r.move)) << r.move;  // one short: the turn passes
    EXPECT_EQ(e.mp, r.cost - 1) << r.move;
    EXPECT_TRUE(said("Mpが足らなかった")) << r.move;

    h.trace.lines.clear();
    e.mp = r.cost;  // just enough: paid in full (ブラッディー then drinks the hero's Mp)
    enemy_move(g, 1, r.move);
    EXPECT_FALSE(said("Mpが足らなかった")) << r.move;
    EXPECT_EQ(e.mp, r.move == 25 ? g.my.max_mp - g.my.mp : 0) << r.move;
  }
  for (int m : {0, 1, 6, 14, 15, 22, 23, 26, 27, 28, 29, 31, 32, 35}) {
    SetUp();
    tenemy& e = put(1, 0, 50, 5, 30, 0);
    g.w.enemy_turn = 1;
    enemy_move(g, 1, m);
    EXPECT_FALSE(said("Mpが足らなかった")) << m;
    EXPECT_EQ(e.mp, 0) << m;
  }
}

TEST_F(BattleRest, HealsDrainsAndTheirFormulas) {
  // Caster in slot 1: 45 spirits, level 5, 30 of 50 Hp; slot 2 hurt and poisoned.
  auto reset = [&] {
    SetUp();
    tenemy& c = put(1, 0, 50, 5, 45, 20);
    c.hp = 30;
    tenemy& o = put(2, 0, 50);
    o.hp = 10;
    o.state = 2;
    g.w.enemy_turn = 1;
  };
  reset();
  draws({1, 1});  // 天使の雫: 1 + 45 div 15 + 5 on slot 2 (random_enemy draws 1)
  enemy_move(g, 1, 2);
  EXPECT_EQ(g.enemy[2].hp, 19);
  EXPECT_EQ(g.enemy[2].state, 2);
  EXPECT_TRUE(said("てき2のHpが9回復した"));

  reset();
  draws({0, 1});  // 天使の水: 0 + 45 div 10 + 5, and the cure
  enemy_move(g, 1, 3);
  EXPECT_EQ(g.enemy[2].hp, 19);
  EXPECT_EQ(g.enemy[2].state, 0);
  EXPECT_TRUE(said("てき2のHpが9回復した\\rステータス異常が治った"));

  reset();
  draws({1});  // 神の御水: the caster's maximum, uncapped here
  enemy_move(g, 1, 5);
  EXPECT_EQ(g.enemy[2].hp, 60);

  reset();
  draws({1});  // 女神達の水: every living slot
  enemy_move(g, 1, 24);
  EXPECT_EQ(g.enemy[1].hp, 39);
  EXPECT_EQ(g.enemy[2].hp, 19);
  EXPECT_EQ(g.enemy[2].state, 0);

  reset();
  enemy_move(g, 1, 18);  // ネクロマンス: (4 + 5 + 6) div 3 taken and drunk
  EXPECT_EQ(g.my.hp, 95);
  EXPECT_EQ(g.enemy[1].hp, 35);
  EXPECT_TRUE(said("5のダメージを吸い取られた"));

  reset();
  draws({2});  // ブラッディー: 2 + 50 div 6 of the hero's Mp
  enemy_move(g, 1, 25);
  EXPECT_EQ(g.my.mp, 40);
  EXPECT_EQ(g.enemy[1].mp, 29);
  EXPECT_TRUE(said("Mpが10吸い取られた"));

  reset();
  draws({1});  // ブッカ・ブー刀: 1 + 45 div 25 + 5 spirits
  enemy_move(g, 1, 15);
  EXPECT_EQ(g.my.seirei, 93);
  EXPECT_TRUE(said("精霊が7削られた"));

  reset();
  draws({1, 0});  // インプ: 1 + 45 + 6 through my_damage, a quarter of the spirits kept
  enemy_move(g, 1, 20);
  EXPECT_EQ(g.my.hp, 48);
  EXPECT_EQ(g.enemy[1].seirei, 11);
  EXPECT_TRUE(said("てき1の精霊が34減少した"));
  EXPECT_EQ(g.my.state, 4);

  reset();
  draws({1});  // 大いなる流れ: a quarter of the caster's maximum onto slot 2's
  enemy_move(g, 1, 33);
  EXPECT_EQ(g.enemy[2].max_hp, 62);
  EXPECT_TRUE(said("てき2の最大Hpが12増幅した"));

  reset();
  g.w.target = 2;
  g.my.hp = 81;
  draws({2});  // the robot's rebellion: half the hero's Hp on the slot in target
  enemy_move(g, 1, 32);
  EXPECT_EQ(g.enemy[2].hp, -30);
  EXPECT_EQ(g.my.seirei, 75);
  EXPECT_TRUE(said("精霊が25消滅した････"));
}

TEST_F(BattleRest, DirectDamageFormulas) {
  put(1, 0, 50, 8, 50);
  g.w.enemy_turn = 1;
  g.my.def = 99;  // direct damage ignores the defence
  draws({1});
  enemy_move(g, 1, 14);  // トロッコ銃: 1 + 8
  EXPECT_EQ(g.my.hp, 91);
  draws({0});
  enemy_move(g, 1, 35);  // ミサイル: 0 + 4 + 8
  EXPECT_EQ(g.my.hp, 79);
  EXPECT_TRUE(said("12のダメージを受けた"));

  g.my.z_ma = 3;
  enemy_move(g, 1, 37);  // 悪魔のささやき: 10 × <魔>
  EXPECT_EQ(g.my.hp, 49);
  EXPECT_TRUE(said("↓\\r↓\\r↓\\r30ダメージ受けた"));
}

TEST_F(BattleRest, DarkDragonNeverKills) {
  tenemy& e = put(1, 12, 500, 5, 30);
  e.hp = 10;  // 490 short of its maximum
  g.w.enemy_turn = 1;
  enemy_move(g, 1, 17);
  EXPECT_EQ(g.my.hp, 1);
}

TEST_F(BattleRest, MoonlightAtFullOddsHalvesTheHero) {
  put(1, 19);
  g.w.enemy_turn = 1;
  draws({0, 0});
  EXPECT_FALSE(enemy_move(g, 1, 19));
  EXPECT_EQ(g.my.hp, 50);
  EXPECT_TRUE(said("成功確率100％\\r↓\\r↓\\r↓"));

  draws({9, 3});  // 10 %: fails, and the turn passes
  EXPECT_TRUE(enemy_move(g, 1, 19));
  EXPECT_EQ(g.my.hp, 50);
  EXPECT_TRUE(said("↓\\r↓\\r失敗した"));
}

TEST_F(BattleRest, DanceTable) {
  struct Row {
    int draw;
    int atk, def, mp, hp;
  } rows[] = {{0, 0, 5, 50, 100},
              {1, 0, 4, 50, 100},
              {2, 0, 5, 10, 100},
              {3, 0, 5, 50, 33},
              {4, 0, 5, 50, 100}};
  for (const Row& r : rows) {
    put(1, 29, 50, 5, 30, 20);
    g.my.atk = 0;  // never below 0
    g.my.def = 5;
    g.my.mp = 50;
    g.my.hp = 100;
    draws({r.draw});
    enemy_move(g, 1, 36);
    EXPECT_EQ(g.my.atk, r.atk) << r.draw;
    EXPECT_EQ(g.my.def, r.def) << r.draw;
    EXPECT_EQ(g.my.mp, r.mp) << r.draw;
    EXPECT_EQ(g.my.hp, r.hp) << r.draw;
  }
}

TEST_F(BattleRest, HugeSpiritsSaturate) {
  tenemy& e = put(1, 31, 50, 5, INT_MAX - 5, 20);
  g.w.enemy_turn = 1;
  g.my.seirei = 900;
  enemy_move(g, 1, 34);  // takes a third of the hero's spirits
  EXPECT_EQ(e.seirei, INT_MAX);
  EXPECT_EQ(g.my.seirei, 600);

  draws({1});
  enemy_move(g, 1, 32);  // the robot's time stop: half, times three
  EXPECT_EQ(e.seirei, INT_MAX);

  // 奥義ビンタ・キングダム, seven hits of 4 × (4 + s div 10).
  draws({6, 4, 4, 4, 4, 4, 4, 4});
  enemy_move(g, 1, 29);
  EXPECT_EQ(g.my.hp, 0);  // each hit's refresh holds it at 0
  EXPECT_EQ(g.rng.queued(), 0u);
}

TEST_F(BattleRest, FallenAngelWaterHealsRevivesOrCallsAGhost) {
  put(1, 9, 50, 5, 50, 20);
  tenemy& hurt = put(2, 0, 50);
  hurt.hp = 10;
  hurt.state = 2;
  tenemy& fallen = put(3, 0, 50);
  fallen.hp = 0;
  fallen.state = 9;
  g.w.enemy_turn = 1;

  draws({1, 1});  // h = 1 + 50 div 5 + 5 = 16 on slot 2
  enemy_move(g, 1, 4);
  EXPECT_EQ(hurt.hp, 26);
  EXPECT_EQ(hurt.state, 0);

  draws({0, 2});
  enemy_move(g, 1, 4);
  EXPECT_EQ(fallen.hp, 1);
  EXPECT_EQ(fallen.state, 0);
  EXPECT_TRUE(said("てき3が生き返った"));

  fallen.hp = INT_MIN + 1;  // revived from far below 0: saturates, no wrap to a huge Hp
  fallen.state = 9;
  draws({0, 2});
  enemy_move(g, 1, 4);
  EXPECT_EQ(fallen.hp, INT_MIN);

  draws({0, 3, 7, 40, 30, 60});  // the empty slot 4: level, spirits, Mp, Hp
  enemy_move(g, 1, 4);
  const tenemy& ghost = g.enemy[4];
  EXPECT_EQ(ghost.name, sj("人魂"));
  EXPECT_EQ(ghost.seirei_name, sj("冥界の杖"));
  EXPECT_EQ(ghost.lv, 7);
  EXPECT_EQ(ghost.seirei, 40);
  EXPECT_EQ(ghost.job, 22);
  EXPECT_EQ(ghost.mp, 30);
  EXPECT_EQ(ghost.max_hp, 80);
  EXPECT_EQ(ghost.hp, 80);
  EXPECT_EQ(ghost.state, 0);
  EXPECT_TRUE(said("【人魂】を召喚した"));
}

TEST_F(BattleRest, AGhostCalledIntoALaterSlotActsInTheSamePhase) {
  put(1, 9, 50, 5, 50, 20);
  g.w.enemy_turn = 0;
  // Slot 1: kind 9 draw 0 is 堕天使の水, landing on empty slot 3; the ghost
  // (kind 22) then draws 4, a flick, and the allies' figure roll misses.
  draws({0, 0, 2, 1, 1, 1, 1, 4, 0, 1});
  enemy_phase(g);
  EXPECT_TRUE(said("【人魂】を召喚した"));
  EXPECT_TRUE(said("人魂の攻撃"));
  EXPECT_EQ(g.rng.queued(), 0u);
  EXPECT_TRUE(g.c("battle_box").visible);
}

TEST_F(BattleRest, GoogooGivesToFriendsAndPunchesOthers) {
  put(1, 25, 50, 5, 30);
  g.w.enemy_turn = 1;
  g.tab.item[305].name = sj("ゆめのかけら");
  g.my.job = 5;
  draws({0});
  enemy_move(g, 1, 28);
  EXPECT_EQ(g.my.money, 1500);

  draws({2});  // the first treasure is always item 305
  enemy_move(g, 1, 28);
  EXPECT_TRUE(g.my.owns(305));
  EXPECT_TRUE(said("【ゆめのかけら】をもらった！"));

  // Every other row is nameless: one draw and at most 256 more, then a star.
  g.rng.queue(2);
  for (int i = 0; i < 257; ++i) g.rng.queue(0);
  g.rng.queue(5);
  enemy_move(g, 1, 28);
  EXPECT_EQ(g.my.star, 1);
  EXPECT_EQ(g.rng.queued(), 1u);
  g.rng.clear_queue();

  g.my.job = 1;
  draws({1});  // グーグーパンチ: 1 + 30 div 15 + 5
  enemy_move(g, 1, 28);
  EXPECT_EQ(g.my.hp, 92);
}

// --- one enemy's action and the hero's death ---

TEST_F(BattleRest, PassedTurnsLeaveTheHeroStandingAtZero) {
  put(1, 33, 50);
  g.my.hp = 0;
  g.w.enemy_turn = 0;
  draws({0, 1});  // 何もしなかった, then the allies' figure roll misses
  enemy_phase(g);
  EXPECT_EQ(g.my.die, 0);
  EXPECT_TRUE(g.c("battle_box").visible);
}

TEST_F(BattleRest, DanceAtTwoHpKillsAndTheDeathPenaltiesApply) {
  put(1, 29, 50, 5, 30, 20);
  g.my.hp = 2;
  g.my.seirei = 77;
  g.my.combo = 4;
  g.w.enemy_turn = 1;
  draws({1, 3});  // kind 29 draw 1: ＞ダンス; draw 3: a third of the Hp
  enemy_act(g, 1);
  EXPECT_TRUE(said("ゆうしゃは死んでしまった"));
  EXPECT_EQ(g.my.die, 1);
  EXPECT_EQ(g.my.combo, 0);
  EXPECT_EQ(g.my.seirei, 1);
  EXPECT_EQ(g.my.seirei_name, sj("ぬけがら"));
  EXPECT_TRUE(said("ゆうしゃの精霊【こだま】が奪われた"));
  EXPECT_EQ(g.my.money, 500);
  EXPECT_EQ(g.my.hp, 125);  // revived full, then battle_end's rest (the refresh clamps it)
  EXPECT_EQ(g.my.mp, 66);
  EXPECT_TRUE(g.enemy[1].name.empty());
}

TEST_F(BattleRest, DeathCounterAndTheReaperTitle) {
  struct Row {
    int die_before;
    byte title_before;
    int die_after;
    bool granted;
    byte title_after;
  } rows[] = {
      {0, 0, 1, false, 0}, {99, 0, 100, false, 0}, {100, 0, 100, true, 1}, {100, 1, 101, false, 1}};
  for (const Row& r : rows) {
    g.my.die = r.die_before;
    g.my.extra[3] = r.title_before;
    h.trace.lines.clear();
    my_death(g);
    EXPECT_EQ(g.my.die, r.die_after) << r.die_before;
    EXPECT_EQ(g.my.extra[3], r.title_after) << r.die_before;
    EXPECT_EQ(said("Extra称号【死神】を受諾した！"), r.granted) << r.die_before;
  }
}

TEST_F(BattleRest, APhoenixKeepsSpiritsAndMoney) {
  g.my.job = 3;
  g.my.seirei = 500;
  my_death(g);
  EXPECT_EQ(g.my.seirei, 500);
  EXPECT_EQ(g.my.seirei_name, sj("こだま"));
  EXPECT_EQ(g.my.money, 1000);
  EXPECT_TRUE(said("････復活した"));
}

TEST_F(BattleRest, ADeathInABossBattlePaysNothingAndLeavesForTheMap) {
  g.d.dest = 2;
  g.w.boss_fight = 1;
  my_death(g);
  EXPECT_EQ(g.w.boss_fight, 0);
  EXPECT_EQ(g.my.flag[203], 0);
  EXPECT_EQ(g.my.plant, 0);
  EXPECT_EQ(g.my.money, 500);  // half, and no gold bar
  EXPECT_TRUE(g.c("map_box").visible);
}

// --- the allies' phase ---

TEST_F(BattleRest, FigureChanceFollowsLuck) {
  struct Row {
    int luck, n;
  } rows[] = {{0, 50}, {20, 30}, {35, 15}, {99, 15}, {-10, 60}};
  put(1, 0);
  for (const Row& r : rows) {
    g.my.luck = r.luck;
    g.rng.clear_queue();
    g.rng.queue(r.n);
    EXPECT_THROW(ally_phase(g), std::logic_error) << r.luck;
    g.rng.clear_queue();
    g.rng.queue(r.n - 1);
    EXPECT_NO_THROW(ally_phase(g)) << r.luck;
  }
}

TEST_F(BattleRest, AFigureRollWithoutFiguresStillDeniesThePartner) {
  put(1, 0);
  g.my.give(pet_bond);
  g.my.pet_name = sj("ぽち");
  g.my.pet_life = 5;
  g.rng.queue(0);
  for (int i = 0; i < 11; ++i) g.rng.queue(i % 10);  // one draw and ten more, all unowned
  ally_phase(g);
  EXPECT_EQ(g.rng.queued(), 0u);
  EXPECT_EQ(g.my.pet_life, 5);
  EXPECT_TRUE(g.c("battle_box").visible);
}

TEST_F(BattleRest, FiguresStopAtOneHp) {
  for (int b = 1; b <= 10; ++b) {
    g.tab.item[34 + b].name = sj("フィギュア") + std::to_string(b);
    g.tab.item[34 + b].type = 8;
  }
  g.my.give(35);  // figure 1: スターソード, 2 × level
  g.my.give(43);  // figure 9: ｍ刻印
  tenemy& a = put(1, 0, 50);
  tenemy& b = put(2, 0, 50);
  a.hp = 1;
  b.hp = 30;
  draws({0});
  figure_act(g);
  EXPECT_EQ(a.hp, 1);
  EXPECT_EQ(b.hp, 10);
  EXPECT_TRUE(said("0ダメージ与えた"));

  b.hp = 10;
  draws({8});
  figure_act(g);
  EXPECT_EQ(a.hp, 2);  // 1 − (0 − 1)
  EXPECT_EQ(b.hp, 6);  // 10 − (5 − 1)
  EXPECT_TRUE(said("【ｍ刻印】\\r↓\\r↓\\r敵全員のHpを1/2にした！"));
}

TEST_F(BattleRest, TheOtherFigureEffects) {
  struct Row {
    int b;
    int enemy_state, enemy_hp, hero_state, hero_hp, hero_mp, hero_seirei;
  } rows[] = {
      {2, 2, 90, 2, 40, 10, 100}, {3, 1, 90, 2, 40, 10, 100},  {4, 3, 90, 2, 40, 10, 100},
      {5, 0, 90, 4, 40, 10, 100}, {6, 0, 90, 0, 100, 10, 100}, {7, 0, 90, 2, 40, 50, 100},
      {8, 0, 90, 2, 40, 10, 130}, {10, 0, 40, 2, 90, 10, 100},
  };
  for (const Row& r : rows) {
    SetUp();
    g.tab.item[34 + r.b].name = sj("フィギュア");
    g.tab.item[34 + r.b].type = 8;
    g.my.give(34 + r.b);
    g.my.hp = 40;
    g.my.mp = 10;
    g.my.state = 2;
    tenemy& e = put(1, 0, 90);
    draws({r.b - 1});
    if (r.b == 10) draws({0});  // the swap's random_enemy: slot 1
    figure_act(g);
    EXPECT_EQ(e.state, r.enemy_state) << r.b;
    EXPECT_EQ(e.hp, r.enemy_hp) << r.b;
    EXPECT_EQ(g.my.state, r.hero_state) << r.b;
    EXPECT_EQ(g.my.hp, r.hero_hp) << r.b;
    EXPECT_EQ(g.my.mp, r.hero_mp) << r.b;
    EXPECT_EQ(g.my.seirei, r.hero_seirei) << r.b;
    EXPECT_EQ(g.rng.queued(), 0u) << r.b;
    EXPECT_TRUE(said("ﾌｨｷﾞｭｱ【フィギュア】の攻撃")) << r.b;
  }
}

TEST_F(BattleRest, PartnerActions) {
  struct Row {
    int wis, draw;
    int enemy_hp, hero_hp, hero_mp, enemy_state;
  } rows[] = {
      {0, 0, 40, 50, 20, 0},   // wisdom 0 always kicks: 50 × 1
      {10, 2, 1, 50, 20, 0},   // ヂャウビーム 100 stops at 1 Hp
      {10, 3, 90, 60, 20, 0},  // なでなで adds 10 × strength
      {10, 6, 90, 50, 20, 1},  // ちゅっ: asleep
      {10, 7, 90, 50, 30, 0},  // 首をかしげる
      {10, 9, 1, 50, 20, 0},   // 獣の魂 on every enemy
  };
  for (const Row& r : rows) {
    tenemy& e = put(1, 0, 90);
    g.my.pet_name = sj("ぽち");
    g.my.pet_str = 1;
    g.my.pet_wis = r.wis;
    g.my.pet_life = 9;
    g.my.give(pet_bond);
    g.my.hp = 50;
    g.my.mp = 20;
    g.my.state = 2;
    draws({0, r.draw, 0});  // target slot 1, the action, no wear
    partner_act(g);
    EXPECT_EQ(e.hp, r.enemy_hp) << r.draw;
    EXPECT_EQ(g.my.hp, r.hero_hp) << r.draw;
    EXPECT_EQ(g.my.mp, r.hero_mp) << r.draw;
    EXPECT_EQ(e.state, r.enemy_state) << r.draw;
    EXPECT_EQ(g.rng.queued(), 0u) << r.draw;
  }
  // The amount printed by the two heals is five times the amount given.
  EXPECT_TRUE(said("【なでなで】\\r↓\\r↓\\rゆうしゃのHpを50回復させた"));
}

TEST_F(BattleRest, ThePetDiesOfWearAndLeavesItsKeepsakeOnce) {
  put(1, 0, 90);
  std::uint64_t took[2] = {};
  for (int round = 0; round < 2; ++round) {
    g.my.give(pet_bond);
    g.my.pet_name = sj("ぽち");
    g.my.pet_life = 1;
    g.my.pet_wis = 10;
    h.trace.lines.clear();
    draws({0, 1, 2});  // target, 遊んでる, wear
    std::uint64_t start = h.now();
    partner_act(g);
    took[round] = h.now() - start;
    EXPECT_FALSE(g.my.owns(pet_bond));
    EXPECT_TRUE(g.my.owns(319));
    EXPECT_EQ(said("「ヂャウの形見」を入手した"), round == 0);
  }
  // The 300 ms after the keepsake line is waited either way: the second death
  // is shorter only by the line itself.
  std::uint64_t start = h.now();
  msg(g, sj("「ヂャウの形見」を入手した"));
  EXPECT_EQ(took[0] - took[1], h.now() - start);
}

TEST_F(BattleRest, HpFixBeforeThePrompt) {
  tenemy& below = put(1, 0);
  tenemy& zero = put(2, 0);
  tenemy& settled = put(3, 0);
  below.hp = -5;
  zero.hp = 0;
  settled.hp = -5;
  settled.state = 9;
  draws({1});
  ally_phase(g);
  EXPECT_EQ(below.hp, 1);
  EXPECT_EQ(zero.hp, 0);
  EXPECT_EQ(settled.hp, -5);
  EXPECT_TRUE(said("ゆうしゃの攻撃"));
}

TEST_F(BattleRest, ALastEnemyDownAtZeroIsSettledInsteadOfAPromptWithoutTargets) {
  tenemy& e = put(2, 0, 10, 1);
  e.hp = 0;                // e.g. the robot's rebellion brought it down in the enemy phase
  draws({1, 0, 1, 0, 1});  // figure roll; exp, money, class growth, victory find
  h.answer(false);
  ally_phase(g);
  EXPECT_TRUE(said("てき2を倒した"));
  EXPECT_FALSE(g.c("battle_box").visible);
  EXPECT_TRUE(g.c("danjyon_box").visible);
}

TEST_F(BattleRest, ASleepingHeroGivesTheTurnBack) {
  put(1, 33);
  g.my.state = 1;
  // Asleep (draw 1), the enemy does nothing, awake (draw 0), figure roll misses.
  draws({1, 0, 0, 1});
  ally_phase(g);
  EXPECT_TRUE(said("てき1は何もしなかった"));
  EXPECT_EQ(g.rng.queued(), 0u);
  EXPECT_TRUE(g.c("battle_box").visible);
}

// --- the defeat settlement ---

TEST_F(BattleRest, ExperienceByLevelGap) {
  struct Row {
    int enemy_lv;
    byte boss, job;
    std::initializer_list<int> exp_draws;
    int exp;
  } rows[] = {
      {8, 0, 0, {1}, 2},   {5, 0, 0, {0}, 1},      {9, 0, 0, {1}, 6},
      {10, 0, 0, {2}, 12}, {11, 0, 0, {5}, 20},    {12, 0, 0, {9}, 29},
      {40, 0, 0, {9}, 39}, {10, 1, 0, {0, 9}, 89}, {10, 0, 4, {0}, 12},
  };
  for (const Row& r : rows) {
    SetUp();
    g.my.job = r.job;
    g.w.boss_fight = r.boss;
    g.d.dest = 3;  // a boss battle in 3 goes on to the map
    tenemy& e = put(1, 0, 10, r.enemy_lv);
    e.hp = 0;
    draws(r.exp_draws);
    draws({1, 0, 1});  // money, class growth, victory find
    h.answer(false);
    defeat_check(g);
    EXPECT_EQ(g.my.exp, r.exp) << r.enemy_lv << " boss " << int(r.boss);
    EXPECT_EQ(g.rng.queued(), 0u);
  }
}

TEST_F(BattleRest, MoneyRules) {
  struct Row {
    int star, enemy_job, draw;
    byte hero_job;
    int money;
  } rows[] = {{200, 0, 1, 0, 205}, {200, 0, 0, 0, 300}, {0, 12, 3, 0, 15}, {200, 0, 1, 4, 246}};
  for (const Row& r : rows) {
    SetUp();
    g.my.star = r.star;
    g.my.job = r.hero_job;
    g.my.money = 0;
    g.my.lv = 1;
    tenemy& e = put(1, r.enemy_job, 10, 1);
    e.hp = -3;
    draws({0, r.draw, 0, 1});
    h.answer(false);
    defeat_check(g);
    EXPECT_EQ(g.my.money, r.money) << r.star << " " << r.enemy_job;
  }
}

TEST_F(BattleRest, LevelUpAt999StillGrowsAndHeals) {
  g.my.lv = 999;
  g.my.exp = 99;
  g.my.hp = 3;
  g.my.mp = 0;
  tenemy& e = put(1, 0, 10, 999);
  e.hp = 0;
  draws({0, 1, 2, 1, 1, 0, 1});  // exp, money, +6 Hp, +2 Mp, no technique, no class, no find
  h.answer(false);
  defeat_check(g);
  EXPECT_EQ(g.my.max_hp, 106);
  EXPECT_EQ(g.my.max_mp, 52);
  EXPECT_EQ(g.my.exp, 0);
  EXPECT_TRUE(said("ゆうしゃはLVUPした"));
  EXPECT_TRUE(said("ゆうしゃは回復した"));
  EXPECT_GE(g.my.hp, 106);  // full, then the rest of battle_end
  state_refresh(g);
  EXPECT_EQ(g.my.lv, 999);
}

TEST_F(BattleRest, TechniqueRollOnLevelUp) {
  struct Row {
    byte level_before, level_after;
    int money_gain;
  } rows[] = {{0, 1, 0}, {5, 6, 0}, {10, 10, 1000}};
  for (const Row& r : rows) {
    SetUp();
    g.tab.magic_n[9] = sj("ほしうらない");
    g.my.flag[18] = r.level_before;  // technique 9
    g.my.exp = 95;
    int money = g.my.money;
    tenemy& e = put(1, 0, 10, 20);
    e.hp = 0;
    // exp 30, money 5 + 0, Hp, Mp, the 1-in-3 roll, technique 9, no class, no find
    draws({0, 1, 0, 0, 0, 7, 0, 1});
    h.answer(false);
    defeat_check(g);
    EXPECT_EQ(g.my.flag[18], r.level_after) << int(r.level_before);
    EXPECT_EQ(g.my.money - money, 5 + r.money_gain) << int(r.level_before);
  }
  EXPECT_TRUE(said("ボーナス1000円を入手した！"));
}

TEST_F(BattleRest, ClassRankUpAndItsPainting) {
  g.my.job = 2;
  g.my.job_lv[2] = 4;
  g.my.job_exp[2] = 29;
  tenemy& e = put(1, 0, 10, 1);
  e.hp = 0;
  draws({0, 1, 1, 1});  // exp, money, class growth, no find
  h.answer(false);
  defeat_check(g);
  EXPECT_EQ(g.my.job_lv[2], 5);
  EXPECT_EQ(g.my.job_exp[2], 0);
  EXPECT_TRUE(said("クラス【アサシン】\\r↓\\r↓\\r↓クラスＵＰ！"));
  EXPECT_EQ(g.my.item_flag[21], 1);
  EXPECT_TRUE(said("絵画【ビクトリー】を入手した！"));

  // At rank 5 the class still draws its chance and gains nothing.
  put(1, 0, 10, 1).hp = 0;
  draws({0, 1, 1, 1});
  h.answer(false);
  h.trace.lines.clear();
  defeat_check(g);
  EXPECT_EQ(g.my.job_exp[2], 0);
  EXPECT_FALSE(said("絵画【ビクトリー】を入手した！"));
}

TEST_F(BattleRest, TwoDefeatsTwoOffersInSlotOrder) {
  tenemy& a = put(2, 0, 10, 1, 400);
  tenemy& b = put(4, 0, 10, 1, 900);
  a.seirei_name = sj("いかずち");
  a.hp = 0;
  b.hp = -20;
  draws({0, 1, 0, 0, 1, 0, 1});
  h.answer(true);
  h.answer(false);
  defeat_check(g);
  EXPECT_EQ(boxes(), 2);
  EXPECT_EQ(g.my.seirei, 400);
  EXPECT_EQ(g.my.seirei_name, sj("いかずち"));
  EXPECT_TRUE(said("敵の精霊【いかずち】を奪った"));
  EXPECT_EQ(g.my.combo, 2);
  EXPECT_TRUE(g.c("danjyon_box").visible);  // won: back to the walk
}

TEST_F(BattleRest, TheOfferText) {
  tenemy& e = put(1, 0, 10, 1, 400);
  e.seirei_name = sj("いかずち");
  e.hp = 0;
  draws({0, 1, 0, 1});
  h.answer(false);
  defeat_check(g);
  bool found = false;
  for (const std::string& l : h.trace.lines)
    found |= l.find("敵の精霊【いかずち】△400を奪いますか？") != std::string::npos &&
             l.find("＞【こだま】△100") != std::string::npos;
  EXPECT_TRUE(found);
  EXPECT_EQ(g.my.seirei, 100);
}

TEST_F(BattleRest, AnEnemyLeftStandingStartsTheEnemyPhase) {
  put(1, 0, 10, 1).hp = 0;
  put(3, 33, 10, 1);
  draws({0, 1, 0, 0, 1});  // settlement, then slot 3 does nothing, figure roll misses
  h.answer(false);
  defeat_check(g);
  EXPECT_TRUE(said("てき3は何もしなかった"));
  EXPECT_TRUE(g.c("battle_box").visible);
}

// --- the end of a battle ---

TEST_F(BattleRest, RestAfterAnOrdinaryVictory) {
  g.my.hp = 10;
  g.my.mp = 0;
  g.my.max_mp = 5;
  g.my.state = 2;
  g.my.dekopin = 40;
  g.w.waza_no = 35;
  g.c("w35").visible = true;
  put(2, 0);
  battle_end(g);
  EXPECT_EQ(g.my.hp, 35);
  EXPECT_EQ(g.my.mp, 1);
  EXPECT_EQ(g.my.state, 0);
  EXPECT_EQ(g.my.dekopin, 0);
  EXPECT_FALSE(g.c("w35").visible);
  EXPECT_EQ(g.w.waza_no, 0);
  EXPECT_TRUE(g.enemy[2].name.empty());
  EXPECT_EQ(g.enemy[2].state, 9);
  EXPECT_TRUE(g.c("danjyon_box").visible);
}

TEST_F(BattleRest, BossOfDestinationTwo) {
  g.d.dest = 2;
  g.w.boss_fight = 1;
  battle_end(g);
  EXPECT_EQ(g.my.money, 1500);  // 300 + 20 × 10
  EXPECT_TRUE(said("金塊500円を発見した"));
  EXPECT_EQ(g.my.flag[203], 1);
  EXPECT_EQ(g.my.plant, 1);
  EXPECT_EQ(g.w.boss_fight, 0);
  EXPECT_TRUE(g.c("map_box").visible);
}

TEST_F(BattleRest, BossOfTwelveGivesTheGemOnceAndGoldTwice) {
  g.d.dest = 12;
  for (int round = 0; round < 2; ++round) {
    g.w.boss_fight = 1;
    battle_end(g);
  }
  EXPECT_EQ(g.my.money, 1000 + 2 * (1300 + 200 + 15000));
  EXPECT_TRUE(g.my.owns(309));
  int gems = 0;
  for (const std::string& l : h.trace.lines)
    gems += l == "msg: 【宝石・アマンディーヌ】を手に入れた！";
  EXPECT_EQ(gems, 1);
}

TEST_F(BattleRest, FigureBattleThirteenOpensTheArena) {
  g.d.dest = 13;
  g.w.boss_fight = 1;
  battle_end(g);
  EXPECT_EQ(g.my.item_flag[10], 2);
  EXPECT_EQ(g.my.flag[209], 1);
  EXPECT_TRUE(said("【幻の試合場スペシャリスト１】が出現した・・・・"));
}

TEST_F(BattleRest, ExtraRewards) {
  g.tab.item[310].name = sj("ほしのたま");
  g.d.dest = 2;
  g.w.extra_fight = 1;  // as after an escape
  draws({0});
  battle_end(g);
  EXPECT_TRUE(g.my.owns(310));
  EXPECT_EQ(g.my.money, 4000);
  EXPECT_EQ(g.w.extra_fight, 0);
  EXPECT_TRUE(said("レアItem【ほしのたま】を手に入れた！"));

  g.d.dest = 7;  // both rare items of 7 owned: nothing at all
  g.my.flag[615] = g.my.flag[617] = 1;
  g.w.extra_fight = 1;
  int money = g.my.money;
  h.trace.lines.clear();
  battle_end(g);
  EXPECT_EQ(g.my.money, money);
  for (const std::string& l : h.trace.lines) EXPECT_EQ(l.find("レアItem"), std::string::npos);
}

TEST_F(BattleRest, AnEscapeFromAnExtraBattleStillPaysItsRewards) {
  g.d.dest = 3;
  g.w.extra_fight = 1;
  g.tab.item[311].name = sj("ほしのたま");
  put(1, 0);
  draws({1, 0});  // the escape succeeds (luck 0: 2 in 3), then the rare item of 3
  Button50Click(g);
  EXPECT_TRUE(said("↓\\r↓\\r↓\\r成功！"));
  EXPECT_EQ(g.my.exp, 10);
  EXPECT_TRUE(g.my.owns(311));
  EXPECT_EQ(g.my.money, 4000);
  EXPECT_EQ(g.w.extra_fight, 0);
  EXPECT_TRUE(g.c("danjyon_box").visible);
}

TEST_F(BattleRest, GameClearWithoutADeath) {
  g.d.dest = 7;
  g.w.boss_fight = 1;
  g.my.point = 0;
  draws({2});
  battle_end(g);
  EXPECT_TRUE(said("この世界を統括した"));
  EXPECT_TRUE(said("NoMissボーナス!!"));
  EXPECT_EQ(g.my.point, 1000 + 9999);  // the gem of 7, then the bonus
  EXPECT_EQ(g.w.boss_fight, 1);
  EXPECT_TRUE(g.c("end_box").visible);
  EXPECT_EQ(vcl::sjis_to_utf8(g.c("end_l").caption).rfind("ラアラ・スターダンス", 0), 0u);
  EXPECT_FALSE(g.c("map_box").visible);
  bool music = false;
  for (const std::string& l : h.trace.lines) music |= l == "bgm: rise4.mid";
  EXPECT_TRUE(music);
}

}  // namespace
}  // namespace seirei

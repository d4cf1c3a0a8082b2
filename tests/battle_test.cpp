// Battles on the headless game with forced draws: encounters, the menus and
// the order of phases, damage and status rules, and the hero's techniques.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/headless_game.h"
#include "battle/damage_status.h"
#include "battle/encounter_setup.h"
#include "battle/player_actions.h"
#include "battle/turn_flow.h"
#include "test_text.h"
#include "ui/message_line.h"
#include "ui/start_screen.h"

namespace seirei {
namespace {

using testing_text::m;

// A plain 24-bit BMP of one colour, as the game's pictures are stored.
void write_bmp(const std::filesystem::path& file, int w, int h, vcl::Color c) {
  std::filesystem::create_directories(file.parent_path());
  // BMP rows are padded to a multiple of 4 bytes: a width of 1 needs 3 bytes and gets 4, while a
  // width of 64 needs 192 and gets no padding.
  const int row = (3 * w + 3) / 4 * 4;
  const int size = 54 + row * h;
  std::string out(static_cast<std::size_t>(size), '\0');
  // Writes a value low byte first, as BMP headers require. With one byte it stores a single colour
  // component.
  auto put = [&](int at, int v, int bytes) {
    for (int i = 0; i < bytes; ++i)
      out[static_cast<std::size_t>(at + i)] = static_cast<char>(v >> (8 * i));
  };
  out[0] = 'B', out[1] = 'M';
  // The fields are the file size, the offset of the pixels (54, both headers together), the info
  // header's size, the width and the height. Header bytes that are not written stay zero, which
  // among others means no compression.
  put(2, size, 4), put(10, 54, 4), put(14, 40, 4), put(18, w, 4), put(22, h, 4);
  put(26, 1, 2), put(28, 24, 2);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Components are stored blue, green, red. The rows of a BMP with positive height run from
      // the bottom up, which makes no difference while the whole picture has one colour.
      const int at = 54 + y * row + 3 * x;
      put(at, c.b, 1), put(at + 1, c.g, 1), put(at + 2, c.r, 1);
    }
  // The stream is a temporary, so the file is flushed and closed at the end of this statement and
  // can be read as soon as the function returns.
  std::ofstream(file, std::ios::binary) << out;
}

// Base fixture of all the battle tests. googletest builds a new one for each test, so forced
// draws, messages and hero values do not leak from one test to the next; within a test they do
// carry over.
struct Fight : ::testing::Test {
  HeadlessGame h;
  // Refers into h, so h must stay declared above it: members are initialized in the order of
  // declaration.
  Game& g = h.g;

  void SetUp() override {
    new_game_values(g);
    g.my.name = sj("ミカ");
    g.my.hp = g.my.max_hp = 100;
    g.my.mp = g.my.max_mp = 100;
    g.my.speed = 0;
    g.c("start_box").visible = false;
    // With one name in all the rows, a drawn enemy is called ゴブ whatever its name draws are.
    for (std::string& n : g.tab.names) n = sj("ゴブ");
    for (int k = 1; k <= 4; ++k) g.enemy[k] = tenemy{};
    // State 9 marks a slot without a living enemy. Tests then fill just the slots they need, and
    // the others must be passed over.
    for (int k = 1; k <= 4; ++k) g.enemy[k].state = 9;
    // Drops what the setup itself may have traced, so that msgs() and said() see only the test's
    // own messages.
    h.trace.lines.clear();
  }

  // Puts a living enemy at full Hp in slot k (1 to 4). It returns the slot so that a test can
  // change one more value in the same statement, as in put(1, "ゴブ", 30).state = 8. The level and
  // the name of the spirits are left as they were.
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
  // Appends to the draws still waiting and replaces nothing. A draw that the code under test does
  // not use is therefore met by the next call, which is why several tests check that queued() is
  // 0.
  void queue(std::initializer_list<int> draws) {
    for (int v : draws) g.rng.queue(v);
  }
  // Returns a new vector at each call. A test that needs iterators or neighbouring messages must
  // keep one copy and work on that.
  std::vector<std::string> msgs() const {
    std::vector<std::string> out;
    for (const std::string& l : h.trace.lines)
      if (l.rfind("msg: ", 0) == 0) out.push_back(l);
    return out;
  }
  // Compares whole messages, not parts of them, so the \r line breaks inside a message have to
  // match too.
  bool said(std::string_view utf8_text) const {
    const std::vector<std::string> all = msgs();
    return std::find(all.begin(), all.end(), m(utf8_text)) != all.end();
  }
  bool shows(std::string_view name) { return vcl::Form::showing(g.c(name)); }
  // The effect of technique t alone, as the hero's action runs it.
  bool act(int t, int L, int S, int target = 1) {
    // The technique and the target go into g.w as well as into the call, because the damage code
    // reads them from there; the first damage test below sets them by hand. No Mp or spirits are
    // paid on this path: S is simply the value passed in.
    g.w.waza_no = static_cast<byte>(t);
    g.w.target = target;
    return technique_act(g, t, L, S);
  }
};

// ---------------------------------------------------------------- damage

TEST_F(Fight, EnemyDamageAddsAttributeAndStatBonuses) {
  // The attributes differ so that each doubled bonus can be told apart: 2, 4, 6 or 80. An enemy of
  // attribute 1 adds twice the hero's z_water, so 10 becomes 14.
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
    // Restores the 500 Hp that the loss of this row is counted from.
    put(1, "ゴブ", 500, c.zokusei);
    g.w.target = 1;
    g.w.waza_no = static_cast<byte>(c.waza);
    enemy_damage(g, 10);
    EXPECT_EQ(g.enemy[1].hp, 500 - c.loss) << c.zokusei << " " << c.waza;
  }
  // The last row adds both bonuses: 10 + 2 x 40 + 2 x 7 = 104. The message gives the final loss,
  // not the 10 passed in.
  EXPECT_EQ(msgs().back(), m(std::to_string(104) + "ダメージ与えた"));
}

TEST_F(Fight, EnemyDamageSaturatesInsteadOfWrapping) {
  put(1, "ゴブ", 10);
  // Only 5 points above the lowest int, so taking off 1000 in plain int arithmetic would overflow.
  // The result has to stop at INT_MIN.
  g.enemy[1].hp = INT_MIN + 5;
  g.w.target = 1;
  enemy_damage(g, 1000);
  EXPECT_EQ(g.enemy[1].hp, INT_MIN);
}

TEST_F(Fight, MyDamageDefenceDestinationAndAttribute) {
  // Destination 2 accounts for the 4 that is added to the hero's damage in all three blows of this
  // test.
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
  // 10 + 4 less the hero's 6 of water makes 8. The defence was set to 0 above so that only the
  // attribute lowers the blow.
  my_damage(g, 10);
  EXPECT_EQ(g.my.hp, 99 - 8);

  // With enemy_turn at 0 there is no attacking slot to take an attribute from, so the full 14 is
  // lost although slot 1 is still a water enemy.
  g.w.enemy_turn = 0;  // turned back during the hero's action: no attribute
  my_damage(g, 10);
  EXPECT_EQ(g.my.hp, 91 - 14);
}

TEST_F(Fight, RandomEnemyFindsTheLivingOrGivesUp) {
  put(3, "ゴブ", 5);
  // A draw is one less than its slot: 0, 1 and 3 mean slots 1, 2 and 4, and 2 means slot 3.
  queue({0, 1, 3, 2});  // slots 1, 2, 4 are empty; the fourth draw hits 3
  EXPECT_EQ(random_enemy(g), 3);
  // The state is still 0 here, so it is the Hp that rules the slot out. The result 0 is no valid
  // slot, and callers must test for it before using it as an index.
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
      {7, {0}, StatusTurn::go_on, 0, "ミカは魔法が使えるようになった"},
      {4, {3}, StatusTurn::go_on, 4, "ミカは癒された････\r＞0の回復"},  // at full Hp
      {5, {0, 0}, StatusTurn::go_on, 0, "ミカは冷静に戻った"},
      {8, {0}, StatusTurn::go_on, 0, "ミカは正気を取り戻した！"},
      {8, {1, 0}, StatusTurn::lose_turn, 8, "何もしなかった"},
      {10, {}, StatusTurn::go_on, 10, nullptr},
  };
  // In each row with a chance of recovery, the 0 that ends the draws is the cure; in state 8 the
  // first draw decides that, and a second one chooses what the confused hero does. States 6 and 7
  // report sealed without taking the turn away.
  for (const Case& c : cases) {
    g.my.state = c.state;
    h.trace.lines.clear();
    queue(c.draws);
    EXPECT_EQ(my_state_turn(g), c.outcome) << c.state;
    EXPECT_EQ(g.my.state, c.state_after) << c.state;
    // A null text means that the rule must pass in silence, so the trace has to be empty and not
    // merely end with something else.
    if (c.text)
      EXPECT_EQ(msgs().back(), m(c.text));
    else
      EXPECT_TRUE(msgs().empty());
  }
}

// The loss of 8 is more than the 3 Hp left, and the hero is held at 1 and keeps the turn.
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
  // Draws are taken in this order: staying confused, the choice of action, then the slot, where 1
  // means slot 2. Slot 2 is the only living one.
  queue({1, 2, 1});  // confused, attacks an enemy, random_enemy picks slot 2
  EXPECT_EQ(my_state_turn(g), StatusTurn::lose_turn);
  EXPECT_EQ(g.enemy[2].hp, 1);
  // The message reports what was really lost, 20 - 1 = 19, and not the strength of the blow.
  EXPECT_TRUE(said("ゴブを攻撃した\r\r19ダメージ与えた"));
}

TEST_F(Fight, EnemyStatusRules) {
  // Unlike the hero's rules these return a plain bool: whether the enemy still acts. The seals 6
  // and 7 have no third outcome here, and state 6 lets the enemy act without a draw or a message.
  struct Case {
    int state;
    std::initializer_list<int> draws;
    bool acts;
    int state_after;
    const char* text;
  } cases[] = {
      {1, {1}, true, 0, "ゴブは目を覚ました！"},  // only a draw of exactly 1 wakes it
      {1, {0}, false, 1, "ゴブは眠っている････"},
      {1, {2}, false, 1, "ゴブは眠っている････"},
      {1, {3}, false, 1, "ゴブは眠っている････"},
      {2, {3}, true, 2, "ゴブは毒に苦しんでいる････\r＞5のダメージ"},
      {3, {1}, false, 3, "ゴブは石化して動けない････"},
      {3, {0}, true, 0, "ゴブは石化から復活した"},
      {4, {3}, true, 4, "ゴブは癒された････\r＞0の回復"},  // at full Hp
      {5, {0, 1}, true, 5, "ゴブは凶暴化している････\r＞ゴブの精霊が2上昇"},
      {5, {0, 0}, true, 0, "ゴブは冷静に戻った"},
      {8, {0}, true, 0, "ゴブは正気を取り戻した！"},
      {8, {1, 0}, false, 8, "何もしなかった"},
      {6, {}, true, 6, nullptr},
      {10, {}, true, 10, nullptr},
  };
  for (const Case& c : cases) {
    // put() resets the state to 0 and the Hp to 30 of 30 before the row's state is written, so a
    // row does not depend on the one before. The poison row's 5 fits the hero's formula: 3 + 30
    // div 11.
    put(1, "ゴブ", 30).state = c.state;
    h.trace.lines.clear();
    queue(c.draws);
    EXPECT_EQ(enemy_state_turn(g, 1), c.acts) << c.state;
    EXPECT_EQ(g.enemy[1].state, c.state_after) << c.state;
    if (c.text)
      EXPECT_EQ(msgs().back(), m(c.text)) << c.state;
    else
      EXPECT_TRUE(msgs().empty()) << c.state;
  }
  // Nothing may be left over: a rule that draws less often than its row lists would show up here.
  EXPECT_EQ(g.rng.queued(), 0u);
  // A confused enemy's blow leaves the hero at 1 Hp, even a hero already at 0.
  put(1, "ゴブ", 30).state = 8;
  g.enemy[1].seirei = 40;
  g.my.hp = 0;
  // 1 keeps the enemy confused and 2 turns its blow on the hero. The reported loss is the Hp
  // before less the Hp after, 0 - 1, hence the -1 in the message.
  queue({1, 2});
  EXPECT_FALSE(enemy_state_turn(g, 1));
  EXPECT_EQ(g.my.hp, 1);
  EXPECT_TRUE(said("ミカを攻撃した\r\r-1ダメージ与えた"));
}

TEST_F(Fight, BerserkSpiritsSaturate) {
  g.my.state = 5;
  // INT_MAX is 2147483647, so the raise must exceed 147483647 to reach it. It therefore grows with
  // the spirits already held; an enemy with 10 of them gains just 2 on a draw of 0.
  g.my.seirei = 2000000000;
  // 3 goes into the raise and 1 keeps the hero berserk.
  queue({3, 1});
  my_state_turn(g);
  EXPECT_EQ(g.my.seirei, INT_MAX);
}

// ---------------------------------------------------------------- helpers

TEST_F(Fight, CritRangeAndSuccessPercentages) {
  // The value is 10 - luck div 10, but at least 2: luck 79 gives 10 - 7 = 3, and luck 99 would
  // give 1 and is held at 2. The first element spells out std::pair so that the others can be bare
  // braces.
  for (auto [luck, n] : {std::pair{0, 10}, {9, 10}, {10, 9}, {79, 3}, {80, 2}, {99, 2}}) {
    g.my.luck = luck;
    EXPECT_EQ(crit_n(g), n) << luck;
  }
  // Levels 1 to 8 equal 100 div (11 - L), for example 100 div 8 = 12 at level 3. Levels 9 and 10
  // break that pattern with 40 and 60, so the values cannot be replaced by the formula. Outside 1
  // to 10 the result is 0.
  const int pct[] = {0, 10, 11, 12, 14, 16, 20, 25, 33, 40, 60, 0};
  for (int L = 0; L <= 11; ++L) EXPECT_EQ(success_pct(L), pct[L]) << L;
}

TEST_F(Fight, RandomItemSkipsUnnamedAndOwned) {
  EXPECT_EQ(random_item(g), -1);  // no named row: no endless drawing
  g.tab.item[5].name = sj("やくそう");
  g.tab.item[7].name = sj("どくけし");
  // Item k is owned when flag[300 + k] is set, so this marks item 5. The steal test below checks
  // the same flag from the other side.
  g.my.flag[305] = 1;
  queue({3, 5, 7});  // unnamed, owned, then a free one
  EXPECT_EQ(random_item(g), 7);
}

// ---------------------------------------------------------------- techniques

TEST_F(Fight, DekopinSpiritBoundaryCriticalAndReflection) {
  // The spirits that count are the S passed in, and 20 is the first value that gives the extra
  // point.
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
  // Three uses so far: two plain ones and the critical. This counter later earns the hidden button
  // in SecretDekopinButton.
  EXPECT_EQ(g.my.dekopin, 3);

  // put() returns the slot with state 0, and the wall's state 10 is set on top. The same 5 points
  // then land on the hero instead.
  put(1, "ゴブ", 100).state = 10;  // the magic wall turns it back
  queue({1});
  act(1, 1, 20);
  EXPECT_EQ(g.enemy[1].hp, 100);
  EXPECT_EQ(g.my.hp, 100 - 5);
  EXPECT_TRUE(said("でこぴんは反射された！"));
}

// Expected losses are written out as formulas so that a failing row shows which factor moved. For
// 剣術, S = 30 gives 30 div 10 = 3, so level 2 makes (3 + 1) x 2 + 5 = 13, and 39 on a critical.
// Attribute factors act on the base before the level multiplies it.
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
    // Needed because 暗黒弓矢狼 takes Hp from the hero, which would otherwise carry over into the
    // following row.
    g.my.hp = 100;
    queue(c.draws);
    // False is the ordinary result. True comes back in the summon test when the cat is absorbed or
    // reflected, and in the boss test for the cry.
    EXPECT_FALSE(act(c.t, c.L, c.S));
    EXPECT_EQ(g.enemy[1].hp, 1000 - c.loss) << c.t;
  }
}

TEST_F(Fight, DarkBowCostsHpWithoutFloor) {
  put(1, "ゴブ", 1000);
  g.my.hp = 3;
  // The price is a third of the damage, 10 div 3 = 3. It may take the hero to 0, whereas poison
  // and a returned slap leave 1 Hp.
  act(31, 1, 20);  // o = 5 + 5 = 10, the hero pays 3
  EXPECT_EQ(g.enemy[1].hp, 990);
  EXPECT_EQ(g.my.hp, 0);
  EXPECT_TRUE(said("暗黒の契約\r････3のダメージを受けた"));
}

TEST_F(Fight, StarSwordsHitEveryLivingEnemyWithResistances) {
  put(1, "ア", 100, 1);
  put(3, "イ", 100, 0);
  // The technique ignores the chosen target, slot 1, and goes through the slots. The sun loses 6
  // div 3 = 2 and the plain enemy the full 6; slots 2 and 4 are empty.
  act(6, 1, 0);  // u = 6; the sun takes a third
  EXPECT_EQ(g.enemy[1].hp, 98);
  EXPECT_EQ(g.enemy[3].hp, 94);
  // The resistance is now the other way round: slot 1 falls from 98 to 92, slot 3 only from 94 to
  // 92.
  act(32, 1, 0);  // シルヴィア剣: the plain takes a third
  EXPECT_EQ(g.enemy[1].hp, 92);
  EXPECT_EQ(g.enemy[3].hp, 92);
}

TEST_F(Fight, SlapHitsMissesAndSlapBack) {
  put(1, "ゴブ", 1000);
  g.my.seirei = 10;
  // The first 1 sets the number of slaps. Then each slap takes two draws, strength and hit: 3,1
  // lands for 5; 4,0 misses; 5,1 lands for 7.
  queue({1, 3, 1, 4, 0, 5, 1});  // 3 hits of Random(8) + 2: 5, a miss, 7
  act(7, 2, 10);
  EXPECT_EQ(g.enemy[1].hp, 1000 - 5 - 7);
  // One spirit goes for each slap, the missed one included: 10 - 3 = 7.
  EXPECT_EQ(g.my.seirei, 7);
  EXPECT_TRUE(said("ミスした"));

  // Kind 24 is the one that slaps back. The destination is set to 0 below to keep its addition out
  // of the damage.
  put(1, "カエシ", 1000, 0, 24);  // a slap-back enemy sends every hit home
  g.my.hp = 5;
  g.d.dest = 0;
  // Two slaps of strength 7 + 2 come back, far more than the 5 Hp the hero has.
  queue({0, 7, 1, 7, 1});
  act(7, 1, 10);
  EXPECT_EQ(g.enemy[1].hp, 1000);
  EXPECT_EQ(g.my.hp, 1);  // raised back to 1
  EXPECT_TRUE(said("カエシ＞【ビンタ返し!!】"));
}

TEST_F(Fight, KingdomHitsFourfoldAndHidesItsButton) {
  put(1, "ゴブ", 1000);
  g.c("w34").visible = true;
  // The 0 makes two hits, and 2 and 4 are their strengths. With 3 added these are 5 and 7, each
  // dealt four times: 20 + 28 = 48 in all.
  queue({0, 2, 4});  // two hits
  act(34, 10, 14);
  EXPECT_EQ(g.enemy[1].hp, 1000 - 4 * (2 + 3) - 4 * (4 + 3));
  // One message carries the four equal lines of a hit, so the trace holds one entry per hit and
  // not four.
  EXPECT_EQ(msgs().back(), m("7ダメージ与えた\r7ダメージ与えた\r7ダメージ与えた\r7ダメージ与えた"));
  EXPECT_FALSE(g.c("w34").visible);
}

TEST_F(Fight, AstrologyWithFewSpirits) {
  put(1, "ア", 100, 1);
  put(2, "イ", 100, 0);
  // The draws come in pairs, the slot and then the strength: 0,0 falls on slot 1 and 1,4 on slot
  // 2.
  queue({0, 0, 1, 4});  // 2 stars: slot 1 (the sun: 0), slot 2 (4)
  act(9, 1, 19);
  EXPECT_EQ(g.enemy[1].hp, 100);
  EXPECT_EQ(g.enemy[2].hp, 96);
}

TEST_F(Fight, MagicFormulas) {
  put(1, "ゴブ", 500);
  // The steps of this test build on each other's Hp. With 40 of 100 left the lost Hp is 60, so the
  // enemy goes from 500 to 440.
  g.my.hp = 40;
  act(10, 1, 0);  // りゅうげんごまほう: the hero's lost Hp
  EXPECT_EQ(g.enemy[1].hp, 440);

  g.my.hp = 10;
  g.my.state = 2;
  act(8, 2, 40);  // まじゅつ: 100 div 15 + 3 x 2
  EXPECT_EQ(g.my.hp, 10 + 6 + 6);
  EXPECT_EQ(g.my.state, 0);
  EXPECT_TRUE(said("ステータス状態が戻った"));

  // Starts from the 22 Hp of the healing above: the 7 taken from the enemy are given to the hero,
  // which makes 29.
  act(33, 1, 0);  // ｳﾞｧﾝﾊﾟｲｱ･ﾌﾞﾗｯﾃﾞｨｰ: 6 + 1 drained
  EXPECT_EQ(g.enemy[1].hp, 433);
  EXPECT_EQ(g.my.hp, 29);

  g.my.seirei = 51;
  // S is passed as 50 while the hero holds 51, which shows which value each step uses: the damage
  // comes from S, 50 + 5, and the halving from the stored spirits, 51 div 2 = 25.
  act(13, 1, 50);  // ようせい術: S + 5, then half the spirits
  EXPECT_EQ(g.enemy[1].hp, 433 - 55);
  EXPECT_EQ(g.my.seirei, 25);
  EXPECT_TRUE(said("ミカの精霊が26減少した"));
}

TEST_F(Fight, CatSummonAbsorbedOrReflectedHandsOver) {
  // A demon absorbs the summon and gains 6 Hp. The maximum is raised to 200 so that the enemy is
  // not already at full Hp.
  put(1, "ゴブ", 100, 3).max_hp = 200;
  EXPECT_TRUE(act(11, 1, 0));
  EXPECT_EQ(g.enemy[1].hp, 106);
  put(1, "ゴブ", 100, 4);
  EXPECT_TRUE(act(11, 2, 30));
  EXPECT_EQ(g.my.hp, 100 - 14);
  put(1, "ゴブ", 100, 0);
  // The first draw chooses the effect and the second its luck. The message says 9999, yet the Hp
  // stops at 0.
  queue({6, 0});  // ビクトリー, the 1 in 4
  EXPECT_FALSE(act(11, 1, 0));
  EXPECT_EQ(g.enemy[1].hp, 0);
  EXPECT_TRUE(said("9999ダメージ与えた"));
}

TEST_F(Fight, MMethodHalvesOnTheLuckyDraw) {
  put(1, "ア", 100);
  put(2, "イ", 100);
  // Each living enemy takes its own draw: 0 succeeds for slot 1 and halves its Hp, 1 fails for
  // slot 2. The 10% in the message is success_pct(1).
  queue({0, 1});
  act(12, 1, 0);
  EXPECT_EQ(g.enemy[1].hp, 50);
  EXPECT_EQ(g.enemy[2].hp, 100);
  EXPECT_TRUE(said("成功確率10％\r↓\r↓\r↓"));
  EXPECT_TRUE(said("↓\r↓\rイ＞失敗した"));
}

TEST_F(Fight, DanceRevivesTheFallen) {
  put(1, "ア", 10).hp = 0;
  // put() leaves the state at 0, so the mark of a fallen enemy has to be set by hand. The slot
  // keeps its name, which an empty one does not have.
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
  // All three techniques must end without touching the enemy. Their results differ, though: the
  // cry returns true, the other two false.
  g.w.boss_fight = 1;
  EXPECT_TRUE(act(21, 1, 0));
  EXPECT_TRUE(said("泣く＞ボス戦では効果無効"));
  EXPECT_FALSE(act(22, 1, 0));
  EXPECT_TRUE(said("カード化＞ボス戦では効果無効"));
  EXPECT_FALSE(act(23, 1, 0));
  EXPECT_TRUE(said("食べる＞ボス戦では効果無効"));
  EXPECT_EQ(g.enemy[1].hp, 100);
}

TEST_F(Fight, CardTakesTheEnemyOrHealsWhenOwned) {
  // The card of kind k is item 256 + k, so the enemy of kind 3 below yields item 259.
  g.tab.item[256 + 3].name = sj("ゴブのカード");
  put(1, "ゴブ", 100, 0, 3);
  queue({0});
  act(22, 1, 0);
  EXPECT_TRUE(g.my.owns(259));
  EXPECT_EQ(g.enemy[1].hp, 0);
  EXPECT_TRUE(said("「ゴブのカード」を入手した!"));

  put(1, "ゴブ", 100, 0, 3);
  g.my.hp = 7;
  // The same draw as before; only the card already owned changes the outcome. The enemy stays
  // whole and the hero is healed to the full.
  queue({0});
  act(22, 1, 0);
  EXPECT_EQ(g.enemy[1].hp, 100);
  EXPECT_EQ(g.my.hp, g.my.max_hp);
}

TEST_F(Fight, EatShowsFailureOddsAndDoublesSpiritsSafely) {
  put(1, "ゴブ", 90);
  // 0 is the failing draw. The percentage shown is the chance of failure and falls with the level:
  // 50 at level 1 and 9 at level 10 both fit 100 div (L + 1).
  queue({0});
  act(23, 1, 0);
  EXPECT_TRUE(said("ミカはゴブの体を食べた！\r\r失敗確率：50％"));
  EXPECT_TRUE(said("食べ損ねた！"));
  queue({0});
  act(23, 10, 0);
  EXPECT_TRUE(said("ミカはゴブの体を食べた！\r\r失敗確率：9％"));

  // Doubling is allowed up to 1050000000, whose double 2100000000 still fits an int. One point
  // more and the hero gains a flat 10000 instead.
  for (auto [before, after] :
       {std::pair{1000, 2000}, {1050000000, 2100000000}, {1050000001, 1050010001}}) {
    put(1, "ゴブ", 90);
    g.my.seirei = before;
    // 1 lets the bite succeed and 8 picks the effect on the spirits.
    queue({1, 8});
    act(23, 1, 0);
    EXPECT_EQ(g.enemy[1].hp, 90 - 29);
    EXPECT_EQ(g.my.seirei, after) << before;
  }
}

TEST_F(Fight, CatSummonTwelveDraws) {
  g.my.lv = 10;
  struct Case {
    std::initializer_list<int> draws;
    int hp, state, my_state, my_hp;
    const char* last;
  } cases[] = {
      {{0}, 500, 3, 0, 100, "ゴブは石化した"},
      {{1}, 500, 2, 0, 100, "ゴブは毒を浴びた"},
      {{2}, 500, 0, 4, 100, "ミカは癒し状態になった"},
      {{3}, 300, 0, 0, 100, "ゴブに200ダメージ与えた"},
      {{4}, 700, 0, 0, 300, "ゴブは200回復した\rミカは200回復した"},
      {{5}, 1, 0, 0, 50, "ミカのHpが1/2になった。"},
      {{6, 1}, 500, 0, 0, 100, "0ダメージ与えた"},
      {{7}, 500, 0, 0, 100, "ミカの精霊が5上昇した"},
      {{8}, 500, 8, 0, 100, "ゴブを混乱させた！"},
      {{9}, 500, 0, 10, 100, "ミカは魔法の壁に包まれた！"},
      {{10}, 500, 0, 0, 100, "誰も召喚されなかった"},
      {{11}, 500, 1, 0, 100, "ゴブを眠らせた！"},
  };
  for (const Case& c : cases) {
    // The attribute is the default 0, so the cat is neither absorbed nor reflected and act()
    // returns false for each row. Draw 4 shows that its healing is not capped: 700 of 500 for the
    // enemy and 300 of 100 for the hero.
    put(1, "ゴブ", 500);
    g.my.hp = 100;
    g.my.state = 0;
    queue(c.draws);
    EXPECT_FALSE(act(11, 1, 0));
    // The first draw chooses the effect and labels a failing row.
    const int draw = *c.draws.begin();
    EXPECT_EQ(g.enemy[1].hp, c.hp) << draw;
    EXPECT_EQ(g.enemy[1].state, c.state) << draw;
    EXPECT_EQ(g.my.state, c.my_state) << draw;
    EXPECT_EQ(g.my.hp, c.my_hp) << draw;
    EXPECT_EQ(msgs().back(), m(c.last)) << draw;
  }
  // The trace is not cleared between rows, so this searches the messages of all twelve. The line
  // that announces a figure comes before the effect, which is why back() does not see it.
  EXPECT_TRUE(said("ｶﾞﾆｭﾒｰﾄが現れた。\r「････牢ジカケを味わうがいい」"));
}

TEST_F(Fight, DanceDraws) {
  // Level 10 decides the rows with a reward: the message of draw 14 promises the level x 100,
  // hence 1000 of money.
  g.my.lv = 10;
  struct Case {
    std::initializer_list<int> draws;
    int hp, my_hp, my_mp, exp, money;
    const char* last;
  } cases[] = {
      {{0}, 500, 40, 20, 30, 0, "ミカの経験値が30上昇した"},
      {{1}, 500, 40, 20, 0, 0, "なにも起こらなかった････"},
      {{3}, 50, 50, 20, 0, 0, "ミカと敵達は傷を負った"},
      {{8, 0}, 1, 40, 20, 0, 0, "ゴブのHpを1にした"},
      {{9}, 500, 40, 50, 0, 0, "ミカのMpが30回復した"},
      {{10}, 300, 40, 0, 0, 0, "Mpが0になった"},
      {{11}, 400, 40, 20, 0, 0, "敵全員に100ダメージ与えた"},
      {{12}, 450, 90, 20, 0, 0, "敵全員からHpを50ずつ吸い取った"},
      {{14}, 500, 40, 20, 0, 1000, "「あなたにLv×100のお金を上げましょう」"},
  };
  for (const Case& c : cases) {
    put(1, "ゴブ", 500);
    // Values well below the maximum leave room to see both gains and losses, and they are restored
    // because most rows change at least one of them.
    g.my.hp = 40;
    g.my.mp = 20;
    g.my.exp = g.my.money = 0;
    queue(c.draws);
    act(14, 10, 0);
    const int draw = *c.draws.begin();
    EXPECT_EQ(g.enemy[1].hp, c.hp) << draw;
    EXPECT_EQ(g.my.hp, c.my_hp) << draw;
    EXPECT_EQ(g.my.mp, c.my_mp) << draw;
    EXPECT_EQ(g.my.exp, c.exp) << draw;
    EXPECT_EQ(g.my.money, c.money) << draw;
    EXPECT_EQ(msgs().back(), m(c.last)) << draw;
  }
  // Four different values, so that any other exchange would give another order. This draw stands
  // apart because the table has no columns for attributes.
  g.my.z_sun = 1, g.my.z_water = 2, g.my.z_ma = 3, g.my.z_ten = 4;
  queue({4});  // the sun and the water, the demon and heaven change places
  act(14, 10, 0);
  EXPECT_EQ(std::vector<int>({g.my.z_sun, g.my.z_water, g.my.z_ma, g.my.z_ten}),
            std::vector<int>({2, 1, 4, 3}));
}

TEST_F(Fight, StealDraws) {
  // The only named item, which makes the order of the rows matter: the second row steals it, so
  // the third finds nothing left to take and fails.
  g.tab.item[5].name = sj("やくそう");
  struct Case {
    std::initializer_list<int> draws;
    int money, my_mp, e_mp, e_state;
    const char* last;
  } cases[] = {
      {{0}, 0, 20, 10, 0, "↓\r↓\r↓\r失敗した！"},
      {{1, 5}, 0, 20, 10, 0, "↓\r↓\r↓\r【やくそう】を盗んだ"},
      {{5, 5}, 0, 20, 10, 0, "↓\r↓\r↓\r失敗した！"},  // the only item is owned now
      {{2, 150}, 150, 20, 10, 0, "金塊150円を盗んだ"},
      {{3}, 0, 20, 10, 8, "ゴブを混乱させた！"},
      {{4, 1}, 0, 23, 7, 0, "Ｍｐを3盗んだ！"},
      {{4, 14}, 0, 30, 0, 0, "Ｍｐを10盗んだ！"},  // never more than it has
  };
  for (const Case& c : cases) {
    put(1, "ゴブ", 100);
    g.my.mp = 20;
    g.my.money = 0;
    // The first draw is the kind of loot. For Mp the second adds 2, so 1 steals 3; 14 would steal
    // 16 and is held to the enemy's 10.
    queue(c.draws);
    act(20, 1, 0);
    const int draw = *c.draws.begin();
    EXPECT_EQ(g.my.money, c.money) << draw;
    EXPECT_EQ(g.my.mp, c.my_mp) << draw;
    EXPECT_EQ(g.enemy[1].mp, c.e_mp) << draw;
    EXPECT_EQ(g.enemy[1].state, c.e_state) << draw;
    EXPECT_EQ(msgs().back(), m(c.last)) << draw;
  }
  // Set by the row that stole item 5, and the same flag random_item() looks at.
  EXPECT_EQ(g.my.flag[305], 1);
}

TEST_F(Fight, EatDraws) {
  // The pointer to member names the one field that a row checks, so the rows can share a loop
  // although each effect changes another value.
  struct Case {
    int draw;
    int tmy::*field;
    int after;
  } cases[] = {
      {0, &tmy::hp, 100}, {1, &tmy::hp, 20},  {2, &tmy::mp, 100},
      {3, &tmy::atk, 6},  {4, &tmy::def, 6},  {5, &tmy::mag, 6},
      {6, &tmy::atk, 4},  {7, &tmy::luck, 6}, {9, &tmy::z_sun, 6},
  };
  for (const Case& c : cases) {
    put(1, "ゴブ", 90);
    // These are reset in each row because the effects would otherwise add up, for example atk
    // going to 6 and then down again.
    g.my.hp = 40, g.my.mp = 20;
    g.my.atk = g.my.def = g.my.mag = g.my.luck = g.my.z_sun = 5;
    queue({1, c.draw});  // the bite succeeds
    act(23, 1, 0);
    EXPECT_EQ(g.enemy[1].hp, 90 - 29) << c.draw;
    EXPECT_EQ(g.my.*c.field, c.after) << c.draw;
  }
}

TEST_F(Fight, CryDraws) {
  g.my.lv = 12;
  struct Case {
    std::initializer_list<int> draws;  // random_enemy, then the cry
    int my_hp, money, seirei, my_state, e_hp, e_state;
    const char* last;
  } cases[] = {
      {{0, 1, 1}, 50, 0, 10, 0, 100, 0, "敵は無視した"},
      {{0, 0, 0}, 50, 0, 10, 4, 100, 0, "【癒し】状態になった"},
      {{0, 4}, 50, 0, 12, 0, 100, 0, "精霊を2増やしてくれた"},
      {{0, 8}, 60, 0, 10, 0, 100, 0, "傷をなおしてくれた"},
      {{0, 7}, 50, 100, 10, 0, 100, 0, "敵が同情して100円くれた"},
      {{0, 6}, 50, 0, 10, 0, 0, 0, "敵は降伏した"},  // defeated by the check that follows
      {{0, 9}, 50, 0, 10, 0, 100, 5, "ゴブ「泣くなっうるさい！」\r\rゴブを怒らせた！"},
      {{0, 10}, 50, 0, 10, 0, 100, 1, "敵全員を眠らせた！"},
  };
  for (const Case& c : cases) {
    // Slot 1 is the only living enemy, so random_enemy() has to be given a 0 first; any other slot
    // would be refused and draw again.
    put(1, "ゴブ", 100);
    g.my.hp = 50;
    g.my.money = 0;
    g.my.seirei = 10;
    g.my.state = 0;
    queue(c.draws);
    // False here, but true for the same technique in a boss battle.
    EXPECT_FALSE(act(21, 10, 0));
    // The second draw labels the row, since the first is the same in all of them.
    const int draw = *(c.draws.begin() + 1);
    EXPECT_EQ(g.my.hp, c.my_hp) << draw;
    EXPECT_EQ(g.my.money, c.money) << draw;
    EXPECT_EQ(g.my.seirei, c.seirei) << draw;
    EXPECT_EQ(g.my.state, c.my_state) << draw;
    EXPECT_EQ(g.enemy[1].hp, c.e_hp) << draw;
    EXPECT_EQ(g.enemy[1].state, c.e_state) << draw;
    EXPECT_EQ(msgs().back(), m(c.last)) << draw;
  }
}

TEST_F(Fight, StargazeDraws) {
  // A first draw of 1 gathers one star more than the second draw, so 2 gives 3. After a first 0
  // the second decides: 5 gives one star, while 0 is the nova of the next test.
  struct Case {
    std::initializer_list<int> draws;
    int stars, loss;
    const char* last;
  } cases[] = {
      {{1, 2}, 3, 0, "星を3コ手に入れた"},
      {{2}, 0, 0, "ミカ「今日は曇ってて星がミエナイ・・・」"},
      {{3}, 0, (10 / 5 + 1) * 3 + 3, "12ダメージ与えた"},
      {{0, 5}, 1, 0, "星を1コ手に入れた"},
  };
  for (const Case& c : cases) {
    put(1, "ゴブ", 100);
    g.my.star = 0;
    queue(c.draws);
    act(24, 3, 10);
    EXPECT_EQ(g.my.star, c.stars) << *c.draws.begin();
    EXPECT_EQ(g.enemy[1].hp, 100 - c.loss) << *c.draws.begin();
    EXPECT_EQ(msgs().back(), m(c.last)) << *c.draws.begin();
  }
}

TEST_F(Fight, StargazeNovaFindsALivingEnemyOrFails) {
  put(4, "ゴブ", 100000);
  // Two zeros start the nova, and 3 is then slot 4. It leaves 1 Hp however much the enemy had.
  queue({0, 0, 3});
  act(24, 1, 0);
  EXPECT_EQ(g.enemy[4].hp, 1);
  // The slot is still named with state 0, but without Hp it does not count as living, so the
  // search has to end by its own limit.
  g.enemy[4].hp = 0;
  queue({0, 0});
  act(24, 1, 0);  // 101 draws, nobody
  EXPECT_TRUE(said("・・・・失敗"));
}

TEST_F(Fight, HugeSpiritsSaturateInFormulas) {
  put(1, "ゴブ", 100);
  queue({0});  // critical
  // Before the critical the damage is (200000000 + 1) x 10 + 5 = 2000000015, which fits an int;
  // three times that does not and is held at INT_MAX. The enemy's Hp may go below 0.
  act(2, 10, 2000000000);
  EXPECT_EQ(g.enemy[1].hp, 100 - INT_MAX);
}

// ---------------------------------------------------------------- turn flow

struct FightPrompt : Fight {
  // Starts where the player chooses an action: one living enemy and the battle menu open. The base
  // setup has to run first, because it empties the slots.
  void SetUp() override {
    Fight::SetUp();
    put(1, "ゴブ", 50);
    g.c("battle_box").visible = true;
  }
};

TEST_F(FightPrompt, NotEnoughMpKeepsTheMenusOpen) {
  // flag[2 x t] holds the level of technique t, with 0 for not learned, and flag[2 x t + 1] counts
  // its uses.
  g.my.flag[2 * 8] = 1;
  g.tab.magic[70].mp = 5;
  g.my.mp = 4;
  h.click("w2_b");
  // The pointer goes over the button before the click, as in play; w1Click takes its technique
  // from waza_no and not from the button.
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
  // In Shift-JIS a kana takes 2 bytes. The 12 byte name is cut to 4 kana, 8 bytes, and the two
  // dots bring it back to 10, the longest that is shown uncut.
  EXPECT_EQ(g.c("e2").caption, sj("アイウエ") + "..");
  EXPECT_EQ(g.c("e3").caption, sj("アイウエオ"));
  EXPECT_FALSE(g.c("e4").visible);
  // Pointing at an enemy moves the mark over its picture and gives its state label a solid
  // background; no click is needed.
  h.move("e2");
  EXPECT_EQ(g.c("mark").left, g.c("cg").left + 142);
  EXPECT_FALSE(g.c("e_state2").transparent);
  h.click("Button8");
  EXPECT_FALSE(shows("e_who_box"));
  EXPECT_TRUE(shows("battle_box"));
  EXPECT_FALSE(shows("w_box"));
  // The use counter of technique 1. Cancelling must not count as a use.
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
    // Hidden again for each row, so a button shown by the row before cannot pass for this row's
    // result.
    g.c("w35").visible = false;
    g.my.dekopin = c.dekopin;
    g.my.hp = c.hp;
    queue(c.draws);
    // 34 uses earn the button, 33 do not. With red Hp the draw is made in both cases, but a losing
    // one does not hide a button that is already earned.
    w1_bClick(g);
    EXPECT_EQ(g.c("w35").visible, c.shown) << c.dekopin << " " << c.hp;
    EXPECT_EQ(g.rng.queued(), 0u);
  }
}

TEST_F(FightPrompt, EscapeByLuckAndNeverFromABoss) {
  g.w.boss_fight = 1;
  // The enemies' draws are not forced here, so the hero gets enough Hp to survive whatever they
  // do.
  g.my.hp = 100000;
  g.my.max_hp = 100000;
  h.click("Button50");
  EXPECT_TRUE(said("逃げられない！"));
  EXPECT_TRUE(said("ゴブの攻撃"));  // the enemies act

  g.w.boss_fight = 0;
  // An escape needs a draw above 0. Luck 0 draws from 0 to 2, luck 15 from 0 to 1, and from luck
  // 20 on only 0 is left, so the escape fails.
  struct Case {
    int luck, draw;  // the draw is checked below 3 - luck div 10 (1 from luck 20 on)
    bool escaped;
  } cases[] = {{0, 2, true},   {9, 0, false},  {15, 1, true},
               {15, 0, false}, {25, 0, false}, {35, 0, false}};
  for (const Case& c : cases) {
    // A successful escape ends the battle and empties the slots, so enemy and menu are set up
    // again for each row.
    put(1, "ゴブ", 50);
    g.my.luck = c.luck;
    g.c("battle_box").visible = true;
    h.trace.lines.clear();
    queue({c.draw});
    h.click("Button50");
    EXPECT_EQ(said("↓\r↓\r↓\r成功！"), c.escaped) << c.luck;
    EXPECT_EQ(said("↓\r↓\r↓\r失敗！"), !c.escaped) << c.luck;
  }
}

TEST_F(FightPrompt, EscapeSucceedsWithoutALevelUp) {
  // 95 + 10 passes 100, and the level is still expected to stay at 1: an escape gives experience
  // but no level.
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
  // Empties the slot the fixture filled, so that the phase has to start by skipping one.
  g.enemy[1] = tenemy{};
  g.enemy[1].state = 9;
  put(2, "ニ", 50);
  put(4, "ヨン", 50);
  g.enemy[3].hp = 5;  // an empty slot never acts, whatever its Hp
  g.my.hp = g.my.max_hp = 100000;
  g.w.enemy_turn = 0;
  enemy_phase(g);
  std::vector<std::string> order;
  // Keeps only the headings of attacks, in the order they were said. The blows between them depend
  // on draws that are not forced.
  for (const std::string& l : msgs())
    for (const char* who : {"ニの攻撃", "ヨンの攻撃", "ミカの攻撃"})
      if (l == m(who)) order.push_back(who);
  // Stops the test here if there are too few headings, since the lines below index the vector.
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(order[0], "ニの攻撃");
  EXPECT_EQ(order[1], "ヨンの攻撃");
  EXPECT_EQ(order[2], "ミカの攻撃");
  // Must be back at 0 once the phase ends: my_damage() takes it as the attacking slot, and 0 means
  // that no enemy attacks.
  EXPECT_EQ(g.w.enemy_turn, 0);
  EXPECT_TRUE(shows("battle_box"));
}

TEST_F(FightPrompt, SealsChooseTheMenus) {
  g.my.state = 6;
  battle_prompt(g);
  EXPECT_FALSE(g.c("w1_b").visible);
  EXPECT_TRUE(g.c("w2_b").visible);
  EXPECT_TRUE(g.c("w3_b").visible);
  // The second prompt must also bring back the button that the first one hid, not just hide
  // another.
  g.my.state = 7;
  battle_prompt(g);
  EXPECT_TRUE(g.c("w1_b").visible);
  EXPECT_FALSE(g.c("w2_b").visible);
}

TEST_F(FightPrompt, AnActionPaysItsCostAndCountsItsUse) {
  g.my.seirei = 2;
  // The cost is read from the first row of 剣術, while the name at level 2 comes from the next row,
  // 11. Mp falls from 100 to 97 by this 3.
  g.tab.magic[10].mp = 3;  // 剣術
  g.tab.magic[11].name = sj("二段斬り");
  g.my.flag[4] = 2;
  // Large enough for both sides to outlast the exchange, so the values below are not disturbed by
  // the end of the battle.
  g.enemy[1].hp = g.enemy[1].max_hp = 1000;
  g.my.hp = g.my.max_hp = 100000;
  h.click("w1_b");
  h.move("w2");
  h.click("w2");
  h.click("e1");
  // The heading is the first message of the action; the enemies' answers follow it, so back()
  // would not do.
  EXPECT_EQ(msgs().front(), m("【二段斬り】で攻撃した"));
  EXPECT_EQ(g.my.flag[5], 1);
  EXPECT_EQ(g.my.mp, 97);
  // One spirit is paid for the action, besides the Mp.
  EXPECT_EQ(g.my.seirei, 1);
}

TEST_F(FightPrompt, OnlySingleTargetTechniquesOpenTheChooser) {
  // These act on the whole group, on the hero or on a slot they draw themselves, so they must run
  // at once without asking for a target.
  const int all_targets[] = {6, 8, 9, 12, 13, 14, 21, 24, 32};
  g.my.hp = g.my.max_hp = 100000;
  for (int t : {1, 2,  3,  4,  5,  6,  7,  30, 31, 32, 34, 35, 8,
                9, 10, 11, 12, 13, 14, 33, 20, 21, 22, 23, 24}) {
    put(1, "ゴブ", 1000000);
    g.my.flag[2 * t] = 1;
    // The previous technique may have left the chooser open or the battle menu hidden.
    g.c("e_who_box").visible = false;
    g.c("battle_box").visible = true;
    h.trace.lines.clear();
    g.w.waza_no = static_cast<byte>(t);
    w1Click(g);
    const bool chooser =
        std::find(std::begin(all_targets), std::end(all_targets), t) == std::end(all_targets);
    EXPECT_EQ(shows("e_who_box"), chooser) << t;
    // Opening the chooser is not yet a use. The counter moves only when the technique really runs.
    EXPECT_EQ(g.my.flag[2 * t + 1], chooser ? 0 : 1) << t;  // used at once, or not yet
  }
}

TEST_F(FightPrompt, SpiritsCountAsPaidBeforeTheRefreshClampsThem) {
  g.my.seirei = 2000000011;  // 2000000010 after paying, 2000000000 after the refresh
  g.my.flag[4] = 1;          // 剣術 at level 1
  g.my.atk = 0;
  g.my.hp = g.my.max_hp = 100000;
  put(1, "ゴブ", 1000000000);
  queue({1});  // no critical
  h.click("w1_b");
  h.move("w2");
  h.click("w2");
  h.click("e1");
  // Paid first, the spirits give 200000001 + 1 + 5 = 200000007. Clamped to 2000000000 before the
  // action they would give one point less, so this line holds the order of the two steps.
  EXPECT_EQ(g.enemy[1].hp, 1000000000 - ((2000000010 / 10 + 1) * 1 + 5));
  EXPECT_EQ(g.my.seirei, 2000000000);
}

// ---------------------------------------------------------------- encounters

struct FightEncounter : Fight {
  // A level 1 hero at destination 2 with rank 0. Tests change these when they need larger groups,
  // higher levels or other kinds.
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
  // 8 brings four enemies at destination 4, but destination 2 stops at two.
  queue({8});      // the largest group
  // Rank 0 takes off 1 as well, so the level is 1 + 2 - 1 = 2. For the second enemy 1 - 2 - 1 is
  // raised to 1.
  enemy_draws(9);  // +2: level 2
  enemy_draws(0);  // -2: level 1 at least
  queue({1});      // no first strike
  enemy_make(g);
  EXPECT_EQ(g.enemy[1].lv, 2);
  EXPECT_EQ(g.enemy[2].lv, 1);
  EXPECT_TRUE(g.enemy[3].name.empty());
  EXPECT_EQ(g.enemy[3].state, 9);
  EXPECT_EQ(g.enemy[1].job, 0);
  // With Hp and spirit draws of 0 only the fixed parts remain: 2 x 5 + 5 = 15 Hp and 2 x 2 + 1 = 5
  // spirits.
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
  // This draw comes after those of the enemies: 0 gives them the first move, 1 the hero.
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
  // The last row of the names that go with the number of spirits. Larger numbers must stop at it
  // and not read past the table.
  g.tab.aiko[255] = sj("終");
  g.my.lv = 900;  // the escort's spirits pass 2550
  // Two full sets of draws although the boss's values are given: slot 1 is drawn like an ordinary
  // enemy and then takes the boss's values. There is no draw for the number of enemies.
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

TEST_F(FightEncounter, NumberOfEnemiesByDestinationAndDraw) {
  g.my.hp = g.my.max_hp = 100000;
  g.d.boss_name = sj("ボス");
  struct Case {
    bool boss;
    int dest, r, n;
  } cases[] = {
      {false, 1, 0, 1}, {false, 1, 8, 1}, {false, 2, 0, 2}, {false, 2, 4, 1},
      {false, 2, 6, 2}, {false, 2, 8, 2}, {false, 3, 6, 3}, {false, 3, 8, 3},
      {false, 4, 8, 4}, {false, 7, 5, 1}, {false, 7, 7, 3}, {false, 7, 8, 4},
      {true, 1, -1, 2}, {true, 2, -1, 2}, {true, 3, -1, 3}, {true, 6, -1, 4},
  };
  for (const Case& c : cases) {
    g.d.dest = c.dest;
    // The size of the group is drawn only for ordinary encounters; the -1 in the boss rows stands
    // for no draw.
    if (!c.boss) queue({c.r});
    for (int k = 0; k < c.n; ++k) enemy_draws(4);
    queue({1});  // no first strike
    if (c.boss)
      boss_make(g);
    else
      enemy_make(g);
    int made = 0;
    // Counts the named slots. Since a group of four is followed by one of two, this also requires
    // that slots left over from the previous battle are emptied.
    for (int k = 1; k <= 4; ++k) made += !g.enemy[k].name.empty();
    EXPECT_EQ(made, c.n) << c.boss << " " << c.dest << " " << c.r;
    EXPECT_EQ(g.rng.queued(), 0u);
    // EXPECT does not stop the test, so draws left by a failing row are dropped before they can
    // spoil the next.
    g.rng.clear_queue();
  }
}

TEST_F(FightEncounter, LevelOffsetsOfTheDrawAndTheRank) {
  g.my.lv = 10;
  // Indexed by the level draw, 0 to 11. Draw 10 is the lowest: at level 10 with rank 2 it gives 10
  // - 3 + 1 = 8.
  const int offset[12] = {-2, -1, -1, -1, 0, 0, 0, 0, 1, 2, -3, 0};
  auto one_enemy = [&](int level_draw) {
    queue({4});
    enemy_draws(level_draw);
    queue({1});
    enemy_make(g);
    return g.enemy[1].lv;
  };
  g.d.rank = 2;  // +1
  for (int r = 0; r < 12; ++r) EXPECT_EQ(one_enemy(r), 10 + offset[r] + 1) << r;
  // Rank r adds r - 1, so rank 0 lowers the level by one and rank 1 leaves it alone.
  for (int rank = 0; rank <= 4; ++rank) {
    g.d.rank = rank;
    EXPECT_EQ(one_enemy(4), 10 + rank - 1) << rank;
  }
}

TEST_F(FightEncounter, KindsAbove33AreDrawnAgainInANarrowerRange) {
  g.my.lv = 120;  // kinds 0..39 at first
  // Forces a whole encounter: eight draws for slot 1, five for slot 2 up to its kind, then the
  // kinds given, and last the attribute, the spirits and the first strike.
  auto slot_two = [&](std::initializer_list<int> kind_draws) {
    queue({4, 0, 0, 0, 0, 0, 0, 0});
    queue({4, 0, 0, 0, 0});
    queue(kind_draws);
    queue({0, 0, 1});
  };
  queue({6});          // two enemies
  // 39 is above 33 and is refused. The second range is 120 div 4 = 30, so 29 is its highest draw.
  slot_two({39, 29});  // ordinary: the second range is lv div 4
  enemy_make(g);
  EXPECT_EQ(g.enemy[2].job, 29);
  EXPECT_EQ(g.rng.queued(), 0u);
  // For a boss the second range is 120 div 2 = 60. 45 is refused like 39, and the drawing goes on
  // until a kind fits.
  slot_two({39, 45, 20});  // boss: lv div 2, so 45 is a possible draw
  boss_make(g);
  EXPECT_EQ(g.enemy[2].job, 20);
  EXPECT_EQ(g.rng.queued(), 0u);
}

TEST_F(FightEncounter, BossAndExtraAnnouncementsWaitBetweenTheirLines) {
  g.d.boss_name = g.d.ex_name = sj("ボス");
  g.d.boss_line = g.d.ex_line = sj("来たな");
  // How long a message takes to type, measured on the message line itself.
  auto typing = [&](const std::string& text) {
    const auto start = h.now();
    msg(g, text);
    return h.now() - start;
  };
  // Includes the hero's heading, because the call returns only after the allies' phase has begun.
  // Taking the times from msg() keeps the test independent of the typing speed.
  const auto base = typing(sj("ボスが現れた\rゴブが現れた\r")) + typing(sj("「来たな」")) +
                    typing(sj("ミカの攻撃"));
  struct Case {
    bool extra;
    // waits is the pure pause between the announcements in the game's clock, and more is the
    // typing time of the one line that only an extra battle has.
    std::uint64_t waits, more;
  } cases[] = {{false, 800, 0}, {true, 1300, typing(sj("【Extraエネミー】に出会った！"))}};
  for (const Case& c : cases) {
    for (int k = 0; k < 2; ++k) enemy_draws(4);
    queue({1, 1});  // no first strike, no figure
    const auto start = h.now();
    if (c.extra)
      extra_make(g);
    else
      boss_make(g);
    // An exact comparison: a pause that is lost, added or overlapped by the typing changes the
    // sum.
    EXPECT_EQ(h.now() - start, base + c.more + c.waits) << c.extra;
    EXPECT_EQ(g.rng.queued(), 0u);
  }
}

TEST_F(FightEncounter, ExtraEnemyPicturesAndAnnouncements) {
  namespace col = vcl::colors;
  g.d.dest = 3;
  g.my.lv = 30;  // kinds 0..9
  g.d.ex_name = sj("エクス");
  g.d.ex_line = sj("ふふ");
  g.d.ex_max_hp = 400;
  g.d.ex_job = 7;
  write_bmp(h.dir() / "cg" / "ex3.bmp", 64, 64, col::red);
  write_bmp(h.dir() / "cg" / "unit5.bmp", 64, 64, col::lime);
  write_bmp(h.dir() / "cg" / "unit-1.bmp", 64, 64, col::blue);  // unit0.bmp is missing
  // A canvas of four quadrants of 100 x 100, one for each slot. Black differs from the colours of
  // all three pictures, so an untouched quadrant can be recognised.
  g.c("cg").picture = vcl::Bitmap(200, 200);
  g.c("cg").picture.fill_rect({0, 0, 200, 200}, col::black);
  // The three kinds drawn are 0, 5 and 0. The first has no effect on slot 1, which takes ex_job;
  // the last leads to a picture that does not exist.
  for (int kind : {0, 5, 0}) queue({4, 0, 0, 0, 0, kind, 0, 0});
  queue({1});
  extra_make(g);

  EXPECT_EQ(g.enemy[1].name, sj("エクス"));
  EXPECT_EQ(g.enemy[1].hp, 400);
  EXPECT_EQ(g.enemy[1].job, 7);
  EXPECT_EQ(g.enemy[2].job, 5);
  const vcl::Bitmap& cg = g.c("cg").picture;
  EXPECT_EQ(cg.pixel(1, 1), col::red);                     // slot 1: ex<dest>, filling its quadrant
  // The pictures are 64 x 64, so a point this near the far corner is lime only if the picture was
  // stretched over the whole quadrant.
  EXPECT_EQ(cg.pixel(198, 98), col::lime);                 // slot 2: its kind's picture
  EXPECT_EQ(cg.pixel(50, 150), col::blue);                 // slot 3: the stand-in
  EXPECT_EQ(cg.pixel(150, 150), col::black);               // no fourth enemy
  EXPECT_EQ(g.c("cg_bak").picture.pixel(1, 1), col::red);  // the effects' clean copy

  const std::vector<std::string> all = msgs();
  ASSERT_GE(all.size(), 3u);
  EXPECT_EQ(all[0], m("【Extraエネミー】に出会った！"));
  EXPECT_EQ(all[1], m("エクスが現れた\rゴブが現れた\rゴブが現れた\r"));
  EXPECT_EQ(all[2], m("「ふふ」"));
}

}  // namespace
}  // namespace seirei

// The item box, the use button and every item effect, on the headless game
// with forced draws and a small item table of the test's own.
#include "town/items.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/headless_game.h"
#include "test_text.h"
#include "town/item_effects.h"
#include "ui/start_screen.h"
#include "world/world_map.h"

namespace seirei {
namespace {

using testing_text::m;

// Plays the item box through its controls and checks the effects in the game state and in the
// trace of messages and sounds. A test writes rows into the item table, gives them to the player,
// queues the random draws and then presses the use button through the helpers below. The helpers
// share one game, so what a use leaves behind (ownership, money, open boxes, unused draws) carries
// into the next step of the same test. The sword and card fixtures build on this one with a
// counter already open.
struct Items : ::testing::Test {
  HeadlessGame h;
  Game& g = h.g;

  void SetUp() override {
    // The new-game values go in first so that the figures written after them are the ones that
    // stand. Tests rely on these: 100 of 100 Hp, 50 of 50 Mp, 100 spirits, 1000 yen, level 5.
    new_game_values(g);
    g.my.name = sj("ミカ");
    g.my.hp = g.my.max_hp = 100;
    g.my.mp = g.my.max_mp = 50;
    g.my.seirei = 100;
    g.my.money = 1000;
    g.my.lv = 5;
    g.my.speed = 400;
    // The start screen is hidden and the map shown by hand, which puts the game where a player can
    // open the item box without playing through the start.
    g.c("start_box").visible = false;
    g.c("map_box").visible = true;
    for (int k = 1; k <= 4; ++k) g.enemy[k] = tenemy{};
    // Setting up may already have traced something; clearing it lets the sound and message counts
    // start from zero.
    h.trace.lines.clear();
  }

  void row(int i, std::string_view utf8_name, int type, int param = 0,
           std::string_view about = "") {
    // Writes the table entry but gives nothing: a row is owned after a separate give. All four
    // fields are set, so a row reused by a later case keeps no old param or description.
    titem& it = g.tab.item[i];
    it.name = sj(utf8_name);
    it.type = type;
    it.param = param;
    it.about = sj(about);
  }
  void queue(const std::vector<int>& draws) {
    // Draws are handed out in the order queued and count from zero, so a 0 stands for a 1 where
    // the game draws from 1. Type 20 shows it: a queued 2 raises the maximum Hp by 3.
    for (int v : draws) g.rng.queue(v);
  }

  std::vector<std::string> lines() {
    std::vector<std::string> out;
    // The list holds Shift-JIS strings while the expectations are written in UTF-8, so each line
    // is converted before it is compared.
    for (const std::string& l : g.c("item_list").items) out.push_back(vcl::sjis_to_utf8(l));
    return out;
  }
  // Picks the list line of that text, with a press and a release on it.
  void pick(std::string_view utf8_line) { h.pick("item_list", utf8_line); }
  // Opens the box, picks the item's line and presses the use button.
  void use(int i) {
    // The button is pressed just when the box is closed, because an open box covers it. At a
    // counter the box is already open and this step is skipped.
    if (!g.c("item_box").visible) h.click("BitBtn1");
    // A row given since the last listing is not in the list yet, so the list is rebuilt before
    // picking. This also means each use starts from a fresh pick, whatever the previous use did to
    // the list.
    item_list_refresh(g);
    pick(vcl::sjis_to_utf8(g.tab.item[i].name));
    // Cleared after the pick, so that msgs() and sounds() report what the use press causes and
    // nothing from opening or picking.
    h.trace.lines.clear();
    h.click("item_use");
  }
  // Puts a fresh item in row 10, owned, and uses it (the 1..3 drawn as 1).
  void use_new(std::string_view utf8_name, int type, int param = 0) {
    // Row 10 is overwritten on each call, so earlier contents of that row do not matter. The
    // single queued 0 serves items that need no further draw; effects that draw more queue their
    // own and call use() directly.
    row(10, utf8_name, type, param);
    g.my.give(10);
    queue({0});
    use(10);
  }
  // The counters as the shops open them.
  void at_counter(const char* box) {
    // Sets the visibility directly instead of walking to the shop. The other counter is not hidden
    // here, so a test that switches counters has to close the old one itself.
    g.c("shop_box").visible = false;
    g.c(box).visible = true;
    g.c("item_box").visible = true;
  }

  std::vector<std::string> msgs() const {
    // The "msg: " prefix stays on the lines, because m() builds the expected line in the same
    // form.
    std::vector<std::string> out;
    for (const std::string& l : h.trace.lines)
      if (l.rfind("msg: ", 0) == 0) out.push_back(l);
    return out;
  }
  std::string last_msg() const {
    std::vector<std::string> all = msgs();
    // An empty string means nothing was said at all. That differs from m(""), which is the trace
    // line of an empty message; some effects do say an empty message and the tests keep the two
    // apart.
    return all.empty() ? std::string() : all.back();
  }
  bool said(std::string_view utf8) const {
    std::vector<std::string> all = msgs();
    return std::find(all.begin(), all.end(), m(utf8)) != all.end();
  }
  int sounds(std::string_view file) const {
    // Counts whole lines, so a sound played on another channel or under a longer name is not
    // counted.
    return static_cast<int>(
        std::count(h.trace.lines.begin(), h.trace.lines.end(), "se: ch0 " + std::string(file)));
  }
  std::string utf8(const std::string& sjis) const { return vcl::sjis_to_utf8(sjis); }
};

// ---------------------------------------------------------------- the list

TEST_F(Items, ListShowsItemsThenFiguresThenSwordsAndCardsAndRemembersThem) {
  // The rows are numbered against the expected order on purpose: the figure (type 8) has the
  // lowest row and the sword sits before both ordinary items. The list must therefore sort by
  // group first, and within a group by row: 7, 11, then 2, then 5, then 9.
  row(2, "こけし", 8);
  row(5, "けん", 100, 1);
  row(7, "パン", 0, 1);
  row(9, "カード", 111, 3);
  row(11, "くすり", 2, 1);
  row(12, "ひみつ", 0, 1);  // not owned
  for (int i : {2, 5, 7, 9, 11}) g.my.give(i);
  // A selection is planted so that the -1 expected below proves that opening the box clears it.
  g.c("item_list").item_index = 0;

  h.click("BitBtn1");
  EXPECT_TRUE(g.c("item_box").visible);
  EXPECT_EQ(lines(), (std::vector<std::string>{"パン", "くすり", "こけし", "けん", "カード"}));
  EXPECT_EQ(g.c("item_list").item_index, -1);
  EXPECT_EQ(utf8(g.c("item_use").caption), "アイテム使用");
  EXPECT_EQ(sounds("1.wav"), 1);
  // Opening the list marks the owned rows in item_got. Row 12 has a name but is not owned, so it
  // must stay at 0.
  for (int i : {2, 5, 7, 9, 11}) EXPECT_EQ(g.my.item_got[i], 1) << i;
  EXPECT_EQ(g.my.item_got[12], 0);

  // With the card counter open the same button lists cards alone. The caption is set by hand as
  // the counter would have it, to show that opening the box does not put the plain caption back.
  g.c("card_box").visible = true;
  g.c("item_use").caption = sj("【カード】の交換");
  g.c("item_box").visible = false;  // the open box lies over BitBtn1
  h.click("BitBtn1");
  EXPECT_EQ(lines(), (std::vector<std::string>{"カード"}));
  EXPECT_EQ(utf8(g.c("item_use").caption), "【カード】の交換");  // the counter's caption stays
  g.c("card_box").visible = false;
  g.c("ken_box").visible = true;
  // The box is already open, so the filter for the sword counter is applied by refreshing the list
  // directly instead of pressing the button.
  item_list_refresh(g);
  EXPECT_EQ(lines(), (std::vector<std::string>{"けん"}));
}

TEST_F(Items, PickingResolvesByNameToTheLastEqualRowAndFillsTheLabels) {
  // A list line carries a name and no row number, so picking searches the table for that name.
  // Both rows match, the later one wins, and ownership is not asked: row 40 is owned, yet 45 is
  // selected and its description shown.
  row(40, "にせもの", 0, 1, "前の行");
  row(45, "にせもの", 2, 1, "後の行");  // not owned, but it shares the name
  g.my.give(40);
  h.click("BitBtn1");
  pick("にせもの");
  EXPECT_EQ(g.w.item_sel, 45);
  EXPECT_EQ(utf8(g.c("item_about").caption), "後の行");
  EXPECT_EQ(utf8(g.c("ken_l2").caption), "解放料金 0円");
  EXPECT_EQ(utf8(g.c("card_l2").caption), "交換料金 0円");

  // One name is tried as sword, card and figure. A sword's fee is a hundred times its param, so 25
  // gives 2500 yen; a card costs 10 yen whatever its param. The card's text is replaced by one
  // built from its row number, 600, and the figure in row 38 is shown as number 4.
  struct Case {
    int i, type, param;
    const char* about;
    const char* ken_l;
    const char* ken_l2;
    const char* card_l;
    const char* card_l2;
  } cases[] = {
      {300, 100, 25, "古い剣", "ぼろの剣", "解放料金 2500円", "", "交換料金 0円"},
      {600, 111, 4, "クロニクルカード number 600", "", "解放料金 0円", "ぼろの剣", "交換料金 10円"},
      {38, 8, 0, "フィギュア - 4\r神様【ぼろの剣】\r\r（全10体）", "", "解放料金 0円", "",
       "交換料金 0円"},
      // A fee past what an int holds is still shown as it is.
      {301, 100, INT_MAX, "古い剣", "ぼろの剣", "解放料金 214748364700円", "", "交換料金 0円"},
  };
  for (const Case& c : cases) {
    // All cases use the same name and the last equal row wins. Without emptying the table, row 600
    // from the second case would still be picked in the later ones.
    for (titem& it : g.tab.item) it = titem{};
    row(c.i, "ぼろの剣", c.type, c.param, "古い剣");
    g.my.give(c.i);
    item_list_refresh(g);
    pick("ぼろの剣");
    EXPECT_EQ(g.w.item_sel, c.i);
    EXPECT_EQ(utf8(g.c("item_about").caption), c.about) << c.type;
    EXPECT_EQ(utf8(g.c("ken_l").caption), c.ken_l) << c.type;
    EXPECT_EQ(utf8(g.c("ken_l2").caption), c.ken_l2) << c.type;
    EXPECT_EQ(utf8(g.c("card_l").caption), c.card_l) << c.type;
    EXPECT_EQ(utf8(g.c("card_l2").caption), c.card_l2) << c.type;
    g.my.take(c.i);
  }
}

TEST_F(Items, CancelClosesTheBoxAndACounterWithItBackToTheHall) {
  h.click("BitBtn1");
  // Yellow is the colour a used item leaves on the message label, so starting from it shows that
  // Cancel really sets white again.
  g.c("moji_l").color = vcl::colors::yellow;
  h.click("Button17");
  EXPECT_FALSE(g.c("item_box").visible);
  // From the plain box there is no shop hall to go back to, so Cancel must not open one. With a
  // counter open, in the loop below, the hall does come back.
  EXPECT_FALSE(g.c("shop_box").visible);
  EXPECT_EQ(g.c("moji_l").color, vcl::colors::white);

  for (const char* box : {"ken_box", "card_box"}) {
    at_counter(box);
    h.click("Button17");
    EXPECT_TRUE(g.c("shop_box").visible) << box;
    EXPECT_FALSE(g.c(box).visible) << box;
    EXPECT_FALSE(g.c("item_box").visible) << box;
  }
}

// ---------------------------------------------------------------- the use button

TEST_F(Items, UseButtonRefusesInItsOrder) {
  row(1, "パン", 0, 1);
  row(2, "カード", 111, 0);
  row(3, "けん", 101, 1);
  for (int i : {1, 2, 3}) g.my.give(i);
  // The cases fix which refusal wins when several could apply. A missing selection comes first,
  // even at a counter. Then a card away from the card counter is refused, then anything but a card
  // at that counter, so a sword there hears the card refusal. Last come a sword away from the
  // sword counter and an ordinary item at it.
  struct Case {
    const char* counter;  // null: the plain box
    const char* line;     // null: nothing picked
    const char* refusal;
  } cases[] = {
      {nullptr, nullptr, "アイテムが選択されていません"},
      {"card_box", nullptr, "アイテムが選択されていません"},
      {nullptr, "カード", "【カード】は【カードショップ】へ持っていこう。"},
      {"ken_box", "カード", "【カード】は【カードショップ】へ持っていこう。"},
      {"card_box", "パン", "それは【カード】じゃないよ。"},
      {"card_box", "けん", "それは【カード】じゃないよ。"},
      {nullptr, "けん", "【剣タイプ】のアイテムは【ソードショップ】に持っていかないと使えません。"},
      {"ken_box", "パン", "それは【剣タイプ】のアイテムじゃないよ。"},
  };
  for (const Case& c : cases) {
    g.c("ken_box").visible = g.c("card_box").visible = false;
    if (c.counter) at_counter(c.counter);
    g.c("item_box").visible = false;  // the open box lies over BitBtn1
    h.click("BitBtn1");
    // The counters' filters hide some lines: pick from the whole list.
    vcl::Control& list = g.c("item_list");
    list.items = {sj("パン"), sj("カード"), sj("けん")};
    if (c.line) pick(c.line);
    g.c("moji_l").color = vcl::colors::yellow;
    // A refusal must cost nothing: money is compared with this value, and all three items must
    // still be owned. The off1.wav sound and the absent item.wav tell a refusal from a use.
    const int money = g.my.money;
    h.trace.lines.clear();
    h.click("item_use");
    EXPECT_EQ(msgs(), std::vector<std::string>{m(c.refusal)}) << c.refusal;
    EXPECT_EQ(sounds("off1.wav"), 1);
    EXPECT_EQ(sounds("item.wav"), 0);
    EXPECT_EQ(g.c("moji_l").color, vcl::colors::white);
    EXPECT_EQ(g.my.money, money);
    EXPECT_TRUE(g.my.owns(1) && g.my.owns(2) && g.my.owns(3));
  }
}

TEST_F(Items, CompletedUseLeavesNoSelectionAndReportsWithoutAWait) {
  // The second bread stays in the list after the first is eaten, which leaves something that could
  // wrongly be used by a second press. With param 3 the type 0 item heals 30, so Hp goes from 10
  // to 40.
  row(4, "パン", 0, 3);
  row(5, "パン２", 0, 3);
  g.my.give(4);
  g.my.give(5);
  g.my.hp = 10;
  queue({0});
  use(4);
  const std::string result = "ミカのＨｐが30回復した。";
  EXPECT_EQ(msgs(), std::vector<std::string>{m(result)});
  EXPECT_EQ(sounds("item.wav"), 1);
  EXPECT_EQ(g.c("moji_l").color, vcl::colors::yellow);
  EXPECT_EQ(g.my.speed, 400);
  EXPECT_EQ(lines(), std::vector<std::string>{"パン２"});
  EXPECT_EQ(g.c("item_list").item_index, -1);

  // The old row is still remembered, but nothing is picked.
  EXPECT_EQ(g.w.item_sel, 4);
  h.trace.lines.clear();
  // The guard has to look at the list's selection and not at item_sel, which still says 4. If it
  // trusted item_sel, this press would use a row that is no longer owned; Hp staying at 40 shows
  // that it does not.
  h.click("item_use");
  EXPECT_EQ(last_msg(), m("アイテムが選択されていません"));
  EXPECT_EQ(g.my.hp, 40);
}

TEST_F(Items, ResultIsTypedWithNoReadingTimeAfterIt) {
  row(4, "パン", 17);
  g.my.give(4);
  h.click("BitBtn1");
  pick("パン");
  queue({0});
  // The clock is read after opening and picking, so the difference covers the use press alone.
  const std::uint64_t t0 = h.now();
  h.click("item_use");
  // "何も起こらなかった" is 18 bytes: 10 steps of 10 ms, then no wait.
  EXPECT_EQ(h.now() - t0, 100u);
}

// ---------------------------------------------------------------- ordinary items

TEST_F(Items, OrdinaryItemsRaiseTheirValueAndReport) {
  // The member pointer lets one loop check every kind of value. The same param weighs differently
  // by type: 3 heals 30 Hp for type 0 and 60 for type 1, and 2 gives 10 Mp for type 2 and 20 for
  // type 3. Type 50 has no effect, but it still says an empty message and is used up.
  struct Case {
    int type, param;
    std::vector<int> draws;  // R3 first
    int tmy::*field;
    int before, after;
    const char* text;
  } cases[] = {
      {0, 3, {0}, &tmy::hp, 10, 40, "ミカのＨｐが30回復した。"},
      {1, 3, {0}, &tmy::hp, 10, 70, "ミカＨｐが60回復した。"},
      {2, 2, {0}, &tmy::mp, 1, 11, "ミカのＭｐが10回復した。"},
      {3, 2, {0}, &tmy::mp, 1, 21, "ミカのＭｐが20回復した。"},
      {4, 3, {0}, &tmy::seirei, 100, 115, "ミカの精霊を15引き出した。"},
      {5, 3, {0}, &tmy::seirei, 100, 130, "ミカの精霊を30引き出した。"},
      {6, 4, {0}, &tmy::money, 1000, 1400, "お金を400円手に入れた。"},
      {7, 2, {0}, &tmy::star, 3, 5, "星を2個に入れた。"},
      {9, 0, {0}, &tmy::luck, 3, 4, "【運】が1上がった。"},
      {10, 0, {0}, &tmy::atk, 3, 4, "【攻撃力】が1上がった。"},
      {11, 0, {0}, &tmy::mag, 3, 4, "【魔力】が1上がった。"},
      {12, 0, {0}, &tmy::def, 3, 4, "【防御力】が1上がった。"},
      {13, 0, {0}, &tmy::z_sun, 3, 4, "<太陽>の属性が1上がった。"},
      {14, 0, {0}, &tmy::z_water, 3, 4, "<水>の属性が1上がった。"},
      {15, 0, {0}, &tmy::z_ma, 3, 4, "<魔>の属性が1上がった。"},
      {16, 0, {0}, &tmy::z_ten, 3, 4, "<天使>の属性が1上がった。"},
      {17, 9, {0}, &tmy::hp, 10, 10, "何も起こらなかった"},
      {18, 2, {0}, &tmy::jumyou, 50, 90, "ミカの【寿命】が40増えた!!"},
      {20, 0, {2}, &tmy::max_hp, 100, 103, "ミカの【最大Ｈｐ】が3上がった!!"},
      {21, 0, {0}, &tmy::max_mp, 50, 51, "ミカの【最大Ｍｐ】が1上がった!!"},
      {31, 0, {0}, &tmy::plant, 7, 8, "おうちの【植物】が喜んだ"},
      {50, 0, {0}, &tmy::hp, 10, 10, ""},
      // Sums saturate instead of wrapping; the refresh applies the caps later.
      {6, INT_MAX, {0}, &tmy::money, 1000, INT_MAX, "お金を2147483647円手に入れた。"},
      {5, 300000000, {0}, &tmy::seirei, 2000000000, INT_MAX, "ミカの精霊を2147483647引き出した。"},
      {9, 0, {0}, &tmy::luck, INT_MAX, INT_MAX, "【運】が1上がった。"},
      {18, 200000000, {0}, &tmy::jumyou, 50, INT_MAX, "ミカの【寿命】が2147483647増えた!!"},
  };
  // In the overflow cases the amount is limited before it is reported: 300000000 spirits times 10
  // is past an int, so the message says 2147483647. The sum with the 2000000000 already held is
  // limited again to INT_MAX.
  for (const Case& c : cases) {
    row(10, "なにか", c.type, c.param);
    g.my.give(10);
    h.settle();  // the refresh after the last use caps nothing of what is written next
    g.my.*c.field = c.before;
    queue(c.draws);
    use(10);
    EXPECT_EQ(g.my.*c.field, c.after) << c.type;
    EXPECT_EQ(last_msg(), m(c.text)) << c.type;
    EXPECT_FALSE(g.my.owns(10)) << c.type;
    // A draw left in the queue would be taken by the next case and shift its results. Zero here
    // also shows that one draw is consumed for each use, even by items such as type 17 that do
    // nothing.
    EXPECT_EQ(g.rng.queued(), 0u) << c.type;
  }
}

TEST_F(Items, ItemsWithMoreToTell) {
  g.my.state = 2;  // outside battle too
  // Hp and Mp are set low and the state to something other than 0, so that the full recovery has
  // all three to put right.
  g.my.hp = 1, g.my.mp = 0;
  use_new("なにか", 19);
  EXPECT_EQ(g.my.hp, 100);
  EXPECT_EQ(g.my.mp, 50);
  EXPECT_EQ(g.my.state, 0);
  EXPECT_EQ(last_msg(), m("ミカは完全回復した"));

  use_new("なにか", 22);
  // The maxima are still the 100 and 50 of SetUp here, so 105 and 53 are rises of 5 and 3. Each
  // rise gets its own message before the closing one.
  EXPECT_EQ(g.my.max_hp, 105);
  EXPECT_EQ(g.my.max_mp, 53);
  EXPECT_EQ(msgs(),
            (std::vector<std::string>{m("【最大Hp】が5上がった"), m("【最大Mp】が3上がった"),
                                      m("ミカは【スペシャリスト】の能力を引き継いだ！")}));

  use_new("なにか", 30);
  // The three values start at 0 in a new game, so 1 is a rise of one each. They are reported
  // together in a single message.
  EXPECT_EQ(g.my.atk, 1);
  EXPECT_EQ(g.my.mag, 1);
  EXPECT_EQ(g.my.def, 1);
  EXPECT_EQ(msgs(), (std::vector<std::string>{
                        m("以前のペットの力の一部を継承した"),
                        m("【攻撃】が1上がった\r【魔力】が1上がった\r【防御】が1上がった")}));

  use_new("なにか", 33);
  EXPECT_EQ(g.my.job, 6);
  EXPECT_EQ(last_msg(), m("なんとクラス【グーグー】になってしまった！"));
}

TEST_F(Items, PetItemsNeedAPet) {
  struct Case {
    int type;
    int tmy::*field;
    int after;
    const char* text;
  } cases[] = {
      {26, &tmy::pet_str, 6, "ジャウの【強さ】が1上がった\r強さ：6"},
      {27, &tmy::pet_wis, 6, "ジャウの【賢さ】が1上がった\r賢さ：6"},
      {28, &tmy::pet_life, 7, "ジャウの【生命】が2上がった\r生命：7"},
      {29, &tmy::pet_love, 6, "ジャウの【友情】が1上がった\r友情：6"},
  };
  g.my.pet_name = sj("ジャウ");
  for (const Case& c : cases) {
    row(10, "えさ", c.type);
    g.my.give(10);
    g.my.*c.field = 5;
    // Whether there is a pet is decided by owning the pet_bond item, not by the pet's name, which
    // is set for both halves of the loop. Without the bond the item is refused and kept; with it
    // the same row works and is used up.
    g.my.take(pet_bond);
    queue({0});
    use(10);
    EXPECT_EQ(msgs(), std::vector<std::string>{m("ペットがいないので使えません")});
    EXPECT_EQ(sounds("off1.wav"), 1);
    // Told on the effect's yellow, unlike the battle and dungeon items.
    EXPECT_EQ(g.c("moji_l").color, vcl::colors::yellow);
    EXPECT_EQ(g.my.*c.field, 5);
    EXPECT_TRUE(g.my.owns(10));

    g.my.give(pet_bond);
    queue({0});
    use(10);
    EXPECT_EQ(g.my.*c.field, c.after);
    EXPECT_EQ(last_msg(), m(c.text));
    EXPECT_FALSE(g.my.owns(10));
  }
  h.settle();
  // The bond from the last pass is still owned, so this use gets as far as the effect. Friendship
  // is already at the top of an int and must stay there instead of wrapping to a negative number.
  g.my.pet_love = INT_MAX;
  use_new("えさ", 29);
  EXPECT_EQ(g.my.pet_love, INT_MAX);
}

TEST_F(Items, KeptItemsStayFreeAndLeaveTheListAlone) {
  // These items are not used up and cost nothing, even at a counter that normally charges. The
  // sword's param of 50 would mean a fee of 5000, which is exactly the money held, so a charge
  // would show at once. Cards take two draws for a use, the others one.
  struct Case {
    int type, param;
    const char* counter;
    std::vector<int> draws;  // for each use
    const char* text;
  } cases[] = {
      {8,
       0,
       nullptr,
       {0},
       "にんぎょうのフィギュアだ････いざと言うときにこの人形が助けに来てくれればいいね"},
      {23, 0, nullptr, {0}, "何も起きなかった････"},
      {25, 0, nullptr, {0}, "これはアナタのペットとの絆です"},
      {34, 3, nullptr, {0}, "「負けた日の夕飯ほど、よく噛んで食べなさい。」"},
      {106, 50, "ken_box", {0}, "ついに見つけたか！おぬしに【ソードマスター】の称号を授ける！"},
      {111, 32, "card_box", {0, 0}, "お・・・恐ろしい！！！ああああ！！！！！"},
      {111,
       33,
       "card_box",
       {0, 0},
       "とうとう見つけたんだね、このカードを。・・・【カードマスター】の称号を君に授けよう。"},
  };
  for (const Case& c : cases) {
    g.c("ken_box").visible = g.c("card_box").visible = false;
    if (c.counter) at_counter(c.counter);
    row(10, "にんぎょう", c.type, c.param);
    g.my.give(10);
    g.my.money = 5000;
    // The second round shows that the item can be used again with the same message, and that a
    // title already held is not granted a second time.
    for (int round = 0; round < 2; ++round) {
      queue(c.draws);
      h.answer(true);
      use(10);
      EXPECT_EQ(last_msg(), m(c.text)) << c.type << " " << c.param;
      EXPECT_TRUE(g.my.owns(10)) << c.type;
      EXPECT_EQ(g.my.money, 5000) << c.type;
      EXPECT_GE(g.c("item_list").item_index, 0) << c.type;  // not refreshed
    }
  }
  // The titles came once.
  EXPECT_EQ(g.my.extra[1], 1);
  EXPECT_EQ(g.my.extra[0], 1);
  EXPECT_EQ(g.my.flag[221], 1);
  // Two titles at 1000 points each. Granting them again in the second round would have made it
  // 4000.
  EXPECT_EQ(g.my.point, 2000);
}

TEST_F(Items, EachQuotationIsItsOwnAndOthersSayNothing) {
  std::vector<std::string> seen;
  // Runs one step past both ends of the valid params, 0 to 6. Outside them no message appears at
  // all, not even an empty one.
  for (int n = -1; n <= 7; ++n) {
    use_new("ことば", 34, n);
    if (n < 0 || n > 6) {
      EXPECT_TRUE(msgs().empty()) << n;
      continue;
    }
    ASSERT_EQ(msgs().size(), 1u);
    const std::string q = msgs()[0];
    EXPECT_EQ(q.rfind(m("「"), 0), 0u);
    // The trace is UTF-8, where the closing bracket takes three bytes.
    EXPECT_EQ(q.substr(q.size() - 3), "」");
    EXPECT_EQ(std::count(seen.begin(), seen.end(), q), 0);
    seen.push_back(q);
  }
}

TEST_F(Items, MusicBoxOfSeventySevenGivesTheTitleOnce) {
  // Param 77 is the special case of the music box; other params lead to a dream instead. The title
  // adds 1000 points and uses the item up.
  use_new("ノクターン", 24, 77);
  EXPECT_EQ(msgs(),
            (std::vector<std::string>{m("どこからともなく声が聞こえる・・・・"),
                                      m("ﾅｲﾄ･ﾌｸﾗ「我が思いを聞き入れよ・・・・・！」"),
                                      m("称号【ピアノマスター】を受諾した！！！」"), m("")}));
  EXPECT_EQ(g.my.extra[2], 1);
  EXPECT_EQ(g.my.point, 1000);
  EXPECT_EQ(utf8(g.c("point_add_l").caption).find(",ExtraCode!") != std::string::npos, true);
  EXPECT_FALSE(g.my.owns(10));

  // With extra[2] already set, the same item does nothing: it is kept and the points stay at 1000.
  g.my.give(10);
  queue({0});
  use(10);
  EXPECT_EQ(msgs(), std::vector<std::string>{m("なにも起きなかった。")});
  EXPECT_TRUE(g.my.owns(10));
  EXPECT_EQ(g.my.point, 1000);
}

TEST_F(Items, MusicBoxDreams) {
  struct Case {
    int roll;
    std::vector<const char*> dream;
    int tmy::*gain;
  } cases[] = {
      {0, {"星が1つ降ってきた。\r星を1個手にいれた"}, &tmy::star},
      {1, {"恐い夢をみた････", "属性<魔>が1上がった"}, &tmy::z_ma},
      {4, {"夢を見たけど忘れてしまった"}, nullptr},
      {8, {"強い風の吹くの夢をみた････", "【攻撃力】が1上がった"}, &tmy::atk},
      {9, {"おいしいご飯の夢をみた････", "【運】が1上がった"}, &tmy::luck},
      {10, {"血の夢をみた････", "【魔力】が1上がった"}, &tmy::mag},
      {11, {"人を殺す夢を見た・・・・", "【裏切り】が1上がった"}, nullptr},
  };
  row(10, "子守歌", 24, 3);
  for (const Case& c : cases) {
    g.my.give(10);
    // A copy of the player taken after the item is given, so each case measures its own change and
    // the gains of earlier cases do not matter.
    const tmy before = g.my;
    // The first draw is the one every use takes; the second chooses the dream, 0 for the star and
    // 8 for attack.
    queue({0, c.roll});
    use(10);
    std::vector<std::string> want{
        m("ﾋﾟｱﾆｽﾄ･ﾅｲﾄ･ﾌｸﾗの演奏がどこからともなく聞こえる････\r子守歌の曲だ････"),
        m("眠ってしまった・・・・")};
    for (const char* d : c.dream) want.push_back(m(d));
    want.push_back(m(""));
    EXPECT_EQ(msgs(), want) << c.roll;
    // Checks that the named value rises by one and that the other four stay put. Where gain is
    // null nothing matches, so all five must be unchanged: forgetting the dream, and the dream
    // that raises a value not among these.
    for (auto f : {&tmy::star, &tmy::z_ma, &tmy::atk, &tmy::luck, &tmy::mag})
      EXPECT_EQ(g.my.*f, before.*f + (f == c.gain ? 1 : 0)) << c.roll;
    EXPECT_FALSE(g.my.owns(10));
  }
}

// ---------------------------------------------------------------- battle and dungeon items

TEST_F(Items, BattleItemsOnlyInBattle) {
  // No enemy label is showing, so this counts as outside battle. The refusal is told in white and
  // the item is kept.
  use_new("まほうのつえ", 32, 3);
  EXPECT_EQ(msgs(), std::vector<std::string>{m("このアイテムは戦闘中のみ使用可能です")});
  EXPECT_EQ(g.c("moji_l").color, vcl::colors::white);
  EXPECT_TRUE(g.my.owns(10));

  struct Case {
    int param, state;
    const char* text;  // null: nothing said
  } cases[] = {
      {1, 0, "ステータスが初期状態に戻った"},
      {2, 4, "【癒し】状態になった！"},
      {3, 10, "魔法の壁を作り出した！"},
      {4, 7, nullptr},
  };
  // An enemy in the third slot: the refresh keeps its label showing.
  g.enemy[3].name = sj("てき");
  // This label is what separates the cases below from the refusal above: with it showing, the same
  // type of item is accepted.
  g.c("e_state3").visible = true;
  for (const Case& c : cases) {
    row(10, "まほうのつえ", 32, c.param);
    g.my.give(10);
    h.settle();
    // Starts from 7 so that each outcome can be told apart: param 1 resets it to 0, 2 makes it 4,
    // 3 makes it 10, and 4 leaves it alone. It is written after settle(), so pending refreshes
    // have already run.
    g.my.state = 7;
    queue({0});
    use(10);
    EXPECT_EQ(g.my.state, c.state);
    if (c.text)
      EXPECT_EQ(msgs(), (std::vector<std::string>{m("まほうのつえを使用した。"), m(c.text)}));
    else
      EXPECT_EQ(msgs(), std::vector<std::string>{m("")});
    EXPECT_FALSE(g.my.owns(10));
  }
  use_new("まほうのつえ", 32, 0);
  EXPECT_TRUE(g.c("w34").visible);
  EXPECT_EQ(last_msg(), m("【奥儀ビンタ・キングダム】が使えるようになった！"));
}

TEST_F(Items, DungeonItemsOnlyWhileWalking) {
  use_new("ワープ石", 35, 2);
  EXPECT_EQ(msgs(),
            std::vector<std::string>{m("このアイテムはダンジョン内を移動中のみ使用可能です")});
  EXPECT_EQ(g.c("moji_l").color, vcl::colors::white);
  EXPECT_TRUE(g.my.owns(10));

  g.c("map_box").visible = false;
  // Entering the dungeon is what makes the type 35 item usable; the refusal above came from the
  // map.
  danjyon_in(g, 2);
  // Params 0, 1 and 2 move 10, 20 and 30 km, but never onto the goal: from 25 of 30 the step would
  // reach 55 and is cut to 29. The message still names the full 30. In the last case 10 more would
  // overflow an int, so the limit has to hold without the sum wrapping.
  struct Case {
    int param, pos, distance, pos_after;
    const char* text;
  } cases[] = {
      {0, 3, 40, 13, "ダンジョンをワープして10Km進んだ！"},
      {1, 3, 40, 23, "ダンジョンをワープして20Km進んだ！"},
      {2, 25, 30, 29, "ダンジョンをワープして30Km進んだ！"},  // 5 km left: one short of the boss
      {0, INT_MAX - 3, INT_MAX, INT_MAX - 1, "ダンジョンをワープして10Km進んだ！"},
  };
  for (const Case& c : cases) {
    row(10, "ワープ石", 35, c.param);
    g.my.give(10);
    g.d.pos = c.pos;
    g.d.distance = c.distance;
    queue({0});
    use(10);
    EXPECT_EQ(g.d.pos, c.pos_after);
    EXPECT_EQ(msgs(), (std::vector<std::string>{m("ワープ石を使用した。"), m(c.text)}));
    EXPECT_FALSE(g.my.owns(10));
  }
  // Starts from a value other than 1 so that the change is visible. A smaller extra_rate goes with
  // more Extra encounters, as the message says they become likelier.
  g.w.extra_rate = 30;
  use_new("ワープ石", 35, 3);
  EXPECT_EQ(g.w.extra_rate, 1);
  EXPECT_EQ(last_msg(), m("Extraエネミー遭遇率が一時的に上昇した！"));

  use_new("ワープ石", 35, 4);
  EXPECT_TRUE(g.c("map_box").visible);
  EXPECT_FALSE(g.c("danjyon_box").visible);
  EXPECT_FALSE(g.c("d_state").visible);
  const std::vector<std::string> all = msgs();
  // Three messages are expected, but just the first and last are compared; the middle one is left
  // open.
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0], m("ワープ石を使用した。"));
  EXPECT_EQ(all[2], m("ダンジョンを脱出した！"));
}

// ---------------------------------------------------------------- swords

struct Swords : Items {
  void SetUp() override {
    // The base setup has to run first: it resets the game that the counter and the technique name
    // are then added to.
    Items::SetUp();
    at_counter("ken_box");
    g.tab.magic_n[5] = sj("けもの");
  }
};

TEST_F(Swords, FeeIsCheckedAskedAndTakenAfterTheEffect) {
  row(10, "さびた剣", 103, 7);
  g.my.give(10);
  // The fee is 100 times the param, so 7 costs 700 and this is one yen short. The refusal comes
  // before the question, so no answer is prepared.
  g.my.money = 699;
  queue({0});
  use(10);
  EXPECT_EQ(msgs(), std::vector<std::string>{m("ｿｰﾄﾞﾏｽﾀｰ｢お金が足りないよ？」")});
  EXPECT_EQ(sounds("off1.wav"), 1);
  EXPECT_TRUE(g.my.owns(10));

  g.my.money = 700;  // exactly the fee
  queue({0});
  // Declining has the refusal sound but no message, and neither money nor sword is touched.
  h.answer(false);
  use(10);
  EXPECT_TRUE(msgs().empty());
  EXPECT_EQ(sounds("off1.wav"), 1);
  EXPECT_EQ(sounds("item.wav"), 0);
  EXPECT_EQ(g.my.money, 700);
  EXPECT_TRUE(g.my.owns(10));

  queue({0});
  h.answer(true);
  use(10);
  EXPECT_TRUE(std::count(h.trace.lines.begin(), h.trace.lines.end(),
                         "box: この剣を解放してもらいますか？ -> yes") == 1);
  EXPECT_EQ(g.my.money, 0);
  EXPECT_EQ(g.my.mag, 1);
  EXPECT_FALSE(g.my.owns(10));
  EXPECT_EQ(last_msg(), m("＞さびた剣\r\r魔力が1上がった････"));
  // After a completed use nothing is selected, so the counter's labels go back to an empty name
  // and a fee of 0.
  EXPECT_EQ(utf8(g.c("ken_l2").caption), "解放料金 0円");
  EXPECT_TRUE(g.c("ken_l").caption.empty());
}

TEST_F(Swords, EachSword) {
  // Each case starts with 10000 yen and pays 100 times the param. Where a sword does not touch the
  // spirits, that field is still named, with equal values before and after, to show it is left
  // alone.
  struct Case {
    int type, param;
    std::vector<int> draws;  // R3, then the sword's own
    int tmy::*field;
    int before, after;
    int money_after;  // from 10000
    const char* text;
  } cases[] = {
      {101,
       1,
       {0},
       &tmy::seirei,
       100,
       100,
       9900,
       "＞古剣\r\r古剣は音も無く崩れ去った････\rｿｰﾄﾞﾏｽﾀｰ｢ご、ごめん、壊れちゃったみたい････｣"},
      {102, 2, {0}, &tmy::seirei, 100, 109, 9800, "＞古剣\r\r精霊【パイプ】が出現した。"},
      // Multiplied at exactly the threshold (the refresh's cap of 2000000000 follows).
      {104,
       1,
       {0},
       &tmy::seirei,
       1400000000,
       2100000000,
       9900,
       "＞古剣\r\rミカの精霊が１．５倍になった!"},
      {104, 1, {0}, &tmy::seirei, 1400000001, 1400010001, 9900, "＞古剣\r\r精霊が10000増えた"},
      {104, 1, {0}, &tmy::seirei, 101, 151, 9900, "＞古剣\r\rミカの精霊が１．５倍になった!"},
      // The price is paid before the fee is taken.
      {105,
       3,
       {0, 1999},
       &tmy::seirei,
       100,
       100,
       11699,
       "＞古剣\r\rｿｰﾄﾞﾏｽﾀｰ｢この剣は貴重品だよ。1999円で買い取らせもらうね。"},
      {107, 2, {0}, &tmy::seirei, 100, 100, 9800, "＞古剣\r\r"},
  };
  for (const Case& c : cases) {
    row(10, "古剣", c.type, c.param);
    g.my.give(10);
    g.my.money = 10000;
    g.my.*c.field = c.before;
    queue(c.draws);
    h.answer(true);
    use(10);
    EXPECT_EQ(g.my.*c.field, c.after) << c.type;  // after the refresh's state_refresh for 102
    EXPECT_EQ(g.my.money, c.money_after) << c.type;
    EXPECT_EQ(last_msg(), m(c.text)) << c.type;
    EXPECT_FALSE(g.my.owns(10)) << c.type;
    EXPECT_EQ(g.rng.queued(), 0u) << c.type;
  }
  // The name given by the type 102 sword is still there after the later cases, so none of them
  // replaced it.
  EXPECT_EQ(utf8(g.my.seirei_name), "パイプ");
}

TEST_F(Swords, TechniqueSwordFreesRaisesOrFallsBackToAttack) {
  // The second draw of 3 means technique 5, whose level is kept in flag[10], and the last draw
  // chooses technique (0) or attack (1). Level 0 learns it for 1000 points; levels 1 to 9 rise by
  // one for 100 points. At level 10 there is nothing to raise, so attack goes up even though the
  // draw said technique.
  struct Case {
    int level_before;
    std::vector<int> draws;  // R3, technique (t - 2), half
    int level_after, atk_after, points;
    const char* text;
  } cases[] = {
      {0, {0, 3, 0}, 1, 0, 1000, "＞古剣\r\r【技】の１つが解放された！\r【けもの】を修得した！"},
      {4, {0, 3, 0}, 5, 0, 100, "＞古剣\r\r【けもの】のLvが1あがった！"},
      {9, {0, 3, 0}, 10, 0, 100, "＞古剣\r\r【けもの】のLvが1あがった！"},
      {10, {0, 3, 0}, 10, 6, 0, "＞古剣\r\r攻撃力が6上がった････"},
      {4, {0, 3, 1}, 4, 6, 0, "＞古剣\r\r攻撃力が6上がった････"},
  };
  for (const Case& c : cases) {
    row(10, "古剣", 100, 6);
    g.my.give(10);
    // Exactly the fee for param 6, so a completed exchange has to leave 0.
    g.my.money = 600;
    g.my.atk = 0;
    g.my.point = 0;
    g.my.flag[10] = static_cast<byte>(c.level_before);
    queue(c.draws);
    h.answer(true);
    use(10);
    EXPECT_EQ(g.my.flag[10], c.level_after) << c.level_before;
    EXPECT_EQ(g.my.atk, c.atk_after) << c.level_before;
    EXPECT_EQ(g.my.point, c.points) << c.level_before;
    EXPECT_EQ(g.my.money, 0);
    EXPECT_EQ(last_msg(), m(c.text)) << c.level_before;
  }
}

// ---------------------------------------------------------------- cards

struct Cards : Items {
  void SetUp() override {
    Items::SetUp();
    at_counter("card_box");
    // The pet has a name but the bond is not given, so the player has no pet until a test sets it.
    g.my.pet_name = sj("ジャウ");
  }
  // Exchanges card row 700 of number n; draws are R3, R2 and the card's own.
  void exchange(int n, const std::vector<int>& draws) {
    // Row 700 is written and given anew on each call, because a completed exchange takes the card
    // away.
    row(700, "カード", 111, n);
    g.my.give(700);
    queue(draws);
    h.answer(true);
    use(700);
  }
};

TEST_F(Cards, ExactlyTenYenExchangesNineDoesNot) {
  g.my.money = 9;
  queue({0});
  row(700, "カード", 111, 24);
  g.my.give(700);
  use(700);
  EXPECT_EQ(msgs(), std::vector<std::string>{m("ｶｰﾄﾞﾏｽﾀｰ｢お金が足りないよ？」")});
  EXPECT_TRUE(g.my.owns(700));

  g.my.money = 10;
  // Goes through with exactly the fee: 10 less 10, plus the 70 the card brings. If the fee were
  // left out, 80 would remain.
  exchange(24, {0, 0});
  EXPECT_EQ(g.my.money, 70);
  EXPECT_EQ(last_msg(), m("＞カード\r\r・・・・普通のカードだね。お金70円で交換だな。"));
  EXPECT_FALSE(g.my.owns(700));
  EXPECT_EQ(utf8(g.c("card_l2").caption), "交換料金 0円");
}

TEST_F(Cards, EachCard) {
  // Each exchange costs 10 yen, so 990 is the plain result; card 2 adds 300 to it and card 4 adds
  // 1. Where the message speaks of a value not checked here, as with 14 and 15, luck is named to
  // show it does not move.
  struct Case {
    int n;
    int r2;  // R2 - 1, drawn after the R3 of 0
    int tmy::*field;
    int before, after;
    int money_after;  // from 1000
    const char* text;
  } cases[] = {
      {0, 0, &tmy::jumyou, 5, 15, 990, "まあまあのカードかな。寿命を10増やしてあげるよ"},
      {1, 0, &tmy::jumyou, 5, 25, 990, "結構いいカードかな。寿命を20増やしてあげるよ"},
      {2, 0, &tmy::star, 0, 0, 1290, "結構マニア受けするカードだね。お金300円上げるよ"},
      {3, 0, &tmy::star, 0, 1, 990,
       "うーん。マニア受けするけど、大したことはないカードかな。星を1個あげるよ。"},
      {4, 0, &tmy::star, 0, 0, 991, "ははは。ヘボカードだよ、これ。お金1円だけあげる。くすくす。"},
      {5, 0, &tmy::max_hp, 100, 110, 990,
       "なんて恐ろしい！こ､これは呪いのカードだ････､ミカ君の寿命が1になり【最大Hp】が10上がった!"},
      {6, 0, &tmy::z_sun, 0, 1, 990, "特殊なカードだね、<太陽>の属性を1上げよう。"},
      {7, 0, &tmy::z_water, 0, 1, 990, "特殊なカードだね、<水>の属性を1上げよう。"},
      {8, 0, &tmy::z_ma, 0, 1, 990, "特殊なカードだね、<魔>の属性を1上げよう。"},
      {9, 0, &tmy::z_ten, 0, 1, 990, "特殊なカードだね、<天使>の属性を1上げよう。"},
      {10, 0, &tmy::def, 0, 1, 990, "雰囲気のいいカードだ。【防御力】を1上げよう。"},
      {11, 0, &tmy::mag, 0, 1, 990, "雰囲気のいいカードだ。【魔力】を1上げよう。"},
      {12, 0, &tmy::atk, 0, 1, 990, "雰囲気のいいカードだ。【攻撃力】を1上げよう。"},
      {13, 0, &tmy::luck, 0, 1, 990, "雰囲気のいいカードだ。【運】を1上げよう。"},
      {14, 0, &tmy::luck, 0, 0, 990, "不思議なカードだ、【過去】を1上げよう。"},
      {15, 0, &tmy::luck, 0, 0, 990, "不思議なカードだ、【裏切り】を1上げよう。"},
      {16, 0, &tmy::lv, 5, 6, 990, "なかなかいいカードだね。ミカ君の【レベル】を1上げてあげよう"},
      // Level 1 goes to 0 here; the status refresh clamps it later.
      {17, 0, &tmy::lv, 1, 0, 990, "なんて汚いカードだっ。ミカ君の【レベル】を1下げさせてもらうよ"},
      {17, 0, &tmy::lv, INT_MIN, INT_MIN, 990,
       "なんて汚いカードだっ。ミカ君の【レベル】を1下げさせてもらうよ"},
      {18, 1, &tmy::max_hp, 100, 104, 990,
       "こういうカード好きだな。ミカ君の【最大ＨＰ】を4上げてあげよう"},
      {19, 0, &tmy::max_mp, 50, 51, 990,
       "うん、このカード好きだな。ミカ君の【最大ＭＰ】を1上げてあげよう"},
      {22, 0, &tmy::seirei, 100, 113, 990,
       "・・・・よくあるカードだな。精霊を13引き出して上げよう。"},
      {22, 0, &tmy::seirei, INT_MAX, INT_MAX, 990,
       "・・・・よくあるカードだな。精霊を214748367引き出して上げよう。"},
      {23, 0, &tmy::max_jumyou, 150, 160, 990,
       "これこそ幸運のカードだ！ミカ君の【寿命の最大値】を10上げよう！"},
      {26, 0, &tmy::star, 0, 10, 990, "まさしく幻のレアカード！星を10個あげるよ"},
      {34, 0, &tmy::star, 0, 0, 990, ""},
      {-3, 0, &tmy::star, 0, 0, 990, ""},  // no card of that number
  };
  for (const Case& c : cases) {
    h.settle();
    g.my.money = 1000;
    g.my.*c.field = c.before;
    // The second draw matters for cards such as 18, where a queued 1 gives 4 more maximum Hp. It
    // is consumed for the others as well, even for a number that matches no card; that card still
    // costs the fee and is used up.
    exchange(c.n, {0, c.r2});
    EXPECT_EQ(g.my.*c.field, c.after) << c.n;
    EXPECT_EQ(g.my.money, c.money_after) << c.n;
    EXPECT_EQ(last_msg(), m(std::string("＞カード\r\r") + c.text)) << c.n;
    EXPECT_FALSE(g.my.owns(700)) << c.n;
    EXPECT_EQ(g.rng.queued(), 0u) << c.n;
  }
}

TEST_F(Cards, TradingCardsDrawARow) {
  row(60, "ルビー", 0, 1);
  row(20, "サファイア", 0, 1);
  row(600, "オパール", 0, 1);
  // The third draw picks the row offered: card 20 counts from row 51, so 9 is row 60; card 21
  // counts from 0; card 25 counts from 512, so 88 is row 600. A row already owned is replaced by
  // 700 yen for card 20 and by 5 stars for the other two.
  struct Case {
    int n;
    std::vector<int> draws;
    bool owned_before;
    int row_drawn;  // negative: that row is left unowned
    int money_after, star_after;
    const char* text;
  } cases[] = {
      {20, {0, 0, 9}, false, 60, 990, 0, "珍しいカードだ！「ルビー」と交換してあげるよ。"},
      {20, {0, 0, 9}, true, 60, 1690, 0, "珍しいカードだ。700円あげよう"},
      {21, {0, 0, 20}, false, 20, 990, 0, "希なカードだね。「サファイア」と交換しよう。"},
      {21, {0, 0, 20}, true, 20, 990, 5, "希なカードだね。星を5個あげよう"},
      {25, {0, 0, 88}, false, 600, 990, 0, "美しいカードだ。「オパール」と交換しよう。"},
      {25, {0, 0, 88}, true, 600, 990, 5, "美しいカードだ。星を5個あげよう"},
      // The card's own row (700) counts as owned.
      {25, {0, 0, 188}, false, 700, 990, 5, "美しいカードだ。星を5個あげよう"},
      // A row without a name is still traded by the rare cards (20, 21); the
      // beautiful card (25) gives the consolation for it.
      {20, {0, 0, 0}, false, 51, 990, 0, "珍しいカードだ！「」と交換してあげるよ。"},
      {21, {0, 0, 0}, false, 0, 990, 0, "希なカードだね。「」と交換しよう。"},
      {25, {0, 0, 0}, false, -512, 990, 5, "美しいカードだ。星を5個あげよう"},
  };
  for (const Case& c : cases) {
    g.my.money = 1000;
    g.my.star = 0;
    for (int r : {60, 20, 600}) g.my.flag[flag_items + r] = c.owned_before ? 1 : 0;
    // These are the nameless rows that a draw of 0 reaches. They are taken away each time, since
    // an earlier case may have handed them over and an owned row would bring the consolation.
    for (int r : {51, 0, 512}) g.my.take(r);
    exchange(c.n, c.draws);
    EXPECT_EQ(last_msg(), m(std::string("＞カード\r\r") + c.text)) << c.n;
    EXPECT_EQ(g.my.money, c.money_after) << c.n;
    EXPECT_EQ(g.my.star, c.star_after) << c.n;
    // Row 700 is the exchanged card itself. It still counts as owned during the draw, because it
    // is taken after the effect, so afterwards it is gone and cannot be checked as a gain.
    if (c.row_drawn >= 0 && c.row_drawn != 700) {
      EXPECT_TRUE(g.my.owns(c.row_drawn)) << c.n;
    }
    if (c.row_drawn < 0) {
      EXPECT_FALSE(g.my.owns(-c.row_drawn)) << c.n;
    }
    EXPECT_FALSE(g.my.owns(700)) << c.n;
  }
}

TEST_F(Cards, StrangeCardsRaiseThePetOrTheAttributes) {
  // The same card has two outcomes. With a pet it raises a pet value by one, or life by 3; without
  // one it raises an attribute by 2 or 3. All values start at 2, so a rise of one shows as 3.
  struct Case {
    int n;
    bool pet;
    int tmy::*field;
    int after;
    const char* text;
  } cases[] = {
      {28, true, &tmy::pet_str, 3,
       "変ったカードだ。君のペットの【強さ】を1上げてあげよう\r強さ：3"},
      {29, true, &tmy::pet_wis, 3,
       "変ったカードだ。君のペットの【賢さ】を1上げてあげよう\r賢さ：3"},
      {30, true, &tmy::pet_life, 5,
       "変ったカードだ。君のペットの【生命】を3増やしてあげよう\r生命：5"},
      {31, true, &tmy::pet_love, 3,
       "変ったカードだ。君のペットとの【友情】を1増やしてあげよう\r友情：3"},
      {28, false, &tmy::z_sun, 4, "変ったカードだ。<太陽>の属性を2上げよう。"},
      {29, false, &tmy::z_ten, 4, "変ったカードだ。<天使>の属性を2上げよう。"},
      {30, false, &tmy::z_sun, 5, "変ったカードだ。<太陽>の属性を3上げよう。"},
      {31, false, &tmy::z_water, 5, "変ったカードだ。<水>の属性を3上げよう。"},
  };
  for (const Case& c : cases) {
    g.my.pet_str = g.my.pet_wis = g.my.pet_life = g.my.pet_love = 2;
    g.my.z_sun = g.my.z_ten = g.my.z_water = 2;
    // The bond flag is written directly in both directions, so the order of the cases does not
    // matter.
    g.my.flag[flag_items + pet_bond] = c.pet ? 1 : 0;
    exchange(c.n, {0, 0});
    EXPECT_EQ(g.my.*c.field, c.after) << c.n << c.pet;
    EXPECT_EQ(last_msg(), m(std::string("＞カード\r\r") + c.text)) << c.n;
    EXPECT_FALSE(g.my.owns(700));
  }
}

TEST_F(Cards, UnknownCardStaysAndRefreshesTheList) {
  g.my.money = 500;
  // Card 27 is handed back: no fee is taken and it stays owned. Unlike the other cards that are
  // kept, it does rebuild the list, so the selection and the counter's labels are cleared.
  exchange(27, {0, 0});
  EXPECT_EQ(last_msg(), m("うーん？？････どうしてだろう、僕も知らないカードだ････。"
                          "これは君がもっていた方がいい。"));
  EXPECT_TRUE(g.my.owns(700));
  EXPECT_EQ(g.my.money, 500);
  EXPECT_EQ(g.c("item_list").item_index, -1);
  EXPECT_EQ(lines(), std::vector<std::string>{"カード"});
  EXPECT_TRUE(g.c("card_l").caption.empty());
  EXPECT_EQ(utf8(g.c("card_l2").caption), "交換料金 0円");
}

// ---------------------------------------------------------------- a scenario

// Found in a dungeon, used in the battle that follows: the battle waits at
// its prompt, nobody acts, and the fight goes on afterwards.
TEST(ItemsScenario, FoundInADungeonUsedInBattleAndTheBattleGoesOn) {
  HeadlessGame h;
  Game& g = h.g;
  new_game_values(g);
  g.my.name = sj("ミカ");
  g.my.hp = g.my.max_hp = 500;
  g.my.mp = g.my.max_mp = 50;
  g.my.speed = 0;
  g.my.lv = 1;
  g.c("start_box").visible = false;
  g.c("map_box").visible = true;
  // All enemy names are the same, so the attack message can be checked no matter which enemy is
  // drawn.
  for (std::string& n : g.tab.names) n = sj("ゴブ");
  // Type 32 with param 3 is the battle item that sets the state to 10. It is the one item the
  // search can turn up here, and it would be refused outside battle.
  g.tab.item[7] = {sj("鏡の盾"), sj("魔法の壁を作る"), 32, 3};

  danjyon_in(g, 2);
  auto q = [&g](std::initializer_list<int> v) {
    for (int x : v) g.rng.queue(x);
  };
  q({9});  // something to search
  h.click("Button27");
  ASSERT_TRUE(g.c("sira_b").visible);
  q({7, 0});  // the search's draw finds row 7 and keeps it
  h.click("sira_b");
  // The ownership flags of items start at 300, so row 7 is flag 307.
  ASSERT_EQ(g.my.flag[307], 1);

  q({1, 1});                       // an encounter, not an Extra one
  q({4, 4, 0, 0, 0, 0, 0, 0, 0});  // one enemy
  q({1});                          // no first strike
  h.click("Button27");
  ASSERT_TRUE(g.c("battle_box").visible);
  ASSERT_TRUE(g.c("e_state").visible);
  // A copy of the enemy before the item is used, to compare with twice: unchanged right after the
  // use, lower after the hero's attack.
  const tenemy foe = g.enemy[1];
  const int hp = g.my.hp, seirei = g.my.seirei;

  h.click("BitBtn1");
  vcl::Control& list = g.c("item_list");
  ASSERT_EQ(list.items, std::vector<std::string>{sj("鏡の盾")});
  h.pick("item_list", "鏡の盾");
  h.trace.lines.clear();
  // One draw is enough for the item itself. The check that none is left, together with the
  // unchanged Hp, shows that the use did not start a turn.
  q({0});
  h.click("item_use");
  EXPECT_EQ(g.my.state, 10);
  EXPECT_EQ(g.my.flag[307], 0);
  EXPECT_EQ(g.rng.queued(), 0u);
  // Nobody moved: the enemy, the hero's Hp and spirits are as they were.
  EXPECT_EQ(g.enemy[1].hp, foe.hp);
  EXPECT_EQ(g.my.hp, hp);
  EXPECT_EQ(g.my.seirei, seirei);
  for (const std::string& l : h.trace.lines) EXPECT_EQ(l.find("の攻撃"), std::string::npos) << l;

  h.click("Button17");
  EXPECT_TRUE(vcl::Form::showing(g.c("battle_box")));
  // Gives the timers a moment to run after the box is closed, so that a battle that wrongly moved
  // on by itself would do so before the attack.
  h.wait(20);
  // The fight goes on from the same prompt: the hero attacks.
  h.click("w1_b");
  h.move("w1");
  h.click("w1");
  // The target box is answered if it appears. From here on no draws are forced, so the check is
  // that the enemy lost Hp and not how much.
  if (vcl::Form::showing(g.c("e_who_box"))) h.click("e1");
  EXPECT_LT(g.enemy[1].hp, foe.hp);
  // Only now the enemy takes its turn, and the prompt comes back.
  EXPECT_NE(std::find(h.trace.lines.begin(), h.trace.lines.end(), "msg: ゴブの攻撃"),
            h.trace.lines.end());
  EXPECT_TRUE(vcl::Form::showing(g.c("battle_box")));
}

// The item box opens over every screen the player can open it from: in the
// wide star store its list lies over the store's right-hand goods and can be
// picked, and Cancel gives the store back.
TEST(ItemsScenario, TheBoxOpensOverTheWideStarStore) {
  HeadlessGame h;
  Game& g = h.g;
  new_game_values(g);
  g.my.name = sj("ミカ");
  g.my.speed = 0;
  g.my.star = 80;
  // No money on purpose: at the end the store's button must answer with the refusal for lack of
  // money, which proves the press reached it without buying anything.
  g.my.money = 0;
  g.my.flag[200] = 1;
  g.my.hp = 10;
  g.my.max_hp = 100;
  // Row 0 is owned through flag 300. Param 2 heals 20, so Hp goes from 10 to 30.
  g.tab.item[0] = {sj("パン"), sj("おいしい"), 0, 2};
  g.my.flag[300] = 1;
  g.c("start_box").visible = false;
  g.c("map_box").visible = true;
  h.wait(20);  // the refresh shows the store's door

  h.click("map1");
  ASSERT_TRUE(vcl::Form::showing(g.c("Button56")));
  h.click("BitBtn1");
  vcl::Control& list = g.c("item_list");
  ASSERT_EQ(list.items, std::vector<std::string>{sj("パン")});
  // The pick presses and releases on the line itself, so it would fail if the store's goods lay
  // above the list.
  h.pick("item_list", "パン");  // not covered by the store's goods
  h.click("item_use");
  EXPECT_EQ(g.my.hp, 30);
  EXPECT_EQ(g.my.flag[300], 0);

  h.click("Button17");
  EXPECT_FALSE(g.c("item_box").visible);
  h.click("Button56");       // the store is usable again
  EXPECT_EQ(g.my.plant, 0);  // no money for water, but the button was reached
  EXPECT_EQ(h.trace.lines.back(), "msg: " + vcl::sjis_to_utf8(sj("お金が足りないヨ")));
}

}  // namespace
}  // namespace seirei

// The world map, entering a destination, the dungeon walk and its events,
// on the headless game with forced random draws.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/headless_game.h"
#include "test_files.h"
#include "test_text.h"
#include "ui/start_screen.h"
#include "world/dungeon_events.h"
#include "world/dungeon_walk.h"
#include "world/world_map.h"

namespace seirei {
namespace {

// Brings the game's Shift_JIS bytes to UTF-8, so that names and captions can be compared with the
// literals typed in this source. `sj` is used for the opposite direction when a test writes a text
// into the game.
std::string utf8(const std::string& sjis) {
  return vcl::sjis_to_utf8(sjis);
}

using testing_text::m;
namespace fs = std::filesystem;

// Base of the fixtures here. `g` refers into `h`, so `h` has to stay declared first; members are
// built in that order.
struct World : ::testing::Test {
  HeadlessGame h;
  Game& g = h.g;

  // Starts a new game and swaps the start box for the map box, so clicks on the map's buttons have
  // an open box to land in. Hp and Mp are set to a round 100 out of 100, which the later sums
  // start from.
  void SetUp() override {
    new_game_values(g);
    g.my.name = sj("ミカ");
    g.my.hp = g.my.max_hp = 100;
    g.my.mp = g.my.max_mp = 100;
    g.c("start_box").visible = false;
    g.c("map_box").visible = true;
  }

  // Enters destination n the way the map does, and forgets the trace so far.
  void enter(int n) {
    danjyon_in(g, n);
    // Entering prints its own message and plays a sound; dropping them here lets `msgs()` compare
    // against just what the tested action says.
    h.trace.lines.clear();
  }
  // Forced draws are used up in the order queued, one per call the game makes. A test that ends
  // with `queued()` at 0 therefore also proves how many draws were made.
  void queue(std::initializer_list<int> draws) {
    for (int v : draws) g.rng.queue(v);
  }
  std::vector<std::string> msgs() const {
    std::vector<std::string> out;
    // `rfind` with position 0 can match only at the start of the line, so this is a prefix test
    // that drops sounds and other trace lines. The prefix stays on, which is why expectations are
    // built with `m()` instead of plain text.
    for (const std::string& l : h.trace.lines)
      if (l.rfind("msg: ", 0) == 0) out.push_back(l);
    return out;
  }
  std::string last_msg() const {
    std::vector<std::string> all = msgs();
    // With nothing said, an empty string comes back, since `back()` on an empty vector is
    // undefined.
    return all.empty() ? std::string() : all.back();
  }
  bool shows(std::string_view name) { return vcl::Form::showing(g.c(name)); }
  // A row counts for the item draws once it has a name, so tests name just the rows they want
  // found. Type 0 is an ordinary item; the draw tests use 111 for cards, which are skipped.
  void name_item(int i, std::string_view utf8_name, int type = 0) {
    g.tab.item[i].name = sj(utf8_name);
    g.tab.item[i].type = type;
  }
};

// ---------------------------------------------------------------- the map

std::vector<std::string> shown_children(Game& g, std::string_view box) {
  // Looks at each direct child's own flag and keeps the order of `children`, so the expected lists
  // depend on that order as well as on the names.
  std::vector<std::string> out;
  for (const vcl::Control* c : g.c(box).children)
    if (c->visible) out.push_back(c->name);
  return out;
}

TEST_F(World, NewGameMapShowsOnlyTheFirstDungeonHomeAndShop) {
  h.wait(20);  // the status refresh
  EXPECT_EQ(shown_children(g, "map_box"),
            (std::vector<std::string>{"map2", "Button23", "Button14"}));
  EXPECT_EQ(utf8(g.c("map2").caption), "ダンジョン・ミサ");
  EXPECT_EQ(g.c("Button14").font.color, vcl::colors::navy);
  EXPECT_EQ(shown_children(g, "spacial_box"), (std::vector<std::string>{"Button62"}));
}

TEST_F(World, StarStoreWideCoversNarrowOnlyWithTheFlag) {
  // Stars alone do not bring up either store button: 99 of them with flag 200 unset show nothing,
  // while 80 with the flag set show both.
  g.my.star = 99;
  h.wait(20);
  EXPECT_FALSE(g.c("map0").visible);
  EXPECT_FALSE(g.c("map1").visible);

  g.my.flag[200] = 1;
  g.my.star = 80;
  h.wait(20);
  ASSERT_TRUE(g.c("map0").visible);
  ASSERT_TRUE(g.c("map1").visible);
  vcl::Rect at = vcl::Form::screen_rect(g.c("map0"));
  EXPECT_EQ(vcl::Form::screen_rect(g.c("map1")), at);
  // Both buttons share one rectangle, so a click can reach just the upper one. The hit test must
  // give `map1`, the wide store.
  EXPECT_EQ(g.form.hit_test(at.x + 5, at.y + 5), &g.c("map1"));
}

TEST_F(World, SpecialistArenasNeedBothFlags) {
  g.my.star = 60;  // the special box
  // Flags 209 and 212 come first, without their partners, and must show neither arena. Adding 203
  // and 207 below completes both pairs at once.
  g.my.flag[209] = 1;
  g.my.flag[212] = 1;
  h.wait(20);
  EXPECT_FALSE(g.c("map9").visible);
  EXPECT_FALSE(g.c("map12").visible);
  g.my.flag[203] = 1;
  g.my.flag[207] = 1;
  h.wait(20);
  EXPECT_TRUE(g.c("map9").visible);
  EXPECT_TRUE(g.c("map12").visible);
}

TEST_F(World, StarStoreOpensNarrowAndWideAndClosesBackToTheMap) {
  h.trace.lines.clear();
  // The handlers are called directly, so neither store button has to be on show first.
  map0Click(g);
  vcl::Control& star = g.c("star_box");
  EXPECT_TRUE(star.visible);
  EXPECT_FALSE(g.c("map_box").visible);
  // Narrow and wide store are the same `star_box`, so each opening has to set width, left edge and
  // the place of `s_out` again. Otherwise the second opening would keep the first one's layout:
  // 201 wide at 156 against 549 wide at 0.
  EXPECT_EQ(star.width, 201);
  EXPECT_EQ(star.left, 156);
  EXPECT_EQ(g.c("s_out").left, 124);
  EXPECT_EQ(g.c("s_out").top, 172);
  h.click("s_out");
  EXPECT_FALSE(star.visible);
  EXPECT_TRUE(g.c("map_box").visible);

  map1Click(g);
  EXPECT_EQ(star.width, 549);
  EXPECT_EQ(star.left, 0);
  EXPECT_EQ(g.c("s_out").left, 464);
  EXPECT_EQ(g.c("s_out").top, 12);
  EXPECT_TRUE(star.visible);
  EXPECT_FALSE(g.c("map_box").visible);
  // Three actions since the trace was cleared, namely open, close and open again, give three
  // sounds in total.
  EXPECT_EQ(std::count(h.trace.lines.begin(), h.trace.lines.end(), "se: ch0 1.wav"), 3);
}

TEST_F(World, SpecialBoxOpensAndGoesBack) {
  g.c("map_spacial").visible = true;
  h.click("map_spacial");
  EXPECT_FALSE(g.c("map_box").visible);
  EXPECT_TRUE(g.c("spacial_box").visible);

  g.c("map21").visible = true;
  h.click("map21");
  EXPECT_EQ(last_msg(), m("ここは永久に閉店中・・・・開くことはない"));
  EXPECT_TRUE(g.c("spacial_box").visible);  // the closed shop changes nothing

  h.click("Button62");
  EXPECT_FALSE(g.c("spacial_box").visible);
  EXPECT_TRUE(g.c("map_box").visible);
}

TEST_F(World, BossFigureOpensItsFightOnlyWhileOwnedAndUnbeaten) {
  g.c("map_box").visible = false;
  g.c("my_box").visible = true;
  vcl::Control& figure = g.c("Image13");
  figure.visible = true;
  // Figure states 0 and 2 must leave the player where they are; state 1, owned and not yet beaten,
  // is the one that opens the fight.
  for (byte state : {0, 2}) {
    g.my.item_flag[12] = state;
    h.click("Image13");
    EXPECT_TRUE(g.c("my_box").visible);
    EXPECT_FALSE(g.c("danjyon_box").visible);
  }
  g.my.item_flag[12] = 1;
  h.click("Image13");
  EXPECT_EQ(g.d.dest, 15);
  // The walk starts at 1, so a distance of 2 puts the boss one step ahead.
  EXPECT_EQ(g.d.distance, 2);
  EXPECT_FALSE(g.c("my_box").visible);
  EXPECT_TRUE(g.c("danjyon_box").visible);
}

TEST_F(World, EachDestinationButtonEntersItsOwnDestination) {
  // The number in a button's name is not always its destination: the `map` buttons match theirs,
  // but `Image11` to `Image16` lead to 13 to 18, two higher.
  const std::pair<const char*, int> doors[] = {
      {"map2", 2},     {"map3", 3},     {"map4", 4},     {"map5", 5},     {"map6", 6},
      {"map7", 7},     {"map8", 8},     {"map9", 9},     {"map10", 10},   {"map11", 11},
      {"map12", 12},   {"map19", 19},   {"map20", 20},   {"Image11", 13}, {"Image12", 14},
      {"Image13", 15}, {"Image14", 16}, {"Image15", 17}, {"Image16", 18},
  };
  g.my.item_flag.fill(1);  // every boss figure owned, none beaten
  for (auto [button, n] : doors) {
    SCOPED_TRACE(button);
    vcl::Control& b = g.c(button);
    // Opens just the box that holds this button. Another open box could lie over it and take the
    // click.
    for (const char* box : {"map_box", "spacial_box", "my_box"})
      g.c(box).visible = b.parent->name == box;
    b.visible = true;
    h.click(button);
    EXPECT_EQ(g.d.dest, n);
    EXPECT_TRUE(g.c("danjyon_box").visible);
    // Closed again so the dungeon screen does not cover the next button, and so the check above
    // cannot pass on a box left open by the previous round.
    g.c("danjyon_box").visible = false;
  }
}

// ------------------------------------------------------- the destinations

// One line for the walk, its boss and its Extra enemy as entering a
// destination fills them in the record: tab-separated, texts as UTF-8.
std::string filled_line(const td& d) {
  std::string out;
  // A tab goes in front of each field but the first. The test for an empty `out` works because the
  // first field is the destination number, which is never empty; a later empty text still gets its
  // tab, so the columns keep their places.
  auto add = [&out](const std::string& field) { out += (out.empty() ? "" : "\t") + field; };
  auto add_foe = [&](const std::string& name, const std::string& seirei_name,
                     const std::string& line, std::array<int, 6> nums) {
    // Nine fields per enemy, three texts and six numbers. With the four fields of the walk itself
    // and two enemies, a line has 4 + 9 + 9 = 22.
    add(utf8(name)), add(utf8(seirei_name)), add(utf8(line));
    for (int v : nums) add(std::to_string(v));
  };
  add(std::to_string(d.dest)), add(utf8(d.name));
  add(std::to_string(d.distance)), add(std::to_string(d.rank));
  add_foe(d.boss_name, d.boss_seirei_name, d.boss_line,
          {d.boss_lv, d.boss_max_hp, d.boss_max_mp, d.boss_zokusei, d.boss_job, d.boss_seirei});
  add_foe(d.ex_name, d.ex_seirei_name, d.ex_line,
          {d.ex_lv, d.ex_max_hp, d.ex_max_mp, d.ex_zokusei, d.ex_job, d.ex_seirei});
  return out;
}

// Every destination entered in turn, pinned in tests/golden/destinations.txt
// (a line each: number, name, distance, rank, then the boss's and the Extra
// enemy's name, spirit name, line, level, Hp, Mp, attribute, job, spirits).
// A destination without an Extra enemy keeps the one entered before it, so
// its line repeats that one. A changed text or figure shows as the line that
// differs; SEIREI_UPDATE_GOLDEN=1 re-blesses the file after a deliberate change.
TEST_F(World, EveryDestinationFillsItsRecordAsPinned) {
  std::vector<std::string> lines;
  // The order from 2 up to 20 is part of the pinned result, because a destination without an Extra
  // enemy shows the one left by an earlier entry. It gives 19 lines, the first for destination 2.
  for (int n = 2; n <= 20; ++n) {
    // A stale position, so that the check for 1 below proves entering resets it.
    g.d.pos = 77;
    enter(n);
    EXPECT_EQ(g.d.dest, n);
    EXPECT_EQ(g.d.pos, 1) << n;
    lines.push_back(filled_line(g.d));
  }
  const fs::path golden = fs::path(SEIREI_SOURCE_DIR) / "tests" / "golden" / "destinations.txt";
  const char* update = std::getenv("SEIREI_UPDATE_GOLDEN");
  // Only the first character is looked at: an unset, empty or "0" variable leaves the file alone.
  // After writing, the test still goes on to read the file back and compare it.
  if (update && *update == '1') {
    std::string text;
    for (const std::string& l : lines) text += l + '\n';
    testing_files::write_file(golden, text);
  }
  std::istringstream pinned(testing_files::read_file(golden));
  std::vector<std::string> want;
  for (std::string l; std::getline(pinned, l);) want.push_back(l);
  ASSERT_FALSE(want.empty()) << golden << " is missing: run with SEIREI_UPDATE_GOLDEN=1";
  // An assertion that stops the test, because the loop below indexes `want` by the positions of
  // `lines`.
  ASSERT_EQ(lines.size(), want.size());
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i], want[i]) << "destination " << i + 2;
}

TEST_F(World, ArenaAfterTheFirstDungeonKeepsItsExtraEnemy) {
  // Destination 2 goes first to fill in an Extra enemy; 9 has none of its own and must not blank
  // the name.
  enter(2);
  enter(9);
  EXPECT_EQ(utf8(g.d.ex_name), "聖戦士・祖国");
}

TEST_F(World, EnteringAnimatesTypesWithoutReadingWaitAndShowsTheDungeon) {
  g.c("cg").picture = vcl::Bitmap(200, 200);
  // Painted white so that the black pixels checked at the end can only have come from the entering
  // animation.
  g.c("cg").picture.fill_rect({0, 0, 200, 200}, vcl::colors::white);
  g.c("spacial_box").visible = true;
  h.trace.lines.clear();
  std::uint64_t t0 = h.now();
  // The button's handler alone: map2 lies under the open box, where no mouse reaches it.
  g.form.invoke(g.c("map2").on_click);

  std::string text = "････ミカはダンジョン・ミサに侵入した";
  EXPECT_EQ(msgs(), std::vector<std::string>{m(text)});
  EXPECT_EQ(h.trace.lines.front(), "se: ch0 walk.wav");
  // 26 frames of 1 ms, then the typing: (bytes + 1) div 2 + 1 steps of 10 ms.
  int bytes = static_cast<int>(sj(text).size());
  // This message is 4 half-width dots and 16 full-width characters, 4 + 32 = 36 bytes. The typing
  // takes (36 + 1) / 2 + 1 = 19 steps, 190 ms, and with the 26 frames the whole entry lasts 216
  // ms.
  EXPECT_EQ(h.now() - t0, 26u + 10u * ((bytes + 1) / 2 + 1));
  EXPECT_EQ(g.my.speed, 600);
  for (auto [x, y] : {std::pair{0, 0}, {100, 100}, {199, 199}})
    EXPECT_EQ(g.c("cg").picture.pixel(x, y), vcl::colors::black);
  EXPECT_FALSE(g.c("map_box").visible);
  EXPECT_FALSE(g.c("spacial_box").visible);
  EXPECT_TRUE(g.c("d_state").visible);
  EXPECT_TRUE(g.c("danjyon_box").visible);
}

TEST_F(World, LastDestinationKeepsTheLeadingSpaceOfItsName) {
  // The space between は and 最果て in the expected message belongs to the destination's name, so
  // trimming names would change the text.
  danjyon_in(g, 20);
  EXPECT_EQ(last_msg(), m("････ミカは 最果て400光年に侵入した"));
}

// ---------------------------------------------------------------- walking

struct Walk : World {
  // The base setup has to run first, as entering needs the new game's values and the player's
  // name. Tests then start at position 1 with an empty trace.
  void SetUp() override {
    World::SetUp();
    enter(2);  // 30 km, rank 0
  }
};

TEST_F(Walk, AStepOfNothingAnimatesAndMoves) {
  g.my.jumyou = 50;
  std::uint64_t t0 = h.now();
  // Draw 0 is the roll where nothing happens. A step forward makes this one draw, which the check
  // for an empty queue confirms.
  queue({0});
  h.click("Button27");
  EXPECT_EQ(g.d.pos, 2);
  EXPECT_EQ(g.my.jumyou, 49);
  EXPECT_EQ(h.now() - t0, 26u);  // 26 frames of 1 ms, no event
  EXPECT_EQ(g.rng.queued(), 0u);
}

// The band of step i spans x 75 - 3i .. 125 + 3i and y 8i .. 8i + 25: it
// leaves a black trapezoid widening downwards, and no maroon, both ways.
TEST_F(Walk, CorridorBandLeavesABlackTrapezoid) {
  struct Point {
    int x, y;
    bool black;
  };
  // Points on both sides of the edges. At y 5 only step 0 counts, covering x 75 up to but not
  // including 125, so 74 and 125 stay white. At y 60 the lowest band is step 7, starting at 75 -
  // 21 = 54, so 60 is black and 50 is white. At y 199 step 24 ends at 125 + 72 = 197, so 199 is
  // white.
  const Point points[] = {
      {100, 0, true},   {74, 5, false},   {75, 5, true},     {124, 5, true},
      {125, 5, false},  {10, 10, false},  {60, 60, true},    {50, 60, false},
      {100, 100, true}, {195, 195, true}, {199, 199, false},
  };
  vcl::Bitmap& cg = g.c("cg").picture;
  for (const char* button : {"Button27", "Button16"}) {
    SCOPED_TRACE(button);
    // Far enough in that the step back stays in the dungeon instead of leaving for the map.
    g.d.pos = 5;
    cg = vcl::Bitmap(200, 200);  // white
    // Only the step forward rolls. A draw queued for the retreat would stay behind in the queue.
    if (std::string(button) == "Button27") queue({0});
    h.click(button);
    for (const Point& p : points)
      EXPECT_EQ(cg.pixel(p.x, p.y), p.black ? vcl::colors::black : vcl::colors::white)
          << p.x << "," << p.y;
  }
}

TEST_F(Walk, RollOf56ShowsTheEventButtonsAfterTheirFlash) {
  struct Case {
    int roll;
    const char* button;  // null: nothing there
  };
  // The edges of each band of the roll: 9 to 12 a search spot, 13 and 14 a trap, 15 and 16 a trap
  // box, 17 a sign, and nothing for 0 and for 18 up to the highest roll, 55. Rolls 1 to 8 are
  // encounters, tested with the battles.
  const Case cases[] = {{0, nullptr},   {9, "sira_b"},    {12, "sira_b"},   {13, "wana_b"},
                        {14, "wana_b"}, {15, "d_wana_b"}, {16, "d_wana_b"}, {17, "sira2_b"},
                        {18, nullptr},  {55, nullptr}};
  g.c("cg").picture = vcl::Bitmap(200, 200);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.roll);
    g.d.pos = 5;
    for (const char* b : {"sira_b", "sira2_b", "wana_b", "d_wana_b"}) g.c(b).visible = false;
    // White again for each case. The corridor never touches the corner, as its first band starts
    // at x 75, so a black pixel at 0, 0 shows that the flash ran.
    g.c("cg").picture.fill_rect({0, 0, 200, 200}, vcl::colors::white);
    std::uint64_t t0 = h.now();
    queue({c.roll});
    h.click("Button27");
    EXPECT_EQ(g.d.pos, 6);
    EXPECT_TRUE(shows("danjyon_box"));
    for (const char* b : {"sira_b", "sira2_b", "wana_b", "d_wana_b"})
      EXPECT_EQ(g.c(b).visible, c.button && std::string(c.button) == b) << b;
    // The corridor's 26 ms, and a flash's 22 frames of 1 ms that leave the scene black.
    EXPECT_EQ(h.now() - t0, c.button ? 48u : 26u);
    if (c.button) {
      EXPECT_EQ(g.c("cg").picture.pixel(0, 0), vcl::colors::black);
    }
  }
}

TEST_F(Walk, AnEventWalkedPastIsLost) {
  g.c("sira_b").visible = true;
  // The new step rolls nothing, so no fresh event can put the button back.
  queue({0});
  h.click("Button27");
  EXPECT_FALSE(g.c("sira_b").visible);
}

TEST_F(Walk, ExtraRateClimbsBackToThirty) {
  // Each step forward adds one, up to 30. A rumour sets the rate to 1, so its effect fades over 29
  // steps.
  for (auto [before, after] : {std::pair{1, 2}, {29, 30}, {30, 30}}) {
    g.w.extra_rate = before;
    queue({0});
    h.click("Button27");
    EXPECT_EQ(g.w.extra_rate, after);
  }
}

TEST_F(Walk, LifespanStepAtZeroCostsHpAndSpiritsButNeverBelowOne) {
  struct Case {
    int jumyou, hp, seirei;
    int want_jumyou, want_hp, want_seirei;
    bool warning;
  };
  // The cost is taken on the step that brings the lifespan to 0, not on the one after: from 1 it
  // falls to 0 and Hp goes 10 to 9 at once, while from 2 it falls to 1 free of charge. Hp and
  // spirits stop at 1, Hp 0 is raised to 1, and a lifespan of -3 comes back to 0.
  const Case cases[] = {
      {5, 10, 10, 4, 10, 10, false}, {2, 10, 10, 1, 10, 10, false}, {1, 10, 10, 0, 9, 9, true},
      {0, 1, 1, 0, 1, 1, true},      {0, 0, 5, 0, 1, 4, true},      {-3, 7, 1, 0, 6, 1, true},
  };
  // Walking back ages the player just as walking on does, so both directions share the table.
  for (bool back : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.jumyou << (back ? " back" : " on"));
      g.d.pos = 10;
      g.my.jumyou = c.jumyou;
      g.my.hp = c.hp;
      g.my.seirei = c.seirei;
      if (!back) queue({0});
      h.click(back ? "Button16" : "Button27");
      // The retreat refreshes the panel; the Hp floor here is the walk's own.
      EXPECT_EQ(g.my.jumyou, c.want_jumyou);
      EXPECT_EQ(g.my.hp, c.want_hp);
      EXPECT_EQ(g.my.seirei, c.want_seirei);
      EXPECT_EQ(g.c("moji_l2").visible, c.warning);
      if (c.warning) {
        EXPECT_EQ(utf8(g.c("moji_l2").caption), "寿命が0です＞Hp,精霊-1");
      }
    }
  }
}

TEST_F(Walk, TrapSpringsInsteadOfAStep) {
  g.c("wana_b").visible = true;
  // This draw goes to the trap, not to the step's roll: with `wana_b` on show the button springs
  // the trap and returns without moving. The trap is then gone, and the next click walks as usual.
  queue({2});  // dodged
  h.click("Button27");
  EXPECT_EQ(g.d.pos, 1);
  EXPECT_FALSE(g.c("wana_b").visible);
  EXPECT_EQ(msgs(), (std::vector<std::string>{m("トラップ！！"), m("ミカは素早くかわした。")}));

  queue({0});
  h.click("Button27");
  EXPECT_EQ(g.d.pos, 2);
}

TEST_F(Walk, TrapBoxSpringsInsteadOfAStep) {
  g.c("d_wana_b").visible = true;
  queue({2});
  h.click("Button27");
  EXPECT_EQ(g.d.pos, 1);
  EXPECT_FALSE(g.c("d_wana_b").visible);
  EXPECT_EQ(msgs().front(), m("トラップ！！"));
}

TEST_F(Walk, RetreatHidesATrapUnsprungAndRollsNothing) {
  g.d.pos = 5;
  // Below 30 on purpose: a step forward would raise it to 4, so staying at 3 shows that the
  // retreat leaves the rate alone.
  g.w.extra_rate = 3;
  g.c("wana_b").visible = true;
  int hp = g.my.hp;
  std::uint64_t t0 = h.now();
  h.click("Button16");
  EXPECT_EQ(g.d.pos, 4);
  EXPECT_FALSE(g.c("wana_b").visible);
  EXPECT_EQ(g.my.hp, hp);
  EXPECT_EQ(g.w.extra_rate, 3);
  EXPECT_TRUE(msgs().empty());
  EXPECT_EQ(h.now(), t0);  // the backward corridor has no waits
}

TEST_F(Walk, RetreatFromTheFirstKilometreLeavesForTheMap) {
  g.c("cg").picture = vcl::Bitmap(200, 200);
  g.c("bakmap").picture = vcl::Bitmap(200, 200);
  // Green is found nowhere else in the scene, so green pixels in `cg` at the end must come from
  // `bakmap`.
  g.c("bakmap").picture.fill_rect({0, 0, 200, 200}, vcl::colors::green);
  h.click("Button16");
  EXPECT_EQ(g.d.pos, 0);
  EXPECT_TRUE(g.c("map_box").visible);
  EXPECT_FALSE(g.c("danjyon_box").visible);
  EXPECT_FALSE(g.c("d_state").visible);
  EXPECT_EQ(last_msg(), m("････ミカはダンジョン・ミサから地上へ出た"));
  EXPECT_EQ(g.my.speed, 600);
  for (auto [x, y] : {std::pair{0, 0}, {100, 100}, {199, 199}})
    EXPECT_EQ(g.c("cg").picture.pixel(x, y), vcl::colors::green);
}

TEST_F(Walk, LeavingForgetsAnEventNotTaken) {
  // Left on show through leaving and entering again. An event still there would be offered at the
  // start of a new walk that never rolled it.
  g.c("sira_b").visible = true;
  danjyon_out(g);
  g.c("map_box").visible = true;
  danjyon_in(g, 2);
  EXPECT_FALSE(g.c("sira_b").visible);
}

TEST_F(Walk, LifespanWarningLiesOverTheMessageLineButUnderTheScreens) {
  g.my.jumyou = 0;
  queue({0});
  h.click("Button27");
  vcl::Rect at = vcl::Form::screen_rect(g.c("moji_l2"));
  EXPECT_EQ(at, (vcl::Rect{156, 352, 201, 13}));
  EXPECT_EQ(g.form.hit_test(at.x + 100, at.y + 5), &g.c("moji_l2"));
  // The same point now has to hit something else, as an opened screen must cover the warning.
  g.c("help_box").visible = true;
  EXPECT_NE(g.form.hit_test(at.x + 100, at.y + 5), &g.c("moji_l2"));
}

// Encounters and bosses hand over to the real battle setups.
struct Battle : Walk {
  void SetUp() override {
    Walk::SetUp();
    // Set after the base setup, which puts Hp at 100 and would overwrite these.
    g.my.hp = g.my.max_hp = 9999;
    g.my.def = 99;
    g.my.lv = 1;
  }
};

TEST_F(Battle, EncounterRollsOrdinaryOrExtraEnemies) {
  // The first draw picks the encounter, the second decides the kind of enemy: 0 means the Extra
  // enemy, anything else an ordinary one.
  queue({1, 1});  // an encounter; Random(30) is not 0
  h.click("Button27");
  EXPECT_FALSE(g.c("danjyon_box").visible);
  EXPECT_FALSE(g.c("d_state").visible);
  EXPECT_EQ(g.w.extra_fight, 0);
  EXPECT_EQ(g.enemy[1].state, 0);
}

TEST_F(Battle, RumourMakesTheNextEncounterAnExtraOneHalfTheTime) {
  g.w.extra_rate = 1;
  // The step raises the rate before it is used as the bound of the draw. A rate of 1 therefore
  // gives Random(2), an even chance, and not the certainty that Random(1) would be.
  queue({8, 0});  // the rate is 2 by then; Random(2) = 0
  h.click("Button27");
  EXPECT_EQ(g.w.extra_rate, 2);
  EXPECT_EQ(g.w.extra_fight, 1);
  EXPECT_EQ(g.enemy[1].name, g.d.ex_name);
}

TEST_F(Battle, LastKilometreMeetsTheBossWithoutARoll) {
  // One step short of the distance of 30. Arriving there starts the boss fight without asking for
  // a roll, so no draw is queued.
  g.d.pos = 29;
  h.click("Button27");
  EXPECT_EQ(g.d.pos, 30);
  EXPECT_EQ(g.w.boss_fight, 1);
  EXPECT_EQ(g.enemy[1].name, g.d.boss_name);
  EXPECT_FALSE(g.c("danjyon_box").visible);
  // The boss of destination 2 leaves the star store's flag alone; the next test shows destination
  // 7 setting it.
  EXPECT_EQ(g.my.flag[200], 0);
}

TEST_F(Battle, ReachingTheLastStoryBossOpensTheStarStore) {
  // The setup has already entered destination 2, which closed the map, so it is reopened before
  // entering another.
  g.c("map_box").visible = true;
  enter(7);
  g.d.distance = 2;  // straight to the boss
  h.click("Button27");
  EXPECT_EQ(g.my.flag[200], 1);
}

TEST_F(Battle, ArenaGoesStraightToTheBoss) {
  g.c("map_box").visible = true;
  // No distance is forced here, unlike for destination 7: the arena's own record already puts the
  // boss one step from the start.
  enter(9);
  h.click("Button27");
  EXPECT_EQ(g.w.boss_fight, 1);
  EXPECT_EQ(g.enemy[1].name, g.d.boss_name);
}

// ----------------------------------------------------------------- events

TEST_F(Walk, DisarmingATrap) {
  struct Case {
    int roll, exp, hp;
    int want_exp, want_hp;
    std::vector<std::string> said;
  };
  const std::string start = m("カチャカチャ\r↓\r↓\r↓");
  const std::string won = m("↓\r↓\r↓\rワナの解除に成功した！");
  const std::string lost = m("↓\r↓\r失敗！！");
  // Draw 0 fails, while 1 and 4 succeed. Experience stops at 100, so 95 + 10 gives 100, and Hp
  // stops at 1, so 5 - 10 gives 1. The messages name the full 10 in both cases.
  const Case cases[] = {
      {1, 0, 50, 10, 50, {start, won, m("経験値を10取得した")}},
      {4, 95, 50, 100, 50, {start, won, m("経験値を10取得した")}},
      {1, 100, 50, 100, 50, {start, won, m("経験値を10取得した")}},
      {0, 40, 50, 40, 40, {start, lost, m("Hpが10減った")}},
      {0, 40, 5, 40, 1, {start, lost, m("Hpが10減った")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.roll << " " << c.exp << " " << c.hp);
    h.trace.lines.clear();
    g.my.exp = c.exp;
    g.my.hp = c.hp;
    g.c("wana_b").visible = true;
    queue({c.roll});
    h.click("wana_b");
    EXPECT_EQ(g.my.exp, c.want_exp);
    EXPECT_EQ(g.my.hp, c.want_hp);
    EXPECT_EQ(msgs(), c.said);
    EXPECT_FALSE(g.c("wana_b").visible);
    // Working on a trap is not a step, whether it succeeds or fails.
    EXPECT_EQ(g.d.pos, 1);
  }
}

TEST_F(Walk, TrapAndTrapBoxOutcomes) {
  struct Case {
    bool box;
    int roll;
    int hp, mp, exp, money, seirei;
    const char* said;
  };
  // From Hp 41, Mp 21, exp 51, money 500, spirits 61; the money roll draws 5.
  const Case cases[] = {
      {false, 0, 20, 21, 51, 500, 61, "ミカは足をケガした。\r↓\rHpが半分になってしまった"},
      {false, 1, 41, 10, 51, 500, 61, "ミカは頭をケガした。\r↓\rMpが半分になってしまった"},
      {false, 2, 41, 21, 51, 500, 61, "ミカは素早くかわした。"},
      {false, 3, 41, 21, 25, 500, 61, "ミカは腕をケガした。\r↓\r経験値が半分になってしまった"},
      {false, 4, 41, 21, 51, 485, 61, "ミカはつまづいた。\r↓\rお金を15円落としてしまった"},
      {false, 5, 41, 21, 51, 500, 30, "ミカは胸をケガした。\r↓\r精霊達が半分減少した"},
      {true, 0, 13, 21, 51, 500, 61, "ミカは足を大ケガした。\r↓\rHpが1/3になってしまった"},
      {true, 1, 41, 7, 51, 500, 61, "ミカは頭を大ケガした。\r↓\rMpが1/3になってしまった"},
      {true, 2, 41, 21, 51, 500, 61, "ミカは素早くかわした。"},
      {true, 3, 41, 21, 17, 500, 61, "ミカは腕を大ケガした。\r↓\r経験値が1/3になってしまった"},
      {true, 4, 41, 21, 51, 470, 61, "ミカはつまづいた。\r↓\rお金を30円落としてしまった"},
      {true, 5, 41, 21, 51, 500, 20, "ミカは胸を大ケガした。\r↓\r精霊達が2/3減少した"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.box ? "box " : "trap ") << c.roll);
    h.trace.lines.clear();
    // All five values are reset and checked for every outcome, so one that touched the wrong value
    // would show.
    g.my.hp = 41, g.my.mp = 21, g.my.exp = 51, g.my.money = 500, g.my.seirei = 61;
    queue({c.roll});
    // Stumbling is the one outcome that draws again, for the amount of money.
    if (c.roll == 4) queue({5});
    c.box ? d_wana_spring(g) : wana_spring(g);
    EXPECT_EQ(g.my.hp, c.hp);
    EXPECT_EQ(g.my.mp, c.mp);
    EXPECT_EQ(g.my.exp, c.exp);
    EXPECT_EQ(g.my.money, c.money);
    EXPECT_EQ(g.my.seirei, c.seirei);
    EXPECT_EQ(msgs(), (std::vector<std::string>{m("トラップ！！"), m(c.said)}));
  }
}

TEST_F(Walk, TrapAtOneHpLeavesZeroAndTheWalkGoesOn) {
  // Half of 1 rounds down to 0. The trap sets no floor of 1, and Hp 0 neither ends the walk nor
  // blocks the next step.
  g.my.hp = 1;
  g.c("wana_b").visible = true;
  queue({0});
  h.click("Button27");
  EXPECT_EQ(g.my.hp, 0);
  queue({0});
  h.click("Button27");
  EXPECT_EQ(g.d.pos, 2);
}

TEST_F(Walk, TrapMoneyMayDropBelowZeroUntilTheRefresh) {
  g.my.money = 10;
  // Draw 4 is the stumble, and 89 + 10 = 99 is doubled to 198. From 10 yen that leaves -188 until
  // the status refresh raises it to 0.
  queue({4, 89});  // 2 x 99 yen
  d_wana_spring(g);
  EXPECT_EQ(last_msg(), m("ミカはつまづいた。\r↓\rお金を198円落としてしまった"));
  h.wait(20);
  EXPECT_EQ(g.my.money, 0);
}

TEST_F(Walk, OpeningATrapBox) {
  name_item(7, "薬草");
  // The rare item draw starts at row 512, so its draw of 3 finds row 515. Ownership is kept in
  // `flag` at 300 plus the row: 307 for row 7 and 815 for row 515.
  name_item(515, "星の石");
  g.my.lv = 10;
  const std::string start = m("ガチャリ・・・\r↓\r↓\r↓");
  const std::string opened = m("↓\r↓\r↓\rトラップ箱の解除に成功した！");
  struct Case {
    std::vector<int> draws;  // Random(5), the item, Random(10), ...
    bool owns_7, owns_515;
    int stars, money, points;
    std::vector<std::string> said;
  };
  // The ordinary item is drawn before the outcome is known, so each case has a 7 in second place
  // even when it ends in money or a star. Outcomes 0 to 5 give that item, 6 a rare one with 777
  // points, 7 and 8 money, 9 a star. The money here is 100 plus twice the draw: 4 gives 108.
  const Case cases[] = {
      {{1, 7, 0}, true, false, 0, 0, 0, {start, opened, m("【薬草】を見つけた！")}},
      {{3, 7, 5}, true, false, 0, 0, 0, {start, opened, m("【薬草】を見つけた！")}},
      {{1, 7, 6, 3},
       false,
       true,
       0,
       0,
       777,
       {start, opened, m("レアitem＞\r【星の石】を見つけた！")}},
      {{1, 7, 7, 4}, false, false, 0, 108, 0, {start, opened, m("お金108円を手に入れた！")}},
      {{1, 7, 8, 0}, false, false, 0, 100, 0, {start, opened, m("お金100円を手に入れた！")}},
      {{1, 7, 9}, false, false, 1, 0, 0, {start, opened, m("なんと星を1個見つけた！")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.draws[2]);
    h.trace.lines.clear();
    // Cleared for each case, because an item already owned would be drawn again and use up the
    // draws meant for the outcome.
    g.my.flag[307] = g.my.flag[815] = 0;
    g.my.star = g.my.money = g.my.point = 0;
    for (int v : c.draws) g.rng.queue(v);
    g.c("d_wana_b").visible = true;
    h.click("d_wana_b");
    EXPECT_EQ(g.my.flag[307], c.owns_7);
    EXPECT_EQ(g.my.flag[815], c.owns_515);
    EXPECT_EQ(g.my.star, c.stars);
    EXPECT_EQ(g.my.money, c.money);
    EXPECT_EQ(g.my.point, c.points);
    EXPECT_EQ(msgs(), c.said);
    EXPECT_FALSE(g.c("d_wana_b").visible);
  }
}

TEST_F(Walk, TrapBoxRareItemAlreadyOwnedGivesAStar) {
  name_item(7, "薬草");
  name_item(515, "星の石");
  g.my.flag[815] = 1;
  queue({1, 7, 6});
  // One first draw and 253 redraws make 254. All of them hit the owned row, so the draw gives up
  // and keeps it, and the box pays a star instead of a second copy.
  for (int k = 0; k < 254; ++k) g.rng.queue(3);  // the owned rare row, kept at last
  d_wana_bClick(g);
  EXPECT_EQ(g.my.star, 1);
  EXPECT_EQ(last_msg(), m("なんと星を1個見つけた！"));
  EXPECT_EQ(g.rng.queued(), 0u);
}

TEST_F(Walk, TrapBoxGreatFailureCostsMpDownToOne) {
  // The loss is 20 with a floor of 1: 50 leaves 30, 20 would leave 0 and becomes 1, and 0 is
  // raised to 1. The message says 20 each time.
  for (auto [mp, want] : {std::pair{50, 30}, {20, 1}, {0, 1}}) {
    h.trace.lines.clear();
    g.my.mp = mp;
    queue({0});
    d_wana_bClick(g);
    EXPECT_EQ(g.my.mp, want);
    EXPECT_EQ(msgs(), (std::vector<std::string>{m("ガチャリ・・・\r↓\r↓\r↓"), m("↓\r↓\r大失敗！！"),
                                                m("Mpが20減った")}));
  }
}

TEST_F(Walk, Searching) {
  name_item(7, "薬草");
  g.my.lv = 10;
  // Mp is set here and not in the loop, so the check after it sees the spring fill it from 4 to
  // 100.
  g.my.hp = 3, g.my.mp = 4;
  const std::string start = m("ゴソゴソ\r↓\r↓\r↓");
  const std::string found = m("↓\r↓\r↓\r何かを発見した！");
  struct Case {
    std::vector<int> draws;  // the item, Random(12), ...
    bool owns_7;
    int stars, money, seirei, hp;
    std::vector<std::string> said;
  };
  // The item is drawn first here too, then one of twelve outcomes: 0 to 5 the item, 6 spirits, 7
  // and 8 money, 9 a star, 10 nothing, 11 the spring. Spirits grow by 5 plus the draw, so 3 turns
  // 15 into 23; money is 100 plus the draw, so 3 gives 103.
  const Case cases[] = {
      {{7, 0}, true, 0, 0, 15, 3, {start, found, m("【薬草】を手に入れた")}},
      {{7, 5}, true, 0, 0, 15, 3, {start, found, m("【薬草】を手に入れた")}},
      {{7, 6, 3}, false, 0, 0, 23, 3, {start, found, m("精霊達を見つけた！\r精霊が8増えた")}},
      {{7, 7, 3}, false, 0, 103, 15, 3, {start, found, m("お金103円を手に入れた")}},
      {{7, 8, 9}, false, 0, 109, 15, 3, {start, found, m("お金109円を手に入れた")}},
      {{7, 9}, false, 1, 0, 15, 3, {start, found, m("なんと星を1個見つけた！")}},
      {{7, 10}, false, 0, 0, 15, 3, {start, m("↓\r↓\r何も無かった････")}},
      {{7, 11}, false, 0, 0, 15, 100, {start, m("↓\r↓\r「天使の泉」"), m("Hp,Mpを回復した")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.draws[1]);
    h.trace.lines.clear();
    g.my.flag[307] = 0;
    g.my.star = g.my.money = 0;
    g.my.seirei = 15;
    g.my.hp = 3;
    for (int v : c.draws) g.rng.queue(v);
    g.c("sira_b").visible = true;
    h.click("sira_b");
    EXPECT_EQ(g.my.flag[307], c.owns_7);
    EXPECT_EQ(g.my.star, c.stars);
    EXPECT_EQ(g.my.money, c.money);
    EXPECT_EQ(g.my.seirei, c.seirei);
    EXPECT_EQ(g.my.hp, c.hp);
    EXPECT_EQ(msgs(), c.said);
    EXPECT_FALSE(g.c("sira_b").visible);
  }
  EXPECT_EQ(g.my.mp, 100);  // the spring filled it too
}

TEST_F(Walk, ItemDrawSkipsEmptyRowsAndCards) {
  name_item(7, "薬草");
  // A named row that only its type, 111, keeps out of the draw.
  name_item(8, "カード", 111);
  queue({3, 8, 7, 0});  // an empty row, a card, then the herb; Random(12) = 0
  sira_bClick(g);
  EXPECT_EQ(g.my.flag[307], 1);
  EXPECT_EQ(g.rng.queued(), 0u);
}

TEST_F(Walk, OwnedItemIsRedrawn253TimesThenKept) {
  name_item(7, "薬草");
  name_item(9, "毒消し");
  g.my.flag[307] = 1;
  // The first draw and 253 redraws. The owned row kept at the end counts as nothing found, and the
  // search stops there without drawing an outcome, so the 9 below stays queued.
  for (int k = 0; k < 254; ++k) g.rng.queue(7);
  g.rng.queue(9);  // one draw too many: never reached
  sira_bClick(g);
  EXPECT_EQ(g.rng.queued(), 1u);
  EXPECT_EQ(g.my.flag[309], 0);
  EXPECT_EQ(last_msg(), m("↓\r↓\r何も無かった････"));
  // The leftover 9 would otherwise be the first draw of the second half.
  g.rng.clear_queue();

  // One redraw fewer finds the other row.
  for (int k = 0; k < 253; ++k) g.rng.queue(7);
  queue({9, 0});
  sira_bClick(g);
  EXPECT_EQ(g.my.flag[309], 1);
}

// With nothing the draw accepts, the events end with nothing found instead
// of drawing for ever.
TEST_F(Walk, EmptyItemPoolsFindNothing) {
  const std::string nothing = m("↓\r↓\r何も無かった････");
  struct Pool {
    const char* what;
    void (*fill)(Game&);
  };
  const Pool pools[] = {
      {"blank table", [](Game&) {}},
      {"cards only",
       [](Game& g) {
         // 256 rows cover the whole range of the ordinary draw, so no blank row is left that could
         // be mistaken for the reason nothing is found.
         for (int i = 0; i < 256; ++i) g.tab.item[i] = {sj("カード"), "", 111, 0};
       }},
      {"all owned",
       [](Game& g) {
         for (int i = 0; i < 256; ++i) {
           g.tab.item[i] = {sj("薬草"), "", 0, 0};
           g.my.give(i);
         }
       }},
  };
  for (const Pool& p : pools) {
    SCOPED_TRACE(p.what);
    // Rows and ownership are cleared before each fill, as a pool sets just what it needs.
    g.tab = Tables{};
    g.my.flag.fill(0);
    p.fill(g);
    g.my.star = g.my.money = 0;
    g.my.seirei = 15;
    h.trace.lines.clear();
    sira_bClick(g);
    EXPECT_EQ(last_msg(), nothing);
    // Only the opening is forced. The item draws are left to chance, as the result has to be the
    // same whichever row comes up.
    queue({1});  // the trap box opens
    d_wana_bClick(g);
    EXPECT_EQ(last_msg(), nothing);
    EXPECT_EQ(g.my.star, 0);
    EXPECT_EQ(g.my.money, 0);
    EXPECT_EQ(g.my.seirei, 15);
  }
  // The state of the last pool is still in place here. `findable_item` then returns a row that is
  // owned, unlike the -1 for a table with nothing to accept; the events above report nothing found
  // in both cases.
  int kept = findable_item(g);  // all owned: the draw keeps one in the end
  ASSERT_GE(kept, 0);
  EXPECT_TRUE(g.my.owns(kept));
  g.tab = Tables{};
  EXPECT_EQ(findable_item(g), -1);
  EXPECT_EQ(rare_item(g), -1);
}

TEST_F(Walk, TrapBoxWithNoRareRowsFindsNothing) {
  name_item(7, "薬草");
  // The box opens, row 7 is drawn, and outcome 6 asks for a rare item, of which there is none. The
  // herb drawn on the way is not given in its place, and no star is paid.
  queue({1, 7, 6});
  d_wana_bClick(g);
  EXPECT_EQ(last_msg(), m("↓\r↓\r何も無かった････"));
  EXPECT_EQ(g.my.flag[307], 0);
  EXPECT_EQ(g.my.star, 0);
}

TEST_F(Walk, ReadingSigns) {
  const std::string start =
      m("ジロジロ\r・・・・・・・・・・\r・・・・・・・・・・\r・・・・・・・・・・");
  g.my.jumyou = 20;
  struct Case {
    std::vector<int> draws;
    int pos, want_pos, jumyou, extra_rate;
    std::vector<std::string> said;
  };
  const std::string shortcut = m("『こっちに近道があるよ！』\r\r　　　　　　　　林より");
  // A shortcut adds 10 plus the draw but stops at 29, one short of the boss: 5 + 10 + 0 = 15,
  // while 18 + 19 = 37 is cut to 29 and reported as the 11 really covered. From 20 even the
  // shortest would reach 30, so the sign is blank and no length is drawn. Rest adds 5 plus the
  // draw, 20 + 15 = 35. The rumour sets the rate to 1.
  const Case cases[] = {
      {{0, 0}, 5, 15, 20, 30, {start, shortcut, m("10Km先に進むことができた！")}},
      {{6, 9}, 18, 29, 20, 30, {start, shortcut, m("11Km先に進むことができた！")}},
      {{3, 9}, 19, 29, 20, 30, {start, shortcut, m("10Km先に進むことができた！")}},
      {{0}, 20, 20, 20, 30, {start, m("何も書いていなかった・・・・")}},
      {{7, 10},
       5,
       5,
       35,
       30,
       {start, m("『旅人よ、ここで療養すべし』\r\r　　　　　　　　林より"),
        m("【寿命】が15回復した！")}},
      {{9},
       5,
       5,
       20,
       30,
       {start, m("『へのへのもへじ』\r\r　　　　　　　　林より"),
        m("ただの落書きのようだ・・・・")}},
      {{11},
       5,
       5,
       20,
       1,
       {start, m("『この近くに、「聖戦士・祖国」がいるらしい』\r\r　　　　　　　　林より")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.draws[0] << " at " << c.pos);
    h.trace.lines.clear();
    g.d.pos = c.pos;
    // Put back for each case, since the rest sign changes the lifespan and the rumour changes the
    // rate.
    g.my.jumyou = 20;
    g.w.extra_rate = 30;
    for (int v : c.draws) g.rng.queue(v);
    g.c("sira2_b").visible = true;
    h.click("sira2_b");
    EXPECT_EQ(g.d.pos, c.want_pos);
    EXPECT_EQ(g.my.jumyou, c.jumyou);
    EXPECT_EQ(g.w.extra_rate, c.extra_rate);
    EXPECT_EQ(msgs(), c.said);
    EXPECT_FALSE(g.c("sira2_b").visible);
  }
}

TEST_F(Walk, SearchOrSignNeverSpringsATrap) {
  name_item(7, "薬草");
  g.c("wana_b").visible = true;
  g.c("sira_b").visible = true;
  int hp = g.my.hp;
  // Row 7, then outcome 10, nothing found. The search changes no Hp itself, so a loss could only
  // come from the trap, which must stay in place for the next step.
  queue({7, 10});
  h.click("sira_b");
  EXPECT_TRUE(g.c("wana_b").visible);
  EXPECT_EQ(g.my.hp, hp);
}

}  // namespace
}  // namespace seirei

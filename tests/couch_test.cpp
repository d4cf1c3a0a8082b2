// Playing without a mouse: the whole first dungeon with the keyboard only
// and with a controller only, through the real loop and the window's own
// boxes, and the pieces that make it work (the focus pointing like the
// mouse, the nearest control, list stepping, the way back, the help).
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "app/headless_game.h"
#include "base/text.h"
#include "test_play.h"
#include "ui/start_screen.h"
#include "vcl/pad_focus.h"

namespace seirei {
namespace {

using vcl::InputEvent;
using vcl::Key;
using vcl::Pad;

using testing_play::showing;

enum class Hands { Keys, Pad };

InputEvent key_event(Key k, bool shift = false) {
  InputEvent ev;
  ev.type = InputEvent::Type::KeyDown;
  ev.key = k;
  ev.shift = shift;
  return ev;
}

InputEvent pad_event(Pad p) {
  InputEvent ev;
  ev.type = InputEvent::Type::PadButton;
  ev.pad = p;
  return ev;
}

// A player with a keyboard or a controller and no mouse, who follows the
// dotted focus: Tab (or the right shoulder) until it is on the control
// wanted, then Space / Enter (or A). Boxes are the window's own, answered
// by the same hands as they open.
struct CouchPlayer {
  HeadlessGame& h;
  Hands hands;
  int presses = 0;  // every key or button, for the report

  void send(const InputEvent& ev) {
    ++presses;
    h.input(ev);
  }
  void next() { send(hands == Hands::Keys ? key_event(Key::Tab) : pad_event(Pad::RightShoulder)); }
  void press() {
    // The keyboard uses both keys that press, in turn.
    send(hands == Hands::Pad ? pad_event(Pad::A)
                             : key_event(presses % 2 ? Key::Space : Key::Enter));
  }
  void back() { send(hands == Hands::Keys ? key_event(Key::Escape) : pad_event(Pad::B)); }
  void arrow(Key k) {
    Pad p = k == Key::Up     ? Pad::Up
            : k == Key::Down ? Pad::Down
            : k == Key::Left ? Pad::Left
                             : Pad::Right;
    send(hands == Hands::Keys ? key_event(k) : pad_event(p));
  }

  vcl::Control* focus() { return h.g.form.focus(); }

  // Tab after Tab until the focus is on `name`.
  void go_to(const char* name) {
    vcl::Control* c = h.g.form.find(name);
    if (!c) throw std::runtime_error(std::string("no control named ") + name);
    for (int i = 0; i < 200 && focus() != c; ++i) next();
    if (focus() != c) throw std::runtime_error(std::string("the focus never reaches ") + name);
  }
  void choose(const char* name) {
    go_to(name);
    press();
  }

  // What the player answers a box as it opens: yes to every question, as
  // the clicking playthrough does.
  void answer_box(bool yes_no) {
    InputEvent ev = hands == Hands::Pad ? pad_event(Pad::A)
                    : yes_no            ? key_event(Key::Y)
                                        : key_event(Key::Enter);
    ++presses;
    h.sys.queue_input(h.sys.now_ms(), ev);
  }
};

HeadlessOptions couch_options(CouchPlayer*& player) {
  HeadlessOptions o;
  o.copy_from = HeadlessGame::built_game_dir();
  o.window_boxes = true;
  o.box_shown = [&player](std::string_view, bool yes_no) { player->answer_box(yes_no); };
  return o;
}

// One step of the dungeon, as the clicking playthrough plays it: disarm what
// glows red, search what glows white, attack the first enemy (a technique,
// or magic every other turn when some is learnt), walk on otherwise.
void play_one_step(CouchPlayer& p, int& turns, int& spells) {
  HeadlessGame& h = p.h;
  if (showing(h, "map_box")) {
    p.choose("map2");
  } else if (showing(h, "e_who_box")) {
    for (const char* e : {"e1", "e2", "e3", "e4"})
      if (showing(h, e)) return p.choose(e);
    p.back();  // Cancel
  } else if (showing(h, "battle_box")) {
    ++turns;
    if (turns % 2 == 0) {
      p.choose("w2_b");
      for (const char* m : {"w8", "w9", "w10", "w11", "w12", "w13", "w14"})
        if (showing(h, m) && h.g.tab.magic[(std::stoi(m + 1) - 1) * 10].mp <= h.g.my.mp) {
          ++spells;
          return p.choose(m);
        }
    }
    p.choose("w1_b");
    p.choose("w1");
  } else if (showing(h, "danjyon_box")) {
    for (const char* b : {"wana_b", "sira_b", "sira2_b", "d_wana_b"})
      if (showing(h, b)) return p.choose(b);
    p.choose("Button27");
  } else {
    throw std::runtime_error("no screen to play on");
  }
}

class CouchPlay : public ::testing::TestWithParam<Hands> {};

TEST_P(CouchPlay, NewGameToTheFirstBoss) {
  CouchPlayer* player = nullptr;
  HeadlessGame h(couch_options(player));
  CouchPlayer p{h, GetParam()};
  player = &p;
  h.g.rng.seed(2024);

  // A new game, named by NAME AUTO, its bonus points spent.
  p.choose("Button1");
  ASSERT_TRUE(showing(h, "name_box"));
  p.choose("Button64");
  EXPECT_FALSE(h.g.c("name_e").caption.empty());
  const int points = h.g.w.param_points, atk = h.g.my.atk, mag = h.g.my.mag;
  ASSERT_GT(points, 1);
  p.choose("Button71");  // 攻撃力
  p.arrow(Key::Right);   // the nearest control to the right: 魔力
  EXPECT_EQ(p.focus()->name, "Button72");
  p.press();
  EXPECT_EQ(h.g.my.atk, atk + 1);
  EXPECT_EQ(h.g.my.mag, mag + 1);
  EXPECT_EQ(h.g.w.param_points, points - 2);
  p.choose("Button63");
  ASSERT_TRUE(showing(h, "map_box"));
  h.trace.lines.clear();

  int turns = 0, spells = 0;
  const testing_play::Run run =
      testing_play::play_to_first_boss(h, [&] { play_one_step(p, turns, spells); });
  EXPECT_EQ(h.g.my.flag[203], 1) << "after " << run.steps << " steps and " << run.battles
                                 << " battles";
  EXPECT_TRUE(run.met_boss);
  EXPECT_GT(run.battles, 1);
  EXPECT_GT(spells, 0) << "magic as well as techniques";
  RecordProperty("steps", run.steps);
  RecordProperty("battles", run.battles);
  RecordProperty("spells", spells);
  RecordProperty("presses", p.presses);
  h.wait(20);
  ASSERT_TRUE(showing(h, "map_box"));
  EXPECT_TRUE(showing(h, "map3"));

  // To town: a stick of bread from the tool shop, a night at the inn, each
  // shop left by its way back (Esc, B).
  const int stick = 0;  // ｽﾃｨｯｸﾊﾟﾝ, the tool shop's first ware
  ASSERT_GE(h.g.my.money, 100);
  p.choose("Button14");
  p.choose("Button21");
  p.choose("Button32");
  EXPECT_TRUE(h.g.my.owns(stick));
  p.back();
  EXPECT_FALSE(showing(h, "dougu_box"));
  h.g.my.hp = 1;  // hurt on the way back
  h.settle();
  p.choose("Button19");
  const int money = h.g.my.money;
  p.choose("Button26");  // 小さな部屋
  EXPECT_EQ(h.g.my.hp, h.g.my.max_hp);
  EXPECT_EQ(h.g.my.money, money - 10);
  p.back();
  p.back();
  ASSERT_TRUE(showing(h, "map_box"));

  // The item, picked in the list with the arrow keys (or the d-pad) and used.
  h.g.my.hp = 1;
  h.settle();
  p.choose("BitBtn1");
  p.go_to("item_list");
  p.arrow(Key::Down);
  EXPECT_EQ(h.g.c("item_list").item_index, 0);
  EXPECT_FALSE(h.g.c("item_about").caption.empty()) << "the list's mouse-down handler ran";
  p.choose("item_use");
  EXPECT_FALSE(h.g.my.owns(stick));
  EXPECT_EQ(h.g.my.hp, 21);
  p.back();
  EXPECT_FALSE(showing(h, "item_box"));
}

INSTANTIATE_TEST_SUITE_P(Hands, CouchPlay, ::testing::Values(Hands::Keys, Hands::Pad),
                         [](const auto& info) {
                           return info.param == Hands::Keys ? "Keyboard" : "Controller";
                         });

// ---------------------------------------------------------------- the pieces

// The nearest control that way: straight ahead wins over a nearer one off
// to the side, a control within 45° over one outside, and none lies beyond
// the edge.
TEST(NearestControl, StraightAheadThenNearestThenNone) {
  vcl::Form f;
  // Middles: a (25, 10), b (125, 10), c (225, 10), d (25, 110), e (225, 110), g (125, 210).
  // far: far along the first row; low: nearer, but more below a than beside it.
  for (auto [name, x, y] : {std::tuple{"a", 0, 0},
                            {"b", 100, 0},
                            {"c", 200, 0},
                            {"d", 0, 100},
                            {"e", 200, 100},
                            {"g", 100, 200},
                            {"far", 600, 0},
                            {"low", 60, 80}})
    f.add(vcl::Kind::Button, name, "", {x, y, 50, 20});
  struct Case {
    std::vector<const char*> order;
    const char* from;
    int dx, dy;
    const char* to;  // null: the focus stays
  } cases[] = {
      {{"a", "b", "c", "d", "e", "g"}, "a", 1, 0, "b"},   // the nearer of two in the row
      {{"a", "b", "c", "d", "e", "g"}, "a", 0, 1, "d"},   // straight down
      {{"a", "b", "c", "d", "e", "g"}, "b", 0, 1, "g"},   // straight ahead, not d or e nearer
      {{"a", "b", "c", "d", "e", "g"}, "d", 1, 0, "e"},   // ahead rather than g, nearer and aside
      {{"a", "b", "c", "d", "e", "g"}, "e", 0, -1, "c"},  // up
      {{"a", "b", "c", "d", "e", "g"}, "c", 1, 0, nullptr},
      {{"a", "b", "c", "d", "e", "g"}, "a", -1, 0, nullptr},
      {{"a", "low", "far"}, "a", 1, 0, "far"},  // low lies outside the cone: far wins
      {{"a", "low"}, "a", 1, 0, "low"},         // but it is taken when nothing else lies that way
  };
  for (const Case& c : cases) {
    std::vector<vcl::Control*> order;
    for (const char* n : c.order) order.push_back(f.find(n));
    const vcl::Control* got = vcl::nearest_toward(order, *f.find(c.from), c.dx, c.dy);
    EXPECT_EQ(got ? got->name : "(none)", c.to ? c.to : "(none)")
        << c.from << " toward " << c.dx << "," << c.dy;
  }
}

// A battle waiting for the hero's choice, on the headless game with the
// real content, its boxes answered by keys as on the window.
struct KeyFight : ::testing::Test {
  HeadlessGame h{[] {
    HeadlessOptions o;
    o.copy_from = HeadlessGame::built_game_dir();
    o.window_boxes = true;
    return o;
  }()};
  Game& g = h.g;

  void SetUp() override {
    new_game_values(g);
    g.my.name = vcl::sj("ミカ");
    g.my.hp = g.my.max_hp = 100;
    g.my.mp = g.my.max_mp = 100;
    g.my.speed = 0;
    g.c("start_box").visible = false;
    for (int k = 1; k <= 4; ++k) g.enemy[k] = tenemy{};
    for (int k = 1; k <= 4; ++k) g.enemy[k].state = 9;
    for (int k : {1, 2}) {
      g.enemy[k].name = vcl::sj(k == 1 ? "ゴブ" : "ゴブリン");
      g.enemy[k].hp = g.enemy[k].max_hp = 50;
      g.enemy[k].state = 0;
    }
    g.c("battle_box").visible = true;
    h.settle();
  }
  bool shows(const char* name) { return showing(h, name); }
  void send(const InputEvent& ev) { h.input(ev); }
  // Tab until the focus is on the control named.
  void tab_to(const char* name) {
    for (int i = 0; i < 200 && g.form.focus() != &g.c(name); ++i) h.key(Key::Tab);
    ASSERT_EQ(g.form.focus(), &g.c(name));
  }
};

// The issue's own case: Tab onto でこぴん and Space opens the target chooser
// exactly as a click after pointing at it does.
TEST_F(KeyFight, TabOntoATechniqueAndSpaceOpensTheChooserAsAClickDoes) {
  h.click("w1_b");
  h.move("w1");
  h.click("w1");
  ASSERT_TRUE(shows("e_who_box"));
  const int clicked = g.w.waza_no;
  const std::string target_caption = g.c("e2").caption;
  h.click("Button8");  // back to the menu, nothing used
  ASSERT_TRUE(shows("battle_box"));
  g.w.waza_no = 0;  // nothing pointed at

  for (Key press : {Key::Space, Key::Enter}) {
    SCOPED_TRACE(press == Key::Space ? "Space" : "Enter");
    tab_to("w1_b");
    h.key(press);
    ASSERT_TRUE(shows("w_box"));
    EXPECT_EQ(g.w.waza_no, 0) << "the menu alone points at no technique";
    tab_to("w1");
    EXPECT_EQ(g.w.waza_no, clicked) << "the focus entering points as the mouse does";
    h.key(press);
    ASSERT_TRUE(shows("e_who_box"));
    EXPECT_FALSE(shows("battle_box"));
    EXPECT_EQ(g.c("e2").caption, target_caption);
    // The way back from the chooser is its Cancel, by Esc.
    h.key(Key::Escape);
    EXPECT_FALSE(shows("e_who_box"));
    EXPECT_TRUE(shows("battle_box"));
    EXPECT_EQ(g.my.flag[3], 0);  // nothing used
    g.w.waza_no = 0;
  }
}

// In the chooser the arrows point at each enemy in turn, as the mouse moving
// over them does (the marker follows), and A attacks the one pointed at.
TEST_F(KeyFight, TheChooserFollowsTheDpadAndAPicksTheTarget) {
  tab_to("w1_b");
  h.key(Key::Space);
  tab_to("w1");
  h.key(Key::Space);
  ASSERT_TRUE(shows("e_who_box"));
  tab_to("e1");
  const int mark_at_e1 = g.c("mark").left;
  send(pad_event(Pad::Down));
  ASSERT_EQ(g.form.focus(), &g.c("e2"));
  h.move("e2");
  const int mark_by_mouse = g.c("mark").left;
  EXPECT_NE(mark_by_mouse, mark_at_e1);
  send(pad_event(Pad::Up));
  EXPECT_EQ(g.c("mark").left, mark_at_e1);
  send(pad_event(Pad::Down));
  EXPECT_EQ(g.c("mark").left, mark_by_mouse);
  g.rng.seed(7);
  send(pad_event(Pad::A));
  EXPECT_FALSE(shows("e_who_box"));
  EXPECT_LT(g.enemy[2].hp, 50) << "the one pointed at was hit";
  EXPECT_EQ(g.enemy[1].hp, 50);
}

// Esc and B click what the player would click to go back: the screen's
// cancel button with no box open, No or OK in a box; Start opens the help
// screen (never over a box), which B closes again.
TEST_F(KeyFight, EscAndBGoBackAndStartOpensTheHelp) {
  for (const InputEvent& back : {key_event(Key::Escape), pad_event(Pad::B)}) {
    SCOPED_TRACE(back.type == InputEvent::Type::KeyDown ? "Esc" : "B");
    h.click("w1_b");
    h.move("w1");
    h.click("w1");
    ASSERT_TRUE(shows("e_who_box"));
    send(back);
    EXPECT_FALSE(shows("e_who_box"));
    EXPECT_TRUE(shows("battle_box"));

    h.sys.queue_input(h.now(), back);
    EXPECT_FALSE(g.modal.confirm(vcl::sj("にげる？")));
    h.sys.queue_input(h.now(), back);
    g.modal.message(vcl::sj("OK?"));  // answered: the test goes on
    EXPECT_EQ(g.form.modal_root, nullptr);
  }
  // A answers Yes (the button the box focuses).
  h.sys.queue_input(h.now(), pad_event(Pad::A));
  EXPECT_TRUE(g.modal.confirm(vcl::sj("にげる？")));

  // Start while a box waits does nothing there; the box still takes its answer.
  h.sys.queue_input(h.now(), pad_event(Pad::Start));
  h.sys.queue_input(h.now(), pad_event(Pad::B));
  EXPECT_FALSE(g.modal.confirm(vcl::sj("にげる？")));
  EXPECT_FALSE(shows("help_box"));

  send(pad_event(Pad::Start));
  EXPECT_TRUE(shows("help_box"));
  EXPECT_TRUE(g.form.focus_cues()) << "the dotted focus shows once the pad is used";
  send(pad_event(Pad::B));
  EXPECT_FALSE(shows("help_box"));
}

// The item list from the keys: the arrows move its selection and run its
// mouse-down handler (the item's description), inside the list's lines.
TEST(KeyList, ArrowsStepTheSelectionAndRunItsMouseDownHandler) {
  HeadlessOptions o;
  o.copy_from = HeadlessGame::built_game_dir();
  HeadlessGame h(o);
  Game& g = h.g;
  new_game_values(g);
  g.c("start_box").visible = false;
  for (int row : {0, 1, 2}) g.my.give(row);
  h.settle();
  h.click("BitBtn1");
  vcl::Control& list = g.c("item_list");
  ASSERT_EQ(list.items.size(), 3u);
  ASSERT_EQ(list.item_index, -1);
  for (int i = 0; i < 200 && g.form.focus() != &list; ++i) h.key(Key::Tab);
  ASSERT_EQ(g.form.focus(), &list);
  struct Step {
    Key key;
    int line;
  } steps[] = {{Key::Down, 0}, {Key::Down, 1}, {Key::Down, 2}, {Key::Down, 2},
               {Key::Up, 1},   {Key::Up, 0},   {Key::Up, 0}};
  for (const Step& s : steps) {
    g.c("item_about").caption.clear();
    h.key(s.key);
    EXPECT_EQ(list.item_index, s.line);
    EXPECT_EQ(g.c("item_about").caption, g.tab.item[s.line].about) << "line " << s.line;
    EXPECT_EQ(g.w.item_sel, s.line);
    EXPECT_EQ(g.form.focus(), &list) << "up and down stay in the list";
  }
  // Picked from the keys, the item is used as a click on the list would have it.
  g.my.hp = 1;
  for (int i = 0; i < 200 && g.form.focus() != &g.c("item_use"); ++i) h.key(Key::Tab);
  h.key(Key::Enter);
  EXPECT_FALSE(g.my.owns(0));
  EXPECT_EQ(g.my.hp, 21);
}

}  // namespace
}  // namespace seirei

// Playing without a mouse: the whole first dungeon with the keyboard only
// and with a controller only, through the real loop and the window's own
// boxes, and the pieces that make it work (the focus pointing like the
// mouse, the nearest control, list stepping, the way back, the help).
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "app/headless_game.h"
#include "base/text.h"
#include "vcl/pad_focus.h"

namespace seirei {
namespace {

using vcl::InputEvent;
using vcl::Key;
using vcl::Pad;

bool showing(HeadlessGame& h, const char* name) {
  vcl::Control* c = h.g.form.find(name);
  return c && vcl::Form::showing(*c) && c->enabled;
}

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

  int steps = 0, battles = 0, turns = 0, spells = 0;
  bool met_boss = false;
  for (; steps < 20000 && h.g.my.flag[203] != 1; ++steps) {
    const bool in_battle = showing(h, "battle_box");
    play_one_step(p, turns, spells);
    if (!in_battle && showing(h, "battle_box")) ++battles;
    met_boss = met_boss || h.g.w.boss_fight == 1;
    h.wait(20);
  }
  EXPECT_EQ(h.g.my.flag[203], 1) << "after " << steps << " steps and " << battles << " battles";
  EXPECT_TRUE(met_boss);
  EXPECT_GT(battles, 1);
  RecordProperty("steps", steps);
  RecordProperty("battles", battles);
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

}  // namespace
}  // namespace seirei

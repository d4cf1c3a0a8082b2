// The idle loop: skipping timer runs that cannot change anything leaves the
// game exactly as running them would, and clicks made while a handler waits
// land only on the control they were made on.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/headless_game.h"
#include "app/script.h"
#include "platform/headless.h"
#include "test_pixels.h"
#include "ui/start_screen.h"
#include "vcl/event_loop.h"
#include "vcl/render.h"
#include "world/world_map.h"

namespace seirei {
namespace {

using testing_pixels::same_pixels;

bool showing(HeadlessGame& h, const char* name) {
  vcl::Control* c = h.g.form.find(name);
  return c && vcl::Form::showing(*c) && c->enabled;
}

// Plays a scenario and notes, after every action, the clock, what the trace
// gained and the whole state as the script tool dumps it.
class Player {
 public:
  // With frames, each note takes the window's frame too, drawn as damage or
  // (full) by drawing the whole tree at every repaint; or (moves) what a
  // window shows that moves the rows of a scroll itself, at every repaint
  // or at the pace of a 60 Hz display (paced).
  enum class Frames { none, damage, full, moves, paced };
  explicit Player(bool skip, Frames frames = Frames::none) : h_(options()), frames_(frames) {
    h_.g.loop.skip_idle_runs = skip;
    h_.g.loop.full_repaints = frames == Frames::full;
    h_.sys.set_wants_frames(frames != Frames::none);
    h_.sys.set_moves_rows(frames == Frames::moves || frames == Frames::paced);
    h_.sys.set_frame_pace_ms(frames == Frames::paced ? 20 : 0);
    h_.g.rng.seed(2024);
  }

  HeadlessGame& h() { return h_; }
  const std::vector<std::string>& log() const { return log_; }

  void click(const char* name) {
    while (h_.modal.answers.size() < 4) h_.answer(true);
    h_.click(name);
    note(std::string("click ") + name);
  }
  void wait(int ms) {
    h_.wait(ms);
    note("wait " + std::to_string(ms));
  }
  void note(const std::string& what) {
    std::string entry = what + " @" + std::to_string(h_.now()) + "\n";
    for (; seen_ < h_.trace.lines.size(); ++seen_) entry += h_.trace.lines[seen_] + "\n";
    entry += dump_json(h_.g);
    log_.push_back(std::move(entry));
    if (frames_ != Frames::none) {
      h_.g.repaint();
      const bool own_copy = frames_ == Frames::moves || frames_ == Frames::paced;
      frames_log_.push_back(own_copy ? h_.sys.last_frame : h_.g.loop.frame());
    }
  }
  const std::vector<vcl::Bitmap>& frames() const { return frames_log_; }

 private:
  static HeadlessOptions options() {
    HeadlessOptions o;
    o.copy_from = HeadlessGame::built_game_dir();
    return o;
  }
  HeadlessGame h_;
  Frames frames_;
  std::vector<std::string> log_;
  std::vector<vcl::Bitmap> frames_log_;
  std::size_t seen_ = 0;
};

void new_game(Player& p) {
  p.wait(3000);  // the start screen idles
  p.click("Button1");
  p.h().type("name_e", "ミオ");
  p.note("type");
  p.wait(250);
  p.click("Button63");
  p.wait(1000);
}

// Clicks the first of names that is showing, or else the fallback.
void click_first_showing(Player& p, std::initializer_list<const char*> names,
                         const char* fallback) {
  for (const char* n : names)
    if (showing(p.h(), n)) return p.click(n);
  p.click(fallback);
}

// Walks and fights like a patient beginner, waiting a little longer each time.
void walk(Player& p, int steps, bool mortal) {
  const int waits[] = {0, 10, 20, 75, 150, 500, 1200};
  for (int s = 0; s < steps; ++s) {
    HeadlessGame& h = p.h();
    if (showing(h, "map_box")) {
      p.click("map2");
    } else if (showing(h, "e_who_box")) {
      p.wait(400);  // the marker blinks over the first enemy
      click_first_showing(p, {"e1", "e2", "e3", "e4"}, "Button8");
    } else if (showing(h, "battle_box")) {
      if (mortal) h.g.my.hp = 1;  // the next blow kills
      p.click("w1_b");
      h.move("w1");
      p.click("w1");
    } else if (showing(h, "danjyon_box")) {
      click_first_showing(p, {"wana_b", "sira_b", "sira2_b", "d_wana_b"}, "Button27");
    } else {
      p.note("no screen");
      return;
    }
    p.wait(waits[s % std::size(waits)]);
  }
}

void help_and_long_idle(Player& p) {
  p.click("BitBtn3");
  p.wait(2000);
  p.h().g.c("e_sp_l").position = 3;
  p.h().g.form.invoke(p.h().g.c("e_sp_l").on_change);
  p.note("slider");
  p.wait(500);
  p.click("BitBtn2");
  p.wait(150000);  // two ticks of the play-time clock
}

struct Scenario {
  const char* name;
  std::function<void(Player&)> play;
};

const Scenario help_scenario{"new game, help, long idle", [](Player& p) {
                               new_game(p);
                               help_and_long_idle(p);
                             }};

TEST(IdleTimers, SkippingChangesNothingAnywhere) {
  const Scenario scenarios[] = {
      {"start screen", [](Player& p) { p.wait(75000); }},
      {"the opening to its end, and once more cut short",
       [](Player& p) {
         p.wait(500);
         p.click("BitBtn7");
         for (int i = 0; i < 60; ++i) p.wait(i % 4 == 0 ? 10 : 190);
         p.wait(20000);
         p.click("BitBtn7");
         p.wait(700);
         p.click("open_cg");
         p.wait(500);
       }},
      help_scenario,
      {"walks and battles",
       [](Player& p) {
         new_game(p);
         walk(p, 160, false);
         p.wait(71000);
       }},
      {"deaths",
       [](Player& p) {
         new_game(p);
         walk(p, 120, true);
         p.wait(5000);
       }},
  };
  for (const Scenario& s : scenarios) {
    Player on(true), off(false);
    s.play(on);
    s.play(off);
    ASSERT_EQ(on.log().size(), off.log().size()) << s.name;
    for (std::size_t i = 0; i < on.log().size(); ++i)
      ASSERT_EQ(on.log()[i], off.log()[i]) << s.name << ", step " << i;
    // And the skipping did happen: most ticks of the idle stretches were skipped.
    const auto& st = on.h().g.loop.stats();
    EXPECT_GT(st.skipped, st.runs) << s.name;
    EXPECT_LT(st.runs * 2, off.h().g.loop.stats().runs) << s.name;
  }
}

// Drawing only what changed leaves every frame of these scenarios as
// drawing the whole tree does, and so does a window that makes the
// scroll's moves itself (the opening moves its rows there), also when it
// shows a frame every 20 ms at most (the frames put off change nothing in
// the game, and it shows each step's frame once drawn).
TEST(Repaints, DamageGivesTheFramesOfFullRepaints) {
  const Scenario scenarios[] = {
      {"start screen and the opening",
       [](Player& p) {
         p.wait(1000);
         p.click("BitBtn7");
         for (int i = 0; i < 40; ++i) p.wait(i % 3 == 0 ? 10 : 170);
         p.click("open_cg");
         p.wait(500);
       }},
      help_scenario,
      {"walks and battles",
       [](Player& p) {
         new_game(p);
         walk(p, 60, false);
       }},
      {"deaths",
       [](Player& p) {
         new_game(p);
         walk(p, 40, true);
       }},
  };
  for (const Scenario& s : scenarios) {
    Player damage(true, Player::Frames::damage), full(true, Player::Frames::full);
    Player moves(true, Player::Frames::moves), paced(true, Player::Frames::paced);
    s.play(damage);
    s.play(full);
    s.play(moves);
    s.play(paced);
    ASSERT_EQ(damage.log(), full.log()) << s.name;
    ASSERT_EQ(moves.log(), full.log()) << s.name;
    ASSERT_EQ(paced.log(), full.log()) << s.name;
    ASSERT_EQ(damage.frames().size(), full.frames().size()) << s.name;
    ASSERT_EQ(moves.frames().size(), full.frames().size()) << s.name;
    ASSERT_EQ(paced.frames().size(), full.frames().size()) << s.name;
    if (std::string_view(s.name).find("opening") != std::string_view::npos) {
      EXPECT_GT(moves.h().sys.moves, 20) << s.name;
      EXPECT_GT(paced.h().sys.moves, 20) << s.name;
    }
    for (std::size_t i = 0; i < damage.frames().size(); ++i) {
      ASSERT_TRUE(same_pixels(damage.frames()[i], full.frames()[i])) << s.name << ", step " << i;
      ASSERT_TRUE(same_pixels(moves.frames()[i], full.frames()[i]))
          << s.name << ", step " << i << ", rows moved";
      ASSERT_TRUE(same_pixels(paced.frames()[i], full.frames()[i]))
          << s.name << ", step " << i << ", paced";
    }
  }
}

// The status refresh is skipped only while nothing changes: a field written
// by hand between waits is seen at the next tick, as with every tick run.
TEST(IdleTimers, AChangeFromOutsideIsSeenAtTheNextTick) {
  for (bool skip : {true, false}) {
    Player p(skip);
    new_game(p);
    p.wait(5000);
    const std::string before = p.h().g.c("state_l2").caption;
    p.h().g.my.money = 4321;
    p.h().wait(10);
    EXPECT_NE(p.h().g.c("state_l2").caption, before) << skip;
  }
}

// The loop itself, on a bare window: a quiet timer keeps its grid while it is
// skipped, and an unseen one runs every tick it slept through before anything
// else happens.
TEST(IdleTimers, SkippedTimersKeepTheirGridAndUnseenTicksAreAllRun) {
  platform::HeadlessPlatform sys;
  vcl::Form form;
  vcl::EventLoop loop(sys, form);
  int level = 0, shown = 0;  // the "record" the quiet timer copies into the label
  std::vector<std::uint64_t> changes;
  vcl::Timer& refresh = form.add_timer("refresh", 10, true);
  refresh.on_quiet_timer = [&] {
    if (shown == level) return false;
    changes.push_back(sys.now_ms());
    shown = level;
    return true;
  };
  int blinks = 0;
  bool seen = false;
  vcl::Timer& blink = form.add_timer("blink", 75, true);
  blink.unseen = [&] { return !seen; };
  blink.on_timer = [&] { ++blinks; };

  loop.advance(5);
  level = 1;  // written from outside before the first tick
  loop.advance(10000);
  EXPECT_EQ(changes, std::vector<std::uint64_t>{10});
  EXPECT_EQ(blinks, 10005 / 75);  // every tick run, though none woke the loop
  EXPECT_LT(loop.stats().waits, 20u);
  EXPECT_GT(loop.stats().skipped, 900u);

  level = 2;  // at 10005: seen at the next tick of the 10 ms grid
  loop.advance(20);
  EXPECT_EQ(changes.back(), 10010u);

  // Input that comes while the loop sleeps: the blinks it slept through run first.
  const int before = blinks;
  int blinks_at_click = -1;
  vcl::Control& b = form.add(vcl::Kind::Button, "b", "", {0, 0, 50, 20});
  b.on_click = [&] { blinks_at_click = blinks; };
  const std::uint64_t t = sys.now_ms();
  for (auto type : {vcl::InputEvent::Type::MouseDown, vcl::InputEvent::Type::MouseUp}) {
    vcl::InputEvent e;
    e.type = type;
    e.x = 5, e.y = 5;
    sys.queue_input(t + 3000, e);
  }
  loop.advance(5000);
  EXPECT_EQ(blinks_at_click, before + static_cast<int>((t + 3000) / 75 - t / 75));
  EXPECT_EQ(blinks, static_cast<int>((t + 5000) / 75));
}

// A timer that only drew on a picture leaves the quiet timers asleep (it
// changed nothing they read) and wakes the loop alone, while the window
// shows each of its steps; a run that says it did more wakes them.
TEST(IdleTimers, ARunThatOnlyDrewLeavesTheQuietTimersAsleep) {
  platform::HeadlessPlatform sys;
  sys.set_wants_frames(true);
  vcl::Form form;
  vcl::EventLoop loop(sys, form);
  int level = 0, shown = 0, refreshes = 0;
  form.add_timer("refresh", 10, true).on_quiet_timer = [&] {
    ++refreshes;
    if (shown == level) return false;
    shown = level;
    return true;
  };
  vcl::Control& pic = form.add(vcl::Kind::Image, "pic", "", {0, 0, 40, 40});
  pic.canvas().fill_rect({0, 0, 40, 40}, vcl::colors::black);
  int steps = 0;
  vcl::Timer& scroll = form.add_timer("scroll", 10, false);
  scroll.on_drawing_timer = [&] {
    ++steps;
    pic.canvas().set_pixel(steps % 40, 0, vcl::colors::white);
    if (steps < 100) return false;
    level = 1;  // the last step changes what the refresh reads
    return true;
  };
  loop.advance(25);
  scroll.enabled = true;  // on another phase of the 10 ms grid than the refresh
  // Turn by turn, as the window's loop runs: each turn fires what is due,
  // repaints what changed and sleeps until the next tick.
  const std::uint64_t end = sys.now_ms() + 995;
  loop.turn(1000);  // the refresh sees the form touched from outside once
  const int refreshes_before = refreshes;
  const auto waits_before = loop.stats().waits;
  const int presents_before = sys.presents;
  while (sys.now_ms() < end) loop.turn(1000);
  EXPECT_EQ(steps, 99);
  EXPECT_EQ(refreshes, refreshes_before);              // asleep all along
  EXPECT_LE(loop.stats().waits - waits_before, 100u);  // one wait a step, not two
  EXPECT_GE(sys.presents - presents_before, 98);       // every step shown
  vcl::Bitmap full;
  vcl::render(form, full);
  EXPECT_TRUE(same_pixels(loop.frame(), full));
  while (sys.now_ms() < end + 20) loop.turn(1000);
  EXPECT_EQ(steps, 101);
  EXPECT_EQ(shown, 1);  // the step that did more woke the refresh at its next tick
}

// What wakes a sleeping quiet timer, on a bare window: another quiet timer's
// run that changed something, and a handler that goes on changing things
// after a box it opened (whose nested loop ran the timers) has closed.
TEST(IdleTimers, SleepingQuietTimersWakeForEveryChange) {
  platform::HeadlessPlatform sys;
  vcl::Form form;
  vcl::EventLoop loop(sys, form);
  int level = 0, mid = 0, shown = 0;
  auto copy = [](int& to, const int& from) {
    return [&to, &from] {
      if (to == from) return false;
      to = from;
      return true;
    };
  };
  // Added first, so it runs before the timer it reads from in each pass.
  form.add_timer("show", 10, true).on_quiet_timer = copy(shown, mid);
  form.add_timer("mid", 10, true).on_quiet_timer = copy(mid, level);
  loop.advance(100);
  level = 1;
  loop.advance(25);
  EXPECT_EQ(shown, 1);

  vcl::Control& b = form.add(vcl::Kind::Button, "b", "", {0, 0, 50, 20});
  b.on_click = [&] {
    level = 2;
    const std::uint64_t until = sys.now_ms() + 50;
    loop.run_until([&] { return sys.now_ms() >= until; });  // a box, timers running
    EXPECT_EQ(shown, 2);
    level = 3;  // after the box: no timer has seen it yet
  };
  const std::uint64_t t = sys.now_ms();
  for (auto type : {vcl::InputEvent::Type::MouseDown, vcl::InputEvent::Type::MouseUp}) {
    vcl::InputEvent e;
    e.type = type;
    e.x = 5, e.y = 5;
    e.button = 1;
    sys.queue_input(t + 100, e);
  }
  loop.advance(5000);  // the box's loop may sleep a whole second on the virtual clock
  EXPECT_EQ(shown, 3);
  EXPECT_GT(loop.stats().skipped, loop.stats().runs);
}

// Whether the marker can be seen decides whether its blink wakes the loop: a
// wrong "out of view" would freeze it on screen (its ticks would wait for input).
TEST(IdleTimers, OutOfViewIsWhatNoPixelOfShows) {
  vcl::Form f;
  f.view_height = 380;
  vcl::Control& box = f.add(vcl::Kind::GroupBox, "box", "", {100, 100, 200, 100});
  vcl::Control& m = f.add(vcl::Kind::Label, "m", "box", {10, 10, 16, 16});
  struct Case {
    const char* what;
    vcl::Rect at;
    bool box_visible, self_visible, out;
  };
  const Case cases[] = {
      {"inside its box, blinking off", {10, 10, 16, 16}, true, false, false},
      {"inside its box", {10, 10, 16, 16}, true, true, false},
      {"one pixel inside the box's edge", {-15, -15, 16, 16}, true, true, false},
      {"parked at -100, -100", {-200, -200, 16, 16}, true, true, true},
      {"past its box's right edge", {200, 10, 16, 16}, true, true, true},
      {"below the rows the window shows", {10, 290, 16, 16}, true, true, true},
      {"in a hidden box", {10, 10, 16, 16}, false, true, true},
  };
  for (const Case& c : cases) {
    m.set_bounds(c.at.x, c.at.y, c.at.w, c.at.h);
    box.visible = c.box_visible;
    m.visible = c.self_visible;
    EXPECT_EQ(f.out_of_view(m), c.out) << c.what;
  }
}

// ---------------------------------------------------------------- queued clicks

vcl::InputEvent mouse(vcl::InputEvent::Type t, vcl::Rect r) {
  vcl::InputEvent e;
  e.type = t;
  e.x = r.x + r.w / 2;
  e.y = r.y + r.h / 2;
  e.button = 1;
  return e;
}

TEST(QueuedClicks, LandOnlyWhereTheyWereMade) {
  struct Case {
    const char* what;
    std::vector<int> draws;  // the rolls of the two steps
    int pos_after;
    bool battle, menu;
  };
  const Case cases[] = {
      // The first step meets an enemy: the attack button now lies where すすむ
      // was, and the second click must not open the attack menu.
      {"encounter", {1, 1}, 2, true, false},
      // Nothing happens on the first step: すすむ is still there, and the
      // second click takes the second step.
      {"nothing", {0, 0}, 3, false, false},
  };
  for (const Case& c : cases) {
    HeadlessOptions o;
    o.copy_from = HeadlessGame::built_game_dir();
    HeadlessGame h(o);
    Game& g = h.g;
    new_game_values(g);
    g.my.name = vcl::sj("ミカ");
    g.my.hp = g.my.max_hp = 9999;
    g.my.jumyou = g.my.max_jumyou = 50;
    g.c("start_box").visible = false;
    g.c("map_box").visible = true;
    danjyon_in(g, 2);
    g.c("map_box").visible = false;
    h.wait(100);
    ASSERT_TRUE(showing(h, "Button27"));
    for (int v : c.draws) g.rng.queue(v);
    const vcl::Rect at = vcl::Form::screen_rect(g.c("Button27"));
    const std::uint64_t t = h.now();
    using T = vcl::InputEvent::Type;
    // Two quick clicks: the second comes while the first one's step still runs.
    h.sys.queue_input(t + 5, mouse(T::MouseDown, at));
    h.sys.queue_input(t + 8, mouse(T::MouseUp, at));
    h.sys.queue_input(t + 12, mouse(T::MouseDown, at));
    h.sys.queue_input(t + 15, mouse(T::MouseUp, at));
    h.wait(3000);
    EXPECT_FALSE(h.sys.input_queued()) << c.what;
    EXPECT_EQ(g.d.pos, c.pos_after) << c.what;
    EXPECT_EQ(showing(h, "battle_box"), c.battle) << c.what;
    EXPECT_EQ(showing(h, "w_box"), c.menu) << c.what;
    if (c.battle) {  // what the dropped press would have hit
      EXPECT_EQ(g.form.hit_test(at.x + at.w / 2, at.y + at.h / 2), &g.c("w1_b"));
    }
  }
}

}  // namespace
}  // namespace seirei

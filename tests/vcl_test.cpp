// The control layer: text conversion, hit testing and input routing, timers,
// rendering, the edit box and the window's own modal boxes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/pixels.h"
#include "base/text.h"
#include "platform/headless.h"
#include "test_input.h"
#include "test_pixels.h"
#include "vcl/event_loop.h"
#include "vcl/fonts.h"
#include "vcl/form.h"
#include "vcl/render.h"
#include "vcl/window_modal.h"

namespace {

using testing_pixels::same_pixels;

using vcl::Control;
using vcl::InputEvent;
using vcl::Kind;
using vcl::sj;

using seirei::testing_input::feed;
using seirei::testing_input::key_event;

InputEvent mouse(InputEvent::Type t, int x, int y) {
  InputEvent e;
  e.type = t;
  e.x = x;
  e.y = y;
  return e;
}
InputEvent text(std::string utf8) {
  InputEvent e;
  e.type = InputEvent::Type::TextInput;
  e.text = std::move(utf8);
  return e;
}

// ---------------------------------------------------------------- text

TEST(Cp932, RoundTripsTheWindowsVariant) {
  struct Case {
    const char* utf8;
    std::string sjis;
  };
  const Case cases[] = {
      {"あ", "\x82\xA0"},
      {"ｱｲｳ", "\xB1\xB2\xB3"},  // half-width katakana: one byte each
      {"～", "\x81\x60"},       // full-width tilde is the wave dash of CP932
      {"―", "\x81\x5C"},
      {"＼", "\x81\x5F"},
      {"ソ", "\x83\x5C"},           // trail byte 0x5C is no backslash
      {"A\\~", "A\\~"},             // ASCII stays ASCII
      {"①㈱", "\x87\x40\x87\x8A"},  // NEC rows
      {"ＭＳ Ｐゴシック", "\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(vcl::utf8_to_sjis(c.utf8), c.sjis);
    EXPECT_EQ(vcl::sjis_to_utf8(c.sjis), c.utf8);
  }
  // What input methods type for 〜 (U+301C) is accepted as the wave dash.
  EXPECT_EQ(vcl::utf8_to_sjis("〜"), std::string("\x81\x60"));
}

TEST(Cp932, RefusesWhatItCannotHold) {
  for (const char* s : {"€", "😀", "한", "aあ€"}) {
    SCOPED_TRACE(s);
    EXPECT_EQ(vcl::utf8_to_sjis(s), std::nullopt);
  }
}

TEST(Cp932, CutAndBrokenBytesDecodeWithoutReadingPast) {
  struct Case {
    std::string sjis;
    std::string utf8;
  };
  const Case cases[] = {
      {"\x82\xA0\x82", "あ"},  // a lone lead byte at the end (a cut message)
      {"\x82", ""},            // nothing but a lead byte
      {"\x82\x31x", "1x"},     // trail byte below 0x40: the lead byte is dropped alone
      {"a\x80z", "az"},        // a byte CP932 leaves unused
      {std::string("\x82\x00", 2), std::string(1, '\0')},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vcl::sjis_to_utf8(c.sjis), c.utf8);
  }
  // Views that end mid-character: the byte after the view is never looked at.
  const std::string whole = "\x82\xA0\x82\xA2";
  EXPECT_EQ(vcl::sjis_to_utf8(std::string_view(whole).substr(0, 3)), "あ");
}

TEST(Cp932, FitCountsWholeCharacters) {
  struct Case {
    std::string s;
    std::size_t max, fit;
  };
  const Case cases[] = {
      {sj("あいう"), 4, 4}, {sj("あいう"), 5, 4}, {sj("あいう"), 100, 6},
      {sj("aあ"), 2, 1},    {sj("ｱｲ"), 1, 1},     {"a\x82", 10, 1},
      {"", 3, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(vcl::sjis_fit(c.s, c.max), c.fit) << c.max;
}

TEST(Cp932, LiteralsConvertOnce) {
  const std::string& a = sj("から地上へ出た");
  EXPECT_EQ(&a, &sj("から地上へ出た"));
  EXPECT_EQ(vcl::sjis_to_utf8(a), "から地上へ出た");
}

// ---------------------------------------------------------------- hit testing and input

struct Window {
  platform::HeadlessPlatform sys;
  vcl::Form form;
  vcl::EventLoop loop{sys, form};
  Window() { sys.set_wants_frames(true); }
};

TEST(Form, HitTestFollowsZOrderAndSkipsHiddenOrDisabled) {
  vcl::Form f;
  Control& box = f.add(Kind::GroupBox, "box", "", {10, 10, 100, 100});
  Control& b1 = f.add(Kind::Button, "b1", "box", {10, 10, 50, 20});
  Control& b2 = f.add(Kind::Button, "b2", "box", {30, 10, 50, 20});  // overlaps b1, on top
  // A label added after the box still lies under it, as labels are drawn on their parent.
  Control& lab = f.add(Kind::Label, "lab", "", {0, 0, 200, 200});

  EXPECT_EQ(f.hit_test(25, 25), &b1);
  EXPECT_EQ(f.hit_test(45, 25), &b2);
  EXPECT_EQ(f.hit_test(15, 80), &box);
  EXPECT_EQ(f.hit_test(150, 150), &lab);
  EXPECT_EQ(f.hit_test(300, 300), &f.root());

  b2.enabled = false;
  EXPECT_EQ(f.hit_test(45, 25), &b1);
  box.visible = false;  // hides its buttons too
  EXPECT_EQ(f.hit_test(25, 25), &lab);
  EXPECT_FALSE(vcl::Form::showing(b1));
}

TEST(Form, ClickNeedsDownAndUpOverTheSameShowingEnabledControl) {
  Window w;
  int clicks = 0, other = 0;
  Control& a = w.form.add(Kind::Button, "a", "", {0, 0, 50, 20});
  Control& b = w.form.add(Kind::Button, "b", "", {60, 0, 50, 20});
  a.on_click = [&] { ++clicks; };
  b.on_click = [&] { ++other; };
  using T = InputEvent::Type;
  w.form.dispatch(mouse(T::MouseDown, 10, 10));
  w.form.dispatch(mouse(T::MouseUp, 12, 11));
  EXPECT_EQ(clicks, 1);
  w.form.dispatch(mouse(T::MouseDown, 10, 10));  // pressed on a, released on b: no click
  w.form.dispatch(mouse(T::MouseUp, 70, 10));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(other, 0);

  EXPECT_TRUE(w.form.click(a));
  a.enabled = false;
  EXPECT_FALSE(w.form.click(a));
  a.enabled = true;
  a.visible = false;
  EXPECT_FALSE(w.form.click(a));
  EXPECT_EQ(clicks, 2);
}

TEST(Form, MouseMoveGoesToTheControlUnderTheMouseInLocalCoordinates) {
  Window w;
  Control& box = w.form.add(Kind::GroupBox, "box", "", {100, 50, 200, 100});
  Control& lab = w.form.add(Kind::Label, "lab", "box", {10, 20, 50, 13});
  std::vector<std::string> got;
  lab.on_mouse_move = [&](int x, int y) {
    got.push_back("lab " + std::to_string(x) + "," + std::to_string(y));
  };
  box.on_mouse_move = [&](int x, int y) {
    got.push_back("box " + std::to_string(x) + "," + std::to_string(y));
  };
  w.form.root().on_mouse_move = [&](int x, int y) {
    got.push_back("form " + std::to_string(x) + "," + std::to_string(y));
  };
  using T = InputEvent::Type;
  w.form.dispatch(mouse(T::MouseMove, 115, 75));
  w.form.dispatch(mouse(T::MouseMove, 250, 140));
  w.form.dispatch(mouse(T::MouseMove, 5, 6));
  EXPECT_EQ(got, (std::vector<std::string>{"lab 5,5", "box 150,90", "form 5,6"}));
}

TEST(Form, AModalBoxTakesAllInput) {
  Window w;
  int game = 0, boxed = 0;
  Control& b = w.form.add(Kind::Button, "b", "", {0, 0, 100, 100});
  b.on_click = [&] { ++game; };
  Control& panel = w.form.add(Kind::Panel, "panel", "", {200, 200, 100, 50});
  Control& ok = w.form.add(Kind::Button, "ok", "panel", {10, 10, 50, 20});
  ok.on_click = [&] { ++boxed; };
  w.form.modal_root = &panel;
  using T = InputEvent::Type;
  for (auto [x, y] : {std::pair{50, 50}, std::pair{215, 215}}) {
    w.form.dispatch(mouse(T::MouseDown, x, y));
    w.form.dispatch(mouse(T::MouseUp, x, y));
  }
  EXPECT_EQ(game, 0);
  EXPECT_EQ(boxed, 1);
  EXPECT_FALSE(w.form.click(b));
}

TEST(Form, HandlerErrorsGoToTheErrorHandler) {
  vcl::Form f;
  std::string seen;
  f.on_handler_error = [&](const vcl::HandlerError& e) { seen = e.what(); };
  Control& b = f.add(Kind::Button, "b", "", {0, 0, 10, 10});
  b.on_click = [] { throw vcl::HandlerError("dat/item.dat"); };
  EXPECT_TRUE(f.click(b));
  EXPECT_EQ(seen, "dat/item.dat");
}

TEST(Form, ListAndTrackBarFollowTheMouse) {
  Window w;
  Control& list = w.form.add(Kind::ListBox, "list", "", {0, 0, 120, 200});
  list.items = {"a", "b", "c", "d"};
  std::vector<std::string> got;
  list.on_click = [&] { got.push_back("click " + std::to_string(list.item_index)); };
  list.on_mouse_down = [&](int, int) { got.push_back("down " + std::to_string(list.item_index)); };
  const int lh = vcl::fonts().line_height(list.font);
  using T = InputEvent::Type;
  w.form.dispatch(mouse(T::MouseDown, 10, 2 + 2 * lh + lh / 2));
  w.form.dispatch(mouse(T::MouseUp, 10, 2 + 2 * lh + lh / 2));
  EXPECT_EQ(got, (std::vector<std::string>{"click 2", "down 2"}));
  // Dragging with the button held takes the selection along, within the lines shown.
  got.clear();
  list.on_mouse_up = [&](int, int) { got.push_back("up " + std::to_string(list.item_index)); };
  w.form.dispatch(mouse(T::MouseDown, 10, 2 + lh / 2));
  w.form.dispatch(mouse(T::MouseMove, 10, 2 + lh + lh / 2));
  w.form.dispatch(mouse(T::MouseMove, 10, 2 + 3 * lh + lh / 2));
  w.form.dispatch(mouse(T::MouseMove, 10, 190));  // below the last line: no line there
  w.form.dispatch(mouse(T::MouseUp, 10, 190));
  EXPECT_EQ(got, (std::vector<std::string>{"click 0", "down 0", "click 1", "click 3", "up 3"}));

  Control& track = w.form.add(Kind::TrackBar, "track", "", {200, 0, 116, 30});
  track.min = 0;
  track.max = 10;
  int changes = 0;
  track.on_change = [&] { ++changes; };
  w.form.dispatch(mouse(T::MouseDown, 200 + 8, 10));  // left end: already 0
  w.form.dispatch(mouse(T::MouseMove, 200 + 8 + 50, 10));
  EXPECT_EQ(track.position, 5);
  w.form.dispatch(mouse(T::MouseMove, 400, 10));  // dragged past the end
  w.form.dispatch(mouse(T::MouseUp, 400, 10));
  EXPECT_EQ(track.position, 10);
  EXPECT_EQ(changes, 2);
}

TEST(Form, EditBoxKeepsItsByteLimit) {
  Window w;
  Control& e = w.form.add(Kind::Edit, "name_e", "", {0, 0, 120, 20});
  e.max_length = 10;
  int changes = 0;
  e.on_change = [&] { ++changes; };
  Control* focused = nullptr;
  auto platform_side = w.form.on_focus_change;  // what the loop bound: the input method
  w.form.on_focus_change = [&](Control* c) {
    focused = c;
    platform_side(c);
  };
  using T = InputEvent::Type;
  w.form.dispatch(mouse(T::MouseDown, 5, 5));
  w.form.dispatch(mouse(T::MouseUp, 5, 5));
  ASSERT_EQ(focused, &e);
  EXPECT_TRUE(w.sys.text_input);

  // The input method may commit several characters in one event, or one
  // commit in several events: each character goes in as if typed alone.
  w.form.dispatch(text("あい"));
  w.form.dispatch(text("う"));
  w.form.dispatch(text("ｱ€e"));  // CP932 cannot hold the euro sign: only it is refused
  EXPECT_EQ(e.caption, sj("あいうｱe"));
  w.form.dispatch(text("おか"));  // 8 + 2 = 10 fits, the rest is cut off
  EXPECT_EQ(e.caption, sj("あいうｱeお"));
  w.form.dispatch(text("x"));
  w.form.dispatch(text("€"));
  EXPECT_EQ(e.caption, sj("あいうｱeお"));
  for (int i = 0; i < 3; ++i) w.form.dispatch(key_event(vcl::Key::Backspace));
  EXPECT_EQ(e.caption, sj("あいう"));  // whole characters, one or two bytes
  EXPECT_EQ(changes, 7);               // four commits that added something, three erasures

  // Keys that belong to the input method while it composes reach nothing else.
  std::vector<vcl::Key> window_keys;
  w.form.root().on_key_down = [&](vcl::Key k) { window_keys.push_back(k); };
  InputEvent composing;
  composing.type = T::TextEditing;
  composing.text = "か";
  w.form.dispatch(composing);
  for (vcl::Key k : {vcl::Key::Backspace, vcl::Key::Enter, vcl::Key::Escape, vcl::Key::Left})
    w.form.dispatch(key_event(k));
  EXPECT_EQ(e.caption, sj("あいう"));
  EXPECT_TRUE(window_keys.empty());
  w.form.dispatch(text("か"));  // the commit ends the composition
  EXPECT_EQ(e.composition, "");
  w.form.dispatch(key_event(vcl::Key::Enter));
  EXPECT_EQ(window_keys, std::vector<vcl::Key>{vcl::Key::Enter});
  w.form.dispatch(key_event(vcl::Key::Backspace));
  EXPECT_EQ(e.caption, sj("あいう"));
  EXPECT_EQ(changes, 9);

  // An odd byte left at the end (by the game's own cut) goes with one Backspace.
  e.caption = sj("あ") + "\x82";
  w.form.dispatch(key_event(vcl::Key::Backspace));
  EXPECT_EQ(e.caption, sj("あ"));

  w.form.dispatch(mouse(T::MouseDown, 300, 300));  // clicking elsewhere takes the focus away
  EXPECT_EQ(focused, nullptr);
  EXPECT_FALSE(w.sys.text_input);
  w.form.dispatch(text("z"));
  EXPECT_EQ(e.caption, sj("あ"));
}

// ---------------------------------------------------------------- timers

TEST(Timers, FireByIntervalAndDropTicksMissedInASleep) {
  Window w;
  int fast = 0, slow = 0;
  w.form.add_timer("fast", 10, true).on_timer = [&] { ++fast; };
  w.form.add_timer("slow", 75, true).on_timer = [&] { ++slow; };
  w.loop.advance(300);
  EXPECT_EQ(fast, 30);
  EXPECT_EQ(slow, 4);

  w.loop.sleep_ms(1000);  // a handler blocks: no timer runs meanwhile
  EXPECT_EQ(fast, 30);
  w.loop.advance(20);  // the hundred missed ticks are not caught up
  EXPECT_LE(fast, 33);
  EXPECT_GE(fast, 31);
}

TEST(Timers, AnEnabledTimerCountsFromWhenItWasEnabled) {
  Window w;
  int n = 0;
  vcl::Timer& t = w.form.add_timer("Timer6", 100, false);
  t.on_timer = [&] { ++n; };
  w.loop.advance(1000);
  EXPECT_EQ(n, 0);
  w.form.timer("Timer6").enabled = true;
  w.loop.advance(99);
  EXPECT_EQ(n, 0);
  w.loop.advance(1);
  EXPECT_EQ(n, 1);
  w.form.timer("Timer6").enabled = false;
  w.loop.advance(500);
  EXPECT_EQ(n, 1);
}

// Ticks slept through run before a timer due with them, and may stop it:
// then it does not run. (The ticks are added timers here, moving the one
// that was due in memory.)
TEST(Timers, ATimerStoppedByTheTicksOwedBeforeItDoesNotRun) {
  Window w;
  int owed_runs = 0, stopped_runs = 0;
  bool hidden = true;
  vcl::Timer& blink = w.form.add_timer("blink", 10, true);
  blink.unseen = [&] { return hidden; };
  blink.on_timer = [&] {
    if (++owed_runs > 1) return;
    w.form.timer("stopped").enabled = false;
    for (int i = 0; i < 64; ++i) w.form.add_timer("added" + std::to_string(i), 1000, false);
  };
  w.form.add_timer("stopped", 25, true).on_timer = [&] { ++stopped_runs; };
  // The ticks at 10 and 20 are owed; at 25 "stopped" falls due and they run
  // first; the one at 30 runs as the clock stops.
  w.loop.advance(30);
  EXPECT_EQ(owed_runs, 3);
  EXPECT_EQ(stopped_runs, 0);
}

TEST(Timers, NeverFireInsideThemselvesButKeepRunningInANestedLoop) {
  Window w;
  int outer = 0, inner = 0;
  bool nested = false;
  w.form.add_timer("outer", 10, true).on_timer = [&] {
    EXPECT_FALSE(nested);
    ++outer;
    if (outer == 1) {
      nested = true;
      std::uint64_t until = w.sys.now_ms() + 100;
      w.loop.run_until([&] { return w.sys.now_ms() >= until; });
      nested = false;
    }
  };
  w.form.add_timer("inner", 10, true).on_timer = [&] { ++inner; };
  w.loop.advance(10);
  EXPECT_EQ(outer, 1);
  EXPECT_GE(inner, 9);  // the other timer ran while the nested loop waited
}

TEST(EventLoop, RepaintsOnlyWhatChanged) {
  Window w;
  Control& l = w.form.add(Kind::Label, "l", "", {0, 0, 100, 20}, "abc");
  w.loop.repaint();
  const auto renders = w.loop.renders();
  w.loop.repaint();
  EXPECT_EQ(w.loop.renders(), renders);
  l.caption = "abd";
  w.loop.repaint();
  EXPECT_EQ(w.loop.renders(), renders + 1);
  Control& img = w.form.add(Kind::Image, "img", "", {0, 30, 10, 10});
  w.loop.repaint();
  img.canvas().set_pixel(1, 1, vcl::colors::red);  // drawing on a canvas counts too
  w.loop.repaint();
  EXPECT_EQ(w.loop.renders(), renders + 3);
  EXPECT_EQ(w.sys.presents, static_cast<int>(w.loop.renders()));
}

// On a window that shows a frame every 20 ms at most, a message typed a
// byte every 10 ms is drawn every other step; a frame put off is drawn once
// the pace has passed, in the sleep it falls in or by the loop's wait, which
// ends then; a change after a quiet spell is drawn at once.
TEST(EventLoop, FramesKeepToTheWindowsPace) {
  struct Paced : platform::HeadlessPlatform {
    std::vector<std::uint64_t> at;      // when each frame was presented
    std::vector<std::uint64_t> passed;  // when a sleep let its time pass unwaited
    std::function<void(const vcl::Bitmap&)> on_present;
    void present(const vcl::Bitmap& frame) override {
      at.push_back(now_ms());
      if (on_present) on_present(frame);
      HeadlessPlatform::present(frame);
    }
    void pass_ms(int ms) override {
      passed.push_back(now_ms());
      HeadlessPlatform::pass_ms(ms);
    }
  } sys;
  sys.set_wants_frames(true);
  sys.set_frame_pace_ms(20);
  vcl::Form form;
  vcl::EventLoop loop{sys, form};
  Control& l = form.add(Kind::Label, "l", "", {0, 0, 300, 20});
  auto shows_the_form = [&] {
    vcl::Bitmap full;
    vcl::render(form, full);
    return same_pixels(sys.last_frame, full);
  };
  loop.repaint();
  ASSERT_EQ(sys.at, std::vector<std::uint64_t>{0});

  const std::string text = "a message typed two bytes a step";
  for (std::size_t k = 2; k <= text.size(); k += 2) {
    l.caption = text.substr(0, k);
    loop.sleep_ms(10);
  }
  // 16 steps from 0 ms on: the frames of the steps at 20, 40, … 140 ms.
  const std::vector<std::uint64_t> every_other{0, 20, 40, 60, 80, 100, 120, 140};
  EXPECT_EQ(sys.at, every_other);
  // The steps between two frames show nothing: the window need not wake for
  // them. The first two fall before the frame due at 20 ms, then one in two.
  const std::vector<std::uint64_t> unwaited{0, 10, 30, 50, 70, 90, 110, 130, 150};
  EXPECT_EQ(sys.passed, unwaited);
  EXPECT_FALSE(shows_the_form());  // the last step's frame is put off: it falls due at 160 ms
  loop.turn(1000);                 // due now: drawn before the loop waits
  EXPECT_EQ(sys.at.back(), 160u);
  EXPECT_TRUE(shows_the_form());

  // A change right after a frame: the loop's wait ends when the pace has passed.
  sys.at.clear();
  l.caption = "one";
  loop.repaint();
  l.caption = "two";
  form.touch();  // as a handler's change does
  const std::uint64_t start = sys.now_ms();
  loop.turn(1000);
  EXPECT_EQ(sys.now_ms(), start + 20);
  EXPECT_FALSE(shows_the_form());
  loop.turn(1000);
  EXPECT_EQ(sys.at, (std::vector<std::uint64_t>{start, start + 20}));
  EXPECT_TRUE(shows_the_form());

  // A long sleep draws the frame put off when it falls due, and lasts as long.
  const std::uint64_t later = sys.now_ms();
  l.caption = "three";
  loop.repaint();
  l.caption = "four";
  loop.sleep_ms(500);
  EXPECT_EQ(sys.at.back(), later + 20);
  EXPECT_EQ(sys.now_ms(), later + 500);
  EXPECT_TRUE(shows_the_form());
  // After a quiet spell a change is drawn at once.
  l.caption = "five";
  loop.sleep_ms(0);
  EXPECT_EQ(sys.at.back(), later + 500);
  EXPECT_TRUE(shows_the_form());

  // A flash of two colours 5 ms each (a battle's shock) still flickers,
  // though a pace of 20 ms falls each time on the same colour: a frame equal
  // to the last one drawn does not count as drawn, so the next change is
  // drawn as soon as it comes.
  std::vector<vcl::Color> shown;
  sys.on_present = [&](const vcl::Bitmap& frame) { shown.push_back(frame.pixel(150, 10)); };
  for (int i = 0; i < 9; ++i) {
    l.color = vcl::colors::red;
    loop.sleep_ms(5);
    l.color = vcl::colors::white;
    loop.sleep_ms(5);
  }
  sys.on_present = nullptr;
  int changes = 0;
  for (std::size_t i = 1; i < shown.size(); ++i) changes += shown[i] != shown[i - 1];
  EXPECT_GE(changes, 2);  // red, white, red over the 90 ms, each held 25 ms

  // The virtual clock's waits move on past a frame owed and overdue.
  l.caption = "six";
  const std::uint64_t six = sys.now_ms();
  loop.sleep_ms(0);
  sys.delay_ms(30);
  loop.advance(50);
  EXPECT_EQ(sys.now_ms(), six + 80);
}

// A message typed into a wrapped label a byte a step redraws only the rows
// of the line being typed, and the frame stays what a full render draws,
// past the label's last line too.
TEST(Repainter, TypingRedrawsTheLineBeingTyped) {
  vcl::Form f;
  Control& moji = f.add(Kind::Label, "moji", "", {20, 20, 120, 60});
  moji.word_wrap = true;
  moji.color = vcl::colors::navy;
  moji.font = {vcl::Face::PGothic, 12, true, vcl::colors::white};
  std::string text;
  while (text.size() < 300) text += sj("まものがあらわれた。スライムは「ぷるぷる」している！ OK? ");
  vcl::Bitmap frame, full;
  vcl::Repainter r;
  ASSERT_TRUE(r.repaint(f, frame));
  int narrow = 0;
  for (std::size_t k = 1; k <= text.size(); ++k) {
    moji.caption = text.substr(0, k);
    r.repaint(f, frame);
    vcl::render(f, full);
    ASSERT_TRUE(same_pixels(frame, full)) << "byte " << k;
    int rows = 0;  // none once the text runs on below the label
    for (vcl::Rect d : r.damage()) rows += d.h;
    narrow += rows <= 2 * vcl::fonts().line_height(moji.font);
  }
  EXPECT_GT(narrow, static_cast<int>(text.size()) * 3 / 4);

  // Short messages, one after another as the game types them from an empty
  // line: every step redraws only the rows of the line, never the label's
  // bare rest, and a new message wipes only the rows of the last one.
  moji.set_bounds(20, 20, 120, 160);
  moji.caption.clear();
  r.repaint(f, frame);
  const std::string shorts[] = {sj("スライムがあらわれた"), sj("こうげき！"),
                                sj("まものは「ぷるぷる」"), "abc"};
  for (const std::string& m : shorts) {
    for (std::size_t k = 0; k <= m.size(); ++k) {
      SCOPED_TRACE(std::to_string(k) + " bytes of " + m);
      moji.caption = m.substr(0, k);
      f.apply_layout();
      r.repaint(f, frame);
      vcl::render(f, full);
      ASSERT_TRUE(same_pixels(frame, full));
      for (vcl::Rect d : r.damage()) EXPECT_LE(d.h, 2 * vcl::fonts().line_height(moji.font));
    }
  }

  // A message of three lines typed again and again: each time, every step
  // but the first redraws no more than the line being typed, whether the
  // cache has it (the steps of the first two lines) or it goes on from the
  // step before, the last one the cache kept among them. (A step laid out
  // afresh each time after the cached ones would redraw every line.)
  const std::string again = sj("スライムのこうげき！ゆうしゃは３ポイントのダメージをうけた");
  for (int time = 0; time < static_cast<int>(again.size()) / 2 + 2; ++time) {
    for (std::size_t k = 2; k <= again.size(); k += 2) {
      SCOPED_TRACE("time " + std::to_string(time) + ", " + std::to_string(k) + " bytes");
      moji.caption = again.substr(0, k);
      r.repaint(f, frame);
      vcl::render(f, full);
      ASSERT_TRUE(same_pixels(frame, full));
      if (k == 2) continue;  // wipes the whole message before it
      for (vcl::Rect d : r.damage()) ASSERT_LE(d.h, 2 * vcl::fonts().line_height(moji.font));
    }
  }

  // A one-line message typed again is found whole in the cache.
  const std::string& attack = shorts[1];
  for (int time = 0; time < 2; ++time) {
    const std::size_t renders = vcl::fonts().renders();
    for (std::size_t k = 2; k <= attack.size(); k += 2) {
      moji.caption = attack.substr(0, k);
      r.repaint(f, frame);
    }
    if (time == 1) {
      EXPECT_EQ(vcl::fonts().renders(), renders);
    }
  }
}

TEST(EventLoop, WhatCannotBeSeenNeedsNoRepaint) {
  vcl::Form f;
  Control& mark = f.add(Kind::Label, "mark", "", {-100, -100, 12, 12}, sj("▼"));
  Control& debug = f.add(Kind::Button, "debug", "", {4, 400, 60, 20});
  f.view_height = 380;
  vcl::Repainter r;
  vcl::Bitmap frame;
  ASSERT_TRUE(r.repaint(f, frame));
  mark.visible = !mark.visible;  // blinking while parked out of sight
  debug.caption = "x";           // below the rows the window shows
  EXPECT_FALSE(r.repaint(f, frame));
  mark.visible = true;
  mark.set_bounds(10, 10, 12, 12);
  ASSERT_TRUE(r.repaint(f, frame));
  // The change below the view was kept for the repaint that shows.
  vcl::Bitmap full;
  vcl::render(f, full);
  EXPECT_TRUE(same_pixels(frame, full));
  EXPECT_EQ(r.damage().size(), 2u);
}

// Each change, drawn as damage, leaves the frame a full render would give,
// and draws no more than the rectangles involved.
TEST(Repainter, DrawsWhatAFullRenderDraws) {
  Window w;
  vcl::Form& f = w.form;
  f.root().color = vcl::colors::window_bg;
  Control& box = f.add(Kind::GroupBox, "box", "", {10, 10, 300, 200}, sj("はこ"));
  Control& pic = f.add(Kind::Image, "pic", "box", {8, 20, 200, 120});
  pic.canvas().fill_rect({0, 0, 200, 120}, vcl::colors::black);
  Control& over = f.add(Kind::Label, "over", "box", {20, 40, 120, 16}, sj("うえ"));
  over.transparent = true;
  over.font.color = vcl::colors::white;
  Control& b1 = f.add(Kind::Button, "b1", "box", {220, 30, 70, 24}, sj("すすむ"));
  Control& e = f.add(Kind::Edit, "e", "box", {220, 70, 70, 20});
  Control& g = f.add(Kind::Gauge, "g", "", {330, 20, 120, 20});
  Control& l = f.add(Kind::Label, "l", "", {330, 60, 150, 40}, sj("ながいことば"));
  l.word_wrap = true;
  Control& other = f.add(Kind::GroupBox, "other", "", {5, 5, 320, 220}, sj("べつ"));
  other.visible = false;
  vcl::Bitmap frame;
  vcl::Repainter r;
  ASSERT_TRUE(r.repaint(f, frame));

  struct Step {
    const char* what;
    std::function<void()> change;
    bool shows = true;  // the change shows in the window
  };
  const Step steps[] = {
      {"caption", [&] { over.caption = sj("したへ"); }},
      {"picture rows",
       [&] {
         pic.canvas().fill_rect({10, 50, 30, 5}, vcl::colors::red);
       }},
      {"picture scrolls",
       [&] {
         pic.picture.copy_rect({0, -2, 200, 121}, pic.picture, {0, 1, 200, 119});
       }},
      {"text on the picture", [&] { vcl::text_out(pic.canvas(), 4, 90, sj("あ"), over.font); }},
      {"colour", [&] { l.color = vcl::colors::yellow; }},
      {"moved", [&] { l.set_bounds(340, 80, 150, 40); }},
      {"gauge", [&] { g.progress = 40; }},
      {"hidden", [&] { over.visible = false; }},
      {"another screen over it", [&] { other.visible = true; }},
      {"changed under it", [&] { b1.caption = sj("もどる"); }, false},
      {"and gone", [&] { other.visible = false; }},
      {"box hidden", [&] { box.visible = false; }},
      {"box back", [&] { box.visible = true; }},
      {"focus", [&] { f.set_focus(&e); }},
      {"focus to the button", [&] { f.set_focus(&b1); }},
      {"disabled", [&] { b1.enabled = false; }},
      {"a new control",
       [&] {
         f.add(Kind::Label, "late", "box", {30, 150, 80, 14}, "late");
       }},
      {"picture replaced", [&] { pic.picture = vcl::Bitmap(50, 50); }},
  };
  for (const Step& s : steps) {
    s.change();
    f.apply_layout();
    ASSERT_EQ(r.repaint(f, frame), s.shows) << s.what;
    vcl::Bitmap full;
    vcl::render(f, full);
    EXPECT_TRUE(same_pixels(frame, full)) << s.what;
    for (vcl::Rect d : r.damage()) EXPECT_LT(d.w * d.h, 709 * 562 / 2) << s.what;
  }
  // The scroll of a black picture with one red bar draws only the rows
  // that change: the one the bar rises into and the one it leaves.
  pic.picture = vcl::Bitmap(200, 120);
  pic.picture.fill_rect({0, 0, 200, 120}, vcl::colors::black);
  pic.picture.fill_rect({0, 60, 200, 4}, vcl::colors::red);
  ASSERT_TRUE(r.repaint(f, frame));
  pic.picture.copy_rect({0, -1, 200, 120}, pic.picture, {0, 0, 200, 120});
  ASSERT_TRUE(r.repaint(f, frame));
  ASSERT_EQ(r.damage().size(), 2u);
  EXPECT_EQ(r.damage()[0], (vcl::Rect{18, 89, 200, 1}));
  EXPECT_EQ(r.damage()[1], (vcl::Rect{18, 93, 200, 1}));

  // Rows of text on black are drawn only up to where the black tails of both
  // the old and the new row begin: a long line rising into a short one's
  // place is wiped whole, a short one into a long one's too.
  pic.picture.fill_rect({0, 0, 200, 120}, vcl::colors::black);
  vcl::Font white = over.font;
  white.color = vcl::colors::white;
  vcl::text_out(pic.canvas(), 2, 10, sj("み"), white);
  vcl::text_out(pic.canvas(), 2, 40, sj("ながいぎょう"), white);
  vcl::text_out(pic.canvas(), 2, 70, sj("み"), white);
  ASSERT_TRUE(r.repaint(f, frame));
  for (int step = 0; step < 2; ++step) {
    SCOPED_TRACE("scroll " + std::to_string(step));
    pic.picture.copy_rect({0, 0, 200, 90}, pic.picture, {0, 30, 200, 90});
    pic.picture.fill_rect({0, 90, 200, 30}, vcl::colors::black);
    ASSERT_TRUE(r.repaint(f, frame));
    vcl::Bitmap full;
    vcl::render(f, full);
    EXPECT_TRUE(same_pixels(frame, full));
    int widest = 0;
    for (vcl::Rect d : r.damage()) widest = std::max(widest, d.w);
    EXPECT_GT(widest, 20);   // the long line's ink
    EXPECT_LT(widest, 150);  // not the whole picture's width
  }
}

// A window that keeps its own copy moves a scrolled picture's rows itself:
// after each step it shows what a full render draws, and the steps where
// rows only moved were moves, not drawing. The frame, left behind where
// rows moved, catches up as soon as anything is drawn, and when the window
// stops moving rows.
TEST(EventLoop, AWindowThatMovesRowsShowsWhatAFullRenderDraws) {
  Window w;
  w.sys.set_moves_rows(true);
  vcl::Form& f = w.form;
  f.root().color = vcl::colors::window_bg;
  Control& pic = f.add(Kind::Image, "pic", "", {10, 10, 120, 80});
  for (int y = 0; y < 80; ++y)
    pic.canvas().fill_rect({0, y, 120, 1}, {static_cast<std::uint8_t>(y * 3), 40, 200});
  Control& cap = f.add(Kind::Label, "cap", "", {200, 20, 100, 16}, "a");
  Control& over = f.add(Kind::Label, "over", "", {30, 30, 40, 16}, "over");
  over.visible = false;
  vcl::Bitmap held(120, 1);  // a row set aside
  auto up = [&](int n) { pic.picture.copy_rect({0, -n, 120, 80}, pic.picture, {0, 0, 120, 80}); };
  auto new_row = [&](int y, vcl::Color c) { pic.canvas().fill_rect({0, y, 120, 1}, c); };
  struct Step {
    const char* what;
    std::function<void()> change;
    bool moved;
  };
  const Step steps[] = {
      {"up a row", [&] { up(1); }, true},
      {"the opening's stretch",
       [&] {
         pic.picture.copy_rect({0, -2, 120, 81}, pic.picture, {0, 1, 120, 79});
       },
       true},
      {"down two",
       [&] {
         pic.picture.copy_rect({0, 2, 120, 78}, pic.picture, {0, 0, 120, 78});
       },
       true},
      {"stretched downward",
       [&] {
         pic.picture.copy_rect({0, 1, 120, 81}, pic.picture, {0, 0, 120, 79});
       },
       true},
      {"up, and a caption elsewhere",
       [&] {
         up(1);
         cap.caption = "b";
       },
       false},
      {"up three", [&] { up(3); }, true},
      {"up, a new row below",
       [&] {
         up(1);
         new_row(79, vcl::colors::yellow);
       },
       false},
      {"up again", [&] { up(2); }, true},
      {"a label over it", [&] { over.visible = true; }, false},
      {"up under the label", [&] { up(1); }, false},
      {"the label gone", [&] { over.visible = false; }, false},
      {"up once more", [&] { up(1); }, true},
      {"two rows swapped",
       [&] {
         held.copy_rect({0, 0, 120, 1}, pic.picture, {0, 5, 120, 1});
         pic.picture.copy_rect({0, 5, 120, 1}, pic.picture, {0, 40, 120, 1});
         pic.picture.copy_rect({0, 40, 120, 1}, held, {0, 0, 120, 1});
       },
       false},
      {"many rows up at once",
       [&] {
         for (int i = 0; i < 10; ++i) up(4);
       },
       true},
      {"the picture moved", [&] { pic.left = 14; }, false},
      {"and scrolled there", [&] { up(2); }, true},
  };
  w.loop.repaint();
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    const int moves = w.sys.moves;
    s.change();
    w.loop.repaint();
    EXPECT_EQ(w.sys.moves > moves, s.moved);
    vcl::Bitmap full;
    vcl::render(f, full);
    ASSERT_TRUE(same_pixels(w.sys.last_frame, full));
  }
  // The window stops moving rows: it shows the frame, which catches up.
  w.sys.set_moves_rows(false);
  w.loop.repaint();
  vcl::Bitmap full;
  vcl::render(f, full);
  EXPECT_TRUE(same_pixels(w.sys.last_frame, full));
  EXPECT_TRUE(same_pixels(w.loop.frame(), full));
}

// ---------------------------------------------------------------- rendering

// Columns and rows of the frame that hold a pixel of colour c inside r.
struct Ink {
  int x0 = 1 << 30, x1 = -1, y0 = 1 << 30, y1 = -1;
};
Ink ink_in(const vcl::Bitmap& f, vcl::Rect r, vcl::Color c) {
  Ink k;
  for (int y = r.y; y < r.y + r.h; ++y)
    for (int x = r.x; x < r.x + r.w; ++x)
      if (f.pixel(x, y) == c) {
        k.x0 = std::min(k.x0, x), k.x1 = std::max(k.x1, x);
        k.y0 = std::min(k.y0, y), k.y1 = std::max(k.y1, y);
      }
  return k;
}

TEST(Render, LabelsWrapBreakAtCrAndAlign) {
  vcl::Form f;
  const vcl::Color white = vcl::colors::white;
  auto label = [&](const char* name, int y, std::string_view caption) -> Control& {
    Control& l = f.add(Kind::Label, name, "", {10, y, 200, 60}, caption);
    l.color = white;
    l.font.color = vcl::colors::black;
    return l;
  };
  label("left", 0, sj("■■"));
  label("right", 70, sj("■■")).alignment = vcl::Align::Right;
  label("centre", 140, sj("■■")).alignment = vcl::Align::Center;
  label("cr", 210, sj("■\r■\r\n■"));
  Control& wrap = label("wrap", 280, sj("■■■■■■■■■■"));
  wrap.word_wrap = true;
  wrap.width = 40;
  Control& clear = label("clear", 350, "");
  clear.transparent = true;
  f.add(Kind::Label, "hidden", "", {10, 420, 200, 60}, sj("■")).visible = false;

  vcl::Bitmap frame;
  vcl::render(f, frame);
  ASSERT_EQ(frame.width(), vcl::Form::design_width);
  const int lh = vcl::fonts().line_height(wrap.font);
  const vcl::Color black = vcl::colors::black;

  Ink left = ink_in(frame, {10, 0, 200, 60}, black);
  Ink right = ink_in(frame, {10, 70, 200, 60}, black);
  Ink centre = ink_in(frame, {10, 140, 200, 60}, black);
  ASSERT_GE(left.x1, 0) << "no text was drawn: is a Japanese font installed?";
  EXPECT_LT(left.x0, 14);
  EXPECT_GT(right.x1, 205);
  EXPECT_NEAR((centre.x0 + centre.x1) / 2, 110, 3);
  EXPECT_NEAR(right.x1 - right.x0, left.x1 - left.x0, 1);

  Ink cr = ink_in(frame, {10, 210, 200, 60}, black);
  EXPECT_GE(cr.y1 - 210, 2 * lh);  // three lines
  EXPECT_LT(cr.x1, left.x1 - 5);   // one square wide

  Ink wrapped = ink_in(frame, {10, 280, 200, 60}, black);
  EXPECT_LE(wrapped.x1, 50);
  EXPECT_GE(wrapped.y1 - 280, 2 * lh);

  EXPECT_EQ(frame.pixel(100, 380), vcl::colors::window_bg);  // transparent label
  EXPECT_EQ(frame.pixel(100, 440), vcl::colors::window_bg);  // hidden label
  EXPECT_EQ(frame.pixel(100, 30), white);
}

TEST(Render, GroupBoxesClipTheirChildrenAndImagesShowTheirCanvas) {
  vcl::Form f;
  Control& box = f.add(Kind::GroupBox, "box", "", {0, 0, 50, 50});
  Control& img = f.add(Kind::Image, "img", "box", {40, 40, 30, 30});
  img.canvas().fill_rect({0, 0, 30, 30}, vcl::colors::red);
  Control& big = f.add(Kind::Image, "big", "", {100, 100, 20, 20});
  big.stretch = true;
  big.canvas().fill_rect({0, 0, 20, 20}, vcl::colors::blue);
  big.picture.resize(10, 10);
  big.picture.fill_rect({0, 0, 10, 10}, vcl::colors::lime);
  vcl::Bitmap frame;
  vcl::render(f, frame);
  EXPECT_EQ(frame.pixel(45, 45), vcl::colors::red);
  EXPECT_EQ(frame.pixel(55, 55), vcl::colors::window_bg);  // outside the box
  EXPECT_EQ(frame.pixel(119, 119), vcl::colors::lime);     // stretched over the control
  (void)box;
}

// The text loop gives SDL's blend for every alpha, placed partly outside
// the clip on each side and at columns that leave a tail of one to three.
TEST(Render, TextBlendGivesSdlsPixels) {
  using Surface = std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)>;
  auto make = [](int w, int h, Uint32 format) {
    return Surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format), SDL_FreeSurface);
  };
  Surface src = make(256, 6, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_TRUE(src);
  SDL_SetSurfaceBlendMode(src.get(), SDL_BLENDMODE_BLEND);
  for (int y = 0; y < src->h; ++y)
    for (Uint32 a = 0; a < 256; ++a) {
      const Uint32 v = (a * 131 + static_cast<Uint32>(y) * 7919) * 2654435761u;
      reinterpret_cast<Uint32*>(static_cast<Uint8*>(src->pixels) + y * src->pitch)[a] =
          a << 24 | (v & 0xffffff);
    }
  const SDL_Rect clip{3, 2, 250, 5};
  for (const SDL_Point at :
       {SDL_Point{0, 0}, SDL_Point{-5, 3}, SDL_Point{7, -2}, SDL_Point{2, 1}}) {
    SCOPED_TRACE(::testing::Message() << "at " << at.x << ", " << at.y);
    Surface by_sdl = make(260, 8, SDL_PIXELFORMAT_XRGB8888),
            plain = make(260, 8, SDL_PIXELFORMAT_XRGB8888);
    for (SDL_Surface* d : {by_sdl.get(), plain.get()}) {
      for (int y = 0; y < d->h; ++y)
        for (int x = 0; x < d->w; ++x)
          reinterpret_cast<Uint32*>(static_cast<Uint8*>(d->pixels) + y * d->pitch)[x] =
              static_cast<Uint32>(x * 40503 + y * 9973) * 2246822519u;
      SDL_SetClipRect(d, &clip);
    }
    SDL_Rect r{at.x, at.y, 0, 0};
    ASSERT_EQ(SDL_BlitSurface(src.get(), nullptr, by_sdl.get(), &r), 0);
    base::blend_pixels(src.get(), plain.get(), at.x, at.y);
    for (int y = 0; y < by_sdl->h; ++y)
      EXPECT_EQ(std::memcmp(static_cast<Uint8*>(by_sdl->pixels) + y * by_sdl->pitch,
                            static_cast<Uint8*>(plain->pixels) + y * plain->pitch, 260 * 4),
                0)
          << "row " << y;
  }
}

// The frame drawn plainly, for the kinds the overlap cases use: every
// showing control in order, each clipped to what its parents show, nothing
// left out.
void draw_plainly(const Control& c, int x, int y, vcl::Rect clip, vcl::Bitmap& out) {
  const vcl::Rect r{x, y, c.width, c.height};
  const vcl::Rect shown = vcl::intersect(r, clip);
  if (shown.w <= 0 || shown.h <= 0) return;
  SDL_Rect sdl_clip{shown.x, shown.y, shown.w, shown.h};
  SDL_SetClipRect(out.surface(), &sdl_clip);
  auto edge = [&](vcl::Rect e, vcl::Color tl, vcl::Color br) {
    out.fill_rect({e.x, e.y, e.w, 1}, tl);
    out.fill_rect({e.x, e.y, 1, e.h}, tl);
    out.fill_rect({e.x, e.y + e.h - 1, e.w, 1}, br);
    out.fill_rect({e.x + e.w - 1, e.y, 1, e.h}, br);
  };
  switch (c.kind) {
    case Kind::Form:
      out.fill_rect(r, c.color);
      break;
    case Kind::Panel:
      out.fill_rect(r, c.color);
      edge(r, vcl::colors::btn_face, {64, 64, 64});
      edge({r.x + 1, r.y + 1, r.w - 2, r.h - 2}, vcl::colors::white, {128, 128, 128});
      break;
    case Kind::Label:  // left-aligned, one line, enabled
      if (!c.transparent) out.fill_rect(r, c.color);
      vcl::text_out(out, r.x, r.y, c.caption, c.font);
      break;
    case Kind::Shape:
      edge(r, c.font.color, c.font.color);
      break;
    case Kind::Image: {
      SDL_Rect d{r.x, r.y, r.w, r.h};
      if (c.stretch) {
        SDL_BlitScaled(c.picture.surface(), nullptr, out.surface(), &d);
      } else {
        SDL_BlitSurface(c.picture.surface(), nullptr, out.surface(), &d);
      }
      break;
    }
    default:
      ADD_FAILURE() << "no plain drawing of " << c.name;
  }
  for (const Control* child : c.children)
    if (child->visible) draw_plainly(*child, x + child->left, y + child->top, shown, out);
  SDL_SetClipRect(out.surface(), nullptr);
}

vcl::Bitmap drawn_plainly(const vcl::Form& f) {
  vcl::Bitmap out(vcl::Form::design_width, vcl::Form::design_height);
  draw_plainly(f.root(), 0, 0, {0, 0, vcl::Form::design_width, vcl::Form::design_height}, out);
  return out;
}

// Controls over one another, where a renderer that leaves out what lies
// under opaque controls could leave out too much: each case is drawn in full
// and, after every label's text changed, as damage, and compared with the
// plain drawing.
TEST(Render, OverlappingControlsGiveThePlainDrawing) {
  auto label = [](vcl::Form& f, const char* name, const char* parent, vcl::Rect r,
                  bool transparent) -> Control& {
    Control& l = f.add(Kind::Label, name, parent, r, sj("■□■□■□"));
    l.transparent = transparent;
    l.color = vcl::colors::yellow;
    l.font.color = vcl::colors::navy;
    return l;
  };
  auto panel = [](vcl::Form& f, const char* name, const char* parent, vcl::Rect r) -> Control& {
    Control& p = f.add(Kind::Panel, name, parent, r);
    p.color = vcl::colors::teal;
    return p;
  };
  struct Case {
    const char* what;
    std::function<void(vcl::Form&)> build;
  };
  const Case cases[] = {
      {"a label half under an opaque sibling",
       [&](vcl::Form& f) {
         label(f, "l", "", {20, 20, 90, 20}, false);
         panel(f, "p", "", {60, 10, 100, 40});
       }},
      {"a transparent label over a panel, partly under a later panel and a shape",
       [&](vcl::Form& f) {
         panel(f, "a", "", {10, 10, 150, 70});
         label(f, "l", "a", {5, 5, 120, 20}, true);
         panel(f, "b", "", {70, 20, 100, 60});
         f.add(Kind::Shape, "s", "", {0, 0, 60, 40}).font.color = vcl::colors::red;
       }},
      {"a child clipped by its parent covers only the part inside it",
       [&](vcl::Form& f) {
         label(f, "l", "", {0, 100, 200, 20}, false);
         panel(f, "p", "", {20, 90, 60, 25});
         panel(f, "c", "p", {10, 5, 300, 100});
       }},
      {"two siblings that cover a label together, and two with a column between them",
       [&](vcl::Form& f) {
         label(f, "under", "", {10, 150, 100, 20}, false);
         panel(f, "x", "", {0, 140, 60, 40});
         panel(f, "y", "", {60, 140, 60, 40});
         label(f, "seen", "", {10, 200, 100, 20}, false);
         panel(f, "x2", "", {0, 190, 59, 40});
         panel(f, "y2", "", {60, 190, 60, 40});
       }},
      {"an image whose picture is smaller than itself over a label",
       [&](vcl::Form& f) {
         label(f, "l", "", {200, 10, 100, 20}, false);
         Control& img = f.add(Kind::Image, "img", "", {190, 0, 60, 40});
         img.canvas().fill_rect({0, 0, 60, 40}, vcl::colors::red);
         img.picture.resize(30, 15);
       }},
      {"a picture and a text partly under panels drawn after them",
       [&](vcl::Form& f) {
         Control& img = f.add(Kind::Image, "img", "", {300, 100, 120, 60});
         img.canvas().fill_rect({0, 0, 120, 60}, vcl::colors::lime);
         img.canvas().fill_rect({10, 10, 100, 40}, vcl::colors::purple);
         label(f, "l", "", {290, 120, 150, 20}, true);
         panel(f, "p", "", {330, 90, 30, 100});
         panel(f, "q", "", {380, 130, 100, 10});
       }},
      {"a scaled picture cut by its parent, which may leave some of itself unpainted",
       [&](vcl::Form& f) {
         label(f, "l", "", {390, 195, 100, 30}, false);
         panel(f, "p", "", {400, 200, 80, 15});
         Control& img = f.add(Kind::Image, "img", "p", {5, 5, 60, 47});
         img.stretch = true;
         img.canvas().fill_rect({0, 0, 60, 47}, vcl::colors::lime);
         img.picture.resize(1, 1);
       }},
      {"a hidden panel covers nothing",
       [&](vcl::Form& f) {
         label(f, "l", "", {20, 20, 90, 20}, false);
         panel(f, "p", "", {0, 0, 200, 100}).visible = false;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vcl::Form f;
    c.build(f);
    vcl::Bitmap frame;
    vcl::render(f, frame);
    EXPECT_TRUE(same_pixels(frame, drawn_plainly(f)));
    vcl::Repainter r;
    vcl::Bitmap repainted;
    r.repaint(f, repainted);
    for (const auto& control : f.all())
      if (control->kind == Kind::Label) control->caption = sj("□■□■");
    ASSERT_TRUE(r.repaint(f, repainted));
    EXPECT_TRUE(same_pixels(repainted, drawn_plainly(f)));
  }
}

TEST(Bitmap, CopyRectStretchesMirrorsAndClips) {
  vcl::Bitmap src(4, 1);
  const vcl::Color cols[] = {vcl::colors::red, vcl::colors::lime, vcl::colors::blue,
                             vcl::colors::black};
  for (int x = 0; x < 4; ++x) src.set_pixel(x, 0, cols[x]);
  vcl::Bitmap dst(8, 2);
  dst.copy_rect({0, 0, 8, 2}, src, {0, 0, 4, 1});
  EXPECT_EQ(dst.pixel(0, 1), vcl::colors::red);
  EXPECT_EQ(dst.pixel(3, 0), vcl::colors::lime);
  EXPECT_EQ(dst.pixel(7, 1), vcl::colors::black);
  dst.copy_rect({4, 0, -4, 1}, src, {0, 0, 4, 1});  // mirrored
  EXPECT_EQ(dst.pixel(0, 0), vcl::colors::black);
  EXPECT_EQ(dst.pixel(3, 0), vcl::colors::red);
  dst.copy_rect({-100, -100, 1000, 1000}, src, {-5, -5, 50, 50});  // far outside: clipped
  dst.copy_rect({1, 0, 2, 1}, dst, {0, 0, 2, 1});  // overlapping copy within one bitmap
  EXPECT_EQ(dst.pixel(0, 1), dst.pixel(1, 1));
  vcl::Bitmap empty;
  empty.copy_rect({0, 0, 4, 4}, src, {0, 0, 4, 1});
  EXPECT_TRUE(empty.empty());
}

// Unstretched copies take whole rows; clipping and overlapping copies within
// one bitmap must come out as a pixel-by-pixel copy would.
TEST(Bitmap, UnstretchedCopiesClipAndOverlapRight) {
  auto pattern = [](int x, int y) {
    return vcl::Color{static_cast<std::uint8_t>(x * 13), static_cast<std::uint8_t>(y * 17), 99};
  };
  auto painted = [&] {
    vcl::Bitmap b(12, 10);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 12; ++x) b.set_pixel(x, y, pattern(x, y));
    return b;
  };
  struct Case {
    const char* what;
    vcl::Rect dst, src;
    bool same_bitmap;
  };
  const Case cases[] = {
      {"inside", {2, 3, 4, 4}, {5, 1, 4, 4}, false},
      {"left and top cut", {-2, -3, 6, 6}, {1, 1, 6, 6}, false},
      {"source edge cut", {0, 0, 8, 8}, {8, 6, 8, 8}, false},
      {"overlap down-right", {2, 2, 7, 6}, {0, 0, 7, 6}, true},
      {"overlap up-left", {0, 0, 7, 6}, {2, 3, 7, 6}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vcl::Bitmap src = painted(), dst = painted();
    if (c.same_bitmap) {
      dst.copy_rect(c.dst, dst, c.src);
    } else {
      dst.fill_rect({0, 0, 12, 10}, vcl::colors::white);
      dst.copy_rect(c.dst, src, c.src);
    }
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 12; ++x) {
        int sx = x - c.dst.x + c.src.x, sy = y - c.dst.y + c.src.y;
        bool inside = x >= c.dst.x && x < c.dst.x + c.dst.w && y >= c.dst.y &&
                      y < c.dst.y + c.dst.h && sx >= 0 && sx < 12 && sy >= 0 && sy < 10;
        vcl::Color want = inside          ? pattern(sx, sy)
                          : c.same_bitmap ? pattern(x, y)
                                          : vcl::colors::white;
        ASSERT_EQ(dst.pixel(x, y), want) << x << "," << y;
      }
  }
}

// ---------------------------------------------------------------- modal boxes

struct ModalWindow : Window {
  vcl::WindowModal modal{form, loop, vcl::sj("ミルフィオ５")};
  Control& under = form.add(Kind::Button, "under", "", {0, 0, 709, 380});
  int ticks = 0;
  ModalWindow() {
    form.add_timer("Timer2", 10, true).on_timer = [this] { ++ticks; };
  }
  Control& button(const char* caption_utf8) {
    for (const auto& c : form.all())
      if (c->kind == Kind::Button && c->visible && c->caption == sj(caption_utf8) &&
          c->parent == form.modal_root)
        return *c;
    throw std::runtime_error("no button");
  }
};

TEST(WindowModal, EnterSaysYesEscSaysNoAndTimersKeepRunning) {
  ModalWindow w;
  int under_clicks = 0;
  w.under.on_click = [&] { ++under_clicks; };
  using T = InputEvent::Type;
  // Clicks on the window behind the box do nothing; Enter answers Yes.
  feed(w.sys, {mouse(T::MouseDown, 5, 5), mouse(T::MouseUp, 5, 5), key_event(vcl::Key::Enter)});
  EXPECT_TRUE(w.modal.confirm(sj("初期化して最初からプレイ")));
  EXPECT_EQ(under_clicks, 0);
  EXPECT_EQ(w.form.modal_root, nullptr);

  feed(w.sys, {key_event(vcl::Key::Escape)});
  EXPECT_FALSE(w.modal.confirm("?"));

  // Nothing pressed for a while: the status timer still ran.
  w.ticks = 0;
  w.sys.queue_input(w.sys.now_ms() + 1000, key_event(vcl::Key::Enter));
  w.modal.message(sj("ＡＵＴＯセーブ完了\r\rまたね★"));
  EXPECT_GE(w.ticks, 99);
}

TEST(WindowModal, AQuitWhileABoxWaitsAnswersNoAndClosesAfterTheHandler) {
  ModalWindow w;
  std::vector<std::string> got;
  w.under.on_click = [&] {
    got.push_back(w.modal.confirm("?") ? "yes" : "no");
    got.push_back(w.modal.confirm("again?") ? "yes" : "no");  // no box while the quit waits
  };
  w.loop.on_quit = [&] {
    got.push_back("quit");
    return true;
  };
  InputEvent quit;
  quit.type = InputEvent::Type::Quit;
  using T = InputEvent::Type;
  feed(w.sys, {mouse(T::MouseDown, 5, 5), mouse(T::MouseUp, 5, 5), quit});
  w.loop.run();
  EXPECT_EQ(got, (std::vector<std::string>{"no", "no", "quit"}));
}

TEST(WindowModal, ButtonsAnswerAndTheBoxIsCaptionedWithTheTitle) {
  ModalWindow w;
  bool answer = true;
  std::string title;
  w.form.add_timer("clicker", 10, true).on_timer = [&] {
    if (!w.form.modal_root) return;
    title = w.form[w.form.modal_root->name + "_title"].caption;
    vcl::Rect r = vcl::Form::screen_rect(w.button("いいえ"));
    feed(w.sys, {mouse(InputEvent::Type::MouseDown, r.x + 3, r.y + 3),
                 mouse(InputEvent::Type::MouseUp, r.x + 3, r.y + 3)});
  };
  answer = w.modal.confirm("?");
  EXPECT_FALSE(answer);
  EXPECT_EQ(vcl::sjis_to_utf8(title), "ミルフィオ５");
}

}  // namespace

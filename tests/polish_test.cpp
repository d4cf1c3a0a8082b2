// What a new player meets first: a continue with no save, the middle dot,
// the labels at the panel's edges, the word break, the input method's open
// text, the keyboard, and the script tool's view of the window.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "app/headless_game.h"
#include "app/script.h"
#include "core/save_file.h"
#include "platform/headless.h"
#include "test_files.h"
#include "test_input.h"
#include "vcl/event_loop.h"
#include "vcl/fonts.h"
#include "vcl/render.h"
#include "vcl/window_modal.h"

namespace seirei {
namespace {

namespace fs = std::filesystem;
using vcl::InputEvent;

HeadlessGame& built(std::unique_ptr<HeadlessGame>& holder) {
  HeadlessOptions o;
  o.copy_from = HeadlessGame::built_game_dir();
  holder = std::make_unique<HeadlessGame>(o);
  return *holder;
}

void start_new_game(HeadlessGame& h) {
  h.answer(true);
  h.click("Button1");
  h.type("name_e", "ミオ");
  h.answer(true);
  h.click("Button63");
}

// ---------------------------------------------------------------- continue

TEST(Continue, WithNoSaveSaysSoAndStaysOnTheStartScreen) {
  std::unique_ptr<HeadlessGame> holder;
  HeadlessGame& h = built(holder);
  ASSERT_FALSE(fs::exists(h.g.save_path()));
  h.trace.lines.clear();
  h.click("Button39");
  EXPECT_TRUE(vcl::Form::showing(h.g.c("Button39")));
  EXPECT_FALSE(h.g.c("map_box").visible);
  EXPECT_EQ(h.trace.lines,
            (std::vector<std::string>{"se: ch0 off1.wav", "box: セーブデータがありません -> OK"}));
  EXPECT_EQ(h.g.my.lv, 0);  // nothing was loaded

  // With a save the hero comes back.
  tmy saved = h.g.my;
  saved.name = sj("ミオ");
  saved.lv = 7;
  testing_files::write_file(h.g.save_path(), save_text(saved));
  h.click("Button39");
  EXPECT_TRUE(h.g.c("map_box").visible);
  EXPECT_EQ(h.g.my.lv, 7);
}

// ---------------------------------------------------------------- text

const vcl::Font gothic_bold{vcl::Face::Gothic, 12, true, vcl::colors::black};

// The box around the inked pixels of a rendered block.
SDL_Rect ink(const vcl::TextBlock& b) {
  int x0 = b.w, y0 = b.h, x1 = -1, y1 = -1;
  SDL_Surface* s = b.surface.get();
  for (int y = 0; s && y < s->h; ++y) {
    const auto* row =
        reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x) {
      if ((row[x] >> 24) < 128) continue;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  }
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

TEST(Text, TheMiddleDotIsADotInEveryFaceNotADash) {
  for (vcl::Face face : {vcl::Face::Gothic, vcl::Face::PGothic, vcl::Face::Mincho}) {
    for (bool bold : {false, true}) {
      SCOPED_TRACE(static_cast<int>(face) * 2 + bold);
      vcl::Font f{face, 12, bold, vcl::colors::black};
      vcl::TextBlock dot = vcl::fonts().block(sj("・"), f);
      SDL_Rect r = ink(dot);
      ASSERT_GT(r.w, 0);
      EXPECT_GE(r.h, 2);                               // a dash is one row high
      EXPECT_LE(r.w, r.h + 1);                         // and wider than high
      EXPECT_NEAR(r.x + r.w / 2.0, dot.w / 2.0, 1.5);  // centred in its cell
      // Between other characters too.
      vcl::TextBlock line = vcl::fonts().block(sj("作・絵"), f);
      const int from = vcl::fonts().block(sj("作"), f).w, to = vcl::fonts().block(sj("作・"), f).w;
      int rows = 0;
      for (int y = 0; y < line.h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(
            static_cast<const Uint8*>(line.surface->pixels) + y * line.surface->pitch);
        bool inked = false;
        for (int x = from + 1; x < to - 1; ++x) inked |= (row[x] >> 24) >= 128;
        rows += inked;
      }
      EXPECT_GE(rows, 2);
    }
  }
}

TEST(Text, AWrappedLineNeverStartsWithAClosingMark) {
  struct Case {
    const char* text;
    int width_chars;  // the wrap width in full-width cells
  };
  // Each closing mark falls just after a full line.
  const Case cases[] = {
      {"あいうえおかきくけこ。さしすせそ", 10}, {"あいうえおかきくけこ、さしすせそ", 10},
      {"あいうえおかきくけこ」さしすせそ", 10}, {"あいうえおかきくけこ。」さしすせ", 10},
      {"あいうえおかきくけこ！？さしすせ", 10}, {"アイウエオカキクケコーサシスセソ", 10},
      {"あいうえおかきくけこっさしすせそ", 10}, {"アイウエオカキクケコャサシスセソ", 10},
      {"あいうえおかきくけこ）さしすせそ", 10}, {"あいうえおかきくけこ』さしすせそ", 10},
  };
  const vcl::Font f{vcl::Face::Gothic, 12, false, vcl::colors::black};
  const int cell = vcl::fonts().block(sj("あ"), f).w;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto lines = vcl::fonts().lines(sj(c.text), f, cell * c.width_chars);
    ASSERT_GE(lines.size(), 2u);
    std::string joined;
    for (const auto& l : lines) {
      joined += l;
      for (const char* mark : {"。", "、", "」", "』", "）", "！", "？", "ー", "っ", "ャ"})
        EXPECT_FALSE(l.starts_with(mark)) << l;
    }
    EXPECT_EQ(joined, c.text);  // nothing lost or doubled
    EXPECT_EQ(lines[0].size(),
              std::string("あいうえおかきくけ").size());  // one character carried down
  }
  // A line of closing marks alone still breaks somewhere.
  auto marks = vcl::fonts().lines(sj("。。。。。。。。。。。。"), f, cell * 5);
  EXPECT_GE(marks.size(), 2u);
}

// A text typed a few bytes a step (half a character at times) is laid out
// going on from the step before: every step's block is the one a fresh
// layout of that prefix gives, pixel for pixel, closing marks, ASCII words,
// CR LF, the middle dot and bytes that do not decode included, with and
// without a height limit.
TEST(Text, TypingStepByStepDrawsWhatAFreshLayoutDraws) {
  const char* texts[] = {
      "あいうえおかきくけこ。さしすせそたちつてと、なにぬねのはひふへほ」まみむめも",
      "ゴブリンの攻撃！ Hero takes 12 damage points and falls back. つづく",
      "一行目\r\n二行目はすこし長くて折り返されるかもしれない\r三行目\n\n五行目・中黒",
      "ｼｭｰﾃｨﾝｸﾞ･ﾌﾗﾜｰの矢が放たれた！っ！ャ。",
  };
  const vcl::Font f{vcl::Face::PGothic, 12, true, vcl::colors::white};
  struct Shape {
    int max_height;
    vcl::Align align;
  };
  std::vector<std::string> sjis_texts;
  for (const char* text : texts) sjis_texts.push_back(sj(text));
  // Bytes that do not decode: lead bytes without a partner or before a byte
  // that cannot follow them, bytes no character starts with.
  sjis_texts.push_back(sj("あい") + "\x82\x7F\x81" + sj("う") + "\xA0\xFD\x82" + sj("えお") +
                       "\x81");
  for (const std::string& sjis : sjis_texts) {
    const std::string text = base::sjis_to_utf8(sjis);
    std::vector<std::string> steps;
    // A byte a step: every cut, the ones between CR and LF and inside a character too.
    for (std::size_t k = 0; k <= sjis.size(); ++k) steps.push_back(sjis.substr(0, k));
    for (Shape shape :
         {Shape{0, vcl::Align::Left}, Shape{30, vcl::Align::Left}, Shape{0, vcl::Align::Center}}) {
      SCOPED_TRACE(std::string(text) + " / " + std::to_string(shape.max_height));
      vcl::Fonts typed, fresh;
      // Typed twice: the second time the cache has the first steps, and
      // typing goes on from the last of those.
      for (std::size_t j = 0; j < 2 * steps.size(); ++j) {
        const std::size_t i = j % steps.size();
        const vcl::TextBlock b = typed.block(steps[i], f, 90, shape.align, shape.max_height);
        // Another text in between (never the same: a cached one would not
        // count): the fresh layout never goes on from a step.
        fresh.block(sj("べつ") + std::to_string(i), f, 91);
        const vcl::TextBlock want = fresh.block(steps[i], f, 90, shape.align, shape.max_height);
        ASSERT_EQ(b.w, want.w) << "step " << i;
        ASSERT_EQ(b.h, want.h) << "step " << i;
        ASSERT_EQ(b.right_bearing, want.right_bearing) << "step " << i;
        ASSERT_EQ(!b.surface, !want.surface) << "step " << i;
        if (!b.surface) continue;
        ASSERT_EQ(b.surface->h, want.surface->h) << "step " << i;
        for (int y = 0; y < b.surface->h; ++y)
          ASSERT_EQ(
              std::memcmp(static_cast<const char*>(b.surface->pixels) + y * b.surface->pitch,
                          static_cast<const char*>(want.surface->pixels) + y * want.surface->pitch,
                          static_cast<std::size_t>(b.w) * 4),
              0)
              << "step " << i << ", row " << y;
      }
    }
  }
}

// Long texts shown one after another (a save's long name, the help) keep
// no more pictures in the cache than its bound, and the last ones are found.
TEST(Text, TheCacheKeepsABoundedSizeOfPictures) {
  vcl::Fonts fonts;
  const vcl::Font f{vcl::Face::Gothic, 13, true, vcl::colors::white};
  std::string text;
  while (text.size() < 4000) text += sj("あいうえお、かきくけこ。");
  std::size_t most = 0;
  for (int i = 0; i < 200; ++i) {
    fonts.block(std::to_string(i) + text, f, 400);
    most = std::max(most, fonts.cached_bytes());
  }
  EXPECT_GT(most, vcl::Fonts::cache_bytes / 2);
  EXPECT_LE(most, vcl::Fonts::cache_bytes);
  const std::size_t renders = fonts.renders();
  fonts.block("199" + text, f, 400);
  EXPECT_EQ(fonts.renders(), renders);
}

TEST(Text, WrappingALongTextTakesTimeInProportionToIt) {
  // A save's 100 000-byte name in the word-wrapped panel label.
  std::string text;
  while (text.size() < 100000) text += sj("あいうえお、かきくけこ。ABC def ");
  const vcl::Font f{vcl::Face::Gothic, 13, true, vcl::colors::white};
  auto start = std::chrono::steady_clock::now();
  vcl::TextBlock b = vcl::fonts().block(text, f, 189);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GT(b.h, 1000);
  EXPECT_LT(seconds, 3.0);  // measuring the whole rest for every line took half a minute
  auto lines = vcl::fonts().lines(text.substr(0, 2000), f, 189);
  ASSERT_GT(lines.size(), 10u);
  for (const auto& l : lines) EXPECT_LE(vcl::fonts().block(*vcl::utf8_to_sjis(l), f).w, 189) << l;
}

}  // namespace
}  // namespace seirei

namespace seirei {
namespace {

// ---------------------------------------------------------------- the edit box

TEST(EditBox, TheOpenCompositionLooksLikeCommittedTextUnderlined) {
  auto draw = [](const char* caption, const char* composition) {
    vcl::Form form;
    form.root().font = {vcl::Face::PGothic, 12, true, vcl::colors::black};
    vcl::Control& e = form.add(vcl::Kind::Edit, "e", "", {10, 10, 161, 24});
    e.caption = sj(caption);
    e.composition = composition;
    vcl::Bitmap frame;
    vcl::render(form, frame);
    return frame;
  };
  vcl::Bitmap committed = draw("山かわ", ""), open = draw("山", "かわ");
  const int lh = vcl::fonts().line_height({vcl::Face::PGothic, 12, true, vcl::colors::black});
  const int y0 = 10 + (24 - lh) / 2;
  int differ = 0, underline = 0;
  for (int y = 10; y < 34; ++y)
    for (int x = 10; x < 171; ++x) {
      if (committed.pixel(x, y) == open.pixel(x, y)) continue;
      if (y == y0 + lh + 1) {
        ++underline;
      } else {
        ++differ;
      }
    }
  EXPECT_EQ(differ, 0);  // the same face, weight and place as committed text
  EXPECT_GT(underline, 10);
}

}  // namespace
}  // namespace seirei

namespace seirei {
namespace {

// ---------------------------------------------------------------- the input method

InputEvent text_event(InputEvent::Type type, const char* utf8) {
  InputEvent e;
  e.type = type;
  e.text = utf8;
  return e;
}

TEST(InputMethod, ClickingOkWhileComposingCommitsTheOpenTextFirst) {
  std::unique_ptr<HeadlessGame> holder;
  HeadlessGame& h = built(holder);
  h.answer(true);
  h.click("Button1");
  h.g.c("name_e").caption.clear();
  h.click("name_e");
  EXPECT_TRUE(h.sys.text_input);
  h.input(text_event(InputEvent::Type::TextInput, "山"));
  h.input(text_event(InputEvent::Type::TextEditing, "かわ"));
  h.trace.lines.clear();
  h.answer(true);
  h.click("Button63");
  EXPECT_NE(
      std::find(h.trace.lines.begin(), h.trace.lines.end(), "box: 「山かわ」：いいですか？ -> yes"),
      h.trace.lines.end());
  EXPECT_EQ(h.g.my.name, sj("山かわ"));
  EXPECT_FALSE(h.sys.text_input);
  // The input method sending the same text once more after the focus left adds nothing.
  h.input(text_event(InputEvent::Type::TextInput, "かわ"));
  EXPECT_EQ(h.g.c("name_e").caption, sj("山かわ"));
}

TEST(InputMethod, TheNameBoxRefusesControlCharactersAndKeepsItsTenBytes) {
  std::unique_ptr<HeadlessGame> holder;
  HeadlessGame& h = built(holder);
  h.answer(true);
  h.click("Button1");
  vcl::Control& name = h.g.c("name_e");
  const struct {
    const char* typed;
    const char* kept;
  } cases[] = {
      {"ミ\tオ", "ミオ"},
      {"\x1b"
       "ab\r\n\x7f",
       "ab"},
      {"あいうえおか", "あいうえお"},  // ten bytes
      {"ｱｲｳｴｵｶｷｸｹｺｻ", "ｱｲｳｴｵｶｷｸｹｺ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kept);
    name.caption.clear();
    h.type("name_e", c.typed);
    EXPECT_EQ(name.caption, sj(c.kept));
  }
  // A NUL inside the text that does arrive.
  name.caption.clear();
  h.type("name_e", std::string("ミ\0オ", 7));
  EXPECT_EQ(name.caption, sj("ミオ"));
}

// ---------------------------------------------------------------- the keyboard

TEST(Keyboard, TabMovesTheFocusInBuildOrderAndSpaceOrEnterPresses) {
  std::unique_ptr<HeadlessGame> holder;
  HeadlessGame& h = built(holder);
  EXPECT_EQ(h.g.form.focus(), nullptr);
  h.key(vcl::Key::Tab);
  EXPECT_EQ(h.g.form.focus(), &h.g.c("Button39"));
  EXPECT_TRUE(h.g.form.focus_cues());
  h.key(vcl::Key::Tab);
  EXPECT_EQ(h.g.form.focus(), &h.g.c("Button1"));
  h.key(vcl::Key::Tab);
  EXPECT_EQ(h.g.form.focus(), &h.g.c("BitBtn7"));
  h.key(vcl::Key::Tab);  // round again: the start screen has three buttons showing
  EXPECT_EQ(h.g.form.focus(), &h.g.c("Button39"));
  h.key(vcl::Key::Tab, true);
  EXPECT_EQ(h.g.form.focus(), &h.g.c("BitBtn7"));
  h.key(vcl::Key::Tab, true);
  EXPECT_EQ(h.g.form.focus(), &h.g.c("Button1"));

  h.answer(true);
  h.key(vcl::Key::Space);  // 初期化して最初からプレイ
  ASSERT_TRUE(h.g.c("name_box").visible);
  // The name box's controls, the edit box among them, in the order they were built.
  std::vector<std::string> order;
  for (int i = 0; i < 5; ++i) {
    h.key(vcl::Key::Tab);
    order.push_back(h.g.form.focus() ? h.g.form.focus()->name : "-");
  }
  EXPECT_EQ(order,
            (std::vector<std::string>{"name_e", "Button64", "Button65", "Button63", "Button82"}));
  EXPECT_FALSE(h.sys.text_input);  // on while the edit box has the focus only
  // On through the bonus-point buttons and round to the edit box: Enter there presses nothing.
  for (int i = 0; i < 40 && h.g.form.focus() != &h.g.c("name_e"); ++i) h.key(vcl::Key::Tab);
  ASSERT_EQ(h.g.form.focus(), &h.g.c("name_e"));
  EXPECT_TRUE(h.sys.text_input);
  h.input(text_event(InputEvent::Type::TextInput, "ミオ"));
  h.key(vcl::Key::Enter);
  EXPECT_TRUE(h.g.c("name_box").visible);
  for (int i = 0; i < 3; ++i) h.key(vcl::Key::Tab);
  ASSERT_EQ(h.g.form.focus(), &h.g.c("Button63"));
  h.answer(true);
  h.key(vcl::Key::Enter);
  EXPECT_TRUE(h.g.c("map_box").visible);
  EXPECT_EQ(h.g.my.name, sj("ミオ"));
  h.wait(30);
  // A hidden or disabled button is passed over.
  h.g.c("map2").enabled = false;
  std::vector<std::string> map_order;
  for (int i = 0; i < 4; ++i) {
    h.key(vcl::Key::Tab);
    map_order.push_back(h.g.form.focus()->name);
  }
  EXPECT_EQ(std::count(map_order.begin(), map_order.end(), "map2"), 0);
  EXPECT_EQ(std::count(map_order.begin(), map_order.end(), "Button1"), 0);
}

}  // namespace
}  // namespace seirei

namespace seirei {
namespace {

// ---------------------------------------------------------------- the window's boxes

using testing_input::feed;
using testing_input::key_event;

TEST(WindowBoxes, AnswerTheirKeysAndGiveTheFocusBack) {
  platform::HeadlessPlatform sys;
  vcl::Form form;
  vcl::EventLoop loop{sys, form};
  vcl::WindowModal modal{form, loop, sj("ミルフィオ５")};
  vcl::Control& edit = form.add(vcl::Kind::Edit, "edit", "", {10, 10, 100, 24});
  form.set_focus(&edit);
  edit.composition = "かわ";

  using K = vcl::Key;
  struct Case {
    const char* keys;
    std::vector<InputEvent> events;
    bool yes;
  };
  const Case cases[] = {
      {"Y", {key_event(K::Y)}, true},
      {"N", {key_event(K::N)}, false},
      {"Enter", {key_event(K::Enter)}, true},
      {"Esc", {key_event(K::Escape)}, false},
      {"Space", {key_event(K::Space)}, true},
      {"Tab Enter", {key_event(K::Tab), key_event(K::Enter)}, false},  // onto いいえ
      {"Tab Tab Space", {key_event(K::Tab), key_event(K::Tab), key_event(K::Space)}, true},
      {"Shift+Tab Enter", {key_event(K::Tab, true), key_event(K::Enter)}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    for (const InputEvent& e : c.events) sys.queue_input(sys.now_ms(), e);
    EXPECT_EQ(modal.confirm(sj("いいですか？")), c.yes);
    // The box took the focus (the open text went into the edit box first) and gave it back.
    EXPECT_EQ(form.focus(), &edit);
    EXPECT_TRUE(sys.text_input);
  }
  EXPECT_EQ(edit.caption, sj("かわ"));
  EXPECT_TRUE(edit.composition.empty());

  // A message box: Y and N are not its keys; Esc answers it.
  feed(sys, {key_event(K::Y), key_event(K::N), key_event(K::Escape)});
  modal.message(sj("セーブデータがありません"));
  EXPECT_FALSE(sys.input_queued());
}

}  // namespace
}  // namespace seirei

namespace seirei {
namespace {

// ---------------------------------------------------------------- the script tool

struct ScriptRun {
  int status;
  std::string out, err;
};

ScriptRun run(const std::string& scenario) {
  std::istringstream in(scenario);
  std::ostringstream out, err;
  int status = run_script(in, "t.txt", out, err);
  return {status, out.str(), err.str()};
}

const std::string new_game =
    "answer yes\nclick Button1\ntype name_e ミオ\nanswer yes\nclick Button63\n";

TEST(ScriptTool, ControlsListsWhatShowsWithItsPlaceAndWhatCoversIt) {
  ScriptRun r = run("controls\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\nButton39  コンティニュー  252,184 200×33\n"), std::string::npos) << r.out;
  // The status labels as the first frame has them, refreshed.
  EXPECT_NE(r.out.find("\nstate_l2  0円  600,360 105×17  (under start_box)\n"), std::string::npos);
  EXPECT_EQ(r.out.find("Button63"), std::string::npos);  // the name entry is hidden
}

TEST(ScriptTool, ReachesControlsOnlyThroughTheHitTest) {
  const struct {
    const char* scenario;
    const char* err;
  } cases[] = {
      {"click BitBtn3\n", "t.txt:1: BitBtn3 is covered by start_box"},
      {"move state_l\n", "t.txt:1: state_l is covered by start_box"},
      {"answer yes\nclick Button1\nclick Button39\n", "t.txt:3: Button39 is covered by Button64"},
      {"down mark\n", "t.txt:1: mark is covered by mark2"},
      {"pick Button39 x\n", "t.txt:1: Button39 is not a list box"},
      {"repeat 2\n", "t.txt:1: repeat takes a count and a command"},
      {"repeat -1 wait 10\n", "t.txt:1: repeat takes a count from 0 to 1000000"},
      {"repeat 2 frob\n", "t.txt:1: unknown command: frob"},
      {"repeat 9 repeat 9 wait 1\n", "t.txt:1: repeat cannot repeat a repeat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scenario);
    ScriptRun r = run(c.scenario);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
}

TEST(ScriptTool, ClickPassesOverATechniqueAndRepeatWalks) {
  // Pointing at a technique is what picks it: click alone does that now.
  ScriptRun r = run(new_game +
                    "click map2\nrandom 20 20 20\nrepeat 3 click Button27\n"
                    "dump\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"pos\":4"), std::string::npos);  // entering is the first kilometre

  std::unique_ptr<HeadlessGame> holder;
  HeadlessGame& h = built(holder);
  start_new_game(h);
  h.g.c("map_box").visible = false;
  h.g.c("battle_box").visible = true;
  h.g.c("w_box").visible = true;
  h.g.c("w1").visible = true;
  h.g.w.waza_no = 0;
  h.g.c("w1").on_click = nullptr;  // the technique's own effect does not matter here
  h.click("w1");
  EXPECT_EQ(h.g.w.waza_no, 1);
}

TEST(ScriptTool, PickPressesOnTheLineOfAListBox) {
  std::unique_ptr<HeadlessGame> holder;
  HeadlessGame& h = built(holder);
  start_new_game(h);
  vcl::Control& list = h.g.form.add(vcl::Kind::ListBox, "test_list", "", {560, 60, 140, 40});
  for (const char* line : {"やくそう", "どくけし", "星のかけら", "ミルク", "パン", "ケーキ"})
    list.items.push_back(sj(line));
  std::vector<int> downs;
  list.on_mouse_down = [&](int, int) { downs.push_back(list.item_index); };
  h.pick("test_list", "ケーキ");  // below the lines in view: scrolled down to first
  EXPECT_EQ(list.item_index, 5);
  // The list keeps its selection in view: the scroll bar cannot take it
  // away from ケーキ, so a line above is out of the mouse's reach.
  EXPECT_THROW(h.pick("test_list", "やくそう"), std::runtime_error);
  list.item_index = -1;             // the game clears the selection, as when it fills a list afresh
  h.pick("test_list", "どくけし");  // above the lines in view: scrolled up to first
  EXPECT_EQ(list.item_index, 1);
  EXPECT_EQ(downs, (std::vector<int>{5, 1}));
  try {
    h.pick("test_list", "つるぎ");
    ADD_FAILURE() << "an unknown line was picked";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "test_list has no line つるぎ");
  }
}

}  // namespace
}  // namespace seirei

namespace seirei {
namespace {

TEST(Keyboard, TheFocusedButtonShowsItsDottedRectangleOnceTheKeyboardIsUsed) {
  vcl::Form form;
  vcl::Control& b = form.add(vcl::Kind::Button, "b", "", {20, 20, 75, 25}, "OK");
  auto dotted = [&] {
    vcl::Bitmap frame;
    vcl::render(form, frame);
    // Every other pixel along the top of the rectangle four pixels inside.
    return frame.pixel(24, 24) == vcl::colors::black && frame.pixel(25, 24) != vcl::colors::black &&
           frame.pixel(26, 24) == vcl::colors::black;
  };
  form.set_focus(&b);  // a click gives the focus without the cue
  EXPECT_FALSE(dotted());
  form.dispatch(key_event(vcl::Key::Tab));
  EXPECT_EQ(form.focus(), &b);
  EXPECT_TRUE(dotted());
  form.set_focus(nullptr);
  EXPECT_FALSE(dotted());
}

}  // namespace
}  // namespace seirei

namespace seirei {
namespace {

TEST(Text, NoLineOfTheHelpStartsWithAClosingMark) {
  std::unique_ptr<HeadlessGame> holder;
  HeadlessGame& h = built(holder);
  start_new_game(h);
  h.click("BitBtn3");
  int wrapped = 0;
  for (const auto& c : h.g.form.all()) {
    if (!c->word_wrap || !vcl::Form::showing(*c) || c->parent != &h.g.c("help_box")) continue;
    ++wrapped;
    auto lines = vcl::fonts().lines(c->caption, c->font, c->width);
    for (std::size_t i = 1; i < lines.size(); ++i)
      for (const char* mark : {"。", "、", "」", "』", "）", "！", "？", "ー", "ょ", "っ"})
        EXPECT_FALSE(lines[i].starts_with(mark)) << c->name << ": " << lines[i];
  }
  EXPECT_GE(wrapped, 5);
}

}  // namespace
}  // namespace seirei

// What a new player meets first: a continue with no save, the middle dot,
// the labels at the panel's edges, the word break, the input method's open
// text, the keyboard, and the script tool's view of the window.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/headless_game.h"
#include "app/script.h"
#include "core/save_file.h"
#include "vcl/fonts.h"
#include "vcl/render.h"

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
  std::ofstream(h.g.save_path(), std::ios::binary) << save_text(saved);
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
      if (y == y0 + lh - 1) {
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

// The opening scroll on the virtual clock: when its lines appear, how it ends
// by "end" or by a click, and that it leaves the record alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/headless_game.h"
#include "app/main_window.h"
#include "test_files.h"
#include "test_pixels.h"

namespace seirei {
namespace {

using testing_pixels::same_pixels;

using testing_files::read_file;

struct Opening : ::testing::Test {
  HeadlessGame h;
  Game& g = h.g;

  // Rows 1.. of open.dat, in UTF-8; row 0 stays empty as the file has it.
  void rows(std::initializer_list<const char*> lines) {
    int i = 1;
    for (const char* l : lines) g.tab.open_text[i++] = sj(l);
  }
  bool shows(std::string_view name) { return vcl::Form::showing(g.c(name)); }
  // Some glyph pixel in the rows where the newest line is drawn (and just above).
  bool text_near_bottom() {
    const vcl::Bitmap& pic = g.c("open_cg").picture;
    for (int y = 300; y < 360; ++y)
      for (int x = 0; x < 690; ++x)
        if (pic.pixel(x, y).r > 128) return true;
    return false;
  }
  bool last_bgm_is(std::string_view file) {
    for (auto it = h.trace.lines.rbegin(); it != h.trace.lines.rend(); ++it)
      if (it->rfind("bgm: ", 0) == 0) return *it == "bgm: " + std::string(file);
    return false;
  }
};

TEST_F(Opening, FirstLineAtTick31ThenEveryThirtyUntilEnd) {
  rows({"一行目", "二行目", "三行目", "end"});
  h.click("BitBtn7");
  EXPECT_EQ(h.trace.lines.back(), "bgm: rise4.mid");
  EXPECT_TRUE(shows("open_cg"));
  EXPECT_FALSE(shows("start_box"));
  EXPECT_EQ(g.c("open_cg").picture.pixel(345, 180), vcl::colors::black);

  h.wait(300);  // 30 ticks: the picture has only moved
  EXPECT_EQ(g.w.open_line, 0);
  EXPECT_EQ(g.w.open_tick, 30);
  EXPECT_FALSE(text_near_bottom());
  h.wait(10);  // tick 31
  EXPECT_EQ(g.w.open_line, 1);
  EXPECT_EQ(g.w.open_tick, 1);
  EXPECT_TRUE(text_near_bottom());

  h.wait(290);
  EXPECT_EQ(g.w.open_line, 1);
  h.wait(10);  // tick 61
  EXPECT_EQ(g.w.open_line, 2);
  h.wait(300);
  EXPECT_EQ(g.w.open_line, 3);
  EXPECT_TRUE(shows("open_box"));

  h.trace.lines.clear();
  h.wait(300);  // row 4 is "end"
  EXPECT_TRUE(shows("start_box"));
  EXPECT_FALSE(shows("open_box"));
  EXPECT_FALSE(g.timer("Timer6").enabled);
  EXPECT_EQ(g.w.open_line, 0);
  EXPECT_EQ(g.w.open_tick, 0);
  EXPECT_EQ(h.trace.lines, (std::vector<std::string>{"se: ch0 1.wav", "bgm: claping.mid"}));
}

// The scroll as a plain stretch: rows 1..359 onto -2..358, each destination
// row taking the source row under its centre, read from the picture before
// the tick.
vcl::Bitmap scrolled(const vcl::Bitmap& before) {
  vcl::Bitmap after = before;
  for (int y = 0; y <= 358; ++y) {
    const int from = 1 + static_cast<int>((2LL * (y + 2) + 1) * 359 / (2 * 361));
    for (int x = 0; x < 690; ++x) after.set_pixel(x, y, before.pixel(x, from));
  }
  return after;
}

// Each tick moves the picture as the plain stretch would, also while lines
// of text are on their way up and one has just been drawn below them.
TEST_F(Opening, EveryTickScrollsAsThePlainStretch) {
  rows({"一行目のことば", "二行目", "三行目はすこしながい", "end"});
  h.click("BitBtn7");
  const vcl::Bitmap& pic = g.c("open_cg").picture;
  int compared = 0;
  for (int tick = 1; tick <= 100; ++tick) {
    const vcl::Bitmap before = pic;
    const int line = g.w.open_line;
    h.wait(10);
    if (g.w.open_line != line) continue;       // a new line was drawn over the scroll
    if (tick % 7 != 0 && tick < 95) continue;  // a pixel-by-pixel look costs; some ticks suffice
    ASSERT_TRUE(same_pixels(pic, scrolled(before))) << "tick " << tick;
    ++compared;
  }
  EXPECT_GE(compared, 15);
}

TEST_F(Opening, EndInRowOneShowsNothingAndReturnsAfter31Ticks) {
  rows({"end"});
  h.click("BitBtn7");
  h.wait(300);
  EXPECT_TRUE(shows("open_box"));
  h.wait(10);
  EXPECT_TRUE(shows("start_box"));
  EXPECT_FALSE(shows("open_box"));
  EXPECT_TRUE(last_bgm_is("claping.mid"));
  EXPECT_FALSE(text_near_bottom());
}

TEST_F(Opening, AClickReturnsAtOnce) {
  rows({"一行目", "二行目", "end"});
  h.click("BitBtn7");
  h.wait(450);
  h.trace.lines.clear();
  h.click("open_cg");
  EXPECT_TRUE(shows("start_box"));
  EXPECT_FALSE(shows("open_box"));
  EXPECT_FALSE(g.timer("Timer6").enabled);
  EXPECT_EQ(g.w.open_tick, 0);
  EXPECT_EQ(h.trace.lines, (std::vector<std::string>{"se: ch0 1.wav", "bgm: claping.mid"}));

  // The next opening starts from row 1 again.
  h.click("BitBtn7");
  h.wait(310);
  EXPECT_EQ(g.w.open_line, 1);
}

TEST_F(Opening, WithoutEndItStopsAfterTheLastRow) {
  for (int i = 1; i <= 255; ++i) g.tab.open_text[i] = "x";
  h.click("BitBtn7");
  h.wait(310);
  g.w.open_line = 250;  // as if rows 2..250 had scrolled by too
  h.wait(5 * 300);
  EXPECT_EQ(g.w.open_line, 255);
  EXPECT_TRUE(shows("open_box"));
  h.wait(300);
  EXPECT_TRUE(shows("start_box"));
  EXPECT_FALSE(g.timer("Timer6").enabled);
  EXPECT_EQ(g.w.open_line, 0);
  EXPECT_TRUE(last_bgm_is("claping.mid"));
}

TEST_F(Opening, ChangesNoRecordAndClosingDuringItDoesNotSave) {
  g.my.money = 77;
  g.my.star = 5;
  const auto flags = g.my.flag;
  const std::string saved_before = read_file(g.save_path());
  rows({"一行目", "end"});
  h.click("BitBtn7");
  h.wait(200);
  h.close();
  EXPECT_TRUE(h.closed);
  EXPECT_EQ(h.modal.boxes, 0);  // no auto-save box
  EXPECT_EQ(read_file(g.save_path()), saved_before);
  EXPECT_EQ(g.my.money, 77);
  EXPECT_EQ(g.my.star, 5);
  EXPECT_EQ(g.my.flag, flags);
}

}  // namespace
}  // namespace seirei

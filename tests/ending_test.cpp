// The ending screen: what it holds before the last boss falls, and what the
// clear puts into it.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/headless_game.h"
#include "battle/battle_end.h"

namespace seirei {
namespace {

TEST(Ending, ThePortraitKeepsTheFormsPictureWhenTheEndingsFileIsMissing) {
  HeadlessOptions o;
  o.copy_from = HeadlessGame::built_game_dir();
  HeadlessGame h(o);
  Game& g = h.g;
  vcl::Control& portrait = g.c("end_cg2");
  ASSERT_FALSE(portrait.picture.empty());  // the empty painting frame
  const int w = portrait.picture.width(), ht = portrait.picture.height();
  std::filesystem::remove(g.cg_path("pic2.bmp"));

  g.my.speed = 0;
  g.w.boss_fight = 1;
  g.d.dest = 7;
  g.rng.queue(2);
  battle_end(g);
  h.wait(20);
  EXPECT_TRUE(vcl::Form::showing(g.c("end_box")));
  EXPECT_EQ(portrait.picture.width(), w);
  EXPECT_EQ(portrait.picture.height(), ht);
  EXPECT_EQ(vcl::sjis_to_utf8(g.c("end_l").caption).rfind("ラアラ・スターダンス：", 0), 0u);

  // White text on the box's own colour, the window's.
  const vcl::Control& text = g.c("end_l");
  EXPECT_EQ(text.font.color, vcl::colors::white);
  EXPECT_FALSE(text.transparent);
  EXPECT_EQ(text.color, vcl::colors::window_bg);
}

}  // namespace
}  // namespace seirei

// A whole game played by clicks on the headless game with the real content:
// a new game, the first dungeon walked and its boss beaten.
#include <gtest/gtest.h>

#include "app/headless_game.h"
#include "test_play.h"

namespace seirei {
namespace {

using testing_play::showing;

// Plays like a patient beginner: disarm what glows red, search what glows
// white, attack the first enemy with the first technique, accept every
// spirit offer, walk on otherwise.
void play_one_step(HeadlessGame& h) {
  while (h.modal.answers.size() < 4) h.answer(true);
  if (showing(h, "map_box")) {
    h.click("map2");
  } else if (showing(h, "e_who_box")) {
    for (const char* e : {"e1", "e2", "e3", "e4"})
      if (showing(h, e)) {
        h.click(e);
        return;
      }
    h.click("Button8");
  } else if (showing(h, "battle_box")) {
    h.click("w1_b");
    h.move("w1");
    h.click("w1");
  } else if (showing(h, "danjyon_box")) {
    for (const char* b : {"wana_b", "sira_b", "sira2_b", "d_wana_b"})
      if (showing(h, b)) {
        h.click(b);
        return;
      }
    h.click("Button27");
  } else {
    FAIL() << "no screen to play on";
  }
}

TEST(Playthrough, NewGameToTheFirstBoss) {
  HeadlessOptions o;
  o.copy_from = HeadlessGame::built_game_dir();
  HeadlessGame h(o);
  h.g.rng.seed(2024);
  h.answer(true);
  h.click("Button1");
  h.type("name_e", "ミオ");
  h.answer(true);
  h.click("Button63");
  ASSERT_TRUE(showing(h, "map_box"));
  ASSERT_TRUE(showing(h, "map2"));

  const testing_play::Run run = testing_play::play_to_first_boss(h, [&] { play_one_step(h); });
  EXPECT_EQ(h.g.my.flag[203], 1) << "after " << run.steps << " steps and " << run.battles
                                 << " battles";
  EXPECT_TRUE(run.met_boss);
  EXPECT_GT(run.battles, 1);
  RecordProperty("steps", run.steps);
  RecordProperty("battles", run.battles);
  RecordProperty("deaths", h.g.my.die);
  // Back on the map, with the next dungeon open.
  h.wait(20);
  EXPECT_TRUE(showing(h, "map_box"));
  EXPECT_TRUE(showing(h, "map3"));

  // Playing saved: closing writes the save and says goodbye.
  h.close();
  EXPECT_TRUE(h.closed);
  EXPECT_EQ(h.trace.lines.back(), "box: ＡＵＴＯセーブ完了\\r\\rまたね★ -> OK");
}

}  // namespace
}  // namespace seirei

// Golden pictures of screens rendered headless with the built content. A
// difference writes the actual picture beside the expected one; run with
// SEIREI_UPDATE_GOLDEN=1 to bless a change made on purpose.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "app/headless_game.h"

namespace seirei {
namespace {

namespace fs = std::filesystem;

struct Golden {
  const char* name;
  std::function<void(HeadlessGame&)> steps;
};

const fs::path golden_dir = fs::path(SEIREI_SOURCE_DIR) / "tests" / "golden";

// Share of pixels that differ by more than a little in any channel.
double difference(SDL_Surface* a, SDL_Surface* b) {
  if (a->w != b->w || a->h != b->h) return 1.0;
  SDL_Surface* ca = SDL_ConvertSurfaceFormat(a, SDL_PIXELFORMAT_RGB888, 0);
  SDL_Surface* cb = SDL_ConvertSurfaceFormat(b, SDL_PIXELFORMAT_RGB888, 0);
  long differ = 0;
  for (int y = 0; y < a->h; ++y) {
    auto* ra =
        reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(ca->pixels) + y * ca->pitch);
    auto* rb =
        reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(cb->pixels) + y * cb->pitch);
    for (int x = 0; x < a->w; ++x) {
      for (int s = 0; s < 24; s += 8) {
        int d = static_cast<int>((ra[x] >> s) & 0xFF) - static_cast<int>((rb[x] >> s) & 0xFF);
        if (d > 24 || d < -24) {
          ++differ;
          break;
        }
      }
    }
  }
  SDL_FreeSurface(ca);
  SDL_FreeSurface(cb);
  return static_cast<double>(differ) / (a->w * a->h);
}

class Screens : public ::testing::TestWithParam<Golden> {};

TEST_P(Screens, MatchTheirGoldenPicture) {
  const Golden& golden = GetParam();
  HeadlessOptions o;
  o.copy_from = HeadlessGame::built_game_dir();
  HeadlessGame h(o);
  h.sys.set_wants_frames(true);
  golden.steps(h);
  h.wait(30);
  h.g.repaint();
  ASSERT_FALSE(h.sys.last_frame.empty());

  fs::path expected = golden_dir / (std::string(golden.name) + ".png");
  fs::path actual =
      fs::path(SEIREI_GAME_DIR).parent_path() / (std::string(golden.name) + ".actual.png");
  const char* update = std::getenv("SEIREI_UPDATE_GOLDEN");
  if (update && *update == '1') {
    fs::create_directories(golden_dir);
    ASSERT_TRUE(h.sys.last_frame.save_png(expected));
    return;
  }
  ASSERT_TRUE(h.sys.last_frame.save_png(actual));
  SDL_Surface* want = IMG_Load(expected.c_str());
  SDL_Surface* got = IMG_Load(actual.c_str());
  ASSERT_NE(want, nullptr) << expected << " is missing: run with SEIREI_UPDATE_GOLDEN=1";
  ASSERT_NE(got, nullptr);
  double d = difference(want, got);
  SDL_FreeSurface(want);
  SDL_FreeSurface(got);
  // Font hinting may move a few glyph pixels between library versions.
  EXPECT_LT(d, 0.002) << "see " << actual;
}

INSTANTIATE_TEST_SUITE_P(Headless, Screens,
                         ::testing::Values(Golden{"start_screen", [](HeadlessGame&) {}},
                                           Golden{"name_entry",
                                                  [](HeadlessGame& h) {
                                                    h.answer(true);
                                                    h.click("Button1");
                                                    h.type("name_e", "ミオ");
                                                  }},
                                           Golden{"battle",
                             [](HeadlessGame& h) {
                               h.answer(true);
                               h.click("Button1");
                               h.type("name_e", "ミオ");
                               h.answer(true);
                               h.click("Button63");
                               h.click("map2");
                               // Walk on until the first encounter, then open the attack menu.
                               for (int i = 0; i < 60 && !vcl::Form::showing(h.g.c("battle_box"));
                                    ++i) {
                                 for (const char* b : {"wana_b", "sira_b", "sira2_b", "d_wana_b"})
                                   if (vcl::Form::showing(h.g.c(b))) h.click(b);
                                 if (vcl::Form::showing(h.g.c("Button27"))) h.click("Button27");
                               }
                               ASSERT_TRUE(vcl::Form::showing(h.g.c("battle_box")));
                               h.click("w1_b");
                               h.move("w1");
                             }},
                      // The status labels at their widest values, over the panel's edges.
                      Golden{"status_labels",
                             [](HeadlessGame& h) {
                               h.answer(true);
                               h.click("Button1");
                               h.type("name_e", "ミオ");
                               h.g.rng.queue(20);
                               h.answer(true);
                               h.click("Button63");
                               h.g.my.star = 9999;
                               h.g.my.combo = 999;
                               h.g.my.z_sun = h.g.my.z_water = h.g.my.z_ma = h.g.my.z_ten = 999;
                             }},
                      Golden{"map",
                                                  [](HeadlessGame& h) {
                                                    h.answer(true);
                                                    h.click("Button1");
                                                    h.type("name_e", "ミオ");
                                                    h.g.rng.queue(20);
                                                    h.answer(true);
                                                    h.click("Button63");
                                                  }}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace seirei

// Golden pictures of screens rendered headless with the built content,
// compared pixel for pixel. A difference writes the actual picture beside
// the expected one (build/<name>.actual.png); to bless a change made on
// purpose, run the tests with SEIREI_UPDATE_GOLDEN=1 and commit the new
// pictures in tests/golden/.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>

#include "app/headless_game.h"

namespace seirei {
namespace {

namespace fs = std::filesystem;

struct Golden {
  const char* name;
  std::function<void(HeadlessGame&)> steps;
};

const fs::path golden_dir = fs::path(SEIREI_SOURCE_DIR) / "tests" / "golden";

// Pixels that differ at all, and the rectangle around them. The fonts and
// libraries are Debian's pinned packages, so a frame is the same to the bit
// wherever the tests run: any difference is a real one (a digit, a place).
// A surface freed when it goes, so a failing assertion leaks nothing.
struct FreeSurface {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, FreeSurface>;

struct Difference {
  long pixels = 0;
  int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;
};

Difference difference(SDL_Surface* a, SDL_Surface* b) {
  Difference d;
  if (a->w != b->w || a->h != b->h) {
    d.pixels = -1;
    return d;
  }
  const Surface ca(SDL_ConvertSurfaceFormat(a, SDL_PIXELFORMAT_RGB888, 0));
  const Surface cb(SDL_ConvertSurfaceFormat(b, SDL_PIXELFORMAT_RGB888, 0));
  if (!ca || !cb) {
    d.pixels = -1;
    return d;
  }
  for (int y = 0; y < a->h; ++y) {
    auto* ra =
        reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(ca->pixels) + y * ca->pitch);
    auto* rb =
        reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(cb->pixels) + y * cb->pitch);
    for (int x = 0; x < a->w; ++x)
      if ((ra[x] & 0xFFFFFF) != (rb[x] & 0xFFFFFF)) {
        ++d.pixels;
        d.x0 = std::min(d.x0, x);
        d.y0 = std::min(d.y0, y);
        d.x1 = std::max(d.x1, x);
        d.y1 = std::max(d.y1, y);
      }
  }
  return d;
}

// ctest names the cases by their picture, not by the bytes of the record.
void PrintTo(const Golden& golden, std::ostream* os) {
  *os << golden.name;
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
  const Surface want(IMG_Load(expected.c_str()));
  const Surface got(IMG_Load(actual.c_str()));
  ASSERT_NE(want, nullptr) << expected << " is missing: run with SEIREI_UPDATE_GOLDEN=1";
  ASSERT_NE(got, nullptr);
  Difference d = difference(want.get(), got.get());
  EXPECT_EQ(d.pixels, 0) << "pixels differ within (" << d.x0 << ", " << d.y0 << ")-(" << d.x1
                         << ", " << d.y1 << "); see " << actual;
}

// A new hero named ミオ, on the map with the 20 of the first draw.
void new_hero(HeadlessGame& h) {
  h.answer(true);
  h.click("Button1");
  h.type("name_e", "ミオ");
  h.g.rng.queue(20);
  h.answer(true);
  h.click("Button63");
}

const Golden goldens[] = {
    {"start_screen", [](HeadlessGame&) {}},
    {"name_entry",
     [](HeadlessGame& h) {
       h.answer(true);
       h.click("Button1");
       h.type("name_e", "ミオ");
     }},
    {"battle",
     [](HeadlessGame& h) {
       h.answer(true);
       h.click("Button1");
       h.type("name_e", "ミオ");
       h.answer(true);
       h.click("Button63");
       h.click("map2");
       // Walk on until the first encounter, then open the attack menu.
       for (int i = 0; i < 60 && !vcl::Form::showing(h.g.c("battle_box")); ++i) {
         for (const char* b : {"wana_b", "sira_b", "sira2_b", "d_wana_b"})
           if (vcl::Form::showing(h.g.c(b))) h.click(b);
         if (vcl::Form::showing(h.g.c("Button27"))) h.click("Button27");
       }
       ASSERT_TRUE(vcl::Form::showing(h.g.c("battle_box")));
       h.click("w1_b");
       h.move("w1");
     }},
    {"opening",
     [](HeadlessGame& h) {
       h.click("BitBtn7");
       h.wait(910);  // the third line has just been drawn
     }},
    // The status labels at their widest values, over the panel's edges.
    {"status_labels",
     [](HeadlessGame& h) {
       new_hero(h);
       h.g.my.star = 9999;
       h.g.my.combo = 999;
       h.g.my.z_sun = h.g.my.z_water = h.g.my.z_ma = h.g.my.z_ten = 99;  // their cap
     }},
    {"map", new_hero},
    {"home",
     [](HeadlessGame& h) {
       new_hero(h);
       // Every figure (one beaten), every painting, a grown plant, two
       // memorials and a full record card.
       tmy& my = h.g.my;
       for (int k = 0; k <= 15; ++k) my.item_flag[k] = 1;
       my.item_flag[12] = 2;
       for (int k = 20; k <= 25; ++k) my.item_flag[k] = 1;
       for (int i = 0; i < 40; ++i) my.item_got[i] = 1;
       my.plant = 25;
       my.lv = 250;
       my.star = 1200;
       my.extra[0] = my.extra[3] = 1;
       my.play_time = 999;
       my.atk = my.mag = my.luck = 99;
       my.def = 999;
       h.click("Button23");
       h.move("Image2");
     }},
    {"sword_counter",
     [](HeadlessGame& h) {
       new_hero(h);
       // Past six stars the hall has the sword door; one sword is held and
       // picked at the counter.
       h.g.my.star = 6;
       h.g.my.give(73);  // 旅人の剣, fee 200
       h.wait(20);
       h.click("Button14");
       h.click("ken_b");
       h.pick("item_list", "旅人の剣");
     }},
    // The toy shop's buttons hold half-width middle dots and voiced marks.
    {"toy_shop",
     [](HeadlessGame& h) {
       new_hero(h);
       h.g.my.star = 12;  // the toy shop's door
       h.wait(20);
       h.click("Button14");
       h.click("toy_b");
     }},
    // An ASCII name with every descender in the name box.
    {"name_box_descenders",
     [](HeadlessGame& h) {
       h.answer(true);
       h.click("Button1");
       h.type("name_e", "gjpqy");
     }},
};

INSTANTIATE_TEST_SUITE_P(Headless, Screens, ::testing::ValuesIn(goldens),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace seirei

// The home and its gallery, the plant, the pet and the new hero's bonus
// points, on the headless game.
#include "town/home.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/headless_game.h"
#include "test_text.h"
#include "ui/start_screen.h"

namespace seirei {
namespace {

using testing_text::m;

// Captions and record texts are held in CP932 while the literals in these tests are UTF-8, so a
// text is converted here before it is compared.
std::string utf8(const std::string& sjis) {
  return vcl::sjis_to_utf8(sjis);
}

// The right and bottom edges are left out: {0, 0, 64, 64} reads x and y from 0 to 63. The sizes of
// the pictures are not compared, so two pictures of different sizes can match on the area.
bool same_picture(const vcl::Bitmap& a, const vcl::Bitmap& b, vcl::Rect area) {
  for (int y = area.y; y < area.y + area.h; ++y)
    for (int x = area.x; x < area.x + area.w; ++x)
      if (!(a.pixel(x, y) == b.pixel(x, y))) return false;
  return true;
}

// Two empty bitmaps count as different, so a picture that is missing on both sides cannot pass for
// a match. Comparing the sizes first keeps the pixel loop inside both pictures.
bool same_picture(const vcl::Bitmap& a, const vcl::Bitmap& b) {
  return !a.empty() && !b.empty() && a.width() == b.width() && a.height() == b.height() &&
         same_picture(a, b, {0, 0, a.width(), a.height()});
}

// Puts a new game straight on the map by setting the boxes instead of clicking through the start.
// It is no gtest fixture itself, so a test can build further games of its own. h must stay
// declared before g, because g is bound to a member of h.
struct HomeBase {
  HomeBase(HeadlessOptions o = {}) : h(o), g(h.g) {
    new_game_values(g);
    g.my.name = sj("ミカ");
    g.c("start_box").visible = false;
    g.c("map_box").visible = true;
  }
  HeadlessGame h;
  Game& g;

  bool shows(std::string_view name) { return vcl::Form::showing(g.c(name)); }
  std::string card() { return utf8(g.c("state_my").caption); }
  // Matches a whole line anywhere in the trace, whatever its order or count. A test that means
  // only what happens from now on has to clear the trace first.
  bool traced(std::string_view line) {
    for (const std::string& l : h.trace.lines)
      if (l == line) return true;
    return false;
  }
  // Loads the expected picture from the file the game itself would use. If that fails, the
  // expectation is recorded and an empty bitmap comes back, which the whole-picture comparison
  // then refuses too.
  vcl::Bitmap picture(std::string_view file) {
    vcl::Bitmap b;
    EXPECT_TRUE(b.load_bmp(g.cg_path(file))) << file;
    return b;
  }
  // Resets both boxes by hand so that a test can enter again without leaving through Button24.
  // Each entry fills the record card anew.
  void enter_home() {
    g.c("my_box").visible = false;
    g.c("map_box").visible = true;
    h.click("Button23");
  }
};

// Blank tables, no pictures.
struct Home : HomeBase, ::testing::Test {};

// The built tables and pictures.
HeadlessOptions built() {
  HeadlessOptions o;
  o.copy_from = HeadlessGame::built_game_dir();
  return o;
}
// For tests that compare pixels or need picture files: on the blank game the pictures would be
// empty and no comparison could succeed.
struct BuiltHome : HomeBase, ::testing::Test {
  BuiltHome() : HomeBase(built()) {}
};

// ---------------------------------------------------------------- the home

TEST_F(Home, RecordCardReadsInItsOrderAndIsFilledOnlyOnEntry) {
  // Only items with a name count toward the total. Three are named and one of them was obtained,
  // hence 1/3 on the card.
  for (int i : {0, 1, 2}) g.tab.item[i].name = sj("しな");
  g.my.item_got[0] = 1;
  // 120 lies inside a trophy's range and earns the one for level 100, while 50 stars is exactly
  // the lower edge of its title.
  g.my.lv = 120;
  g.my.star = 50;
  g.my.extra.fill(1);
  g.my.play_time = 77;
  h.click("Button23");
  EXPECT_TRUE(traced("se: ch0 1.wav"));
  EXPECT_FALSE(shows("map_box"));
  EXPECT_TRUE(shows("my_box"));
  const std::string want =
      "アイテム取得\r達成率：1/3\r\r表彰台：【名前入り鉛筆】\r　　　　(Lv100達成)\r"
      "　称号：【探検家】\r　　　　(☆50達成)\r"
      "Extra【カードマスター】Extra【ソードマスター】Extra【ピアノマスター】Extra【死神】\r"
      "ﾌﾟﾚｰ時間：77ｸﾞｰｸﾞｰ";
  EXPECT_EQ(card(), want);

  // Level 400 has a different trophy, so a card refilled by the timers during the wait would no
  // longer match the old text.
  g.my.lv = 400;
  h.wait(200);
  EXPECT_EQ(card(), want);  // the card does not follow the record while the home is open

  h.click("Button24");
  EXPECT_FALSE(shows("my_box"));
  EXPECT_TRUE(shows("map_box"));
}

TEST_F(Home, TrophyByLevelAndTitleByStarsAtTheirBoundaries) {
  struct Row {
    int lv, star;
    const char* trophy;
    const char* title;
  };
  // Each value earns the entry of the highest boundary it has reached, so 599 still shows the
  // trophy for 400. Level and stars are judged apart: at 600 the trophy is gone again until 700,
  // while 500 stars bring a new title in the same row.
  const Row rows[] = {
      {49, 49, "なし", "なし"},
      {50, 50, "【ｷｰﾎﾙﾀﾞｰ】\r　　　　(Lv50達成)", "【探検家】\r　　　　(☆50達成)"},
      {599, 499, "【星の名残..】\r　　　　(Lv400達成)", "【コレクター】\r　　　　(☆100達成)"},
      {600, 500, "なし", "【マニアック】\r　　　　(☆500達成)"},
      {699, 6999, "なし", "【幻の創世として..】\r　　　　(☆5000以上達成)"},
      {700, 7000, "【幻となった..】\r　　　　(Lv700達成)",
       "【過去のこと..】\r　　　　(☆7000以上達成)"},
      {998, 9998, "【幻となった..】\r　　　　(Lv700達成)",
       "【過去のこと..】\r　　　　(☆7000以上達成)"},
      {999, 9999, "【さよなら！】\r　　　　(Lv999達成!!)", "【さよなら！】\r　　　　(☆9999達成!!)"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.lv);
    g.my.lv = r.lv;
    g.my.star = r.star;
    enter_home();
    // The search includes the blank line after the title, so a title with anything extra behind it
    // fails as well.
    EXPECT_NE(card().find(std::string("表彰台：") + r.trophy + "\r　称号：" + r.title + "\r\r"),
              std::string::npos)
        << card();
  }
}

TEST_F(Home, CompletionCountsItemsEverHeldNotItemsHeldNow) {
  // Four names make the total. Items 3 and 4 were obtained, and although only item 3 is still held
  // the card must say 2/4.
  for (int i : {3, 4, 5, 6}) g.tab.item[i].name = sj("しな");
  g.my.give(3);  // held
  g.my.item_got[3] = 1;
  g.my.item_got[4] = 1;  // used up: no longer held
  h.click("Button23");
  EXPECT_NE(card().find("達成率：2/4\r"), std::string::npos) << card();
  // This memorial needs every named item, so it stays hidden at two of four.
  EXPECT_FALSE(g.c("memory29").visible);
}

TEST_F(Home, MemorialPicturesFollowTheirConditionsAndStayShown) {
  g.tab.item[0].name = sj("しな");  // one item never obtained
  struct Row {
    const char* what;
    std::function<void(tmy&)> set;
    int shown;  // 26..31, 0 for none
  };
  // Conditions met exactly stand beside ones that miss by one: defence 999 shows picture 26 and
  // 998 shows none. The row for every item needs a single flag, because item 0 is the only one
  // with a name.
  const Row rows[] = {
      {"power", [](tmy& my) { my.atk = my.mag = my.luck = 99, my.def = 999; }, 26},
      {"power short of defence", [](tmy& my) { my.atk = my.mag = my.luck = 99, my.def = 998; }, 0},
      {"attributes", [](tmy& my) { my.z_sun = my.z_water = my.z_ma = my.z_ten = 99; }, 27},
      {"attributes short of one", [](tmy& my) { my.z_sun = my.z_water = my.z_ma = 99; }, 0},
      {"play time", [](tmy& my) { my.play_time = 999; }, 28},
      {"play time short", [](tmy& my) { my.play_time = 998; }, 0},
      {"every item", [](tmy& my) { my.item_got[0] = 1; }, 29},
      {"stars", [](tmy& my) { my.star = 9999; }, 30},
      {"stars short", [](tmy& my) { my.star = 9998; }, 0},
      {"level", [](tmy& my) { my.lv = 999; }, 31},
      {"level short", [](tmy& my) { my.lv = 998; }, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // A new game for each row, since a memorial once shown stays shown and would carry over into
    // the rows after it.
    HomeBase fresh;
    fresh.g.tab.item[0].name = sj("しな");
    r.set(fresh.g.my);
    fresh.h.click("Button23");
    for (int k = 26; k <= 31; ++k)
      EXPECT_EQ(fresh.g.c("memory" + std::to_string(k)).visible, k == r.shown) << k;
  }

  // Once shown, a memorial picture stays when the record falls back.
  g.my.star = 9999;
  h.click("Button23");
  g.my.star = 0;
  // The second entry judges the record again with no stars, and must not hide what the first one
  // showed.
  enter_home();
  EXPECT_TRUE(g.c("memory30").visible);
}

TEST_F(BuiltHome, CollectionShowsOwnedPicturesAndMarksBeatenFigures) {
  // The flag's index is one less than the number in a figure's name, so flag 1 belongs to Image2.
  // The paintings use the index as it is: flag 22 belongs to pic22.
  g.my.item_flag[1] = 1;
  g.my.item_flag[3] = 2;   // an SR figure is owned only at 1
  g.my.item_flag[11] = 1;  // Image12, owned
  g.my.item_flag[12] = 2;  // Image13, beaten
  g.my.item_flag[22] = 1;  // pic22
  // Taken by value, because entering the home replaces the picture of a beaten figure. The hero's
  // picture can be a reference, as it is only read.
  vcl::Bitmap boss15 = g.c("Image13").picture;
  const vcl::Bitmap& hero = g.c("bak5").picture;
  ASSERT_FALSE(same_picture(boss15, hero));
  h.click("Button23");

  // Collects by name prefix, which leaves out the home's other controls such as the plant and the
  // memorials. The comparison below also fixes the order of the children. Image4 must be absent,
  // since its flag is 2.
  std::vector<std::string> shown;
  for (const vcl::Control* c : g.c("my_box").children)
    if (c->visible && (c->name.rfind("Image", 0) == 0 || c->name.rfind("pic", 0) == 0))
      shown.push_back(c->name);
  EXPECT_EQ(shown, (std::vector<std::string>{"Image2", "Image12", "Image13", "pic22"}));
  EXPECT_TRUE(same_picture(g.c("Image13").picture, hero, {0, 0, 64, 64}));
  EXPECT_TRUE(same_picture(g.c("Image12").picture, picture("boss14.bmp")));

  // The beaten figure is no door any more; the owned one is.
  h.click("Image13");
  EXPECT_TRUE(shows("my_box"));
  EXPECT_FALSE(shows("danjyon_box"));
  h.click("Image12");
  // The destination carries the number of the figure's picture, boss14.bmp, and not the number in
  // the control's name.
  EXPECT_EQ(g.d.dest, 14);
  EXPECT_TRUE(shows("danjyon_box"));
  EXPECT_FALSE(shows("my_box"));
}

// ---------------------------------------------------------------- the plant

TEST(Plant, PictureByGrowth) {
  // Pairs such as 4 and 5, 14 and 15, 29 and 30 or 39 and 40 stand on both sides of a band's edge,
  // so moving one of these edges by one changes a row.
  const std::pair<int, const char*> rows[] = {
      {0, "hana1"},
      {4, "hana1"},
      {5, "hana2"},
      {14, "hana3"},
      {15, "hana4"},
      {29, "hana5"},
      {30, "hana6"},
      {39, "hana6"},
      {40, "hana7"},
      {41, "hana7"},
      {INT_MAX, "hana7"},
      // Any value outside the bands is the last picture, a negative one too.
      {-1, "hana7"},
      {INT_MIN, "hana7"},
  };
  for (auto [growth, file] : rows) EXPECT_EQ(plant_picture(growth), file) << growth;
}

TEST_F(BuiltHome, PlantFallsBackToTheSeedling) {
  // Growth 40 asks for hana7, so without that file the first picture has to take its place.
  std::filesystem::remove(g.cg_path("hana7.bmp"));
  g.my.plant = 40;
  h.click("Button23");
  EXPECT_TRUE(same_picture(g.c("hana").picture, picture("hana1.bmp")));
}

// Neither the picture for growth 12 nor the seedling that replaces a missing one can be loaded
// here. The old picture must then be cleared and the home must still open.
TEST_F(Home, PlantWithNoPictureAtAllIsAnEmptyPot) {
  g.c("hana").canvas();  // something from before
  g.my.plant = 12;
  h.click("Button23");
  EXPECT_TRUE(g.c("hana").picture.empty());
  EXPECT_TRUE(shows("my_box"));
}

// -------------------------------------------------------------- the gallery

TEST_F(Home, GalleryTextsFollowTheCrosswiseHandlers) {
  // Only the beginning of each text is listed. The two texts given in full further down check what
  // follows the name.
  const std::pair<const char*, const char*> rows[] = {
      {"Image1", "グーグー\r"},
      {"Image2", "ビジョン\r"},
      {"Image3", "ｼｭｰﾃｨﾝｸﾞ･ﾌﾗﾜｰ\r"},
      {"Image4", "マクベス\r"},
      {"Image5", "オクタビアン\r"},
      {"Image6", "ﾊｼﾞﾒﾛﾎﾞｯﾄ血しぶきver.\r"},
      {"Image7", "イチゴ\r"},
      {"Image8", "ハリー中尉\r"},
      {"Image9", "ｵｸﾀﾋﾞｱﾝ女王ver.\r"},
      {"Image10", "ロラン\r"},
      {"Image11", "ヂャウ最終形態バージョン\r"},
      {"Image12", "ビクトリー変色前バージョン\r"},
      {"Image13", "オーロラ\r"},
      {"Image14", "ｵｸﾀﾋﾞｱﾝ若き日ver.\r"},
      {"Image15", "Ｍ・機械人間ver.\r"},
      {"Image16", "ﾊｼﾞﾒﾛﾎﾞｯﾄﾉｰﾏﾙver.\r？？？？？？？？？？"},
      {"pic20", "絵画【ミサイリスト神話】\r"},
      {"pic21", "絵画【ビクトリー】\r"},
      {"pic22", "絵画【ｼｭｰﾃｨﾝｸﾞ･ｽﾀｰ】\r"},
      {"pic23", "絵画【エウテルペ】\r"},
      {"pic24", "絵画【夢】\r"},
      {"pic25", "絵画【エリス】\r"},
  };
  // With every flag at 1 all figures and paintings are owned, so each of them is there to be
  // pointed at.
  g.my.item_flag.fill(1);
  h.click("Button23");
  for (auto [control, start] : rows) {
    h.move(control);
    // rfind with position 0 returns 0 only when the caption begins with the expected text.
    EXPECT_EQ(utf8(g.c("f_moji").caption).rfind(start, 0), 0u) << control;
  }

  h.move("Image2");
  EXPECT_EQ(
      utf8(g.c("f_moji").caption),
      "ビジョン\r宇宙創世時代、魔王に仕えたとされる暗殺兄妹の妹。その無邪気さ故とは裏腹に残虐さが"
      "怖れられた");
  h.move("Image6");
  EXPECT_EQ(utf8(g.c("f_moji").caption),
            "ﾊｼﾞﾒﾛﾎﾞｯﾄ血しぶきver.\r財政王Ｍに荷担した科学者ﾋﾞｳﾞｧﾙﾃﾞｨ竹原が造った謎のロボット");
  // The home's bare background (its centre lies under a figure).
  h.move("my_box", 5, 300);
  EXPECT_EQ(g.c("f_moji").caption, "");
}

TEST_F(BuiltHome, PressingAPaintingShowsItLargeUntilReleased) {
  g.my.item_flag[21] = 1;
  h.click("Button23");
  // Press and release are sent apart, because the large picture is there only between the two.
  h.down("pic21");
  EXPECT_TRUE(shows("pic_box"));
  EXPECT_TRUE(same_picture(g.c("pic_box").picture, picture("pic21.bmp")));
  h.up("pic21");
  EXPECT_FALSE(shows("pic_box"));
}

// ------------------------------------------------------------------ the pet

std::string pet_text(Game& g) {
  // The timer fills this text, so the game's clock has to run before a change in the record can be
  // read here.
  return utf8(g.c("p_state_l").caption);
}

TEST_F(Home, ObtainingAPetRollsItsValuesOnceOnly) {
  g.tab.names[7] = sj("ポチ");
  g.my.star = 20;
  h.click("Button23");
  h.wait(20);                                    // the refresh shows the button
  // The rolls are taken in this order. Roll 2 becomes strength 3, roll 7 picks the name set in
  // names[7], and roll 4 becomes 12 life. Wisdom starts at 1 and uses none of them.
  for (int v : {0, 2, 7, 0, 4}) g.rng.queue(v);  // friendship, strength, name (2), life
  h.click("bokujyo_b");
  // An empty queue shows that the purchase took all five rolls and left none for a later step.
  EXPECT_EQ(g.rng.queued(), 0u);
  EXPECT_TRUE(traced("se: ch0 on1.wav"));
  EXPECT_TRUE(traced(m("ペットができた！！")));
  EXPECT_TRUE(g.my.owns(pet_bond));
  EXPECT_EQ(utf8(g.my.pet_name), "ポチ");
  EXPECT_EQ(g.my.pet_love, 0);
  EXPECT_EQ(g.my.pet_str, 3);
  EXPECT_EQ(g.my.pet_wis, 1);
  EXPECT_EQ(g.my.pet_life, 12);
  h.wait(50);
  EXPECT_EQ(
      pet_text(g),
      "▼ポチちゃん-----------------\r友情：0\r強さ：3\r賢さ：1\r生命：12\r\rご機嫌斜めのようだ");

  // Cleared so that the sound and message found next can only come from the second click.
  h.trace.lines.clear();
  h.click("bokujyo_b");
  EXPECT_TRUE(traced("se: ch0 off1.wav"));
  EXPECT_TRUE(traced(m("既にペットがいます。")));
  EXPECT_EQ(g.my.pet_str, 3);
}

TEST_F(Home, PetPanelRefusesWithoutAPetAndTogglesWithOne) {
  // The panel is opened by hand, so that the refusal also has to close it.
  g.c("p_box").visible = true;
  h.click("BitBtn5");
  EXPECT_TRUE(traced("se: ch0 off1.wav"));
  EXPECT_TRUE(traced(m("今はペットがいません")));
  EXPECT_FALSE(g.c("p_box").visible);

  g.my.give(pet_bond);
  h.click("BitBtn5");
  EXPECT_TRUE(shows("p_box"));
  h.click("BitBtn6");
  EXPECT_FALSE(shows("p_box"));
}

TEST_F(BuiltHome, PetMoodAndPictureFollowFriendship) {
  struct Row {
    int love;
    const char* mood;
    const char* picture;
  };
  // 14 is the last value of its mood, while 15 and 30 are the first of theirs.
  const Row rows[] = {{14, "ニコニコしている", "jau.bmp"},
                      {15, "擦り寄ってくる。", "jau2.bmp"},
                      {30, "目がハートマーク♪", "jau3.bmp"}};
  g.my.give(pet_bond);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.love);
    g.my.pet_love = r.love;
    h.click("BitBtn5");
    ASSERT_TRUE(shows("p_box"));
    EXPECT_TRUE(same_picture(g.c("jau_cg").picture, picture(r.picture)));
    h.wait(50);
    std::string text = pet_text(g);
    // The mood is the last line of the text, so only the tail is compared. Both sides are UTF-8,
    // which makes the byte lengths agree.
    EXPECT_EQ(text.substr(text.size() - std::string(r.mood).size()), r.mood);
    // The button toggles the panel, so it is closed here for the next row's click to open it again
    // with a new picture.
    h.click("BitBtn5");
  }
}

TEST_F(Home, APetValuePastItsBoundShowsForOneTick) {
  struct Row {
    // A pointer to member lets one loop run the same steps on different fields of the record.
    int tmy::*field;
    int raised, bound;
    const char* shown;  // as the text shows it for that one tick
  };
  const Row rows[] = {
      {&tmy::pet_love, 31, 30, "友情：31\r"},  // a friendship bought at 30
      {&tmy::pet_life, 21, 20, "生命：21\r"},  // a life item (+2) used at 19
      {&tmy::pet_wis, 11, 10, "賢さ：11\r"},
  };
  g.my.give(pet_bond);
  h.wait(50);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.shown);
    g.my.*r.field = r.raised;
    // The tick writes the text before it applies the bound. Friendship 31 is therefore shown once
    // while the record already holds 30, and the next tick shows 30.
    h.wait(50);
    EXPECT_NE(pet_text(g).find(r.shown), std::string::npos) << pet_text(g);
    EXPECT_EQ(g.my.*r.field, r.bound);
    h.wait(50);
    EXPECT_EQ(pet_text(g).find(r.shown), std::string::npos);
  }
  // Strength has no bound at all, however high it goes.
  for (int str : {31, 2000000001, INT_MAX}) {
    g.my.pet_str = str;
    // Long enough for two ticks, so a bound applied after the text was written would show up in
    // the second text.
    h.wait(100);
    EXPECT_EQ(g.my.pet_str, str);
    EXPECT_NE(pet_text(g).find("強さ：" + std::to_string(str) + "\r"), std::string::npos);
  }
}

// ----------------------------------------------------------- bonus points

struct Allocation : ::testing::Test {
  HeadlessGame h;
  Game& g = h.g;
  // The answer has to be ready before the click that starts the new game. The trace is then
  // emptied, so that a test can take an empty trace as proof that spending makes no sound.
  void SetUp() override {
    h.answer(true);
    h.click("Button1");
    h.trace.lines.clear();
  }
  std::string label() {
    // The label is refreshed by a timer, so the wait lets it catch up with the last click.
    h.wait(100);
    return utf8(g.c("state_up").caption);
  }
};

TEST_F(Allocation, FiveClicksOnMaxHpAndASixthRefused) {
  // Each click adds 2 to the 60 HP of the start, and five clicks use up the five points: 60 + 5 *
  // 2 = 70.
  for (int i = 0; i < 5; ++i) h.click("Button80");
  EXPECT_EQ(g.my.max_hp, 70);
  EXPECT_EQ(g.w.param_points, 0);
  EXPECT_TRUE(h.trace.lines.empty());  // spending is silent
  h.click("Button80");
  EXPECT_EQ(g.my.max_hp, 70);
  EXPECT_EQ(h.trace.lines, (std::vector<std::string>{"se: ch0 off1.wav"}));
  EXPECT_EQ(
      label(),
      "▼パラメーターの振り分け＞0\r\r最大HP：70　最大MP：5\r攻撃：0　魔力：0　防御：0　運：0\r"
      "太陽：0　水：0　魔：0　天使：0");
}

TEST_F(Allocation, EachButtonRaisesItsOwnValue) {
  // Two rounds cover the ten buttons, each value beside its own name.
  h.click("Button71");
  h.click("Button72");
  h.click("Button73");
  h.click("Button81");
  h.click("Button78");
  // The clicks gave one each to attack, magic, defence and MP, and two to the last attribute. No
  // points are left, so the second round needs them back first.
  EXPECT_EQ(
      label(),
      "▼パラメーターの振り分け＞0\r\r最大HP：60　最大MP：6\r攻撃：1　魔力：1　防御：1　運：0\r"
      "太陽：0　水：0　魔：0　天使：2");
  // Returns the first five points and undoes what they bought, which is why MP reads 5 again in
  // the next label.
  h.click("Button79");
  h.click("Button74");
  h.click("Button80");
  h.click("Button75");
  h.click("Button76");
  h.click("Button77");
  EXPECT_EQ(
      label(),
      "▼パラメーターの振り分け＞0\r\r最大HP：62　最大MP：5\r攻撃：0　魔力：0　防御：0　運：1\r"
      "太陽：2　水：2　魔：2　天使：0");
}

TEST_F(Allocation, TakingBackRestoresTheStartAndConfirmingFillsHpAndMp) {
  h.click("Button80");
  h.click("Button81");
  h.click("Button71");
  h.click("Button79");
  EXPECT_TRUE(h.trace.lines.back() == "se: ch0 1.wav");
  // Three points were spent and all three came back.
  EXPECT_EQ(g.w.param_points, 5);
  EXPECT_EQ(
      label(),
      "▼パラメーターの振り分け＞5\r\r最大HP：60　最大MP：5\r攻撃：0　魔力：0　防御：0　運：0\r"
      "太陽：0　水：0　魔：0　天使：0");

  h.click("Button80");
  h.click("Button81");
  h.type("name_e", "ミオ");
  h.answer(true);
  h.click("Button63");
  // Current HP and MP are filled to the raised maxima: 60 + 2 and 5 + 1.
  EXPECT_EQ(g.my.hp, 62);
  EXPECT_EQ(g.my.mp, 6);
}

}  // namespace
}  // namespace seirei

// The message line, the score and its points label, the help screen, the
// sounds and the status panel with its rules, on the headless game.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/headless_game.h"
#include "app/main_window.h"
#include "ui/help_screen.h"
#include "ui/message_line.h"
#include "ui/sound.h"
#include "ui/status_panel.h"

namespace seirei {
namespace {

using vcl::sjis_to_utf8;

// Captions are held in CP932 while the expected texts are UTF-8 literals, so what a label shows
// goes through here before it is compared.
std::string u8(const std::string& sjis) {
  return sjis_to_utf8(sjis);
}

// Keeps the order of the trace and leaves the prefix on each line. The result is a copy, so a test
// may clear the trace afterwards and still hold what it collected.
std::vector<std::string> lines_starting(const Trace& t, std::string_view prefix) {
  std::vector<std::string> out;
  for (const std::string& l : t.lines)
    if (l.starts_with(prefix)) out.push_back(l);
  return out;
}

// ---------------------------------------------------------------- msg

// A headless platform that notes what the message line shows at every wait.
class StepRecorder : public platform::HeadlessPlatform {
 public:
  using HeadlessPlatform::HeadlessPlatform;
  // Null until the window is built; waits made before that are not recorded, since there is no
  // caption to read yet.
  vcl::Control* label = nullptr;
  std::vector<std::pair<std::string, int>> waits;  // caption (CP932), ms
  Trace* waits_to = nullptr;  // also notes every wait but the typing steps here
  // The caption is noted before the base class is called, so each entry holds what stood on the
  // label while that wait ran. The base call has to stay: the tests read the elapsed time from the
  // same platform's clock.
  void delay_ms(int ms) override {
    if (label) waits.emplace_back(label->caption, ms);
    // Typing steps are recognised only by their length of 10 ms, so any other wait of exactly 10
    // ms would be left out too. A zero wait adds no line either.
    if (waits_to && ms > 0 && ms != 10) waits_to->add("wait " + std::to_string(ms));
    HeadlessPlatform::delay_ms(ms);
  }
};

// The window alone (no files are read): enough for the message line.
struct TypingGame {
  // Members are built in the order they are declared: the platform and the modal take the address
  // of the trace, and the game takes all three. The trace must therefore stay first and the game
  // last. The label can be looked up only after build_window has made it.
  Trace trace;
  StepRecorder sys{&trace};
  platform::ScriptModal modal{&trace};
  Game g{sys, modal, "/nonexistent-game-folder", &trace};
  TypingGame() {
    trace.on = true;
    build_window(g);
    sys.label = &g.c("moji_l");
    g.my.speed = 600;
  }
};

// The first step waits on an empty label, then each step adds up to two bytes, and the whole text
// stands for the reading time. For "abcde" that is (5 + 1) / 2 + 1 = 4 steps, so 40 ms of typing
// and 640 ms in all with speed 600. The empty text still takes its one empty step, 610 ms in all.
TEST(MessageLine, TypesTwoBytesEveryTenMillisecondsThenWaitsTheReadingTime) {
  struct Case {
    std::string text;
    std::vector<std::string> steps;
  };
  const std::string aa = sj("あ");  // two bytes: 0x82 0xA0
  const std::vector<Case> cases = {
      {"", {""}},
      {"abcde", {"", "ab", "abcd", "abcde"}},
      {"abcdef", {"", "ab", "abcd", "abcdef"}},
      // Steps ignore character boundaries: half of あ shows for one step.
      {"a" + aa, {"", "a" + aa.substr(0, 1), "a" + aa}},
  };
  for (const Case& c : cases) {
    TypingGame t;
    const auto start = t.sys.now_ms();
    msg(t.g, c.text);
    std::vector<std::pair<std::string, int>> want;
    for (const std::string& s : c.steps) want.emplace_back(s, 10);
    want.emplace_back(c.text, 600);
    EXPECT_EQ(t.sys.waits, want) << c.text;
    EXPECT_EQ(t.sys.now_ms() - start, 10 * ((c.text.size() + 1) / 2 + 1) + 600);
    // The typing position is back at 0 once the message is over, even though the text itself stays
    // on the label.
    EXPECT_EQ(t.g.w.msg_pos, 0);
    EXPECT_EQ(t.g.c("moji_l").caption, c.text);  // the last message stays
  }
}

TEST(MessageLine, ReadingTimeZeroLeavesOnlyTheTypingAndTheTraceHasOneLine) {
  TypingGame t;
  t.g.my.speed = 0;
  msg(t.g, sj("上へ\r出た"));
  // The loop below would pass on an empty list, so the typing steps must first be shown to exist.
  // Since the recorder notes each wait whatever its length, a reading wait of 0 ms would fail the
  // loop as well.
  ASSERT_FALSE(t.sys.waits.empty());
  for (const auto& [caption, ms] : t.sys.waits) EXPECT_EQ(ms, 10);
  EXPECT_EQ(lines_starting(t.trace, "msg: "), std::vector<std::string>{"msg: 上へ\\r出た"});
}

TEST(MessageLine, RetypingItsOwnCaptionWorks) {
  TypingGame t;
  vcl::Control& moji = t.g.c("moji_l");
  moji.caption = "hello";
  // The argument is the label's own caption, and the first typing step empties that label. The
  // text has to outlive the clearing, or nothing would be left to type; the check on the first
  // wait proves that the clearing really took place.
  msg(t.g, moji.caption);
  EXPECT_EQ(moji.caption, "hello");
  EXPECT_EQ(t.sys.waits.front().first, "");
}

// ---------------------------------------------------------------- score

TEST(Score, ComboMultipliesCapsAndTheLabelShowsTheAward) {
  // The award is n times the combo, with a combo of 0 counting as 1. The product is capped at
  // 99999, so 200 x 1000 = 200000 adds 99999. A negative award is multiplied too, 5 x -30 = -150,
  // and shows its own minus in place of the full-width plus. A label follows after a comma.
  struct Case {
    int combo, n;
    const char* label;
    int added;
    const char* text;  // UTF-8
  } cases[] = {
      {3, 1000, "", 3000, "     ＋3000"},
      {200, 1000, "", 99999, "     ＋99999"},
      {0, 1000, "", 1000, "     ＋1000"},
      {1, 0, "", 0, "     ＋0"},
      {5, -30, "YourDeath!", -150, "     -150,YourDeath!"},
      {2, 888, "Bonus!", 1776, "     ＋1776,Bonus!"},
  };
  for (const Case& c : cases) {
    HeadlessGame h;
    h.g.my.combo = c.combo;
    h.g.my.point = 500;
    point_add(h.g, c.n, c.label);
    EXPECT_EQ(h.g.my.point, 500 + c.added) << c.combo << " " << c.n;
    EXPECT_EQ(u8(h.g.c("point_add_l").caption), c.text);
    // Each award sets the countdown to 60, whatever its size or sign; Timer7Timer then counts it
    // down.
    EXPECT_EQ(h.g.w.point_show, 60);
  }
}

// Both ends of the int range are pushed past. With combo 999 the product alone, 999 x INT_MIN,
// does not fit an int, so the arithmetic needs a wider type before the sum is brought back to
// INT_MIN.
TEST(Score, NeverWrapsAround) {
  HeadlessGame h;
  h.g.my.point = INT_MAX - 10;
  point_add(h.g, 99999);
  EXPECT_EQ(h.g.my.point, INT_MAX);
  h.g.my.point = INT_MIN + 10;
  h.g.my.combo = 999;
  point_add(h.g, INT_MIN);  // no lower cap on the award, but the sum saturates
  EXPECT_EQ(h.g.my.point, INT_MIN);
  // The refresh then pulls the score back under its cap.
  h.g.my.point = INT_MAX;
  // An award by itself may take the score up to INT_MAX; the limit of 999999999 is applied by the
  // refresh and not by point_add.
  state_refresh(h.g);
  EXPECT_EQ(h.g.my.point, 999999999);
}

TEST(Score, EveryAwardQueuesAChimeOnChannelOne) {
  HeadlessGame h;
  // Starting the game may leave lines of its own, so the trace is emptied and the list below holds
  // just these four calls. Two awards in a row must give two chimes, both on channel 1, apart from
  // the direct effects on channel 0.
  h.trace.lines.clear();
  se_play(h.g, "1.wav");
  point_add(h.g, 10);
  point_add(h.g, 20);
  se_play(h.g, "off1.wav");
  EXPECT_EQ(lines_starting(h.trace, "se: "),
            (std::vector<std::string>{"se: ch0 1.wav", "se: ch1 2.wav", "se: ch1 2.wav",
                                      "se: ch0 off1.wav"}));
}

// One blank goes at every second tick, so ten ticks remove all five. The caption starts with 5 + 2
// + 4 + 40 = 51 bytes: blanks, the two-byte plus, "100," and the label. The cut at the second tick
// leaves 4 + 2 + 4 + 20 = 30, and the four blanks that go later leave 26.
TEST(Score, PointsLabelSlidesFiveBytesThenClears) {
  HeadlessGame h;
  point_add(h.g, 100, std::string(40, 'x'));
  vcl::Control& label = h.g.c("point_add_l");
  auto ticks = [&](int n) {
    for (int i = 0; i < n; ++i) Timer7Timer(h.g);
  };
  ticks(1);
  EXPECT_EQ(label.caption.substr(0, 5), "     ");
  ticks(1);  // 20 ms: the first blank goes, and the text is cut to 30 bytes
  EXPECT_EQ(label.caption, "    " + sj("＋") + "100," + std::string(20, 'x'));
  ticks(8);  // 100 ms: all five blanks gone
  EXPECT_EQ(label.caption.substr(0, 2), sj("＋"));
  EXPECT_EQ(label.caption.size(), 26u);
  // Together with the ten ticks before, this makes 61, which takes the countdown from 60 to -1.
  // The text is cleared one tick later, and the countdown then stays at -1 instead of falling on.
  ticks(51);  // the countdown reaches -1: still shown
  EXPECT_FALSE(label.caption.empty());
  ticks(1);
  EXPECT_EQ(label.caption, "");
  EXPECT_EQ(h.g.w.point_show, -1);
}

TEST(Score, PointsLabelHoldsStillWhileAMessageTypes) {
  HeadlessGame h;
  h.g.my.speed = 600;
  point_add(h.g, 5);
  // Six bytes take four typing steps, so this message lasts 40 + 600 = 640 ms. A label that kept
  // moving would have been cleared after 62 ticks, or 620 ms; finding all five blanks afterwards
  // shows that it stood still.
  msg(h.g, sj("あいう"));
  EXPECT_EQ(u8(h.g.c("point_add_l").caption), "     ＋5");
  h.wait(200);  // then it slides
  EXPECT_EQ(u8(h.g.c("point_add_l").caption), "＋5");
}

TEST(Score, ANewAwardDuringTheSlideStartsAgain) {
  HeadlessGame h;
  point_add(h.g, 5);
  // Four ticks remove two of the five blanks. The second award must bring back all five and
  // restart the countdown, and its text replaces the first one instead of joining it. The later
  // waits add up to 700 ms, more than the 620 ms a label lasts.
  h.wait(40);
  point_add(h.g, 7);
  EXPECT_EQ(u8(h.g.c("point_add_l").caption), "     ＋7");
  h.wait(200);
  EXPECT_EQ(u8(h.g.c("point_add_l").caption), "＋7");
  h.wait(500);
  EXPECT_EQ(h.g.c("point_add_l").caption, "");
}

// ---------------------------------------------------------------- help

TEST(HelpScreen, OpensAtTheReadingTimeAndTheBarSetsIt) {
  // Each notch of the bar is worth 50 ms, starting from 250. Opening at 600 gives (600 - 250) / 50
  // = 7, and in the other direction position 3 gives 250 + 3 x 50 = 400.
  HeadlessGame h;
  h.g.c("start_box").visible = false;
  h.g.my.speed = 600;
  h.trace.lines.clear();
  h.click("BitBtn3");
  EXPECT_TRUE(h.g.c("help_box").visible);
  vcl::Control& bar = h.g.c("e_sp_l");
  EXPECT_EQ(bar.position, 7);
  EXPECT_EQ(lines_starting(h.trace, "se: "), std::vector<std::string>{"se: ch0 1.wav"});
  for (auto [pos, speed] : {std::pair{0, 250}, {10, 750}, {3, 400}}) {
    bar.position = pos;
    // Setting the position in code is followed by an explicit on_change call, because it is the
    // handler that carries the new position over to the reading time.
    bar.on_change();
    EXPECT_EQ(h.g.my.speed, speed);
  }
  h.click("BitBtn2");
  EXPECT_FALSE(h.g.c("help_box").visible);
}

TEST(HelpScreen, AReadingTimeOutsideTheBarPutsTheKnobAtAnEnd) {
  HeadlessGame h;
  // Speeds under 250 go to position 0 and those over 750 to position 10. INT_MIN is among them
  // because subtracting 250 from it in plain int arithmetic would overflow, so the limits have to
  // hold before or without such a subtraction.
  for (auto [speed, pos] : {std::pair{INT_MIN, 0}, {100, 0}, {5000, 10}, {INT_MAX, 10}}) {
    h.g.my.speed = speed;
    BitBtn3Click(h.g);
    EXPECT_EQ(h.g.c("e_sp_l").position, pos) << speed;
  }
}

TEST(HelpScreen, CarriesEveryHelpTextAsItsOwnLabel) {
  HeadlessGame h;
  std::vector<std::string> captions;
  for (const vcl::Control* c : h.g.c("help_box").children) captions.push_back(u8(c->caption));
  // Compares whole captions, so a text that was split over two labels, or had anything added to
  // it, would not be found. The order and the places of the labels are not checked.
  auto has = [&](const char* t) {
    return std::find(captions.begin(), captions.end(), t) != captions.end();
  };
  const std::pair<const char*, const char*> topics[] = {
      {"ｍａｐ移動",
       "マップの中には「おうち」と「ショップ」の他に、５つのダンジョンがあります。下にあるダンジョ"
       "ン程強い敵がでるよん。"},
      {"ダンジョンの中",
       "ダンジョンの中では、時々白く光る事があるけど、この時にすぐ「調べる」をすると宝物が手に入る"
       "よん。また、赤く光った時はトラップがあるから「ワザの解除」を押そう。うっかりして「すすむ」"
       "とダメだよん"},
      {"戦闘",
       "戦闘は「こうげき」と「まほう」をうまく使おう。「まほう」は最初おぼえてないよん。また、技に"
       "よってはＭＰが必要なのもあるよん。"},
      {"属性と攻撃力・魔力・防御",
       "なにかのアイテムを使ったりすると、これらのパラメーターがあがるよ。"},
      {"技の修得",
       "技は使うほどに熟練度がＵＰするよ。熟練度があがった技は威力も高いよ。また、これらの技は、全"
       "て【精霊】の数だけ威力が大きくなるよ。でも、【精霊】は使う程へったり、死ぬと敵に奪われたり"
       "、敵を倒すと奪えたりするんだ。"},
      {"カード、剣の交換",
       "カードや剣を手に入れたら、カードショップ、ソードショップにもっていこう。そこで鑑定してもら"
       "うと、何かと交換してくれるんだ。でもどっちの店も最初はないんだ。"},
      {"星のひみつ",
       "この世界にはいくつもの星がちらばってるんだ。これらを集めたら、きっといいコトがあるとおもう"
       "よ。あと、おもちゃの中には、戦えるおもちゃもあるかも・・・"},
      {"特殊技", "おもちゃやヒミツの店で特殊技が修得できたりするよ"},
      {"ペット",
       "あることをするとペットができるよ。ペットは戦闘時に助けに来てくれたりするよ。発生率は友情に"
       "比例しているからね。またペット（フィギュアなども）は、敵を殺すことはできないので、トドメは"
       "君が刺さなきゃいけないよ"},
      {"点数とｃｏｍｂｏ",
       "敵を倒すとｃｏｍｂｏが＋１死ぬと０に戻るよ。獲得点数×ｃｏｍｂｏが加算されるよ！"},
  };
  for (auto [heading, text] : topics) {
    EXPECT_TRUE(has(heading)) << heading;
    EXPECT_TRUE(has(text)) << text;
  }
  for (const char* t : {"文字スピード", "はやい", "おそい", "とじる",
                        "ミルフィオ１ではレベルを２００以上も上げた人がいたんだよ、すごいね！"})
    EXPECT_TRUE(has(t)) << t;
}

// ---------------------------------------------------------------- layout

TEST(PermanentControls, LieOverTheScenePictureAndUnderEveryScreen) {
  HeadlessGame h;
  const auto& kids = h.g.form.root().children;
  // The index among the root's children serves as the stacking order: a later child is drawn over
  // an earlier one. Adding controls in another order in the window's construction can therefore
  // break this test without any position having changed.
  auto z = [&](std::string_view name) {
    return std::find(kids.begin(), kids.end(), &h.g.c(name)) - kids.begin();
  };
  for (const char* c : {"moji_l", "state_l", "point_add_l", "combo_l", "e_state", "d_state", "mark",
                        "mark2", "BitBtn3", "BitBtn5", "BitBtn1"}) {
    EXPECT_LT(z("cg"), z(c)) << c;
    for (const char* box : {"start_box", "my_box", "help_box", "item_box", "map_box"})
      EXPECT_LT(z(c), z(box)) << c << " " << box;
  }
  EXPECT_LT(z("point_add_l"), z("combo_l"));  // the combo shows over the points band
  EXPECT_LT(z("hp_l"), z("star_l"));
}

// The permanent status controls at their places, in their colours.
TEST(PermanentControls, StandAsTheStatusLayoutSays) {
  HeadlessGame h;
  namespace col = vcl::colors;
  using vcl::Align;
  using vcl::Face;
  // This value is only a marker that is compared with a row's background, so no opaque row may use
  // the same colour.
  constexpr vcl::Color none{1, 2, 3};  // transparent: no background to compare
  struct Row {
    const char* name;
    vcl::Rect bounds;
    vcl::Color text, back;
    Face face;
    int size;
    Align align;
    bool wrap, visible;
  } rows[] = {
      {"state_l",
       {360, 208, 189, 157},
       col::white,
       col::black,
       Face::Gothic,
       13,
       Align::Left,
       true,
       true},
      {"star_l",
       {460, 208, 89, 13},
       col::yellow,
       none,
       Face::PGothic,
       12,
       Align::Right,
       false,
       true},
      {"state_state",
       {360, 324, 45, 13},
       col::red,
       none,
       Face::PGothic,
       12,
       Align::Left,
       false,
       true},
      {"z_l",
       {360, 364, 189, 13},
       col::aqua,
       {0, 0, 103},
       Face::PGothic,
       12,
       Align::Left,
       false,
       true},
      {"okane_l",
       {552, 360, 49, 15},
       col::white,
       col::black,
       Face::PGothic,
       12,
       Align::Left,
       false,
       true},
      {"state_l2",
       {600, 360, 105, 17},
       col::white,
       col::black,
       Face::PGothic,
       12,
       Align::Right,
       false,
       true},
      {"tensu_l",
       {5, 361, 42, 15},
       col::white,
       col::black,
       Face::PGothic,
       12,
       Align::Left,
       false,
       true},
      {"point_l",
       {44, 361, 109, 17},
       col::white,
       col::black,
       Face::PGothic,
       12,
       Align::Right,
       false,
       true},
      {"combo_l",
       {286, 362, 75, 15},
       col::lime,
       none,
       Face::PGothic,
       12,
       Align::Right,
       false,
       true},
      {"job_n_l",
       {553, 342, 152, 13},
       col::white,
       none,
       Face::PGothic,
       12,
       Align::Left,
       false,
       true},
      {"job_l",
       {553, 342, 149, 13},
       col::white,
       col::black,
       Face::PGothic,
       12,
       Align::Left,
       false,
       false},
      {"e_state", {2, 4, 152, 84}, col::yellow, none, Face::Gothic, 12, Align::Left, true, false},
      {"e_state2", {2, 92, 152, 84}, col::yellow, none, Face::Gothic, 12, Align::Left, true, false},
      {"e_state3",
       {2, 180, 152, 84},
       col::yellow,
       none,
       Face::Gothic,
       12,
       Align::Left,
       true,
       false},
      {"e_state4",
       {2, 268, 152, 84},
       col::yellow,
       none,
       Face::Gothic,
       12,
       Align::Left,
       true,
       false},
      {"d_state",
       {160, 168, 193, 33},
       col::yellow,
       none,
       Face::PGothic,
       12,
       Align::Left,
       true,
       false},
      {"moji_l",
       {156, 208, 201, 157},
       col::teal,
       col::white,
       Face::Mincho,
       16,
       Align::Left,
       true,
       true},
      {"point_add_l",
       {156, 364, 201, 13},
       col::white,
       {0, 64, 128},
       Face::PGothic,
       13,
       Align::Left,
       false,
       true},
  };
  // Being a direct child of the root makes the bounds in the table window coordinates. The name
  // goes along with each check, since a failure inside the loop would not otherwise tell which row
  // it came from.
  for (const Row& r : rows) {
    const vcl::Control& c = h.g.c(r.name);
    EXPECT_EQ(c.parent, &h.g.form.root()) << r.name;
    EXPECT_EQ(c.bounds(), r.bounds) << r.name;
    EXPECT_EQ(c.font.color, r.text) << r.name;
    // Works in both directions: a row marked none must be transparent, and a row with a colour
    // must not be. The colour itself is compared only for the opaque rows.
    EXPECT_EQ(c.transparent, r.back == none) << r.name;
    if (r.back != none) {
      EXPECT_EQ(c.color, r.back) << r.name;
    }
    EXPECT_EQ(c.font.face, r.face) << r.name;
    EXPECT_EQ(c.font.size, r.size) << r.name;
    EXPECT_TRUE(c.font.bold) << r.name;
    EXPECT_EQ(c.alignment, r.align) << r.name;
    EXPECT_EQ(c.word_wrap, r.wrap) << r.name;
    EXPECT_EQ(c.visible, r.visible) << r.name;
  }
  EXPECT_EQ(u8(h.g.c("okane_l").caption), "お金：");
  EXPECT_EQ(u8(h.g.c("tensu_l").caption), "点数:");
  // The gauges: no text, the bar in its colour on white.
  for (auto [name, x, y, fore] : {std::tuple{"hp_l", 388, 247, col::red},
                                  std::tuple{"mp_l", 388, 272, vcl::Color{255, 128, 0}}}) {
    const vcl::Control& c = h.g.c(name);
    EXPECT_EQ(std::tuple(c.left, c.top, c.width, c.height), std::tuple(x, y, 157, 13)) << name;
    EXPECT_FALSE(c.show_text) << name;
    EXPECT_EQ(c.fore_color, fore) << name;
    EXPECT_EQ(c.color, col::white) << name;
  }
  // The V is the half-width letter between full-width ones, so evening out the widths in the
  // caption would break this comparison.
  EXPECT_EQ(u8(h.g.c("BitBtn3").caption), "ＡVＯＵＴ");
}

// ---------------------------------------------------------------- sound

TEST(Sound, MusicStopsOnNotAndAnEmptyNameDoesNothing) {
  // An empty name leaves no trace line, while "not" leaves one each time, even when the music has
  // already stopped. That makes three lines: one for the tune and two for the stops.
  HeadlessGame h;
  h.trace.lines.clear();
  bgm_play(h.g, "");
  EXPECT_TRUE(lines_starting(h.trace, "bgm: ").empty());
  bgm_play(h.g, "rise4.mid");
  EXPECT_EQ(h.sys.music, "rise4.mid");
  bgm_play(h.g, "not");
  bgm_play(h.g, "not");  // nothing playing: still quiet
  EXPECT_EQ(h.sys.music, "");
  EXPECT_EQ(lines_starting(h.trace, "bgm: ").size(), 3u);
}

// ---------------------------------------------------------------- status panel

// A game past the start screen with a plain hero; the refresh's messages
// type instantly.
struct PanelGame {
  // The game must be declared before the reference that points into it. Assigning a new record to
  // `my` replaces the game's own record in place, so the tests and the refresh work on the same
  // data.
  HeadlessGame h;
  tmy& my = h.g.my;
  // The limits are filled in along with the values because the refresh clamps against them: a
  // lifespan of 150 would not last under a maximum of 0. One refresh settles the panel on this
  // record, and the trace is emptied after it, so each test sees only what its own changes cause.
  PanelGame() {
    h.g.c("start_box").visible = false;
    my = tmy{};
    my.name = sj("ひとみ");
    my.seirei_name = sj("天命");
    my.max_hp = my.hp = 60;
    my.max_mp = my.mp = 5;
    my.seirei = 15;
    my.lv = 1;
    my.max_jumyou = my.jumyou = 150;
    my.max_def = 999;
    my.speed = 0;
    h.g.w.waza_no = 0;
    for (auto& e : h.g.enemy) e = tenemy{};
    state_refresh(h.g);
    h.trace.lines.clear();
  }
  std::string caption(std::string_view name) { return u8(h.g.c(name).caption); }
  std::vector<std::string> messages() { return lines_starting(h.trace, "msg: "); }
};
// GoogleTest makes a new fixture for each test, so each starts with its own settled game and
// reaches `h`, `my` and the helpers without a prefix.
struct StatusPanel : ::testing::Test, PanelGame {};

TEST_F(StatusPanel, HundredStarsTeachTheCardTechniqueOnceEvenOnTheStartScreen) {
  h.g.c("start_box").visible = true;
  my.star = 100;
  h.wait(50);  // five passes of Timer2
  EXPECT_EQ(my.flag[44], 1);
  EXPECT_EQ(messages(), std::vector<std::string>{"msg: 【カード化】の技を修得した！"});
  // The 1000 points are counted once over all five passes; flag 44 marks the technique as learnt,
  // so neither the message nor the award repeats.
  EXPECT_EQ(my.point, 1000);
}

TEST_F(StatusPanel, StarsAndLevelShowTheirButtons) {
  struct Case {
    int star, lv;
    std::vector<const char*> shown, hidden;
  };
  // Rows sit on a threshold and name a button of the next one as still hidden. A high level does
  // not stand in for stars (1 star at level 99 shows nothing), but at 30 stars the level decides
  // too: 14 is not enough for wat_b and 15 is.
  const std::vector<Case> cases = {
      {1, 99, {}, {"card_b", "ken_b"}},
      {2, 1, {"card_b"}, {"ken_b"}},
      {6, 1, {"ken_b"}, {"toy_b"}},
      {12, 1, {"toy_b"}, {"bokujyo_b"}},
      {20, 1, {"bokujyo_b"}, {"wat_b"}},
      {30, 14, {}, {"wat_b"}},
      {30, 15, {"wat_b"}, {"f_b"}},
      {45, 1, {"f_b", "f_b2"}, {"dougu_b"}},
      {50, 1, {"dougu_b"}, {"map8", "map_spacial"}},
      {60, 1, {"map8", "map_spacial"}, {"yado_b"}},
      {70, 1, {"yado_b"}, {"map1"}},
      {80, 1, {}, {"map1"}},  // the star store also needs progress flag 200
  };
  for (const Case& c : cases) {
    // A new game for each row keeps a button shown by an earlier row from deciding a later one.
    PanelGame fresh;
    // Every unlocked button exists from the start, hidden.
    for (const char* name : {"yado_b", "dougu_b", "f_b", "f_b2", "wat_b", "bokujyo_b", "toy_b",
                             "ken_b", "card_b", "map1", "map8", "map_spacial"})
      EXPECT_FALSE(fresh.h.g.c(name).visible) << name;
    fresh.my.star = c.star;
    fresh.my.lv = c.lv;
    state_refresh(fresh.h.g);
    for (const char* name : c.shown) EXPECT_TRUE(fresh.h.g.c(name).visible) << c.star << name;
    for (const char* name : c.hidden) EXPECT_FALSE(fresh.h.g.c(name).visible) << c.star << name;
    if (c.star >= 45) {
      EXPECT_EQ(fresh.caption("f_l"), "9000円／ｵｸﾀﾋﾞｱﾝの別ver.");
      EXPECT_EQ(fresh.caption("f_l2"), "1000円／ロラン");
    }
  }
  my.flag[200] = 1;
  my.star = 80;
  state_refresh(h.g);
  EXPECT_TRUE(h.g.c("map1").visible);
  EXPECT_TRUE(h.g.c("map0").visible);
}

TEST_F(StatusPanel, ProgressFlagsShowTheMapButtons) {
  struct Case {
    std::vector<int> flags;
    const char* button;
    bool shown;
  };
  // Some buttons need two flags: 209 counts only together with 203, and 212 only with 207. Flag
  // 208 alone does not show map8, which the stars open.
  const std::vector<Case> cases = {
      {{203}, "map3", true},      {{207}, "map7", true},   {{209}, "map9", false},
      {{209, 203}, "map9", true}, {{212}, "map12", false}, {{212, 207}, "map12", true},
      {{219}, "map19", true},     {{221}, "map21", true},  {{208}, "map8", false},
  };
  for (const Case& c : cases) {
    PanelGame fresh;
    for (int f : c.flags) fresh.my.flag[f] = 1;
    state_refresh(fresh.h.g);
    EXPECT_EQ(fresh.h.g.c(c.button).visible, c.shown) << c.button;
  }
  // Level and stars raise flags 210 and 211; the paintings raise 219.
  my.lv = 101;
  my.flag[204] = 1;
  my.star = 200;
  my.flag[205] = 1;
  for (int i = 20; i <= 25; ++i) my.item_flag[i] = 1;
  // This pass is only required to raise the flags. The buttons are asked for after the second
  // pass, so the test does not depend on whether a flag raised in one pass already shows its
  // button in that pass.
  state_refresh(h.g);
  EXPECT_EQ(my.flag[210], 1);
  EXPECT_EQ(my.flag[211], 1);
  EXPECT_EQ(my.flag[219], 1);
  state_refresh(h.g);
  EXPECT_TRUE(h.g.c("map10").visible);
  EXPECT_TRUE(h.g.c("map11").visible);
  EXPECT_TRUE(h.g.c("map19").visible);
}

TEST_F(StatusPanel, HeroLabelsShowTheRecord) {
  my.lv = 12;
  my.exp = 34;
  my.atk = 5;
  my.mag = 6;
  my.def = 7;
  my.luck = 8;
  my.money = 1234;
  my.point = 99;
  my.star = 3;
  my.z_sun = 1, my.z_water = 2, my.z_ma = 3, my.z_ten = 4;
  my.combo = 4;
  state_refresh(h.g);
  EXPECT_EQ(caption("state_l"),
            "ひとみ\rLv：12　exp：34/100\rHp：60/60\r\rMp：5/5\r\r攻撃：5 魔力：6\r"
            "防御：7 　運：8\r寿命：150\r\r精霊【天命】△15");
  EXPECT_EQ(caption("state_l2"), "1234円");
  EXPECT_EQ(caption("point_l"), "99点");
  EXPECT_EQ(caption("combo_l"), "4combo");
  EXPECT_EQ(caption("star_l"), "Star 3個");
  EXPECT_EQ(caption("z_l"), "属性：陽1 水2 魔3 天4");
  EXPECT_EQ(h.g.c("hp_l").max, 60);
  EXPECT_EQ(h.g.c("mp_l").progress, 5);
  my.combo = 1500;
  // The combo is cut to 999 before its label is written, so one pass is enough for both to agree.
  // Hp works differently: its raw value is shown first and corrected afterwards.
  state_refresh(h.g);
  EXPECT_EQ(my.combo, 999);
  EXPECT_EQ(caption("combo_l"), "999combo");
  my.combo = 0;
  state_refresh(h.g);
  EXPECT_EQ(caption("combo_l"), "");
}

TEST_F(StatusPanel, NegativeHpShowsOnceThenZeroInMaroon) {
  // The text is written before the clamp, so the first pass still prints -7 while the record
  // already holds 0 afterwards. The maroon colour is there from that same pass.
  my.hp = -7;
  state_refresh(h.g);
  EXPECT_NE(caption("state_l").find("Hp：-7/60"), std::string::npos);
  EXPECT_EQ(my.hp, 0);
  EXPECT_EQ(h.g.c("state_l").font.color, vcl::colors::maroon);
  state_refresh(h.g);
  EXPECT_NE(caption("state_l").find("Hp：0/60"), std::string::npos);
  struct Case {
    int hp;
    vcl::Color color;
  } cases[] = {{6, vcl::colors::red},
               {1, vcl::colors::red},
               {7, vcl::colors::white},
               {0, vcl::colors::maroon},
               {60, vcl::colors::white}};
  // The colour turns red at a tenth of the maximum: with 60 as the maximum, 6 is red and 7 is
  // white. Zero has its own colour and must not fall under red.
  for (const Case& c : cases) {
    my.hp = c.hp;
    state_refresh(h.g);
    EXPECT_EQ(h.g.c("state_l").font.color, c.color) << c.hp;
  }
}

TEST_F(StatusPanel, ClampsPullTheRecordBackIntoRange) {
  my.seirei = 0;
  my.money = -5;
  my.atk = 150;
  my.z_ma = 100;
  my.mp = -3;
  my.jumyou = 200;
  my.def = 1000;
  my.lv = 1200;
  my.star = 10000;
  my.plant = 41;
  // One pass corrects all of these at once. Lifespan and defence are cut to the record's own
  // maxima, 150 and 999, and the others to fixed limits; seirei keeps at least 1. Money is
  // corrected before its label is written, as the 0 shown after -5 proves.
  state_refresh(h.g);
  EXPECT_EQ(my.seirei, 1);
  EXPECT_EQ(my.money, 0);
  EXPECT_EQ(caption("state_l2"), "0円");
  EXPECT_EQ(my.atk, 99);
  EXPECT_EQ(my.z_ma, 99);
  EXPECT_EQ(my.mp, 0);
  EXPECT_EQ(my.jumyou, 150);
  EXPECT_EQ(my.def, 999);
  EXPECT_EQ(my.lv, 999);
  EXPECT_EQ(my.star, 9999);
  EXPECT_EQ(my.plant, 40);
  // The ceiling of 2000000000 lies below INT_MAX, so a value already at the top of the range is
  // pulled down too.
  my.seirei = INT_MAX;
  my.money = INT_MAX;
  state_refresh(h.g);
  EXPECT_EQ(my.seirei, 2000000000);
  EXPECT_EQ(my.money, 2000000000);
}

TEST_F(StatusPanel, EnemyLabels) {
  h.g.tab.e_job[3] = sj("剣士");
  // The numbers are positional: level, Hp, Mp, highest Hp, highest Mp, so 4, 30, 2, 20, 1 reads as
  // Lv:4, Hp:30/20 and Mp:2/1. Further on, 3 picks the class name set in e_job above and 7 is the
  // count after the spirit's name. Moving a field in tenemy would shift these silently.
  h.g.enemy[1] = {sj("スライム"), sj("ﾐﾆ"), 4, 30, 2, 20, 1, 2, 3, 7, 2};
  h.g.enemy[2] = {sj("亡霊"), sj("霊"), 9, 5, 5, 9, 9, 9, 40, 1, 0};
  h.g.enemy[3] = {sj("倒れた"), "", 1, 5, 5, 5, 5, 0, 0, 1, 9};
  state_refresh(h.g);
  EXPECT_EQ(caption("e_state"),
            "▼:スライム／剣士\rLv:4\rHp:30/20\rMp:2/1\r精霊【ﾐﾆ】△7\r属性 <水><毒>");
  EXPECT_EQ(h.g.enemy[1].hp, 20);  // lowered after it was shown
  EXPECT_EQ(h.g.enemy[1].mp, 1);
  EXPECT_EQ(caption("e_state2"), "▼:亡霊／戦士の名残\rLv:9\rHp:5/9\rMp:5/9\r精霊【霊】△1\r属性 ");
  EXPECT_TRUE(h.g.c("e_state").visible);
  EXPECT_FALSE(h.g.c("e_state3").visible);  // dead, though Hp remain
  EXPECT_FALSE(h.g.c("e_state4").visible);  // empty slot
  state_refresh(h.g);
  EXPECT_NE(caption("e_state").find("Hp:20/20"), std::string::npos);
}

struct StatusTechniques : StatusPanel {
  StatusTechniques() {
    // The table is flat, ten rows to a technique: technique t at level l is row (t - 1) * 10 + l -
    // 1, so technique 4 starts at row 30. Giving each row its own name lets a message show exactly
    // which row was read.
    for (int t = 1; t <= 50; ++t)
      for (int l = 1; l <= 10; ++l)
        h.g.tab.magic[(t - 1) * 10 + l - 1].name =
            sj("技") + std::to_string(t) + "-" + std::to_string(l);
    for (int e = 291; e <= 299; ++e) h.g.tab.item[e].name = sj("紋") + std::to_string(e);
  }
};

// flag[2 * t] holds the level of technique t and flag[2 * t + 1] its experience. Ten points raise
// even a level of 10, and level 11 of technique 5 is row 50, the first of technique 6, which is
// why the message names 技6-1. The level stays at 11 until a pass with that technique pointed at
// puts it back to 10.
TEST_F(StatusTechniques, FullExperienceRaisesTheLevelAndPointingPutsTenBack) {
  my.flag[2 * 5] = 10;
  my.flag[2 * 5 + 1] = 10;
  state_refresh(h.g);
  EXPECT_EQ(messages(), std::vector<std::string>{"msg: 【技5-10】\\r↓\\r【技6-1】へLvup！"});
  EXPECT_EQ(my.flag[10], 11);
  EXPECT_EQ(my.flag[11], 0);
  EXPECT_EQ(my.point, 100);
  h.g.w.waza_no = 5;
  state_refresh(h.g);
  EXPECT_EQ(my.flag[10], 10);
  EXPECT_EQ(caption("w_lv"), "Max");
  EXPECT_EQ(caption("w_exp"), "Max");
  EXPECT_EQ(h.g.c("w_exp2").progress, 10);
  EXPECT_TRUE(h.g.c("w_exp2").visible);
  EXPECT_EQ(caption("w_name"), "\r【技5-10】");
}

// The name comes from the row of the current level, 技4-2 in row 31, but power and Mp come from the
// technique's first row, 30. Powers 999, 888 and 777 are printed as words, and others, such as 40,
// as the number.
TEST_F(StatusTechniques, ProficiencyPanelShowsThePointedTechnique) {
  h.g.tab.magic_n[4] = sj("機械");
  h.g.tab.magic[30].power = 999;
  h.g.tab.magic[30].mp = 3;
  h.g.tab.magic[30].about = "0";
  my.flag[8] = 2;
  my.flag[9] = 7;
  h.g.w.waza_no = 4;
  state_refresh(h.g);
  EXPECT_EQ(caption("w_lv"), "Lv.2");
  EXPECT_EQ(caption("w_exp"), "7exp");
  EXPECT_EQ(h.g.c("w_exp2").progress, 7);
  EXPECT_EQ(caption("w_name"), "機械\r【技4-2】");
  EXPECT_EQ(caption("w_about"), "基礎力：non／Mp：3");
  EXPECT_EQ(h.g.tab.magic[30].about, "");  // "0" is no description
  for (auto [power, text] : {std::pair{888, "???"}, {777, "my.lv"}, {40, "40"}}) {
    h.g.tab.magic[30].power = power;
    state_refresh(h.g);
    EXPECT_EQ(caption("w_about"), std::string("基礎力：") + text + "／Mp：3");
  }
  h.g.w.waza_no = 0;
  state_refresh(h.g);
  EXPECT_EQ(caption("w_name"), "");
  EXPECT_FALSE(h.g.c("w_exp2").visible);
  // Past the technique flags: progress and items are not read as a level.
  for (int t : {100, 149, 255}) {
    // Flag 2 * 100 = 200 is a progress flag, not a level. The pass on technique 4 fills the panel
    // first, so that an empty name afterwards means it was cleared. A 12 read as a level would
    // have been put back to 10, so its survival shows the slot was left alone.
    my.flag[2 * t] = 12;
    h.g.w.waza_no = 4;
    state_refresh(h.g);
    h.g.w.waza_no = static_cast<byte>(t);
    state_refresh(h.g);
    EXPECT_EQ(caption("w_name"), "") << t;
    EXPECT_FALSE(h.g.c("w_exp2").visible) << t;
    EXPECT_EQ(my.flag[2 * t], 12) << t;
  }
}

TEST_F(StatusTechniques, LevelTenEvolvesAndEarnsTheTechniqueEmblem) {
  // The level-up gives 100 points and the evolution 500, which makes 600. The evolved technique,
  // 33, starts at level 1 in its own slot, flag[66], while technique 8 keeps its level.
  my.flag[2 * 8] = 9;
  my.flag[2 * 8 + 1] = 10;
  state_refresh(h.g);
  EXPECT_EQ(messages(), (std::vector<std::string>{
                            "msg: 【技8-9】\\r↓\\r【技8-10】へLvup！",
                            "msg: なんと・・・・",
                            "msg: 【まじゅつ】が\\r↓\\r【ｳﾞｧﾝﾊﾟｲｱ･ﾌﾞﾗｯﾃﾞｨｰ】に進化した！",
                        }));
  EXPECT_EQ(my.flag[2 * 33], 1);
  EXPECT_EQ(my.point, 600);
  // Technique 14 at level 10 gives emblem 295.
  h.trace.lines.clear();
  my.flag[2 * 14] = 9;
  my.flag[2 * 14 + 1] = 10;
  state_refresh(h.g);
  EXPECT_EQ(messages(),
            (std::vector<std::string>{"msg: 【技14-9】\\r↓\\r【技14-10】へLvup！",
                                      "msg: なんと・・・・", "msg: 【紋295】を入手した！"}));
  EXPECT_TRUE(my.owns(295));
  EXPECT_EQ(my.point, 600 + 100 + 900);
  EXPECT_EQ(u8(h.g.c("point_add_l").caption), "     ＋900,ｴﾑﾌﾞﾚﾑ!");
  h.trace.lines.clear();
  // Technique 14 is still at level 10 here, so the emblem's condition still holds; owning item 295
  // is what keeps it from being given again.
  state_refresh(h.g);
  EXPECT_TRUE(messages().empty());
}

// An evolution waits before its points, an emblem after them.
TEST(StatusPanelWaits, EvolutionsAndEmblemsWaitInTheirPlaces) {
  struct Case {
    int technique;  // at level 9 with full experience; 0: none
    int escapes;
    std::vector<std::string> tail;  // the trace after the level-up's chime
  } cases[] = {
      {2,
       0,
       {"msg: なんと・・・・", "msg: 【剣術】が\\r↓\\r【タマネギ剣】に進化した！", "wait 500",
        "se: ch1 2.wav"}},
      {0, 100, {"msg: なんと・・・・", "msg: 【】を入手した！", "se: ch1 2.wav", "wait 400"}},
  };
  for (const Case& c : cases) {
    TypingGame t;
    t.g.my.speed = 0;
    t.g.my.escape = c.escapes;
    if (c.technique) {
      t.g.my.flag[2 * c.technique] = 9;
      t.g.my.flag[2 * c.technique + 1] = 10;
    }
    t.trace.lines.clear();
    // Waits go into the same trace as messages and sounds, which makes their order comparable. It
    // is switched on only after the set-up and the clearing, and the 10 ms typing steps stay out.
    t.sys.waits_to = &t.trace;
    state_refresh(t.g);
    std::vector<std::string> lines = t.trace.lines;
    if (c.technique) {
      ASSERT_GE(lines.size(), 2u);
      EXPECT_EQ(lines[1], "se: ch1 2.wav");  // the level-up's points
      // Drops the level-up's message and chime, which come before the evolution; what remains must
      // match the tail exactly. The escapes row has no level-up, so nothing is dropped there.
      lines.erase(lines.begin(), lines.begin() + 2);
    }
    EXPECT_EQ(lines, c.tail) << c.technique;
  }
}

// The steps of one pass in their order: the unlocks before the labels, the
// labels before the clamps, the proficiency panel before the level-ups, the
// emblems last.
TEST_F(StatusTechniques, OnePassRunsItsStepsInOrder) {
  my.star = 100;    // step 1 awards 1000 points before step 5 writes the score
  my.escape = 100;  // step 9 awards 1100 after it
  my.flag[2 * 4] = 9;
  my.flag[2 * 4 + 1] = 10;  // step 8 raises it after step 7 showed it
  h.g.w.waza_no = 4;
  state_refresh(h.g);
  // Only the award made before the label is written shows in this pass. The 100 for the level-up
  // and the 1100 for the emblem are in the record already but reach the label in the next pass, as
  // 2200.
  EXPECT_EQ(caption("point_l"), "1000点");
  EXPECT_EQ(my.point, 1000 + 100 + 1100);
  EXPECT_EQ(caption("w_lv"), "Lv.9");
  EXPECT_EQ(caption("w_exp"), "10exp");
  EXPECT_EQ(my.flag[2 * 4], 10);
  state_refresh(h.g);
  EXPECT_EQ(caption("point_l"), "2200点");
  EXPECT_EQ(caption("w_lv"), "Max");
}

// The escapes give emblem 292 for 1100 points, and after it the money gives 291 for 2000. Both
// totals still stand at the second pass, so the owned emblems are what stops a repeat.
TEST_F(StatusTechniques, EmblemsOfTheTotalsComeOnce) {
  my.money = 100000;
  my.escape = 100;
  state_refresh(h.g);
  EXPECT_EQ(messages(),
            (std::vector<std::string>{"msg: なんと・・・・", "msg: 【紋292】を入手した！",
                                      "msg: なんと・・・・", "msg: 【紋291】を入手した！"}));
  EXPECT_EQ(my.point, 1100 + 2000);
  h.trace.lines.clear();
  state_refresh(h.g);
  EXPECT_TRUE(messages().empty());
}

// Emblem 291 can be earned in two ways, through the techniques for 2100 points or through money
// for 2000, and whichever comes first closes the other.
TEST_F(StatusTechniques, MoneyGivesNothingWhenTheTechniquesGaveEmblem291) {
  for (int t : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 20, 21, 22, 23, 24, 30, 31, 32, 33})
    my.flag[2 * t] = 10;
  // These emblems are handed over beforehand because techniques at level 10 would earn some of
  // them in the same pass, as technique 14 does with 295, and add their own messages and points.
  for (int e : {295, 296, 297, 298, 299}) my.give(e);
  state_refresh(h.g);
  EXPECT_EQ(messages(),
            (std::vector<std::string>{"msg: なんと・・・・", "msg: 【紋291】を入手した！"}));
  EXPECT_EQ(my.point, 2100);
  h.trace.lines.clear();
  my.money = 100000;
  state_refresh(h.g);
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(my.point, 2100);
}

TEST_F(StatusPanel, ClassLabelsAndTheExperienceWhileHeld) {
  struct Case {
    int job, rank, exp;
    const char* name;
    const char* detail;
  } cases[] = {
      {0, 3, 4, "？？？？＞", "？？？？＞exp:30/30"},
      {1, 7, 2, "ﾐｻｲﾘｽﾄ＞ＭＡＸ", "ﾐｻｲﾘｽﾄ＞exp:30/30"},
      {2, 5, 0, "ｱｻｼﾝ＞ＭＡＸ", "ｱｻｼﾝ＞exp:30/30"},
      {6, 2, 13, "グーグー＞★★", "グーグー＞exp:13/30"},
      {4, 0, 0, "天界騎士＞", "天界騎士＞exp:0/30"},
  };
  // Ranks show as stars up to a point: rank 2 gives two, while 5 and 7 both read ＭＡＸ and show
  // 30/30 whatever experience is stored. Class 0 shows no stars even at rank 3, and its experience
  // also reads as full.
  for (const Case& c : cases) {
    my.job = static_cast<byte>(c.job);
    my.job_lv[c.job] = static_cast<byte>(c.rank);
    my.job_exp[c.job] = static_cast<byte>(c.exp);
    state_refresh(h.g);
    EXPECT_EQ(caption("job_n_l"), c.name);
    EXPECT_EQ(caption("job_l"), c.detail);
  }
  h.g.c("about_box").visible = true;
  EXPECT_FALSE(h.g.c("job_l").visible);
  // Both labels start at the same corner, so the detail takes the name's place while the button is
  // held and goes away when it is let go.
  h.down("job_n_l");
  EXPECT_TRUE(h.g.c("job_l").visible);
  h.up("job_n_l");
  EXPECT_FALSE(h.g.c("job_l").visible);
}

TEST_F(StatusPanel, DestinationAndHiddenLabels) {
  h.g.d.name = sj("木星収容所");
  h.g.d.distance = 30;
  h.g.d.pos = 12;
  my.die = 3;
  h.g.w.extra_rate = 25;
  state_refresh(h.g);
  // The distance shown is what is left: 30 - 12 = 18.
  EXPECT_EQ(caption("d_state"), "木星収容所\r残り距離：18km");
  EXPECT_EQ(caption("die_l"), "死んだ回数：3\r最大防御値：999\r最大寿命値：150\rEXTRA敵出現確率25");
  EXPECT_EQ(caption("sp_l_l"), "スピード：0");
  // The ending's label may be made only when the ending comes: the next
  // pass finds it.
  if (!h.g.form.find("star_cl")) h.g.form.add(vcl::Kind::Label, "star_cl", "end_box", {});
  my.star = 12;
  state_refresh(h.g);
  EXPECT_EQ(caption("star_cl"), "12個の星が天へ昇った････");
}

TEST_F(StatusPanel, EveryThresholdPassedShowsEveryShopAndMapButton) {
  // Stars and level are set to their highest permitted values, so the refresh does not lower them,
  // and the loop sets progress flags 200 to 221. This catches a button whose condition tests for
  // an exact count instead of a minimum.
  my.star = 9999;
  my.lv = 999;
  for (int f = 200; f < 222; ++f) my.flag[f] = 1;
  state_refresh(h.g);
  for (const char* b : {"card_b", "ken_b", "toy_b", "wat_b", "bokujyo_b", "dougu_b", "yado_b",
                        "f_b", "f_b2", "map1", "map2", "map_spacial"})
    EXPECT_TRUE(h.g.c(b).visible) << b;
}

}  // namespace
}  // namespace seirei

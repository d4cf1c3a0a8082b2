// The shop hall and its shops, the sword and card counters' doors and the
// class-change salon, on the headless game with forced random draws.
#include "town/shops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include "app/headless_game.h"
#include "test_text.h"
#include "town/class_change.h"
#include "world/world_map.h"

namespace seirei {
namespace {

using testing_text::m;

// Captions are held in Shift_JIS while the literals in these tests are UTF-8, so a caption goes
// through here before it is compared. sj() goes the other way, for text put into the game.
std::string utf8(const std::string& sjis) {
  return vcl::sjis_to_utf8(sjis);
}

// Each test gets a fresh game, but tests that loop over a table share one game across their rows
// and call SetUp themselves to start a row with a clean record. SetUp does not restore queued
// draws, captions or table texts; a row that changes those has to deal with them itself.
struct Shops : ::testing::Test {
  HeadlessGame h;
  // A reference into h, so h must stay declared before it: members are initialised in declaration
  // order.
  Game& g = h.g;

  void SetUp() override {
    // The record is assigned in place, not made anew, so addresses such as &g.my.flag[300] that a
    // table takes before its loop still point at the live record after a reset.
    g.my = tmy{};
    tmy& my = g.my;
    my.name = sj("ミカ");
    my.lv = 1;
    // Hp and Mp start full and the lifespan far below its maximum, so a night's gain of 150 (100
    // to 250) is not cut by the cap of 500.
    my.hp = my.max_hp = 100;
    my.mp = my.max_mp = 50;
    my.jumyou = 100;
    my.max_jumyou = 500;
    my.max_def = 999;
    my.seirei = 10;
    // No reading wait after a message; the test that measures the wait sets its own speed.
    my.speed = 0;
    g.c("start_box").visible = false;
    // One screen at a time, as in play: a box left open by the last case
    // would lie over the next one's buttons.
    for (const char* box : {"yado_box", "dougu_box", "toy_box", "star_box", "ken_box", "card_box",
                            "wat_box", "item_box", "map_box", "spacial_box"})
      g.c(box).visible = false;
    for (const char* limited : {"f_b", "f_b2"}) g.c(limited).visible = false;
    g.c("shop_box").visible = true;
  }

  // Shows one shop box as its door would (the hall stays as it is).
  // One shop at a time: the others close (a box left open would lie over
  // the next one's buttons).
  void open(std::string_view box) {
    // The list holds the five shops the tests open this way. ken_box, card_box and item_box are
    // not closed here; their tests leave through the exit buttons.
    for (const char* other : {"yado_box", "dougu_box", "toy_box", "star_box", "wat_box"})
      if (box != other) g.c(other).visible = false;
    g.c(box).visible = true;
  }
  void queue(std::initializer_list<int> draws) {
    // Draws are used up in the order given. One that no code takes stays for the next click that
    // draws, so a test that may leave some clears the queue.
    for (int v : draws) g.rng.queue(v);
  }
  // Clicks with a fresh trace.
  void press(std::string_view button) {
    // Looks at the button's direct parent and opens it when hidden. The hall is left out because
    // open would not close the shop boxes for it and a test must show it on purpose. Since the
    // trace is emptied first, a test that wants the lines of several clicks together uses press
    // once and then h.click.
    vcl::Control* box = g.c(button).parent;
    if (box && box->name != "shop_box" && !box->visible) open(box->name);
    h.trace.lines.clear();
    h.click(button);
  }
  std::vector<std::string> lines(std::string_view prefix) const {
    std::vector<std::string> out;
    for (const std::string& l : h.trace.lines)
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }
  std::vector<std::string> msgs() const { return lines("msg: "); }
  std::vector<std::string> sounds() const { return lines("se: ch0 "); }
  // The chime plays on channel 1, so it does not show up in sounds(), which reads channel 0.
  int chimes() const { return static_cast<int>(lines("se: ch1 2.wav").size()); }
  // A refusal: the record as it was, the buzzer and the one answer.
  void expect_refused(const tmy& before, const std::string& answer) const;
  // A control of the item box, added here when the item box has not made it.
  vcl::Control& item_control(vcl::Kind kind, std::string_view name, std::string_view parent) {
    // The search goes by name over the whole form; kind and parent matter just when the control
    // has to be made.
    if (vcl::Control* c = g.form.find(name)) return *c;
    return g.form.add(kind, name, parent, {0, 0, 50, 13});
  }
};

// What a refusal must leave untouched.
auto record(const tmy& my) {
  // The tuple holds copies, compared field by field. It covers the money and what the goods raise
  // or mark as owned; a new good that writes some other field needs that field here, or a refusal
  // that changes it goes unnoticed.
  return std::tuple(my.money, my.hp, my.mp, my.jumyou, my.star, my.z_sun, my.z_ten, my.z_ma,
                    my.z_water, my.def, my.luck, my.atk, my.mag, my.max_hp, my.max_mp, my.plant,
                    my.pet_love, my.pet_life, my.flag, my.item_flag, my.point, my.job);
}

void Shops::expect_refused(const tmy& before, const std::string& answer) const {
  // Reads the trace as it stands, so it belongs right after the press being judged. The lists are
  // compared whole: a second sound or message fails as surely as a missing one.
  EXPECT_EQ(record(g.my), record(before));
  EXPECT_EQ(sounds(), std::vector<std::string>{"se: ch0 off1.wav"});
  EXPECT_EQ(msgs(), std::vector<std::string>{answer});
}

// ------------------------------------------------------------ the doors

TEST_F(Shops, EachDoorOpensItsShopAndItsExitReturnsToTheHall) {
  struct Door {
    const char* door;
    std::vector<const char*> opens;
    const char* exit;
  };
  const Door doors[] = {
      {"Button19", {"yado_box"}, "Button20"},
      {"Button21", {"dougu_box"}, "Button31"},
      {"toy_b", {"toy_box"}, "Button41"},
      {"ken_b", {"ken_box", "item_box"}, "Button18"},
      {"card_b", {"card_box", "item_box"}, "Button30"},
      {"wat_b", {"wat_box"}, "Button7"},
  };
  // Shown by hand, so the test does not depend on the stars and level that bring these doors out
  // in ARoundOfTheTown.
  for (const char* b : {"toy_b", "ken_b", "card_b", "wat_b"}) g.c(b).visible = true;
  for (const Door& d : doors) {
    SCOPED_TRACE(d.door);
    press(d.door);
    // The sword and card counters open two boxes, their own and the item box they share, and their
    // exits must close both.
    for (const char* box : d.opens) EXPECT_TRUE(g.c(box).visible);
    EXPECT_FALSE(g.c("shop_box").visible);
    // A plain click keeps the trace, so the sounds below are the door's followed by the exit's.
    h.click(d.exit);
    for (const char* box : d.opens) EXPECT_FALSE(g.c(box).visible);
    EXPECT_TRUE(g.c("shop_box").visible);
    EXPECT_EQ(sounds(), (std::vector<std::string>{"se: ch0 1.wav", "se: ch0 1.wav"}));
  }
}

TEST_F(Shops, TheMapOpensTheHallAndBothExitsLeadBackToTheMap) {
  g.c("shop_box").visible = false;
  g.c("map_box").visible = true;
  press("Button14");
  EXPECT_TRUE(g.c("shop_box").visible);
  EXPECT_FALSE(g.c("map_box").visible);
  h.click("Button15");
  EXPECT_FALSE(g.c("shop_box").visible);
  EXPECT_TRUE(g.c("map_box").visible);

  // The special box's "戻る" is the same routine.
  g.c("map_box").visible = false;
  g.c("spacial_box").visible = true;
  h.click("Button62");
  EXPECT_FALSE(g.c("spacial_box").visible);
  EXPECT_TRUE(g.c("map_box").visible);
  // One sound from each of the three clicks, counted together because just the first went through
  // press.
  EXPECT_EQ(sounds().size(), 3u);
}

// The two counters share one item box, so a door must clear what the last visit left in it. Each
// round therefore plants old texts, a selected row and a hidden mark before the door is clicked.
TEST_F(Shops, CountersSetTheItemBoxUpAndGreetAtOnce) {
  struct Counter {
    const char* door;
    const char* box;
    const char* use_caption;
    const char* name_label;
    const char* fee_label;
    const char* fee;
    const char* greeting;
  };
  const Counter counters[] = {
      {"ken_b", "ken_box", "【剣】の解放", "ken_l", "ken_l2", "解放料金 0円",
       "ｿｰﾄﾞﾏｽﾀｰ「さぁ、あんたの持ってるアイテムの中から使いたい【剣】を選びな。選んだら【剣の解放"
       "】ボタンを押せ。」"},
      {"card_b", "card_box", "【カード】の交換", "card_l", "card_l2", "交換料金 0円",
       "ｶｰﾄﾞﾏｽﾀｰ「何かカードもってる？持っているカードを選択して、【カードの交換】ボタンを押してよ"
       "。」"},
  };
  using vcl::Kind;
  vcl::Control& use = item_control(Kind::Button, "item_use", "item_box");
  vcl::Control& about = item_control(Kind::Label, "item_about", "item_box");
  vcl::Control& list = item_control(Kind::ListBox, "item_list", "item_box");
  vcl::Control& mark = item_control(Kind::Label, "item_mark", "item_box");
  for (const Counter& c : counters) {
    SCOPED_TRACE(c.door);
    vcl::Control& name = item_control(Kind::Label, c.name_label, c.box);
    vcl::Control& fee = item_control(Kind::Label, c.fee_label, c.box);
    name.caption = sj("前の剣");
    about.caption = sj("前の説明");
    list.items = {sj("前の剣")};
    list.item_index = 0;
    mark.visible = false;
    g.c(c.door).visible = true;
    std::uint64_t before = h.now();
    press(c.door);
    EXPECT_EQ(h.now(), before);  // no typing, no reading wait
    // The greeting is put straight into the text label instead of being typed as a message, so the
    // trace has no msg line and the clock stands still.
    EXPECT_TRUE(msgs().empty());
    EXPECT_EQ(utf8(g.c("moji_l").caption), c.greeting);
    EXPECT_EQ(utf8(use.caption), c.use_caption);
    EXPECT_EQ(name.caption, "");
    EXPECT_EQ(utf8(fee.caption), c.fee);
    EXPECT_EQ(about.caption, "");
    // The selection is what must go; a row still marked from the last visit could be used at the
    // wrong counter.
    EXPECT_EQ(list.item_index, -1);
    EXPECT_TRUE(mark.visible);
    EXPECT_TRUE(vcl::Form::showing(g.c("item_box")));
    EXPECT_FALSE(g.c("shop_box").visible);
    // Leaving by the counter's own exit brings the hall back for the next door. The std::string
    // makes this a comparison of text, not of pointers.
    h.click(c.door == std::string("ken_b") ? "Button18" : "Button30");
  }
}

// The counters' own words and exit keep clear of the item box's name and
// fee labels, which run across the whole counter.
TEST_F(Shops, CounterControlsKeepClearOfTheItemLabels) {
  const std::pair<const char*, std::vector<const char*>> counters[] = {
      {"ken_box", {"ken_l", "ken_l2"}},
      {"card_box", {"card_l", "card_l2"}},
  };
  // Compares positions within one parent, so both controls must be children of the same box. Edges
  // that merely touch do not overlap: a control ending at 50 and one starting at 50 give 50 < 50,
  // which is false.
  auto overlap = [](const vcl::Control& a, const vcl::Control& b) {
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
  };
  for (const auto& [box, labels] : counters)
    for (const vcl::Control* c : g.c(box).children) {
      // The labels are children of the counter too and would be reported as lying over themselves.
      if (std::find_if(labels.begin(), labels.end(), [&](const char* l) { return c->name == l; }) !=
          labels.end())
        continue;
      for (const char* l : labels) EXPECT_FALSE(overlap(*c, g.c(l))) << c->name << " over " << l;
    }
}

// ------------------------------------------------------------ pattern P

// Every good paid and applied: the money text below the price, the price
// taken when the money is equal to it (0 yen left) or above it.
TEST_F(Shops, PatternPRefusesBelowThePriceAndBuysAtItAndAbove) {
  struct Good {
    const char* box;
    const char* button;
    int price;
    const char* money_text;
    int tmy::*field;  // what it raises
    int gain;
  };
  const Good goods[] = {
      {"yado_box", "Button26", 10, "お金が足りないヨ", &tmy::hp, 60},
      {"yado_box", "Button29", 50, "お金が足りないヨ", &tmy::mp, 20},
      {"yado_box", "Button28", 100, "お金が足りないヨ", &tmy::jumyou, 90},
      {"yado_box", "Button22", 900, "お金が足りないヨ", &tmy::jumyou, 150},
      {"yado_box", "yado_b", 2000, "お金が足りないヨ、ここは2000円だよ", &tmy::jumyou, 150},
      {"dougu_box", "dougu_b", 1000, "お金が足りないヨ、これは1000円", &tmy::pet_love, 1},
      {"star_box", "Button13", 1000, "お金が足りないヨ", &tmy::star, 1},
      {"star_box", "Button38", 3000, "お金が足りないヨ", &tmy::z_sun, 1},
      {"star_box", "Button36", 3000, "お金が足りないヨ", &tmy::z_ten, 1},
      {"star_box", "Button37", 5000, "お金が足りないヨ", &tmy::def, 1},
      {"star_box", "Button56", 500, "お金が足りないヨ", &tmy::plant, 1},
      {"star_box", "Button83", 2000, "お金が足りないヨ", &tmy::pet_life, 1},
  };
  for (const Good& good : goods) {
    // One yen short, exact and 7 yen over. For a price of 10 that is 9, refused; 10, leaving 0;
    // and 17, leaving 7, so after a purchase the money left equals over.
    for (int over : {-1, 0, 7}) {
      SCOPED_TRACE(std::string(good.button) + " with " + std::to_string(good.price + over));
      SetUp();
      // The inn gains in the table come from these values: Hp 40 to 100 is 60, Mp 30 to 50 is 20.
      g.my.hp = 40;
      g.my.mp = 30;
      open(good.box);
      // yado_b and dougu_b are not on show for every record; setting the flag is harmless for the
      // others.
      g.c(good.button).visible = true;
      g.my.money = good.price + over;
      tmy before = g.my;
      queue({4});  // a dreamless night, where there is a dream
      press(good.button);
      if (over < 0) {
        expect_refused(before, m(good.money_text));
        // The 4 may still be waiting after a refusal and must not turn up in a later purchase.
        g.rng.clear_queue();
      } else {
        EXPECT_EQ(g.my.money, over);
        EXPECT_EQ(g.my.*good.field, before.*good.field + good.gain);
        EXPECT_EQ(sounds(), std::vector<std::string>{"se: ch0 on1.wav"});
        EXPECT_FALSE(msgs().empty());
      }
    }
  }
}

TEST_F(Shops, InnRoomsRecoverAndSayWhat) {
  struct Room {
    const char* button;
    int mp;  // from 30 of 50, or 45 for the small room
    int jumyou;
    const char* text;
  };
  const Room rooms[] = {
      {"Button26", 50, 100, "Hpが完全回復した\\rMpが10回復した"},  // 45 + 10, cut to 50
      {"Button29", 50, 100, "Hpが完全回復した\\rMpが完全回復した"},
      {"Button28", 50, 190, "Hpが完全回復した\\rMpが完全回復した\\r寿命が90回復した"},
      {"Button22", 50, 250, "Hpが完全回復した\\rMpが完全回復した\\r寿命が150回復した"},
      {"yado_b", 50, 250, "Hpが完全回復した\\rMpが完全回復した\\r寿命が150回復した"},
  };
  for (const Room& r : rooms) {
    SCOPED_TRACE(r.button);
    SetUp();
    open("yado_box");
    g.c("yado_b").visible = true;
    g.my.money = 5000;
    g.my.hp = 3;
    // The small room adds 10 where the others fill Mp up. From 45 that makes 55, which tests the
    // cut to 50; from 30 it would stop at 40 and never meet the cap.
    g.my.mp = r.button == std::string("Button26") ? 45 : 30;
    queue({4});
    press(r.button);
    EXPECT_EQ(g.my.hp, 100);
    EXPECT_EQ(g.my.mp, r.mp);
    EXPECT_EQ(g.my.jumyou, r.jumyou);
    ASSERT_FALSE(msgs().empty());
    // Just the first message is compared, since the dearer rooms add a dream after it.
    EXPECT_EQ(msgs()[0], "msg: " + std::string(r.text));
    // The panel was refreshed before the text: it shows the recovered Hp.
    EXPECT_NE(utf8(g.c("state_l").caption).find("Hp：100/100"), std::string::npos);
  }
}

// Pins the order inside the refresh: the panel is written first and the cap applied second. The
// player sees 55/50 while the record already holds 50, and swapping the two steps would change the
// panel.
TEST_F(Shops, TheSmallRoomRaisesMpPastTheMaximumUntilTheRefresh) {
  open("yado_box");
  g.my.money = 10;
  g.my.mp = 45;
  press("Button26");
  // The refresh the inn calls wrote the panel from 55, then cut Mp back.
  EXPECT_EQ(g.my.mp, 50);
  EXPECT_NE(utf8(g.c("state_l").caption).find("Mp：55/50"), std::string::npos);
}

// One forced draw, the messages that follow the room's own text, and the one field the dream
// raises.
struct DreamRow {
  int roll;
  std::vector<const char*> texts;
  int tmy::*field;  // null: nothing
  int gain;
};

// Shared by the two rooms that have dreams. Each row starts from a clean record with exactly the
// price in hand, then the whole message list is compared: the recovery text first, the dream's
// texts after it.
void dream_table(Shops& t, const char* button, int price, const std::vector<DreamRow>& rows) {
  for (const DreamRow& row : rows) {
    SCOPED_TRACE(std::string(button) + " roll " + std::to_string(row.roll));
    t.SetUp();
    t.open("yado_box");
    t.g.c("yado_b").visible = true;
    t.g.my.money = price;
    tmy before = t.g.my;
    t.queue({row.roll});
    t.press(button);
    std::vector<std::string> want{m("Hpが完全回復した\rMpが完全回復した\r寿命が150回復した")};
    for (const char* text : row.texts) want.push_back(m(text));
    EXPECT_EQ(t.msgs(), want);
    // Checks all nine fields a dream can raise, so a dream that also touches a second one fails.
    // For the dreamless row field is null, equals none of them, and all nine must stay as they
    // were.
    for (int tmy::*f : {&tmy::star, &tmy::z_ma, &tmy::z_water, &tmy::def, &tmy::luck, &tmy::atk,
                        &tmy::mag, &tmy::max_hp, &tmy::max_mp})
      EXPECT_EQ(t.g.my.*f, before.*f + (f == row.field ? row.gain : 0));
    // The forced draw was really taken, so the result came from the roll under test and nothing is
    // left for the next row.
    EXPECT_EQ(t.g.rng.queued(), 0u);
  }
}

// The rolls run from 0 to 5. Roll 4 gives nothing, which is why other tests queue a 4 when they
// want a night without side effects.
TEST_F(Shops, StarRoomDreams) {
  dream_table(*this, "Button22", 900,
              {
                  {0, {"星が1つ降ってきた。\r星を1個手にいれた"}, &tmy::star, 1},
                  {1, {"恐い夢をみた････", "属性<魔>が1上がった"}, &tmy::z_ma, 1},
                  {2, {"懐かしい夢をみた････", "属性<水>が1上がった"}, &tmy::z_water, 1},
                  {3, {"暖かい夢をみた････", "【防御力】が1上がった"}, &tmy::def, 1},
                  {4, {"夢を見たけど忘れてしまった"}, nullptr, 0},
                  {5, {"へびの夢をみた････", "【運】が1上がった"}, &tmy::luck, 1},
              });
}

// The same six rolls as in the star room, but with other gains: 3 stars, 4 on the maximum Hp and 2
// on the maximum Mp, where the star room gives 1 throughout.
TEST_F(Shops, GooGooDreams) {
  dream_table(
      *this, "yado_b", 2000,
      {
          {0, {"ｸﾞｰｸﾞｰ「すたー、すたー！」", "星を3個手にいれた"}, &tmy::star, 3},
          {1, {"ｸﾞｰｸﾞｰ「がおお、がおお、強いゆめみた！」", "【攻撃力】が1上がった"}, &tmy::atk, 1},
          {2,
           {"ｸﾞｰｸﾞｰ「ぎゅーん、ぎゅーん、ぼくは魔法つかいだぞ！」", "【魔力】が1上がった"},
           &tmy::mag,
           1},
          {3,
           {"ｸﾞｰｸﾞｰ「えーんえーん、こわい夢をみたよお！」", "【最大Hp】が4上がった"},
           &tmy::max_hp,
           4},
          {4, {"ｸﾞｰｸﾞｰ「あれえ、なんか夢みたけど、わすれちゃった」"}, nullptr, 0},
          {5,
           {"ｸﾞｰｸﾞｰ「ぐうぐう♪ちっちゃいときの夢みたよ！」", "【最大Mp】が2上がった"},
           &tmy::max_mp,
           2},
      });
}

TEST_F(Shops, StarStoreAndPetAndPlantTexts) {
  open("star_box");
  open("dougu_box");
  g.c("dougu_b").visible = true;
  // The seven purchases cost 15500 together, so one record pays for them all without a reset.
  g.my.money = 100000 - 1;  // under the money emblem
  g.my.pet_name = sj("ポチ");
  g.my.pet_love = 30;
  g.my.pet_life = 19;
  g.my.plant = 40;
  // The texts quote the value after the raise: 40 becomes 41, 19 becomes 20 and 30 becomes 31. The
  // trace writes a line break as a backslash and r, hence the doubled backslashes.
  const std::pair<const char*, const char*> texts[] = {
      {"Button38", "<太陽>の属性が1増えた"},
      {"Button36", "<天使>の属性が1増えた"},
      {"Button37", "防御力が1増えた"},
      {"Button13", "【星】を１つ購入した"},
      {"Button56", "おうちの【植物】が喜んだ！\\r\\r＞成長：41"},
      {"Button83", "ペットのポチの【生命】が1増えた！\\r\\r＞生命：20"},
      {"dougu_b", "ペットのポチとの【友情】が1上がった\\r\\r＞友情：31"},
  };
  for (auto [button, text] : texts) {
    press(button);
    EXPECT_EQ(msgs(), std::vector<std::string>{"msg: " + std::string(text)}) << button;
  }
}

// Neither button asks whether there is a pet. The 3000 yen go (2000 and 1000), the friendship
// rises to 1 and the text has a gap where the name would be, yet the record does not count as
// owning pet_bond.
TEST_F(Shops, PetGoodsWithoutAPetStillTakeTheMoney) {
  open("star_box");
  g.my.money = 3000;
  press("Button83");
  g.c("star_box").visible = false;
  open("dougu_box");
  g.c("dougu_b").visible = true;
  press("dougu_b");
  EXPECT_EQ(g.my.money, 0);
  EXPECT_FALSE(g.my.owns(pet_bond));
  EXPECT_EQ(msgs(), std::vector<std::string>{m("ペットのとの【友情】が1上がった\r\r＞友情：1")});
}

TEST_F(Shops, AStarIsBoughtWithoutTheReadingWait) {
  open("star_box");
  g.my.speed = 600;
  g.my.money = 4000;
  std::uint64_t t0 = h.now();
  press("Button13");
  // 20 bytes typed in 11 steps of 10 ms, and no wait after them.
  EXPECT_EQ(h.now() - t0, 110u);
  // The skipped wait must not cost the player the speed chosen in the record.
  EXPECT_EQ(g.my.speed, 600);
  t0 = h.now();
  press("Button38");  // the others wait as usual
  // A lower bound, since the typing time comes on top of the 600 ms wait.
  EXPECT_GE(h.now() - t0, 600u);
}

// Adding 1 to INT_MAX is undefined for a signed int, so each raise has to stop at the top. The
// price is still taken then, which the last check of each round shows.
TEST_F(Shops, RaisesStopAtTheTopOfTheirRange) {
  open("star_box");
  open("dougu_box");
  g.c("dougu_b").visible = true;
  const struct {
    const char* button;
    int price;
  } buys[] = {{"Button13", 1000},
              {"Button56", 500},
              {"Button83", 2000},
              {"dougu_b", 1000},
              {"Button37", 5000}};
  for (const auto& b : buys) {
    SCOPED_TRACE(b.button);
    // Values past the refresh's caps: no refresh due from the last buy sees them.
    h.settle();
    g.my.money = INT_MAX;
    g.my.star = g.my.plant = g.my.pet_life = g.my.pet_love = g.my.def = INT_MAX;
    press(b.button);
    EXPECT_EQ(g.my.star, INT_MAX);
    EXPECT_EQ(g.my.plant, INT_MAX);
    EXPECT_EQ(g.my.pet_life, INT_MAX);
    EXPECT_EQ(g.my.pet_love, INT_MAX);
    EXPECT_EQ(g.my.def, INT_MAX);
    EXPECT_EQ(g.my.money, INT_MAX - b.price);
  }
}

// The apprentice's narrow store sells from its first column only; the wide
// store reaches every good.
TEST_F(Shops, TheNarrowStarStoreOffersOnlyItsFirstColumn) {
  const std::vector<std::string> first{"Button13", "Button38",  "Button36",
                                       "Button37", "exstra1_b", "s_out"};
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "wide" : "narrow");
    // Calls the two map handlers directly, so the record need not meet the conditions under which
    // the map shows one or the other.
    wide ? map1Click(g) : map0Click(g);
    int buttons = 0;
    for (vcl::Control* c : g.c("star_box").children) {
      if (c->kind != vcl::Kind::Button) continue;
      ++buttons;
      vcl::Rect r = vcl::Form::screen_rect(*c);
      // Tests the middle of the button as a click would. A button that is visible but cut off by
      // the narrow box, or covered, gives another control or none.
      bool reachable = g.form.hit_test(r.x + r.w / 2, r.y + r.h / 2) == c;
      bool in_first = std::find(first.begin(), first.end(), c->name) != first.end();
      EXPECT_EQ(reachable, wide || in_first) << c->name;
    }
    // Guards the loop itself: without the count, a box that had lost its buttons would pass.
    EXPECT_EQ(buttons, 14);  // the exit and the thirteen goods
  }
}

// Each price label names what its button takes: exactly that much buys and
// leaves nothing.
TEST_F(Shops, EveryPriceLabelIsThePriceCharged) {
  // f_l and f_l2 appear twice because their text changes with the stars: they price Button48 and
  // Button49 first, and the figures f_b and f_b2 that later cover these.
  const std::pair<const char*, const char*> priced[] = {
      {"Button26", "yado_l1"},  {"Button29", "yado_l2"},  {"Button28", "yado_l3"},
      {"Button22", "yado_l4"},  {"Button32", "dougu_l1"}, {"Button35", "dougu_l2"},
      {"Button33", "dougu_l3"}, {"Button34", "dougu_l4"}, {"Button42", "toy_l1"},
      {"Button43", "toy_l2"},   {"Button45", "toy_l3"},   {"Button44", "toy_l4"},
      {"Button48", "f_l"},      {"Button47", "toy_l6"},   {"Button46", "toy_l7"},
      {"Button49", "f_l2"},     {"f_b", "f_l"},           {"f_b2", "f_l2"},
      {"Button13", "star_p1"},  {"Button38", "star_p2"},  {"Button36", "star_p3"},
      {"Button37", "star_p4"},  {"Button9", "star_p5"},   {"Button11", "star_p6"},
      {"Button12", "star_p7"},  {"Button51", "star_p8"},  {"Button52", "star_p9"},
      {"Button53", "star_p10"}, {"Button56", "star_p11"}, {"Button83", "star_p12"},
  };
  for (auto [button, label] : priced) {
    SCOPED_TRACE(button);
    SetUp();
    bool covering = button == std::string("f_b") || button == std::string("f_b2");
    // 45 stars turn the shared labels to the covering figures' prices, and 0 keeps the limited
    // ones: f_l then reads 9000 or 1000 yen.
    g.my.star = covering ? 45 : 0;
    h.wait(20);  // past 44 stars the refresh turns the limited labels over
    vcl::Control& b = g.c(button);
    open(b.parent->name);
    b.visible = true;
    const std::string text = g.c(label).caption;
    // stoi stops at the first character that is no digit, so a label must begin with its price.
    // Text after the yen sign, as in f_l, does no harm.
    g.my.money = std::stoi(text);  // the digits before "円"
    queue({4});
    press(button);
    g.rng.clear_queue();
    EXPECT_EQ(g.my.money, 0) << utf8(text);
    EXPECT_EQ(sounds(), std::vector<std::string>{"se: ch0 on1.wav"});
  }
}

// ------------------------------------------------------- patterns M and O

struct OneOfAKind {
  // A ware that can be owned once. Its price and the byte that marks it as owned are enough to run
  // the same cases over a whole shop.
  const char* box;
  const char* button;
  int price;
  byte* owned;  // in the fixture's record
  const char* text;
};

TEST_F(Shops, PatternMTestsTheMoneyBeforeTheCollection) {
  // Just these two names are filled in, so the texts show which entry each figure reads: the one
  // with item_flag[6] takes f_text[6], the one with item_flag[9] takes f_text[9], and the rest
  // print empty brackets.
  g.tab.f_text[6] = sj("イチゴ");
  g.tab.f_text[9] = sj("ロラン");
  const OneOfAKind wares[] = {
      {"dougu_box", "Button32", 10, &g.my.flag[300], "【ｽﾃｨｯｸﾊﾟﾝ】を購入した"},
      {"dougu_box", "Button35", 30, &g.my.flag[301], "【ﾛﾝｸﾞ･ｽﾃｨｯｸﾊﾟﾝ】を購入した"},
      {"dougu_box", "Button33", 20, &g.my.flag[314], "【スミレ草】を購入した"},
      {"dougu_box", "Button34", 300, &g.my.flag[303], "【バタースティックパン】を購入した"},
      {"toy_box", "Button42", 100, &g.my.item_flag[0], "【】のＳＲフィギュアを購入した"},
      {"toy_box", "Button43", 200, &g.my.item_flag[1], "【】のＳＲフィギュアを購入した"},
      {"toy_box", "Button45", 300, &g.my.item_flag[2], "【】のＳＲフィギュアを購入した"},
      {"toy_box", "Button44", 500, &g.my.item_flag[3], "【】のＳＲフィギュアを購入した"},
      {"toy_box", "Button48", 1000, &g.my.item_flag[4], "【】のＳＲフィギュアを購入した"},
      {"toy_box", "Button47", 1000, &g.my.item_flag[5], "【】のＳＲフィギュアを購入した"},
      {"toy_box", "Button46", 2000, &g.my.item_flag[6], "【イチゴ】のＳＲフィギュアを購入した"},
      {"toy_box", "Button49", 2000, &g.my.item_flag[7], "【】のＳＲフィギュアを購入した"},
      {"toy_box", "f_b", 9000, &g.my.item_flag[8], "【】のＳＲフィギュアを購入した"},
      {"toy_box", "f_b2", 1000, &g.my.item_flag[9], "【ロラン】のＳＲフィギュアを購入した"},
  };
  struct Case {
    int over;
    byte owned;
    const char* answer;  // null: bought
  };
  // The second row fails both tests at once; the answer it gets tells which test runs first.
  const Case cases[] = {
      {-1, 0, "お金が足りないヨ"},
      {-1, 1, "お金が足りないヨ"},  // the money is asked about first
      {5, 1, "それはもうもってるよ？"},
      {0, 0, nullptr},
  };
  for (const OneOfAKind& w : wares)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(w.button) + " over " + std::to_string(c.over) + " owned " +
                   std::to_string(c.owned));
      SetUp();
      // The limited figures lie over Button48 and Button49 once they show.
      const std::string_view b = w.button;
      g.c("f_b").visible = g.c("f_b2").visible = b == "f_b" || b == "f_b2";
      open(w.box);
      g.my.money = w.price + c.over;
      *w.owned = c.owned;
      tmy before = g.my;
      press(w.button);
      if (c.answer) {
        expect_refused(before, m(c.answer));
      } else {
        EXPECT_EQ(g.my.money, 0);
        EXPECT_EQ(*w.owned, 1);
        EXPECT_EQ(sounds(), std::vector<std::string>{"se: ch0 on1.wav"});
        ASSERT_FALSE(msgs().empty());
        // The first message is the purchase; Button46 and f_b go on to teach a technique in a
        // second one.
        EXPECT_EQ(msgs()[0], m(w.text));
      }
    }
}

// The reverse of pattern M. An owner who is also short of money hears that the ware is already
// owned, so merging the two patterns into one routine would change an answer.
TEST_F(Shops, PatternOTestsTheCollectionBeforeTheMoney) {
  const OneOfAKind wares[] = {
      {"star_box", "Button9", 10000, &g.my.item_flag[10],
       "【ヂャウ最終形態ｖｅｒ．】のフィギュアを購入した・・・・"},
      {"star_box", "Button11", 10000, &g.my.item_flag[11],
       "【ビクトリー変色前ｖｅｒ．】のフィギュアを購入した・・・・"},
      {"star_box", "Button12", 10000, &g.my.item_flag[12],
       "【オーロラ】のフィギュアを購入した・・・・"},
      {"star_box", "Button51", 15000, &g.my.item_flag[13],
       "【ｵｸﾀﾋﾞｱﾝ・若き日ｖｅｒ．】のフィギュアを購入した・・・・"},
      {"star_box", "Button52", 20000, &g.my.item_flag[14],
       "【Ｍ・機械人間ｖｅｒ．】のフィギュアを購入した・・・・"},
      {"star_box", "Button53", 50000, &g.my.item_flag[15],
       "【ハジメロボット、ｎｏｍａｌｖｅｒ．】のフィギュアを購入した・・・・"},
      {"star_box", "exstra1_b", 5000, &g.my.flag[40], "【盗む】の技を修得した"},
  };
  struct Case {
    int over;
    byte owned;
    bool figure_answer;  // the answer of a figure, else of 盗む
    const char* answer;  // null: bought
  };
  // A value of 2 counts as owned as well, so the shop must test for anything but 0, not for 1; a
  // purchase itself writes 1.
  const Case cases[] = {
      {-1, 1, true, "それはもう持ってるよ"},  // owned is asked about first
      {-1, 1, false, "君はもうもってるだろ？"},
      {7, 2, true, "それはもう持ってるよ"},  // a figure beaten in its fight, or 盗む at level 2
      {7, 2, false, "君はもうもってるだろ？"},
      {-1, 0, true, "お金が足りないヨ"},
      {-1, 0, false, "5000円なんだ、お金が足りないヨ"},
      {0, 0, true, nullptr},
  };
  for (const OneOfAKind& w : wares) {
    bool figure = w.button != std::string("exstra1_b");
    for (const Case& c : cases) {
      // Refusals are worded differently for figures and for the technique, so each ware skips the
      // other's rows. The bought row has no answer and runs for both.
      if (c.answer && c.figure_answer != figure) continue;
      SCOPED_TRACE(std::string(w.button) + " over " + std::to_string(c.over) + " owned " +
                   std::to_string(c.owned));
      SetUp();
      open(w.box);
      g.my.money = w.price + c.over;
      *w.owned = c.owned;
      tmy before = g.my;
      press(w.button);
      if (c.answer) {
        expect_refused(before, m(c.answer));
      } else {
        EXPECT_EQ(g.my.money, 0);
        EXPECT_EQ(*w.owned, 1);
        EXPECT_EQ(sounds(), std::vector<std::string>{"se: ch0 on1.wav"});
        EXPECT_EQ(msgs(), std::vector<std::string>{m(w.text)});
        // A figure here is worth 200 points and the technique 1000.
        EXPECT_EQ(g.my.point, figure ? 200 : 1000);
      }
    }
  }
}

// ------------------------------------------------------------- the toys

TEST_F(Shops, FigurePoints) {
  // Button46 and f_b are missing because they can also teach a technique, which adds points; the
  // two tests below cover them.
  const std::pair<const char*, int> points[] = {
      {"Button42", 100}, {"Button43", 100}, {"Button45", 100}, {"Button44", 100},
      {"Button48", 888}, {"Button47", 100}, {"Button49", 888}, {"f_b2", 100},
  };
  for (auto [button, want] : points) {
    SetUp();
    open("toy_box");
    g.c("f_b2").visible = std::string_view(button) == "f_b2";  // it lies over Button49
    g.my.money = 9000;
    press(button);
    EXPECT_EQ(g.my.point, want) << button;
    EXPECT_EQ(chimes(), 1) << button;
    if (want == 888) {
      EXPECT_EQ(utf8(g.c("point_add_l").caption), "     ＋888,Bonus!");
    }
  }
}

// The level is set, not raised: a player who already has it at 3 drops to 1, and the message and
// the 1000 points for learning come again on top of the figure's 100.
TEST_F(Shops, IchigoAlwaysTeachesNakuAtLevelOne) {
  for (byte level : {0, 3}) {
    SCOPED_TRACE(level);
    SetUp();
    open("toy_box");
    g.my.money = 2000;
    g.my.flag[42] = level;
    press("Button46");
    EXPECT_EQ(g.my.flag[42], 1);
    EXPECT_EQ(msgs().back(), m("【泣く】の技を修得した！"));
    EXPECT_EQ(g.my.point, 1100);
    EXPECT_EQ(utf8(g.c("point_add_l").caption), "     ＋1000,＋100");
  }
}

// Unlike the figure above, this one leaves a learned technique alone: level 4 stays 4, with the
// purchase message alone and 100 points instead of 1100.
TEST_F(Shops, TheQueensFigureTeachesStarGazingOnlyWhenNotLearned) {
  struct Case {
    byte level;
    byte after;
    size_t messages;
    int points;
  };
  for (Case c : {Case{0, 1, 2, 1100}, Case{4, 4, 1, 100}}) {
    SCOPED_TRACE(c.level);
    SetUp();
    open("toy_box");
    g.c("f_b").visible = true;
    g.my.money = 9000;
    g.my.flag[48] = c.level;
    press("f_b");
    EXPECT_EQ(g.my.flag[48], c.after);
    EXPECT_EQ(msgs().size(), c.messages);
    if (c.messages == 2) {
      EXPECT_EQ(msgs().back(), m("【星を見上げる】の技を修得した！"));
    }
    EXPECT_EQ(g.my.point, c.points);
  }
}

TEST_F(Shops, LimitedFiguresAreCoveredPast44Stars) {
  open("toy_box");
  g.my.star = 44;
  // Nothing calls the refresh directly; the clock has to move on for it to see the new star count.
  h.wait(20);
  EXPECT_FALSE(g.c("f_b").visible);
  EXPECT_EQ(utf8(g.c("f_l").caption), "1000円／期間限定品");
  EXPECT_EQ(utf8(g.c("f_l2").caption), "2000円／期間限定品");

  g.my.star = 45;
  h.wait(20);
  EXPECT_EQ(utf8(g.c("f_l").caption), "9000円／ｵｸﾀﾋﾞｱﾝの別ver.");
  EXPECT_EQ(utf8(g.c("f_l2").caption), "1000円／ロラン");
  for (auto [limited, cover] : {std::pair{"Button48", "f_b"}, std::pair{"Button49", "f_b2"}}) {
    vcl::Rect at = vcl::Form::screen_rect(g.c(limited));
    // The cover must match the limited figure's rectangle exactly, or a strip of the old button
    // would still take clicks. The hit test then shows that the cover lies on top.
    EXPECT_EQ(vcl::Form::screen_rect(g.c(cover)), at);
    EXPECT_EQ(g.form.hit_test(at.x + 5, at.y + 5), &g.c(cover)) << limited;
  }
}

TEST_F(Shops, PointingAtAFigureShowsItsCellStretchedIntoThePreview) {
  vcl::Bitmap sheet(640, 64);
  // Ten cells side by side, each with its own shade of red (20 times its index), so one pixel of
  // the preview tells which cell was copied.
  for (int k = 0; k < 10; ++k)
    sheet.fill_rect({64 * k, 0, 64, 64}, {static_cast<std::uint8_t>(20 * k), 50, 200});
  sheet.fill_rect({64 * 6, 0, 32, 32}, vcl::colors::red);  // イチゴ's top-left quarter
  g.c("f_bak").picture = sheet;
  open("toy_box");
  g.c("f_b").visible = true;
  const std::pair<const char*, int> cells[] = {{"Button46", 6}, {"f_b", 8}, {"Button42", 0}};
  for (auto [button, k] : cells) {
    h.move(button);
    const vcl::Bitmap& p = g.c("cg_f").picture;
    ASSERT_EQ(p.width(), 160);
    ASSERT_EQ(p.height(), 160);
    // The 64-pixel cell fills 160 pixels, a factor of 2.5. Pixel 150 comes from about 60 in the
    // cell, beyond the red quarter, and so has the cell's own colour.
    EXPECT_EQ(p.pixel(150, 150), (vcl::Color{static_cast<std::uint8_t>(20 * k), 50, 200}))
        << button;
    // The red quarter grows from 32 to 80 pixels, so 70 lies inside it for cell 6. Copied without
    // stretching, the red would end at 32 and this would fail.
    EXPECT_EQ(p.pixel(70, 70) == vcl::colors::red, k == 6) << button;
  }
}

// ------------------------------------------------------- the class change

TEST_F(Shops, TheSalonGreetsAndShowsTheRanksAsTheyWereOnEntry) {
  g.c("wat_b").visible = true;
  // Ranks 0, 1, 4, 5 and 7 cover the caption's three forms: the bare name at 0, one star per rank
  // up to 4, and MAX from 5 on, also beyond it.
  g.my.job_lv[1] = 0;
  g.my.job_lv[2] = 1;
  g.my.job_lv[3] = 4;
  g.my.job_lv[4] = 5;
  g.my.job_lv[5] = 7;
  std::uint64_t t0 = h.now();
  press("wat_b");
  EXPECT_EQ(h.now(), t0);
  EXPECT_TRUE(msgs().empty());
  EXPECT_EQ(utf8(g.c("moji_l").caption),
            "ﾏｰﾗｰ「1000円でクラスチェンジできるわよ。でもＬＶと星がそれぞれ一定以上ないとダメだけど"
            "ね！」");
  const char* want[] = {"ﾐｻｲﾘｽﾄ", "ｱｻｼﾝ★", "ﾌｪﾆｯｸｽ★★★★", "天界騎士＞MAX", "夢の住人＞MAX"};
  for (int c = 1; c <= 5; ++c)
    EXPECT_EQ(utf8(g.c("wat_b" + std::to_string(c)).caption), want[c - 1]);
  // The captions are built by the door, not by the refresh, so a rank that changes while the salon
  // is open does not show.
  g.my.job_lv[1] = 2;
  h.wait(20);
  EXPECT_EQ(utf8(g.c("wat_b1").caption), "ﾐｻｲﾘｽﾄ");
}

TEST_F(Shops, TakingAClassAnswersInTheOrderOfItsChecks) {
  struct Case {
    int c;
    byte job;
    int lv, star, money;
    const char* answer;  // null: taken
  };
  // The checks run in this order: already in that class, then level and stars together, then
  // money. The first row fails all three and gets the first answer; the next rows miss a limit by
  // one, such as level 14 of 15 or 29 stars of 30. The taken rows sit exactly on each class's
  // limits.
  const Case cases[] = {
      {1, 1, 1, 0, 0, "君は今このクラスだよ？"},  // even without level, stars or money
      {1, 0, 14, 30, 1000, "必要なＬｖと星が足りないよ"},
      {1, 0, 15, 29, 1000, "必要なＬｖと星が足りないよ"},
      {5, 0, 200, 199, 5000, "必要なＬｖと星が足りないよ"},
      {2, 0, 30, 50, 999, "クラスチェンジには1000円必要よ"},
      {1, 0, 15, 30, 1000, nullptr},
      {2, 1, 30, 50, 1000, nullptr},
      {3, 0, 50, 70, 1000, nullptr},
      {4, 0, 100, 100, 1000, nullptr},
      {5, 6, 200, 200, 1000, nullptr},  // グーグー is left for any class within reach
  };
  // Classes count from 1, so entry 0 is a filler that keeps the index equal to the class number.
  const char* taken[] = {"",
                         "クラスが【ミサイリスト】になった！",
                         "クラスが【アサシン】になった！",
                         "クラスが【フェニックス】になった！",
                         "クラスが【天界騎士】になった！",
                         "クラスが【夢の住人】になった！"};
  for (const Case& k : cases) {
    SCOPED_TRACE("class " + std::to_string(k.c) + " lv " + std::to_string(k.lv) + " star " +
                 std::to_string(k.star) + " money " + std::to_string(k.money));
    SetUp();
    g.c("shop_box").visible = false;
    open("wat_box");
    h.settle();  // no timer due from before sees the level written here
    g.my.job = k.job;
    g.my.lv = k.lv;
    g.my.star = k.star;
    g.my.money = k.money;
    tmy before = g.my;
    press("wat_b" + std::to_string(k.c));
    if (k.answer) {
      expect_refused(before, m(k.answer));
    } else {
      EXPECT_EQ(g.my.job, k.c);
      EXPECT_EQ(g.my.money, 0);
      EXPECT_EQ(g.my.lv, k.lv);  // level and stars are only tested
      EXPECT_EQ(g.my.star, k.star);
      EXPECT_EQ(sounds(), std::vector<std::string>{"se: ch0 on1.wav"});
      EXPECT_EQ(msgs(), std::vector<std::string>{m(taken[k.c])});
    }
  }
}

// Rank and experience are stored per class and indexed by job, so a switch must change job alone.
// Going from 2 to 1 and back costs 1000 yen each way, leaving 1000 of 3000.
TEST_F(Shops, SwitchingClassesKeepsEachClassesRank) {
  g.c("shop_box").visible = false;
  open("wat_box");
  g.my.lv = 30;
  g.my.star = 50;
  g.my.money = 3000;
  g.my.job = 2;
  g.my.job_lv[2] = 3;
  g.my.job_exp[2] = 17;
  g.my.job_lv[1] = 1;
  g.my.job_exp[1] = 4;
  press("wat_b1");
  press("wat_b2");
  EXPECT_EQ(g.my.job, 2);
  EXPECT_EQ(g.my.job_lv[2], 3);
  EXPECT_EQ(g.my.job_exp[2], 17);
  EXPECT_EQ(g.my.job_lv[1], 1);
  EXPECT_EQ(g.my.job_exp[1], 4);
  EXPECT_EQ(g.my.money, 1000);
}

// ------------------------------------------------------------ a round

// From the map through the hall into every shop and back, buying one thing
// in each, as the player clicks.
TEST_F(Shops, ARoundOfTheTown) {
  g.c("shop_box").visible = false;
  g.c("map_box").visible = true;
  tmy& my = g.my;
  my.star = 99;
  my.lv = 200;
  // Enough for the whole round; 11270 yen are spent. Unlike most tests here, this one opens no box
  // by itself: every step uses h.click or h.move, so a door that fails to open its shop breaks the
  // steps after it.
  my.money = 99000;
  my.hp = 5;
  my.flag[200] = 1;  // the star store grown wide
  h.wait(20);        // the refresh shows the doors

  h.click("Button14");
  h.click("Button19");
  h.click("Button29");
  EXPECT_EQ(my.hp, 100);
  h.click("Button20");
  h.click("Button21");
  h.click("Button33");
  EXPECT_EQ(my.flag[314], 1);
  h.click("Button31");
  h.click("toy_b");
  h.move("Button43");
  h.click("Button43");
  EXPECT_EQ(my.item_flag[1], 1);
  h.click("Button41");
  h.click("ken_b");
  EXPECT_TRUE(vcl::Form::showing(g.c("item_box")));
  h.click("Button18");
  h.click("card_b");
  h.click("Button30");
  h.click("wat_b");
  h.click("wat_b3");
  EXPECT_EQ(my.job, 3);
  h.click("Button7");
  h.click("Button15");
  // With flag[200] set the map has to offer the wide store. Button12 lies outside the narrow
  // store's first column and could not be clicked there.
  ASSERT_TRUE(vcl::Form::showing(g.c("map1")));
  h.click("map1");
  h.click("Button12");
  EXPECT_EQ(my.item_flag[12], 1);
  h.click("s_out");
  EXPECT_TRUE(vcl::Form::showing(g.c("map_box")));
  // In order: the inn room, the violet herb, the toy figure, the class change and the star store's
  // figure.
  EXPECT_EQ(my.money, 99000 - 50 - 20 - 200 - 1000 - 10000);
  // The trace was never emptied, so this covers the whole round: no click was refused.
  EXPECT_EQ(lines("se: ch0 off1.wav").size(), 0u);
}

}  // namespace
}  // namespace seirei

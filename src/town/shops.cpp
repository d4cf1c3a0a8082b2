#include "town/shops.h"

#include <string>
#include <string_view>

#include "battle/damage_status.h"
#include "core/control_names.h"
#include "core/game.h"
#include "town/items.h"
#include "ui/layout.h"
#include "ui/message_line.h"
#include "ui/sound.h"
#include "ui/status_panel.h"
#include "world/world_map.h"

namespace seirei {

namespace {

using vcl::Kind;

constexpr Look shown{};
constexpr Look hidden{.visible = false};
constexpr Look price{.transparent = true, .wrap = true};
constexpr Look small_price{.size = 11, .transparent = true, .wrap = true};
constexpr Look notice{.text = vcl::colors::navy, .transparent = true};
constexpr Look counter{.transparent = true, .wrap = true};

// Every shop's controls. Buttons the status panel unlocks start hidden and
// are never hidden again. Prices are the labels' captions; the handlers
// below hold the same numbers.
// clang-format off
constexpr ControlRow shop_rows[] = {
    // The hall: one door a row; the status panel reveals the later ones.
    {Kind::Button, "Button19", names::shop_box, {8, 28, 137, 25}, "やどや", shown},
    {Kind::Button, "Button21", names::shop_box, {8, 52, 137, 25}, "こびとのどうぐや", shown},
    {Kind::Button, "toy_b", names::shop_box, {8, 76, 137, 25}, "おもちゃ屋", hidden},
    {Kind::Button, "card_b", names::shop_box, {8, 100, 137, 25}, "ｃａｒｄショップ", hidden},
    {Kind::Button, "ken_b", names::shop_box, {8, 124, 137, 25}, "ｓｗｏｒｄショップ", hidden},
    {Kind::Button, "wat_b", names::shop_box, {8, 148, 137, 25}, "マーラーワット", hidden},
    {Kind::Button, "Button15", names::shop_box, {8, 180, 137, 25}, "出る", shown},

    // The inn: a room a row, its price and effect beside it.
    {Kind::Label, "yado_l", names::yado_box, {8, 16, 185, 13}, "▼泊まる部屋を選んでね", notice},
    {Kind::Button, "Button26", names::yado_box, {8, 32, 80, 25}, "小さな部屋", shown},
    {Kind::Label, "yado_l1", names::yado_box, {92, 32, 104, 28}, "10円／Hpを完全回復、Mpは少し", price},
    {Kind::Button, "Button29", names::yado_box, {8, 62, 80, 25}, "癒しの部屋", shown},
    {Kind::Label, "yado_l2", names::yado_box, {92, 62, 104, 28}, "50円／Hp・Mpともに完全回復", price},
    {Kind::Button, "Button28", names::yado_box, {8, 92, 80, 25}, "スイート", shown},
    {Kind::Label, "yado_l3", names::yado_box, {92, 92, 104, 28}, "100円／完全回復、寿命回復付", price},
    {Kind::Button, "Button22", names::yado_box, {8, 122, 80, 25}, "スタールーム", shown},
    {Kind::Label, "yado_l4", names::yado_box, {92, 122, 104, 28}, "900円／いい夢が見れるかも。", price},
    {Kind::Button, "yado_b", names::yado_box, {8, 156, 89, 25}, "グーグーの夢", hidden},
    {Kind::Button, "Button20", names::yado_box, {120, 172, 73, 25}, "出る", shown},

    // The tool shop, laid out as the inn.
    {Kind::Label, "dougu_l", names::dougu_box, {8, 16, 185, 13}, "▼持てるアイテムは１種類１コ", notice},
    {Kind::Button, "Button32", names::dougu_box, {8, 32, 80, 25}, "ｽﾃｨｯｸﾊﾟﾝ", shown},
    {Kind::Label, "dougu_l1", names::dougu_box, {92, 32, 104, 28}, "10円／Hpを20回復させられる", price},
    {Kind::Button, "Button35", names::dougu_box, {8, 62, 80, 25}, "Ｌ・ｽﾃｨｯｸﾊﾟﾝ", shown},
    {Kind::Label, "dougu_l2", names::dougu_box, {92, 62, 104, 28}, "30円／Hpを30回復。", price},
    {Kind::Button, "Button33", names::dougu_box, {8, 92, 80, 25}, "スミレ草", shown},
    {Kind::Label, "dougu_l3", names::dougu_box, {92, 92, 104, 28}, "20円／Mpを10回復。", price},
    {Kind::Button, "Button34", names::dougu_box, {8, 122, 80, 25}, "ﾊﾞﾀｰｽﾃｨｯｸ", shown},
    {Kind::Label, "dougu_l4", names::dougu_box, {92, 122, 104, 28}, "300円／Hpを100回復。", price},
    {Kind::Button, "dougu_b", names::dougu_box, {8, 156, 89, 25}, "ヂャウ・ﾌﾚﾝｽﾞ", hidden},
    {Kind::Button, "Button31", names::dougu_box, {120, 172, 73, 25}, "出る", shown},

    // The toy shop: the preview picture cg_f (8, 20, 160 x 160) on the left,
    // eight places of two columns on the right, each a figure and its label.
    // f_b and f_b2 give way to nothing: they lie over Button48 and Button49.
    {Kind::Label, "toy_l", names::toy_box, {176, 12, 200, 13}, "▼全部ＳＲフィギュアだよ", notice},
    {Kind::Button, "Button42", names::toy_box, {176, 26, 170, 25}, "グーグー", shown},
    {Kind::Label, "toy_l1", names::toy_box, {176, 52, 178, 13}, "100円／夢のけもの", price},
    {Kind::Button, "Button43", names::toy_box, {362, 26, 170, 25}, "ビジョン", shown},
    {Kind::Label, "toy_l2", names::toy_box, {362, 52, 178, 13}, "200円／暗殺者兄妹の妹", price},
    {Kind::Button, "Button45", names::toy_box, {176, 70, 170, 25}, "ｼｭｰﾃｨﾝｸﾞ･ﾌﾗﾜｰ", shown},
    {Kind::Label, "toy_l3", names::toy_box, {176, 96, 178, 13}, "300円／ｽﾍﾟｼｬﾘｽﾄの1人", price},
    {Kind::Button, "Button44", names::toy_box, {362, 70, 170, 25}, "マクベス", shown},
    {Kind::Label, "toy_l4", names::toy_box, {362, 96, 178, 13}, "500円／通称Ｍの若き日", price},
    {Kind::Button, "Button48", names::toy_box, {176, 114, 170, 25}, "オクタビアン", shown},
    {Kind::Label, "f_l", names::toy_box, {176, 140, 178, 13}, "1000円／期間限定品", price},
    {Kind::Button, "Button47", names::toy_box, {362, 114, 170, 25}, "ハジメロボット", shown},
    {Kind::Label, "toy_l6", names::toy_box, {362, 140, 178, 13}, "1000円／血しぶきver.", price},
    {Kind::Button, "Button46", names::toy_box, {176, 158, 170, 25}, "イチゴ", shown},
    {Kind::Label, "toy_l7", names::toy_box, {176, 184, 178, 13}, "2000円／？？？？", price},
    {Kind::Button, "Button49", names::toy_box, {362, 158, 170, 25}, "ハリー", shown},
    {Kind::Label, "f_l2", names::toy_box, {362, 184, 178, 13}, "2000円／期間限定品", price},
    {Kind::Button, "f_b", names::toy_box, {176, 114, 170, 25}, "オクタビアン女王継承ver.", hidden},
    {Kind::Button, "f_b2", names::toy_box, {362, 158, 170, 25}, "ロラン", hidden},
    {Kind::Button, "Button41", names::toy_box, {8, 181, 73, 21}, "出る", shown},

    // The star store. The narrow form (201 wide) shows the first column only,
    // with the exit s_out at 124, 172; the wide form has s_out at 464, 12.
    {Kind::Label, "star_l2", names::star_box, {8, 14, 185, 13}, "▼すきなだけ星を買うといい", notice},
    {Kind::Button, "Button13", names::star_box, {8, 30, 64, 25}, "星", shown},
    {Kind::Label, "star_p1", names::star_box, {76, 30, 110, 28}, "1000円／星１つ", price},
    {Kind::Button, "Button38", names::star_box, {8, 66, 64, 25}, "太陽", shown},
    {Kind::Label, "star_p2", names::star_box, {76, 66, 110, 28}, "3000円／ 属性の<太陽>を1増加", price},
    {Kind::Button, "Button36", names::star_box, {8, 102, 64, 25}, "天使", shown},
    {Kind::Label, "star_p3", names::star_box, {76, 102, 110, 28}, "3000円／ 属性の<天使>を1増加", price},
    {Kind::Button, "Button37", names::star_box, {8, 138, 64, 25}, "Ｍ", shown},
    {Kind::Label, "star_p4", names::star_box, {76, 138, 110, 28}, "5000円／防御力を1上げる", price},
    {Kind::Button, "exstra1_b", names::star_box, {8, 174, 64, 25}, "？？？？", shown},
    // The figures and the goods for the home and the pet, in two columns.
    {Kind::Button, "Button9", names::star_box, {204, 16, 84, 22}, "ヂャウfin.", shown},
    {Kind::Label, "star_p5", names::star_box, {204, 38, 172, 24}, "10000円／ヂャウの最終進化形態", small_price},
    {Kind::Button, "Button11", names::star_box, {204, 62, 84, 22}, "ビクトリー", shown},
    {Kind::Label, "star_p6", names::star_box, {204, 84, 172, 24}, "10000円／ビクトリー変色前ｖｅｒ．", small_price},
    {Kind::Button, "Button12", names::star_box, {204, 108, 84, 22}, "オーロラ", shown},
    {Kind::Label, "star_p7", names::star_box, {204, 130, 172, 24}, "10000円／ｱｻｼﾝ兄妹の兄オーロラ", small_price},
    {Kind::Button, "Button51", names::star_box, {204, 154, 84, 22}, "ｵｸﾀﾋﾞｱﾝ･Yn.", shown},
    {Kind::Label, "star_p8", names::star_box, {204, 176, 172, 24}, "15000円／ｵｸﾀﾋﾞアﾝ・若き日ｖｅｒ．", small_price},
    {Kind::Button, "Button52", names::star_box, {380, 16, 80, 22}, "Ｍ", shown},
    {Kind::Label, "star_p9", names::star_box, {380, 38, 166, 24}, "20000円／       Ｍ・機械人間ｖｅｒ．", small_price},
    {Kind::Button, "Button53", names::star_box, {380, 62, 80, 22}, "ハジメロボット", shown},
    {Kind::Label, "star_p10", names::star_box, {380, 84, 166, 24}, "50000円／ハジメロボットNomalver.", small_price},
    {Kind::Button, "Button56", names::star_box, {380, 108, 80, 22}, "水", shown},
    {Kind::Label, "star_p11", names::star_box, {380, 130, 166, 24}, "500円／植物用", small_price},
    {Kind::Button, "Button83", names::star_box, {380, 154, 80, 22}, "ヂャウ・ライフ", shown},
    {Kind::Label, "star_p12", names::star_box, {380, 176, 166, 24}, "2000円／ヂャウ用", small_price},

    // The counters: their masters' words and the way back. The names and
    // fees of the picked sword or card (ken_l ... card_l2) are the item box's,
    // at 148 and 164 across the whole width: the words end above them and
    // the exit sits below them.
    {Kind::Label, "ken_about_l", names::ken_box, {8, 16, 185, 110},
     "＜？＞剣にはそれぞれ霊が宿っていて、あたいはそれを解放してやるのが仕事さ。【剣】を手に入れたら、いつでもおいで。剣の霊を解放してやるから。中にはすごい剣もあるからなっ。",
     counter},
    {Kind::Button, "Button18", names::ken_box, {120, 180, 73, 21}, "出る", shown},
    {Kind::Label, "card_about_l", names::card_box, {8, 16, 185, 110},
     "＜？＞世界中の珍しいカードを集めているんだ。もしｃａｒｄを手に入れたら、是非ぼくの所に持ってきておくれよ。もしレアカードだったら、お礼に君の潜在能力を引き出してあげるね。",
     counter},
    {Kind::Button, "Button30", names::card_box, {120, 180, 73, 21}, "出る", shown},

    // The home's pet door is the home's to bind.
    {Kind::Button, "bokujyo_b", names::my_box, {56, 8, 75, 25}, "ペット", hidden},
};
// clang-format on

// --- the arithmetic of the till ---

std::string with_number(std::string_view text, int n) {
  std::string s(text);
  s += std::to_string(n);
  return s;
}

// A refusal: the buzzer and one message; nothing changes.
void refuse(Game& g, std::string_view text) {
  se_play(g, "off1.wav");
  msg(g, text);
}

// Takes a price the money was tested against (so it never goes below 0
// here) and rings the till.
void pay(Game& g, int price) {
  sat_add(g.my.money, -price);
  se_play(g, "on1.wav");
}

// Pattern P: the money text, or the price paid. True when paid.
bool pay_or_refuse(Game& g, int price, std::string_view money_text) {
  if (g.my.money < price) {
    refuse(g, money_text);
    return false;
  }
  pay(g, price);
  return true;
}

const std::string& money_short() {
  return sj("お金が足りないヨ");
}

// --- the inn ---

// One dream: up to two messages and what it gives.
struct Dream {
  std::string_view first, second;  // second may be empty
  int tmy::*field;                 // null: nothing
  int gain;
};

// By Random(6).
constexpr Dream star_room_dreams[6] = {
    {"星が1つ降ってきた。\r星を1個手にいれた", "", &tmy::star, 1},
    {"恐い夢をみた････", "属性<魔>が1上がった", &tmy::z_ma, 1},
    {"懐かしい夢をみた････", "属性<水>が1上がった", &tmy::z_water, 1},
    {"暖かい夢をみた････", "【防御力】が1上がった", &tmy::def, 1},
    {"夢を見たけど忘れてしまった", "", nullptr, 0},
    {"へびの夢をみた････", "【運】が1上がった", &tmy::luck, 1},
};
constexpr Dream googoo_dreams[6] = {
    {"ｸﾞｰｸﾞｰ「すたー、すたー！」", "星を3個手にいれた", &tmy::star, 3},
    {"ｸﾞｰｸﾞｰ「がおお、がおお、強いゆめみた！」", "【攻撃力】が1上がった", &tmy::atk, 1},
    {"ｸﾞｰｸﾞｰ「ぎゅーん、ぎゅーん、ぼくは魔法つかいだぞ！」", "【魔力】が1上がった", &tmy::mag, 1},
    {"ｸﾞｰｸﾞｰ「えーんえーん、こわい夢をみたよお！」", "【最大Hp】が4上がった", &tmy::max_hp, 4},
    {"ｸﾞｰｸﾞｰ「あれえ、なんか夢みたけど、わすれちゃった」", "", nullptr, 0},
    {"ｸﾞｰｸﾞｰ「ぐうぐう♪ちっちゃいときの夢みたよ！」", "【最大Mp】が2上がった", &tmy::max_mp, 2},
};

void dream(Game& g, const Dream (&dreams)[6]) {
  const Dream& d = dreams[g.Random(6)];
  if (d.field) sat_add(g.my.*d.field, d.gain);
  msg(g, sj(d.first));
  if (!d.second.empty()) msg(g, sj(d.second));
}

struct Room {
  std::string_view button;
  int price;
  bool full_mp;  // otherwise Mp + 10, even past the maximum
  int jumyou;
  const Dream (*dreams)[6];  // null: no dream
  std::string_view money_text, text;
};

constexpr Room rooms[] = {
    {"Button26", 10, false, 0, nullptr, "お金が足りないヨ", "Hpが完全回復した\rMpが10回復した"},
    {"Button29", 50, true, 0, nullptr, "お金が足りないヨ", "Hpが完全回復した\rMpが完全回復した"},
    {"Button28", 100, true, 90, nullptr, "お金が足りないヨ",
     "Hpが完全回復した\rMpが完全回復した\r寿命が90回復した"},
    {"Button22", 900, true, 150, &star_room_dreams, "お金が足りないヨ",
     "Hpが完全回復した\rMpが完全回復した\r寿命が150回復した"},
    {"yado_b", 2000, true, 150, &googoo_dreams, "お金が足りないヨ、ここは2000円だよ",
     "Hpが完全回復した\rMpが完全回復した\r寿命が150回復した"},
};

void stay(Game& g, const Room& r) {
  if (!pay_or_refuse(g, r.price, sj(r.money_text))) return;
  tmy& my = g.my;
  my.hp = my.max_hp;
  if (r.full_mp)
    my.mp = my.max_mp;
  else
    sat_add(my.mp, 10);
  sat_add(my.jumyou, r.jumyou);
  state_refresh(g);
  msg(g, sj(r.text));
  if (r.dreams) dream(g, *r.dreams);
}

// --- one of a kind ---

// Pattern M: the money first, then the collection. True when bought.
bool buy_money_first(Game& g, int price, byte& owned, std::string_view text) {
  if (g.my.money < price) {
    refuse(g, money_short());
    return false;
  }
  if (owned == 1) {
    refuse(g, sj("それはもうもってるよ？"));
    return false;
  }
  pay(g, price);
  owned = 1;
  msg(g, text);
  return true;
}

// Pattern O: the collection first (any byte but 0 is owned), then the money.
bool buy_owned_first(Game& g, int price, byte& owned, std::string_view owned_text,
                     std::string_view money_text, std::string_view text) {
  if (owned != 0) {
    refuse(g, owned_text);
    return false;
  }
  if (g.my.money < price) {
    refuse(g, money_text);
    return false;
  }
  pay(g, price);
  owned = 1;
  msg(g, text);
  return true;
}

// --- the tool shop ---

struct Tool {
  std::string_view button;
  int price, row;  // the row of item.dat given
  std::string_view text;
};
constexpr Tool tools[] = {
    {"Button32", 10, 0, "【ｽﾃｨｯｸﾊﾟﾝ】を購入した"},
    {"Button35", 30, 1, "【ﾛﾝｸﾞ･ｽﾃｨｯｸﾊﾟﾝ】を購入した"},
    {"Button33", 20, 14, "【スミレ草】を購入した"},
    {"Button34", 300, 3, "【バタースティックパン】を購入した"},
};

// Friendship for the pet, bought whether there is a pet or not.
void dougu_bClick(Game& g) {
  if (!pay_or_refuse(g, 1000, sj("お金が足りないヨ、これは1000円"))) return;
  sat_add(g.my.pet_love, 1);
  msg(g, sj("ペットの") + g.my.pet_name + sj("との【友情】が1上がった") + sj("\r\r＞友情：") +
             std::to_string(g.my.pet_love));
}

// --- the toy shop ---

struct Figure {
  std::string_view button;
  int price, k;  // k: my.item_flag[k], f_text[k], the cell of f.bmp
  int points;
  std::string_view label;  // of the points
};
constexpr Figure figures[] = {
    {"Button42", 100, 0, 100, ""},
    {"Button43", 200, 1, 100, ""},
    {"Button45", 300, 2, 100, ""},
    {"Button44", 500, 3, 100, ""},
    {"Button48", 1000, 4, 888, "Bonus!"},
    {"Button47", 1000, 5, 100, ""},
    {"Button46", 2000, 6, 100, ""},
    {"Button49", 2000, 7, 888, "Bonus!"},
    {"f_b", 9000, 8, 100, ""},
    {"f_b2", 1000, 9, 100, ""},
};
constexpr int naku = 21, hoshi_miage = 24, nusumu = 20;  // techniques the shops teach

void buy_figure(Game& g, const Figure& f) {
  std::string text = sj("【") + g.tab.f_text[f.k] + sj("】のＳＲフィギュアを購入した");
  if (!buy_money_first(g, f.price, g.my.item_flag[f.k], text)) return;
  point_add(g, f.points, f.label.empty() ? std::string_view{} : sj(f.label));
  if (f.k == 6) {  // イチゴ teaches 泣く, whatever its level was
    msg(g, sj("【泣く】の技を修得した！"));
    g.my.flag[2 * naku] = 1;
    point_add(g, 1000, sj("＋100"));
  } else if (f.k == 8 && g.my.flag[2 * hoshi_miage] == 0) {
    g.my.flag[2 * hoshi_miage] = 1;
    msg(g, sj("【星を見上げる】の技を修得した！"));
    point_add(g, 1000, sj("＋100"));
  }
}

// --- the star store ---

// What the store sells by Pattern P for a value of the record.
struct Good {
  std::string_view button;
  int price;
  int tmy::*field;
  std::string_view text;
};
constexpr Good goods[] = {
    {"Button38", 3000, &tmy::z_sun, "<太陽>の属性が1増えた"},
    {"Button36", 3000, &tmy::z_ten, "<天使>の属性が1増えた"},
    {"Button37", 5000, &tmy::def, "防御力が1増えた"},
};

struct BossFigure {
  std::string_view button;
  int price, k;  // my.item_flag[k]
  std::string_view text;
};
constexpr BossFigure boss_figures[] = {
    {"Button9", 10000, 10, "【ヂャウ最終形態ｖｅｒ．】のフィギュアを購入した・・・・"},
    {"Button11", 10000, 11, "【ビクトリー変色前ｖｅｒ．】のフィギュアを購入した・・・・"},
    {"Button12", 10000, 12, "【オーロラ】のフィギュアを購入した・・・・"},
    {"Button51", 15000, 13, "【ｵｸﾀﾋﾞｱﾝ・若き日ｖｅｒ．】のフィギュアを購入した・・・・"},
    {"Button52", 20000, 14, "【Ｍ・機械人間ｖｅｒ．】のフィギュアを購入した・・・・"},
    {"Button53", 50000, 15, "【ハジメロボット、ｎｏｍａｌｖｅｒ．】のフィギュアを購入した・・・・"},
};

// A star is bought without the reading wait, so clicks follow each other.
void Button13Click(Game& g) {
  if (!pay_or_refuse(g, 1000, money_short())) return;
  sat_add(g.my.star, 1);
  msg_quick(g, sj("【星】を１つ購入した"));
}

void buy_good(Game& g, const Good& s) {
  if (!pay_or_refuse(g, s.price, money_short())) return;
  sat_add(g.my.*s.field, 1);
  msg(g, sj(s.text));
}

// 盗む: learned (any level) counts as owned.
void exstra1_bClick(Game& g) {
  byte& level = g.my.flag[2 * nusumu];
  if (buy_owned_first(g, 5000, level, sj("君はもうもってるだろ？"),
                      sj("5000円なんだ、お金が足りないヨ"), sj("【盗む】の技を修得した")))
    point_add(g, 1000);
}

// A figure beaten in its fight (2) is still owned.
void buy_boss_figure(Game& g, const BossFigure& f) {
  if (buy_owned_first(g, f.price, g.my.item_flag[f.k], sj("それはもう持ってるよ"), money_short(),
                      sj(f.text)))
    point_add(g, 200);
}

// Water for the plant at home; the refresh keeps the growth at 40.
void Button56Click(Game& g) {
  if (!pay_or_refuse(g, 500, money_short())) return;
  sat_add(g.my.plant, 1);
  msg(g, with_number(sj("おうちの【植物】が喜んだ！\r\r＞成長："), g.my.plant));
}

// Life for the pet, bought whether there is a pet or not.
void Button83Click(Game& g) {
  if (!pay_or_refuse(g, 2000, money_short())) return;
  sat_add(g.my.pet_life, 1);
  msg(g, sj("ペットの") + g.my.pet_name +
             with_number(sj("の【生命】が1増えた！\r\r＞生命："), g.my.pet_life));
}

// --- doors ---

void show(Game& g, std::string_view box, bool on) {
  g.c(box).visible = on;
}

// Sets a control of another screen when it exists (the item box builds its own).
void set_caption(Game& g, std::string_view name, std::string_view text) {
  if (vcl::Control* c = g.form.find(name)) c->caption = text;
}
void set_visible(Game& g, std::string_view name, bool on) {
  if (vcl::Control* c = g.form.find(name)) c->visible = on;
}

void bind(Game& g, std::string_view button, void (*handler)(Game&)) {
  g.c(button).on_click = [&g, handler] { handler(g); };
}

// A door from the hall into a shop box, and the shop's "出る" back.
void enter(Game& g, std::string_view box) {
  se_play(g, "1.wav");
  show(g, box, true);
  show(g, names::shop_box, false);
}
void leave(Game& g, std::string_view box) {
  se_play(g, "1.wav");
  show(g, box, false);
  show(g, names::shop_box, true);
}

// The sword and card counters: the master's greeting stands at once, without
// typing, over the item box.
struct Counter {
  std::string_view box, use, name_label, fee_label, fee, greeting;
};
constexpr Counter sword_counter{
    names::ken_box,
    "【剣】の解放",
    "ken_l",
    "ken_l2",
    "解放料金 0円",
    "ｿｰﾄﾞﾏｽﾀｰ「さぁ、あんたの持ってるアイテムの中から使いたい【剣】を選びな。選んだら【剣の解放】"
    "ボタンを押せ。」"};
constexpr Counter card_counter{
    names::card_box,
    "【カード】の交換",
    "card_l",
    "card_l2",
    "交換料金 0円",
    "ｶｰﾄﾞﾏｽﾀｰ「何かカードもってる？持っているカードを選択して、【カードの交換】ボタンを押してよ。"
    "」"};

void open_counter(Game& g, const Counter& c) {
  se_play(g, "1.wav");
  set_caption(g, "item_use", sj(c.use));
  set_caption(g, c.name_label, "");
  set_caption(g, c.fee_label, sj(c.fee));
  g.c("moji_l").caption = sj(c.greeting);
  show(g, c.box, true);
  set_visible(g, "item_mark", true);
  show(g, names::item_box, true);
  // After the counter shows: the list is of its goods, with no pick and no item text.
  item_list_refresh(g);
  show(g, names::shop_box, false);
}

}  // namespace

void Button14Click(Game& g) {
  se_play(g, "1.wav");
  show(g, names::map_box, false);
  show(g, names::shop_box, true);
}

// Also the special box's "戻る": whichever of the two is open closes.
void Button15Click(Game& g) {
  se_play(g, "1.wav");
  show(g, names::shop_box, false);
  show(g, names::spacial_box, false);
  show(g, names::map_box, true);
}

void ken_bClick(Game& g) {
  open_counter(g, sword_counter);
}

void card_bClick(Game& g) {
  open_counter(g, card_counter);
}

void Button18Click(Game& g) {
  show(g, names::item_box, false);
  leave(g, names::ken_box);
}

void Button30Click(Game& g) {
  se_play(g, "1.wav");
  show(g, names::card_box, false);
  show(g, names::wat_box, false);
  show(g, names::item_box, false);
  show(g, names::shop_box, true);
}

void figure_preview(Game& g, int k) {
  if (k < 0 || k > 9) return;
  const vcl::Bitmap& sheet = g.c(names::f_bak).picture;
  if (sheet.empty()) return;  // f.bmp was not loaded: the picture stays as it was
  vcl::Control& cg_f = g.c(names::cg_f);
  cg_f.canvas().copy_rect({0, 0, 160, 160}, sheet, {64 * k, 0, 64, 64});
}

void build_shops(Game& g) {
  add_controls(g, shop_rows);

  // The map's door and the special box's way back are the hall's.
  bind(g, "Button14", Button14Click);
  bind(g, "Button15", Button15Click);
  bind(g, "Button62", Button15Click);

  g.c("Button19").on_click = [&g] { enter(g, names::yado_box); };
  g.c("Button20").on_click = [&g] { leave(g, names::yado_box); };
  g.c("Button21").on_click = [&g] { enter(g, names::dougu_box); };
  g.c("Button31").on_click = [&g] { leave(g, names::dougu_box); };
  g.c("toy_b").on_click = [&g] { enter(g, names::toy_box); };
  g.c("Button41").on_click = [&g] { leave(g, names::toy_box); };
  bind(g, "ken_b", ken_bClick);
  bind(g, "Button18", Button18Click);
  bind(g, "card_b", card_bClick);
  bind(g, "Button30", Button30Click);

  for (const Room& r : rooms) g.c(r.button).on_click = [&g, &r] { stay(g, r); };
  for (const Tool& t : tools)
    g.c(t.button).on_click = [&g, &t] {
      buy_money_first(g, t.price, g.my.flag[flag_items + t.row], sj(t.text));
    };
  bind(g, "dougu_b", dougu_bClick);
  for (const Figure& f : figures) {
    vcl::Control& b = g.c(f.button);
    b.on_click = [&g, &f] { buy_figure(g, f); };
    b.on_mouse_move = [&g, k = f.k](int, int) { figure_preview(g, k); };
  }

  bind(g, "Button13", Button13Click);
  for (const Good& s : goods) g.c(s.button).on_click = [&g, &s] { buy_good(g, s); };
  bind(g, "exstra1_b", exstra1_bClick);
  for (const BossFigure& f : boss_figures)
    g.c(f.button).on_click = [&g, &f] { buy_boss_figure(g, f); };
  bind(g, "Button56", Button56Click);
  bind(g, "Button83", Button83Click);
}

}  // namespace seirei

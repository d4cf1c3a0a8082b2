/*
 * Fills the help box from one static table, then connects its buttons and the speed bar.
 * build_help_screen has to run first, since the other three functions look the controls up by
 * name. Opening the box turns my.speed into a knob position, moving the knob turns the position
 * back into my.speed, and closing just hides the box. The two conversions are inverses on the 50
 * ms steps from 250 to 750, so a change to one must be made in the other.
 */
#include "ui/help_screen.h"

#include <algorithm>

#include "core/control_names.h"
#include "core/game.h"
#include "ui/layout.h"
#include "ui/sound.h"

namespace seirei {

namespace {
using vcl::Kind;
namespace col = vcl::colors;

constexpr Look heading{.text = col::maroon, .transparent = true};
// The topic texts hold no line breaks, so wrapping at the row's width is what spreads them over
// several lines. A longer text needs a taller row, with the rows below it moved down.
constexpr Look body{.text = col::black, .transparent = true, .wrap = true};
constexpr Look plain{.transparent = true};

// help_box ("ＡＶＯＵＴ", 705 × 377): ten topics in two columns, then the
// reading-speed bar, the credits and the close button along the bottom.
// clang-format off
const ControlRow kRows[] = {
    {Kind::Label, "help_h1", names::help_box, {8, 20, 340, 14}, "ｍａｐ移動", heading},
    {Kind::Label, "help_t1", names::help_box, {8, 34, 340, 42},
     "マップの中には「おうち」と「ショップ」の他に、５つのダンジョンがあります。下にあるダンジョン程強い敵がでるよん。", body},
    {Kind::Label, "help_h2", names::help_box, {8, 80, 340, 14}, "ダンジョンの中", heading},
    {Kind::Label, "help_t2", names::help_box, {8, 94, 340, 56},
     "ダンジョンの中では、時々白く光る事があるけど、この時にすぐ「調べる」をすると宝物が手に入るよん。また、赤く光った時はトラップがあるから「ワザの解除」を押そう。うっかりして「すすむ」とダメだよん", body},
    {Kind::Label, "help_h3", names::help_box, {8, 154, 340, 14}, "戦闘", heading},
    {Kind::Label, "help_t3", names::help_box, {8, 168, 340, 42},
     "戦闘は「こうげき」と「まほう」をうまく使おう。「まほう」は最初おぼえてないよん。また、技によってはＭＰが必要なのもあるよん。", body},
    {Kind::Label, "help_h4", names::help_box, {8, 214, 340, 14}, "属性と攻撃力・魔力・防御", heading},
    {Kind::Label, "help_t4", names::help_box, {8, 228, 340, 28},
     "なにかのアイテムを使ったりすると、これらのパラメーターがあがるよ。", body},
    {Kind::Label, "help_h5", names::help_box, {8, 260, 340, 14}, "技の修得", heading},
    {Kind::Label, "help_t5", names::help_box, {8, 274, 340, 56},
     "技は使うほどに熟練度がＵＰするよ。熟練度があがった技は威力も高いよ。また、これらの技は、全て【精霊】の数だけ威力が大きくなるよ。でも、【精霊】は使う程へったり、死ぬと敵に奪われたり、敵を倒すと奪えたりするんだ。", body},
    {Kind::Label, "help_h6", names::help_box, {356, 20, 340, 14}, "カード、剣の交換", heading},
    {Kind::Label, "help_t6", names::help_box, {356, 34, 340, 42},
     "カードや剣を手に入れたら、カードショップ、ソードショップにもっていこう。そこで鑑定してもらうと、何かと交換してくれるんだ。でもどっちの店も最初はないんだ。", body},
    {Kind::Label, "help_h7", names::help_box, {356, 80, 340, 14}, "星のひみつ", heading},
    {Kind::Label, "help_t7", names::help_box, {356, 94, 340, 42},
     "この世界にはいくつもの星がちらばってるんだ。これらを集めたら、きっといいコトがあるとおもうよ。あと、おもちゃの中には、戦えるおもちゃもあるかも・・・", body},
    {Kind::Label, "help_h8", names::help_box, {356, 140, 340, 14}, "特殊技", heading},
    {Kind::Label, "help_t8", names::help_box, {356, 154, 340, 14},
     "おもちゃやヒミツの店で特殊技が修得できたりするよ", body},
    {Kind::Label, "help_h9", names::help_box, {356, 172, 340, 14}, "ペット", heading},
    {Kind::Label, "help_t9", names::help_box, {356, 186, 340, 56},
     "あることをするとペットができるよ。ペットは戦闘時に助けに来てくれたりするよ。発生率は友情に比例しているからね。またペット（フィギュアなども）は、敵を殺すことはできないので、トドメは君が刺さなきゃいけないよ", body},
    {Kind::Label, "help_h10", names::help_box, {356, 246, 340, 14}, "点数とｃｏｍｂｏ", heading},
    {Kind::Label, "help_t10", names::help_box, {356, 260, 340, 28},
     "敵を倒すとｃｏｍｂｏが＋１死ぬと０に戻るよ。獲得点数×ｃｏｍｂｏが加算されるよ！", body},
    {Kind::Label, "help_more", names::help_box, {356, 292, 340, 28},
     "ミルフィオ１ではレベルを２００以上も上げた人がいたんだよ、すごいね！", {.text = col::navy, .transparent = true, .wrap = true}},
    {Kind::Label, "help_credit", names::help_box, {356, 326, 250, 14}, "作・絵・音楽：精霊工房のなかまたち", plain},
    {Kind::Label, "help_date", names::help_box, {356, 342, 250, 14}, "作成日：2026年12月19日", plain},
    {Kind::Label, "help_speed", names::help_box, {8, 346, 80, 14}, "文字スピード", heading},
    {Kind::Label, "help_fast", names::help_box, {92, 346, 40, 14}, "はやい", plain},
    {Kind::TrackBar, "e_sp_l", names::help_box, {132, 338, 180, 30}, "", {}},
    {Kind::Label, "help_slow", names::help_box, {316, 346, 40, 14}, "おそい", plain},
    {Kind::BitBtn, "BitBtn2", names::help_box, {616, 340, 80, 28}, "とじる", {}},
};
// clang-format on

constexpr int kSlowest = 10;  // track bar positions 0 … 10, 50 ms apart from 250 ms
}  // namespace

void build_help_screen(Game& g) {
  // The rows go in first because the lookups of e_sp_l and BitBtn2 below need them. BitBtn3 is not
  // in the table: it opens the box from outside and must already be on the form.
  add_controls(g, kRows);
  vcl::Control& bar = g.c("e_sp_l");
  bar.min = 0;
  bar.max = kSlowest;
  // Attached after the range is set, so those assignments cannot reach my.speed through it. The
  // handlers keep a reference to g, which must outlive them.
  bar.on_change = [&g] { e_sp_lChange(g); };
  g.c("BitBtn2").on_click = [&g] { BitBtn2Click(g); };
  g.c("BitBtn3").on_click = [&g] { BitBtn3Click(g); };
}

// The knob is placed at each opening, so it follows a my.speed changed since the last one. 600
// gives (600 - 250) / 50 = 7; 480 gives 4, as the division drops the remainder.
void BitBtn3Click(Game& g) {
  se_play(g, "1.wav");
  g.c(names::help_box).visible = true;
  // A reading time outside the bar's range (a hand-edited save) puts the
  // knob at the nearer end.
  g.c("e_sp_l").position = (std::clamp(g.my.speed, 250, 250 + 50 * kSlowest) - 250) / 50;
}

void BitBtn2Click(Game& g) {
  se_play(g, "1.wav");
  // Nothing to store here: e_sp_lChange has already written my.speed.
  g.c(names::help_box).visible = false;
}

void e_sp_lChange(Game& g) {
  // The clamp keeps my.speed within 250 to 750 whatever the bar reports; position 4 gives 4 * 50 +
  // 250 = 450. msg waits this long after a finished text, while its typing steps stay at 10 ms.
  const int position = std::clamp(g.c("e_sp_l").position, 0, kSlowest);
  g.my.speed = position * 50 + 250;
}

}  // namespace seirei

#include "town/class_change.h"

#include <string>
#include <string_view>

#include "core/control_names.h"
#include "core/game.h"
#include "town/shops.h"
#include "ui/layout.h"
#include "ui/message_line.h"
#include "ui/sound.h"

namespace seirei {

namespace {

using vcl::Kind;

constexpr Look shown{};
constexpr Look notice{.text = vcl::colors::navy, .transparent = true};
constexpr Look text{.transparent = true, .wrap = true};
// The fixed-pitch face puts the break of the padded requirement captions
// after their 20th character, so the effect always starts the second line.
constexpr Look requirement{.face = vcl::Face::Gothic, .transparent = true, .wrap = true};

// wat_box (545 x 205): the salon's words on the left, a class a row on the
// right with its requirement and effect beside it. The requirement captions
// are padded with full-width blanks to 20 characters, one line of the label.
// clang-format off
constexpr ControlRow salon_rows[] = {
    {Kind::Label, "wat_l", names::wat_box, {8, 14, 150, 13}, "▼クラスチェンジ", notice},
    {Kind::Label, "wat_about_l", names::wat_box, {8, 32, 152, 96},
     "＜？＞クラスによって色々な効果があるよ。クラスレベルは敵と戦うことで徐々にＵＰしていくよ。ＭＡＸを目指そう。",
     text},
    {Kind::Label, "wat_fee_l", names::wat_box, {8, 132, 152, 28}, "クラスチェンジ料金：１０００円", text},
    {Kind::Button, "Button7", names::wat_box, {8, 172, 73, 25}, "出る", shown},
    {Kind::Button, "wat_b1", names::wat_box, {168, 16, 110, 25}, "ﾐｻｲﾘｽﾄ", shown},
    {Kind::Label, "wat_l1", names::wat_box, {284, 16, 242, 28},
     "ＬＶ１５／星３０必要　　　　　　　　　　ＬｖＵｐ時に属性＜魔＞がｕｐ", requirement},
    {Kind::Button, "wat_b2", names::wat_box, {168, 52, 110, 25}, "ｱｻｼﾝ", shown},
    {Kind::Label, "wat_l2", names::wat_box, {284, 52, 242, 28},
     "ＬＶ３０／星５０必要　　　　　　　　　　ＬｖＵｐ時に【魔力】がｕｐ", requirement},
    {Kind::Button, "wat_b3", names::wat_box, {168, 88, 110, 25}, "ﾌｪﾆｯｸｽ", shown},
    {Kind::Label, "wat_l3", names::wat_box, {284, 88, 242, 28},
     "ＬＶ５０／星７０必要　　　　　　　　　　死んでも精霊・経験値が減少しない", requirement},
    {Kind::Button, "wat_b4", names::wat_box, {168, 124, 110, 25}, "天界騎士", shown},
    {Kind::Label, "wat_l4", names::wat_box, {284, 124, 242, 28},
     "ＬＶ１００／星１００必要　　　　　　　　経験値・お金を通常より多めにゲット", requirement},
    {Kind::Button, "wat_b5", names::wat_box, {168, 160, 110, 25}, "夢の住人", shown},
    {Kind::Label, "wat_l5", names::wat_box, {284, 160, 242, 28},
     "ＬＶ２００／星２００必要　　　　　　　　グーグーと仲良くなれる。", requirement},
};
// clang-format on

struct Job {
  std::string_view caption;  // of its button, before the rank
  int lv, star;              // required, tested only
  std::string_view text;     // on taking it
};

// Classes 1..5 (6, グーグー, comes from an item only).
constexpr Job jobs[6] = {
    {},
    {"ﾐｻｲﾘｽﾄ", 15, 30, "クラスが【ミサイリスト】になった！"},
    {"ｱｻｼﾝ", 30, 50, "クラスが【アサシン】になった！"},
    {"ﾌｪﾆｯｸｽ", 50, 70, "クラスが【フェニックス】になった！"},
    {"天界騎士", 100, 100, "クラスが【天界騎士】になった！"},
    {"夢の住人", 200, 200, "クラスが【夢の住人】になった！"},
};

constexpr int fee = 1000;

void refuse(Game& g, std::string_view text) {
  se_play(g, "off1.wav");
  msg(g, text);
}

}  // namespace

void wat_bClick(Game& g) {
  se_play(g, "1.wav");
  g.c(names::wat_box).visible = true;
  g.c(names::shop_box).visible = false;
  // The greeting stands at once, without typing.
  g.c("moji_l").caption =
      sj("ﾏｰﾗｰ「1000円でクラスチェンジできるわよ。でもＬＶと星がそれぞれ一定以上ないとダメだけど"
         "ね！」");
  // The ranks as they are now; the captions stay so until the salon opens again.
  for (int c = 1; c <= 5; ++c) {
    std::string caption(sj(jobs[c].caption));
    int rank = g.my.job_lv[c];
    if (rank >= 5) {
      caption += sj("＞MAX");
    } else {
      for (int i = 0; i < rank; ++i) caption += sj("★");
    }
    g.c("wat_b" + std::to_string(c)).caption = std::move(caption);
  }
}

void take_class(Game& g, int c) {
  if (c < 1 || c > 5) return;
  tmy& my = g.my;
  const Job& job = jobs[c];
  if (my.job == c) return refuse(g, sj("君は今このクラスだよ？"));
  if (my.lv < job.lv || my.star < job.star) return refuse(g, sj("必要なＬｖと星が足りないよ"));
  if (my.money < fee) return refuse(g, sj("クラスチェンジには1000円必要よ"));
  se_play(g, "on1.wav");
  my.money -= fee;  // at least 1000 was there
  my.job = static_cast<byte>(c);
  msg(g, sj(job.text));
}

void build_class_change(Game& g) {
  add_controls(g, salon_rows);
  g.c("wat_b").on_click = [&g] { wat_bClick(g); };
  for (int c = 1; c <= 5; ++c)
    g.c("wat_b" + std::to_string(c)).on_click = [&g, c] { take_class(g, c); };
  g.c("Button7").on_click = [&g] { Button30Click(g); };  // the card counter's "出る"
}

}  // namespace seirei

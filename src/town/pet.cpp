#include "town/pet.h"

#include <string>
#include <string_view>

#include "core/control_names.h"
#include "core/game.h"
#include "ui/layout.h"
#include "ui/message_line.h"
#include "ui/sound.h"
#include "ui/start_screen.h"

namespace seirei {

namespace {

using vcl::Kind;

// p_box (153 x 357): the status text, the close button, and jau_cg (6, 200,
// 140 x 140), which the start-up loads and the main window declares.
constexpr ControlRow pet_rows[] = {
    {Kind::Label,
     "p_state_l",
     names::p_box,
     {8, 18, 137, 150},
     "",
     {.transparent = true, .wrap = true}},
    {Kind::BitBtn, "BitBtn6", names::p_box, {39, 170, 75, 25}, "閉じる", {}},
};

std::string_view mood(int f) {
  if (f < 0 || f > 30) return "";
  if (f <= 4) return "ご機嫌斜めのようだ";
  if (f <= 9) return "あまりなついていない";
  if (f <= 14) return "ニコニコしている";
  if (f <= 19) return "擦り寄ってくる。";
  if (f <= 24) return "とても君のことが好きみたい";
  return "目がハートマーク♪";
}

std::string_view pet_picture(int f) {
  if (f >= 30) return "jau3.bmp";
  if (f >= 15) return "jau2.bmp";
  return "jau.bmp";
}

}  // namespace

void build_pet(Game& g) {
  add_controls(g, pet_rows);
  g.c("bokujyo_b").on_click = [&g] { bokujyo_bClick(g); };
  g.c("BitBtn5").on_click = [&g] { BitBtn5Click(g); };
  g.c("BitBtn6").on_click = [&g] { BitBtn5Click(g); };
  g.timer(names::Timer3).on_quiet_timer = [&g] { return Timer3Timer(g); };
}

void bokujyo_bClick(Game& g) {
  tmy& my = g.my;
  if (my.owns(pet_bond)) {
    se_play(g, "off1.wav");
    msg(g, sj("既にペットがいます。"));
    return;
  }
  se_play(g, "on1.wav");
  msg(g, sj("ペットができた！！"));
  my.give(pet_bond);
  my.pet_love = g.Random(10);
  my.pet_str = g.Random(5) + 1;
  my.pet_wis = 1;
  my.pet_name = make_name(g);
  my.pet_life = g.Random(5) + 8;
}

bool Timer3Timer(Game& g) {
  tmy& my = g.my;
  // The text first, then the bounds: a value raised past its bound shows for one tick.
  std::string text = sj("▼") + my.pet_name + sj("ちゃん-----------------") + "\r" + sj("友情：") +
                     std::to_string(my.pet_love) + "\r" + sj("強さ：") +
                     std::to_string(my.pet_str) + "\r" + sj("賢さ：") + std::to_string(my.pet_wis) +
                     "\r" + sj("生命：") + std::to_string(my.pet_life) + "\r\r" +
                     sj(mood(my.pet_love));
  vcl::Control& label = g.c("p_state_l");
  const bool changed =
      label.caption != text || my.pet_wis > 10 || my.pet_love > 30 || my.pet_life > 20;
  if (label.caption != text) label.caption = std::move(text);
  if (my.pet_wis >= 10) my.pet_wis = 10;
  if (my.pet_love >= 30) my.pet_love = 30;
  if (my.pet_life >= 20) my.pet_life = 20;
  // Strength has no bound: the items and cards that raise it saturate their sums.
  return changed;
}

void BitBtn5Click(Game& g) {
  vcl::Control& panel = g.c(names::p_box);
  if (!g.my.owns(pet_bond)) {
    se_play(g, "off1.wav");
    msg(g, sj("今はペットがいません"));
    panel.visible = false;
    return;
  }
  if (panel.visible) {
    panel.visible = false;
    return;
  }
  panel.visible = true;
  g.c(names::jau_cg)
      .picture.load_bmp(g.cg_path(pet_picture(g.my.pet_love)));  // a failure keeps the last
}

}  // namespace seirei

#include "ui/start_screen.h"

#include <filesystem>

#include "core/control_names.h"
#include "core/game.h"
#include "core/save_file.h"
#include "ui/layout.h"
#include "ui/sound.h"

namespace seirei {

using vcl::Kind;

namespace {

constexpr Look plain{};

// The start screen as the player sees it. The name box comes after the start
// buttons so that it lies over them: while a name is being entered they
// cannot be clicked.
// clang-format off
constexpr ControlRow start_rows[] = {
    {Kind::Label, "start_title_l", names::start_box, {40, 72, 620, 40}, "ミルフィオ４",
     {.face = vcl::Face::Mincho, .size = 32, .text = vcl::colors::teal, .transparent = true,
      .align = vcl::Align::Center}},
    {Kind::Button, "Button39", names::start_box, {252, 184, 200, 33}, "コンティニュー", plain},
    {Kind::Button, "Button1", names::start_box, {252, 232, 200, 33}, "初期化して最初からプレイ", plain},
    {Kind::BitBtn, "BitBtn7", names::start_box, {252, 280, 200, 33}, "オープニング", plain},
    {Kind::GroupBox, "name_box", names::start_box, {144, 152, 425, 217}, "名前入力", {.visible = false}},
    {Kind::Label, "name_l", "name_box", {16, 24, 393, 16},
     "▼主人公の名前を入力してください（全角５文字以内）", {.transparent = true}},
    {Kind::Edit, "name_e", "name_box", {16, 48, 161, 24}, "", plain},
    {Kind::Button, "Button64", "name_box", {192, 46, 105, 27}, "NAME AUTO", plain},
    {Kind::Button, "Button65", "name_box", {304, 46, 105, 27}, "NAME DEFAULT", plain},
    {Kind::Button, "Button63", "name_box", {304, 176, 105, 29}, "OK", plain},
    {Kind::Button, "Button82", "name_box", {16, 176, 153, 29}, "初期化を中断する", plain},
};
// clang-format on

// 92 two-byte pieces: full-width katakana or pairs of half-width ones.
constexpr const char* syllables =
    "アイウエオカキクケコサシスセソナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲンガギグゲゴ"
    "ザジズゼゾダヂヅデドバビブベボパピプペポﾁｬｷｬｼｬﾋｬﾋｭﾋｮｷｭｷｮｼｭｼｮﾁｭﾁｮﾐｬﾐｭﾐｮｱｯｲｯﾃｰｸｰﾏｰﾁｰﾉｯﾉｰﾗｰﾅｯﾐｰ";

}  // namespace

void build_start_screen(Game& g) {
  add_controls(g, start_rows);
  g.c("name_e").max_length = 10;  // five full-width characters

  auto bind = [&g](const char* name, void (*f)(Game&)) { g.c(name).on_click = [&g, f] { f(g); }; };
  bind("Button39", Button39Click);
  bind("Button1", Button1Click);
  bind("Button64", Button64Click);
  bind("Button65", Button65Click);
  bind("Button63", Button63Click);
  bind("Button82", Button82Click);
}

std::string make_name(Game& g) {
  std::string name = g.tab.names[g.Random(300)];
  if (g.Random(100) == 1 || name.empty()) {
    const std::string& pieces = sj(syllables);
    name.clear();
    for (int i = 0; i < 4; ++i) {
      std::size_t u = static_cast<std::size_t>(g.Random(96));
      if (2 * u + 1 < pieces.size()) name += pieces.substr(2 * u, 2);  // 92..95 add nothing
    }
  }
  return name;
}

void Button39Click(Game& g) {
  // With no save there is no hero to continue: an empty record would walk
  // into a dungeon nameless at Lv 0, so the start screen stays.
  std::error_code ec;
  if (!std::filesystem::exists(g.save_path(), ec)) {
    se_play(g, "off1.wav");
    g.modal.message(sj("セーブデータがありません"));
    return;
  }
  se_play(g, "1.wav");
  bgm_play(g, "not");
  data_load(g);
  g.c(names::start_box).visible = false;
  g.c(names::map_box).visible = true;
}

void new_game_values(Game& g) {
  tmy& my = g.my;
  my.max_hp = 60;
  my.max_mp = 5;
  my.luck = 0;
  my.z_sun = my.z_water = my.z_ma = my.z_ten = my.atk = my.mag = my.def = 0;
  my.jumyou = 130;
  my.lv = 1;
  g.w.param_points = 5;
  g.w.extra_rate = 30;
  my.seirei = 15;
  my.seirei_name = sj("天命");
  my.flag[2] = 1;
  for (int t = 2; t <= 99; ++t) my.flag[2 * t] = 0;
  for (int t = 1; t <= 99; ++t) my.flag[2 * t + 1] = 0;
  for (int i = 200; i <= 1068; ++i) my.flag[i] = 0;
  my.item_got.fill(0);
  my.item_flag.fill(0);
  my.extra.fill(0);
  my.star = 0;
  my.max_def = 999;
  my.max_jumyou = 150;
  my.exp = 0;
  my.money = g.Random(100);
  my.pet_name.clear();
  my.pet_love = 1;
  my.plant = 0;
  my.play_time = 0;
  my.bgm_on = 0;
  my.point = 0;
  my.combo = 0;
  my.dekopin = 0;
  my.speed = 600;
  my.escape = 0;
  my.die = 0;
  my.flag[68] = 10;
  my.flag[70] = 10;
  for (int c = 1; c <= 99; ++c) my.job_lv[c] = my.job_exp[c] = 0;
  my.job = 0;
  my.name = sj("天馬ひとみ");
}

void Button1Click(Game& g) {
  if (!g.modal.confirm(sj("本当に初期化しますか？\r（初期化するとこれまでのデータは消えます）")))
    return;
  se_play(g, "1.wav");
  g.c("name_box").visible = true;
  new_game_values(g);
}

void Button63Click(Game& g) {
  std::string name = g.c("name_e").caption;
  if (name.empty()) {
    se_play(g, "off1.wav");
    g.modal.message(sj("名前を入力してください"));
    return;
  }
  se_play(g, "1.wav");
  if (!g.modal.confirm(sj("「") + name + sj("」：いいですか？"))) return;
  bgm_play(g, "not");
  g.my.name = name;
  g.c("name_box").visible = false;
  g.my.hp = g.my.max_hp;
  g.my.mp = g.my.max_mp;
  g.my.jumyou = 100 + g.Random(30);
  g.c(names::first_b).visible = true;
  g.c(names::start_box).visible = false;
  g.c(names::map_box).visible = true;
}

void Button64Click(Game& g) {
  se_play(g, "1.wav");
  // The box holds what a name can be (10 bytes), whole characters only, so the
  // name confirmed is the name the save gives back.
  const std::string name = make_name(g);
  g.c("name_e").caption = name.substr(0, vcl::sjis_fit(name, 10));
}

void Button65Click(Game& g) {
  se_play(g, "1.wav");
  g.c("name_e").caption = sj("天馬ひとみ");
}

void Button82Click(Game& g) {
  g.c("name_box").visible = false;
  data_load(g);
}

}  // namespace seirei

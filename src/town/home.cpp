/*
 * Fills the hero's home from the save data and runs its small gallery. build_home creates the
 * controls and binds the handlers once; Button23Click then swaps the map for the home and
 * refreshes figures, paintings, plant, item list, record card and memorial pictures on each visit.
 * Item flags decide which pictures appear, and a single Completion count feeds both the record
 * card and the memorials. Mouse movement over a picture writes its description into f_moji, while
 * holding a painting frame shows it enlarged in pic_box.
 */
#include "town/home.h"

#include <string>

#include "core/control_names.h"
#include "core/game.h"
#include "town/items.h"
#include "ui/layout.h"
#include "ui/sound.h"
#include "world/world_map.h"

namespace seirei {

namespace {

using vcl::Kind;

// Collection pictures start invisible, and the code that fills the home reveals those that are
// earned.
constexpr Look hidden{.visible = false};
constexpr Look card{.face = vcl::Face::Gothic, .back = vcl::colors::white, .wrap = true};
constexpr Look gallery_line{.text = vcl::colors::white, .back = vcl::colors::black, .wrap = true};

// my_box (705 x 377): the figures on the left under the button row, the
// memorial pictures below them and the gallery line at the bottom left; the
// paintings, the plant and the record card on the right. The enlarged
// painting lies over the figures. The button row starts right of the box's
// caption "わがや", which it would cover; bokujyo_b (56, 8) is declared with the shops.
// clang-format off
constexpr ControlRow home_rows[] = {
    {Kind::Button, "Button24", names::my_box, {136, 8, 75, 25}, "出る", {}},
    {Kind::Label, "my_toy_l", names::my_box, {216, 14, 250, 13}, "▼ここには、きみの買ったおもちゃが並ぶよ",
     {.transparent = true}},
    // The ten SR figures of the toy shop, then the six boss figures of the star store.
    {Kind::Image, "Image1", names::my_box, {8, 40, 64, 64}, "", hidden},
    {Kind::Image, "Image2", names::my_box, {76, 40, 64, 64}, "", hidden},
    {Kind::Image, "Image3", names::my_box, {144, 40, 64, 64}, "", hidden},
    {Kind::Image, "Image4", names::my_box, {212, 40, 64, 64}, "", hidden},
    {Kind::Image, "Image5", names::my_box, {280, 40, 64, 64}, "", hidden},
    {Kind::Image, "Image6", names::my_box, {8, 108, 64, 64}, "", hidden},
    {Kind::Image, "Image7", names::my_box, {76, 108, 64, 64}, "", hidden},
    {Kind::Image, "Image8", names::my_box, {144, 108, 64, 64}, "", hidden},
    {Kind::Image, "Image9", names::my_box, {212, 108, 64, 64}, "", hidden},
    {Kind::Image, "Image10", names::my_box, {280, 108, 64, 64}, "", hidden},
    {Kind::Image, "Image11", names::my_box, {8, 176, 64, 64}, "", hidden},
    {Kind::Image, "Image12", names::my_box, {76, 176, 64, 64}, "", hidden},
    {Kind::Image, "Image13", names::my_box, {144, 176, 64, 64}, "", hidden},
    {Kind::Image, "Image14", names::my_box, {212, 176, 64, 64}, "", hidden},
    {Kind::Image, "Image15", names::my_box, {280, 176, 64, 64}, "", hidden},
    {Kind::Image, "Image16", names::my_box, {348, 176, 64, 64}, "", hidden},
    // The memorial pictures.
    {Kind::Image, "memory26", names::my_box, {8, 250, 48, 48}, "", hidden},
    {Kind::Image, "memory27", names::my_box, {60, 250, 48, 48}, "", hidden},
    {Kind::Image, "memory28", names::my_box, {112, 250, 48, 48}, "", hidden},
    {Kind::Image, "memory29", names::my_box, {164, 250, 48, 48}, "", hidden},
    {Kind::Image, "memory30", names::my_box, {216, 250, 48, 48}, "", hidden},
    {Kind::Image, "memory31", names::my_box, {268, 250, 48, 48}, "", hidden},
    // The painting frames, two rows of three.
    {Kind::Image, "pic20", names::my_box, {420, 40, 48, 96}, "", hidden},
    {Kind::Image, "pic21", names::my_box, {472, 40, 48, 96}, "", hidden},
    {Kind::Image, "pic22", names::my_box, {524, 40, 48, 96}, "", hidden},
    {Kind::Image, "pic23", names::my_box, {420, 140, 48, 96}, "", hidden},
    {Kind::Image, "pic24", names::my_box, {472, 140, 48, 96}, "", hidden},
    {Kind::Image, "pic25", names::my_box, {524, 140, 48, 96}, "", hidden},
    {Kind::Image, "hana", names::my_box, {600, 40, 64, 96}, "", {}},
    {Kind::Label, "state_my", names::my_box, {420, 244, 277, 126}, "", card},
    {Kind::Label, "f_moji", names::my_box, {7, 308, 338, 65}, "", gallery_line},
    {Kind::Image, "pic_box", names::my_box, {8, 36, 133, 269}, "", hidden},
};
// clang-format on

// The gallery's texts by handler: Image<n>MouseMove says texts[n]. The form
// binds them crosswise (below), so each picture still shows its own figure.
constexpr std::string_view figure_texts[17] = {
    "",
    "グーグー\r月にぶらさがって住む夢の住人。眠る事を何よりも好み、太陽の光を嫌うという",
    "ﾊｼﾞﾒﾛﾎﾞｯﾄ血しぶきver.\r財政王Ｍに荷担した科学者ﾋﾞｳﾞｧﾙﾃﾞｨ竹原が造った謎のロボット",
    "ビジョン\r宇宙創世時代、魔王に仕えたとされる暗殺兄妹の妹。その無邪気さ故とは裏腹に残虐さが怖れ"
    "られた",
    "イチゴ\rイチゴがだいすきな女の子？",
    "ｼｭｰﾃｨﾝｸﾞ･ﾌﾗﾜｰ\r宇宙に３３人いるというスペシャリストの１人であり、宇宙最高の弓矢の名手。",
    "ハリー中尉\r黒の時代を終えた地球時代の名コマンド。",
    "マクベス\rアケローンを統治していた頃の財政王Ｍの若き頃の姿。彼が纏うのはダナエ国の王子の衣装",
    "ｵｸﾀﾋﾞｱﾝ女王ver.\rｴｳﾃﾙﾍﾟ王子ﾒﾌｨｽﾄの落却後、王位を継承したオクタビアン",
    "オクタビアン\rいまや全宇宙を支配するのはオクタビアン率いるエウテルペ一族だというが。",
    "ロラン\r黒の時代を終えた地球時代の名パイロット。",
    "ヂャウ最終形態バージョン\rﾉｰｽﾄﾘﾘｱに生息していた羊型動物の進化系だと言われる知能動物",
    "ビクトリー変色前バージョン\rかつて宇宙をまたにかけ正義のために戦い滅んだとされる猫",
    "オーロラ\r宇宙創世時代、魔王に仕えたとされる暗殺兄妹の兄。その無邪気さ故とは裏腹に残虐さが怖れ"
    "られた",
    "ｵｸﾀﾋﾞｱﾝ若き日ver.\r宇宙開拓時代、科学の幻星ﾉｰｽﾄﾘﾘｱをＭ達と共に宇宙を探索していた頃のｵｸﾀﾋﾞｱﾝ",
    "Ｍ・機械人間ver."
    "\rアケローンを統治していた頃の財政王Ｍ。エウテルペ戦争から数百年後頃の姿だという",
    "ﾊｼﾞﾒﾛﾎﾞｯﾄﾉｰﾏﾙver.\r？？？？？？？？？？",
};
// Image<k> is bound to Image<figure_handler[k]>MouseMove.
constexpr int figure_handler[17] = {0, 1, 3, 5, 7, 9, 2, 4, 6, 8, 10, 11, 12, 13, 14, 15, 16};

// In frame order: entry 0 belongs to pic20 and entry 5 to pic25.
constexpr std::string_view painting_texts[6] = {
    "絵画【ミサイリスト神話】\r元エウテルペ王子。ミサイリストの腕前は超一流にし冥王と詠われた男であ"
    "り、初代スペシャリストでもある。",
    "絵画【ビクトリー】\r宇宙猫ビクトリーにレフト・キングの魂が転生するより以前、地球である少女に飼"
    "われていた頃の姿。",
    "絵画【ｼｭｰﾃｨﾝｸﾞ･ｽﾀｰ】\rオクタビー財団が所有していたシューティング・スターの肖像画。現在の在り処"
    "は不明",
    "絵画【エウテルペ】\rオクタビアンの肖像画だが、それは名画「探求者達」から切り取られた絵の一部で"
    "あると聞く。",
    "絵画【夢】\rマクベス・ダナエの肖像画だが、それは名画「探求者達」から切り取られた絵の一部である"
    "と聞く。",
    "絵画【エリス】\rエリス・シシ。メフィスト・カカオマスが愛し、彼の作った「悪魔のミサイル」によっ"
    "て死した女性。彼女こそノーストリリア最後の生き残りガニメデ・シシの娘であったというが。",
};

// One range of a value and the text it earns. The ranges of a table must not overlap, or the
// earlier row would win.
struct Band {
  int from, to;  // inclusive
  std::string_view text;
};

// clang-format off
constexpr Band trophies[] = {
    {50, 99, "【ｷｰﾎﾙﾀﾞｰ】\r　　　　(Lv50達成)"},
    {100, 149, "【名前入り鉛筆】\r　　　　(Lv100達成)"},
    {150, 199, "【くろい立て】\r　　　　(Lv150達成)"},
    {200, 249, "【立派な彰状】\r　　　　(Lv200達成)"},
    {250, 299, "【金トロフィー】\r　　　　(Lv250達成)"},
    {300, 349, "【きみの銅像】\r　　　　(Lv300達成)"},
    {350, 399, "【英雄の言い伝え】\r　　　　(Lv350達成)"},
    {400, 599, "【星の名残..】\r　　　　(Lv400達成)"},
    {700, 998, "【幻となった..】\r　　　　(Lv700達成)"},
    {999, 999, "【さよなら！】\r　　　　(Lv999達成!!)"},
};
// Ranges of the star count, while the trophies above go by level.
constexpr Band titles[] = {
    {50, 99, "【探検家】\r　　　　(☆50達成)"},
    {100, 499, "【コレクター】\r　　　　(☆100達成)"},
    {500, 999, "【マニアック】\r　　　　(☆500達成)"},
    {1000, 1999, "【星士】\r　　　　(☆1000達成)"},
    {2000, 2999, "【ｽﾍﾟｼｬﾘｽﾄ】\r　　　　(☆2000達成)"},
    {3000, 3999, "【ミサイリスト】\r　　　　(☆3000達成)"},
    {4000, 4999, "【天帝】\r　　　　(☆4000達成)"},
    {5000, 6999, "【幻の創世として..】\r　　　　(☆5000以上達成)"},
    {7000, 9998, "【過去のこと..】\r　　　　(☆7000以上達成)"},
    {9999, 9999, "【さよなら！】\r　　　　(☆9999達成!!)"},
};
// clang-format on

template <std::size_t N>
std::string_view band_text(const Band (&bands)[N], int v) {
  // The first range holding v gives the text. Level 120 lies in 100 to 149 and earns the pencil
  // set; level 49 is below the first range and gets the fallback.
  for (const Band& b : bands)
    if (v >= b.from && v <= b.to) return b.text;
  return "なし";
}

// In the order of my.extra. record_card joins those held on one line with nothing between them.
constexpr std::string_view extra_titles[4] = {"Extra【カードマスター】", "Extra【ソードマスター】",
                                              "Extra【ピアノマスター】", "Extra【死神】"};

// Builds a control name from its number, which must match a row of home_rows.
std::string image_name(int k) {
  return "Image" + std::to_string(k);
}
// Names both the small frame and, with .bmp added, the file that picMouseDown loads for the large
// view.
std::string pic_name(int k) {
  return "pic" + std::to_string(k);
}

void show(Game& g, const std::string& name) {
  g.c(name).visible = true;
}

void set_f_moji(Game& g, std::string_view utf8) {
  // Uses find and tests the result, so a form without f_moji simply shows no description.
  if (vcl::Control* f = g.form.find("f_moji")) f->caption = sj(utf8);
}

// The figures and paintings the hero owns; pictures once shown stay shown.
void show_collection(Game& g) {
  const tmy& my = g.my;
  // Flags count from 0 and the figures from 1, so flag 0 reveals Image1 and flag 9 reveals
  // Image10. Only the value 1 counts as owned here.
  for (int k = 0; k <= 9; ++k)
    if (my.item_flag[k] == 1) show(g, image_name(k + 1));
  // Held by reference and only read; the figures below copy from it into their own canvases.
  const vcl::Bitmap& hero = g.c(names::bak5).picture;
  for (int k = 10; k <= 15; ++k) {
    // For the boss figures any value but 0 shows the picture, and 2 also marks it as beaten. The
    // stamp is drawn again on each visit, which changes nothing as long as the hero's picture is
    // the same.
    if (my.item_flag[k] == 0) continue;
    vcl::Control& figure = g.c(image_name(k + 1));
    figure.visible = true;
    // A beaten figure wears the hero's picture in its corner.
    if (my.item_flag[k] == 2 && !hero.empty())
      figure.canvas().copy_rect({0, 0, 64, 64}, hero, {0, 0, 64, 64});
  }
  // Painting flags share their number with the frame: flag 20 reveals pic20, with no shift as for
  // the figures.
  for (int k = 20; k <= 25; ++k)
    if (my.item_flag[k] == 1) show(g, pic_name(k));
}

// Tries the picture for the present growth, then the first stage, and clears the image if both
// fail, so a plant from an earlier visit is not left standing. Each load has to report success for
// the chain to stop.
void load_plant(Game& g) {
  vcl::Control& hana = g.c("hana");
  if (hana.picture.load_bmp(g.cg_path(std::string(plant_picture(g.my.plant)) + ".bmp"))) return;
  if (hana.picture.load_bmp(g.cg_path("hana1.bmp"))) return;
  hana.picture = vcl::Bitmap();  // neither could be read: an empty pot
}

// Items obtained, and items that exist to be obtained.
struct Completion {
  int got = 0, total = 0;
};

// Walks the obtained flags and the item table by the same index, so the table must be at least as
// long as item_got. An entry without a name is an unused slot and does not add to the total.
Completion completion(const Game& g) {
  Completion c;
  for (std::size_t i = 0; i < g.my.item_got.size(); ++i) {
    // Only the value 1 counts, and it is tested apart from the name, so the two counts are
    // independent of each other.
    if (g.my.item_got[i] == 1) ++c.got;
    if (!g.tab.item[i].name.empty()) ++c.total;
  }
  return c;
}

// Puts the card together as one caption with \r as the line break. The line for the extra titles
// is kept even when none is held, so the play time stays on the same row.
std::string record_card(const Game& g, Completion c) {
  const tmy& my = g.my;
  std::string extra;
  for (int i = 0; i < 4; ++i)
    if (my.extra[i] == 1) extra += sj(extra_titles[i]);
  return sj("アイテム取得\r達成率：") + std::to_string(c.got) + "/" + std::to_string(c.total) +
         "\r\r" + sj("表彰台：") + sj(band_text(trophies, my.lv)) + "\r" + sj("　称号：") +
         sj(band_text(titles, my.star)) + "\r" + extra + "\r" + sj("ﾌﾟﾚｰ時間：") +
         std::to_string(my.play_time) + sj("ｸﾞｰｸﾞｰ");
}

// Each condition stands at the place of its picture: entry 0 belongs to memory26, entry 3, the
// full item collection, to memory29, and entry 5 to memory31. Reordering the conditions would hand
// out the wrong pictures.
void show_memorials(Game& g, Completion c) {
  const tmy& my = g.my;
  const bool earned[6] = {
      my.atk >= 99 && my.mag >= 99 && my.def >= 999 && my.luck >= 99,
      my.z_sun >= 99 && my.z_water >= 99 && my.z_ma >= 99 && my.z_ten >= 99,
      my.play_time >= 999,
      c.got >= c.total,
      my.star >= 9999,
      my.lv >= 999,
  };
  // Only shows and does not hide, so a memorial revealed earlier stays even if its condition no
  // longer holds.
  for (int i = 0; i < 6; ++i)
    if (earned[i]) show(g, "memory" + std::to_string(26 + i));
}

}  // namespace

void build_home(Game& g) {
  // Has to come first, since the lines below look the controls up by name.
  add_controls(g, home_rows);
  // The plant and the enlarged painting are scaled to their controls, whatever the size of the
  // loaded file.
  g.c("hana").stretch = true;
  g.c("pic_box").stretch = true;

  g.c("Button23").on_click = [&g] { Button23Click(g); };
  g.c("Button24").on_click = [&g] { Button24Click(g); };
  for (int k = 1; k <= 16; ++k) {
    // Copied into the lambda as a number. Image2, for example, gets handler 3 and so shows
    // figure_texts[3].
    int handler = figure_handler[k];
    g.c(image_name(k)).on_mouse_move = [&g, handler](int, int) { ImageMouseMove(g, handler); };
  }
  // The boss figures are the doors of their fights.
  for (int f = 0; f < 6; ++f) g.c(image_name(11 + f)).on_click = [&g, f] { figure_door(g, f); };
  // The frame number is captured as it stands and serves as text index, after subtracting 20, and
  // as file name. Releasing needs no number, because one pic_box serves all the frames.
  for (int k = 20; k <= 25; ++k) {
    vcl::Control& frame = g.c(pic_name(k));
    frame.on_mouse_move = [&g, k](int, int) { picMouseMove(g, k); };
    frame.on_mouse_down = [&g, k](int, int) { picMouseDown(g, k); };
    frame.on_mouse_up = [&g](int, int) { pic20MouseUp(g); };
  }
}

std::string_view plant_picture(int growth) {
  // Every growth outside 0 .. 39 (40, more, or a negative one from a save) is the full bloom.
  if (growth < 0) return "hana7";
  // Each test gives only the upper end of its stage, since the smaller growths have already
  // returned; the order must stay ascending. A growth of 17 fails the tests for 4, 9 and 14 and
  // stops at 19, giving hana4.
  if (growth <= 4) return "hana1";
  if (growth <= 9) return "hana2";
  if (growth <= 14) return "hana3";
  if (growth <= 19) return "hana4";
  if (growth <= 29) return "hana5";
  if (growth <= 39) return "hana6";
  return "hana7";
}

// Opens the home and brings it up to date. What was bought, won or grown since the last visit
// appears only through this call, as nothing else here refreshes the pictures or the card.
void Button23Click(Game& g) {
  se_play(g, "1.wav");
  g.c(names::map_box).visible = false;
  g.c(names::my_box).visible = true;
  show_collection(g);
  load_plant(g);
  item_list_refresh(g);
  // Counted once and handed to both users, so the card and the memorial for a full collection
  // cannot disagree.
  Completion c = completion(g);
  g.c("state_my").caption = record_card(g, c);
  show_memorials(g, c);
}

// Only swaps the two boxes. The pictures and captions keep their state until the next visit
// refreshes them.
void Button24Click(Game& g) {
  se_play(g, "1.wav");
  g.c(names::my_box).visible = false;
  g.c(names::map_box).visible = true;
}

void ImageMouseMove(Game& g, int handler) {
  // The handler number indexes the texts directly, so anything outside 1 to 16 is ignored and the
  // line keeps its last text.
  if (handler >= 1 && handler <= 16) set_f_moji(g, figure_texts[handler]);
}

void picMouseMove(Game& g, int k) {
  // Frame 22 reads entry 2; the range test keeps the index within the six texts.
  if (k >= 20 && k <= 25) set_f_moji(g, painting_texts[k - 20]);
}

void picMouseDown(Game& g, int k) {
  // Refuses other numbers before a file name is built from them.
  if (k < 20 || k > 25) return;
  vcl::Control& big = g.c("pic_box");
  big.picture.load_bmp(g.cg_path(pic_name(k) + ".bmp"));  // a missing one keeps the last
  big.visible = true;
}

// Hides the large view but leaves its picture loaded, which is what the next press falls back on
// if its file cannot be read.
void pic20MouseUp(Game& g) {
  g.c("pic_box").visible = false;
}

}  // namespace seirei

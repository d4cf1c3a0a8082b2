/*
 * Builds the map screen's buttons and turns a click on one into a change of screen or the start of
 * a dungeon. A constant table supplies the controls, and a second one holds what each destination
 * copies into the shared record g.d. Map buttons, special buttons and the figures at home all end
 * in danjyon_in, which hides the boxes, blackens the scene, fills g.d and then opens the dungeon
 * box. The star store handlers only swap and resize boxes.
 */
#include "world/world_map.h"

#include <array>
#include <string_view>

#include "core/control_names.h"
#include "core/game.h"
#include "ui/layout.h"
#include "ui/message_line.h"
#include "ui/sound.h"

namespace seirei {

using vcl::Kind;

namespace {

// A hidden row still creates its control, so build_world_map can bind a handler to it long before
// the button is revealed.
constexpr Look shown{};
constexpr Look hidden{.visible = false};
// Sets the text colour alone; visibility stays at its default, so the shop button shows from the
// start.
constexpr Look navy_text{.text = vcl::colors::navy};

// The map and the special box: buttons of 89 x 25 on two columns (4, 96)
// and five rows (12, 40, 68, 96, 124). Shown here are only the buttons a new
// game has; the status refresh reveals the others as they are earned.
constexpr ControlRow map_rows[] = {
    {Kind::Button, "map2", names::map_box, {4, 12, 89, 25}, "ダンジョン・ミサ", shown},
    {Kind::Button, "map3", names::map_box, {96, 12, 89, 25}, "木星収容所", hidden},
    {Kind::Button, "map4", names::map_box, {4, 40, 89, 25}, "ゴート機構", hidden},
    {Kind::Button, "map5", names::map_box, {96, 40, 89, 25}, "魔王星", hidden},
    {Kind::Button, "map6", names::map_box, {4, 68, 89, 25}, "天界", hidden},
    {Kind::Button, "map7", names::map_box, {96, 68, 89, 25}, "地球塔パゴダ", hidden},
    {Kind::Button, "map0", names::map_box, {4, 96, 89, 25}, "星屋見習い", hidden},
    {Kind::Button, "map1", names::map_box, {4, 96, 89, 25}, "スターストア", hidden},  // over map0
    {Kind::Button, "map_spacial", names::map_box, {96, 96, 89, 25}, "？？？？", hidden},
    {Kind::Button, "Button23", names::map_box, {4, 124, 89, 25}, "おうち", shown},
    {Kind::Button, "Button14", names::map_box, {96, 124, 89, 25}, "ショップ", navy_text},

    {Kind::Button, "map8", names::spacial_box, {4, 12, 89, 25}, "地球塔地下", hidden},
    {Kind::Button, "map9", names::spacial_box, {4, 40, 89, 25}, "ｽﾍﾟｼｬﾘｽﾄ１", hidden},
    {Kind::Button, "map10", names::spacial_box, {96, 40, 89, 25}, "ｽﾍﾟｼｬﾘｽﾄ2", hidden},
    {Kind::Button, "map11", names::spacial_box, {4, 68, 89, 25}, "ｽﾍﾟｼｬﾘｽﾄ3", hidden},
    {Kind::Button, "map12", names::spacial_box, {96, 68, 89, 25}, "ｽﾍﾟｼｬﾘｽﾄ4", hidden},
    {Kind::Button, "map19", names::spacial_box, {4, 96, 89, 25}, "グーグーの島", hidden},
    {Kind::Button, "map20", names::spacial_box, {96, 96, 89, 25}, "最果て400光年", hidden},
    {Kind::Button, "map21", names::spacial_box, {4, 124, 89, 25}, "裏カード屋", hidden},
    {Kind::Button, "Button62", names::spacial_box, {96, 124, 89, 25}, "戻る", shown},

    // The star store's exit; the store itself and its wares belong to the shops.
    {Kind::Button, "s_out", names::star_box, {464, 12, 73, 25}, "出る", shown},
};

// What a destination copies into the record. Texts are UTF-8 here and
// become CP932 on entry.
struct Foe {
  // Views into string literals, which live as long as the program; sj makes the owned copies.
  std::string_view name, seirei_name, line;
  // The table fills these by position, so their order must match the rows: 10, 180, 10, 4, 6, 44
  // means level 10, 180 Hp, 10 Mp, zokusei 4, job 6, seirei 44.
  int lv, max_hp, max_mp, zokusei, job, seirei;
};
// One table row. The destination number is not stored: it follows from the row's position, so rows
// can't be reordered or removed without shifting those after them.
struct Destination {
  std::string_view name;
  int distance, rank;
  Foe boss;
  bool has_extra;  // only the long roads have an Extra enemy
  Foe extra;
};

// These bounds set the table's size, 20 - 2 + 1 = 19 rows, and the index offset. When adding a
// destination, raise last_dest too: a surplus row fails to compile, while a lacking one silently
// becomes empty texts and zeros.
constexpr int first_dest = 2, last_dest = 20;

// Destinations 2 .. 20: name, distance, rank; the boss; the Extra enemy.
// clang-format off
constexpr std::array<Destination, last_dest - first_dest + 1> destinations{{
    {"ダンジョン・ミサ", 30, 0,  // 2
     {"カルロ", "鬼の棒", "この丘に何用だ・・・・", 10, 180, 10, 4, 6, 44},
     true, {"聖戦士・祖国", "祖国", "Ｍ様は私達の希望だよ。", 20, 250, 20, 4, 12, 88}},
    {"木星収容所", 60, 1,  // 3
     {"ガニュメート", "牢", "ここはゴート管理下の収容所だ、立ち去れ・・・・", 20, 400, 13, 3, 3, 55},
     true, {"聖戦士・月光", "月光", "僕らはＭ様に仕える聖なる騎士・・・・", 40, 600, 120, 4, 16, 110}},
    {"ゴート機構", 40, 2,  // 4
     {"バンバ・エンヤ", "七賢者", "あなた、何者？・・・・", 30, 600, 20, 0, 11, 66},
     true, {"聖戦士・滅びの人", "滅びの人", "真実はＭ様と共にだ。永遠に・・・・", 60, 800, 40, 1, 22, 110}},
    {"魔王星", 50, 2,  // 5
     {"魔王", "魔王", "来たか。天界の使者！！！", 40, 800, 24, 3, 13, 77},
     true, {"聖戦士・魔王", "魔王", "俺はＭ様に救われた・・・・", 80, 900, 24, 3, 13, 100}},
    {"天界", 40, 3,  // 6
     {"ジレンマ", "虎", "同じ天界使者として、おまえを殺す・・・・！", 50, 1000, 30, 2, 19, 99},
     true, {"聖戦士・別れの曲", "別れの曲", "私の本当の姿は、今の姿ではない・・・・", 100, 1500, 30, 2, 19, 120}},
    {"地球塔パゴダ", 50, 3,  // 7
     {"メフィスト", "パイプ", "全生命を星に変えればどうなるか知っているのか・・・！", 60, 2999, 40, 3, 20, 150},
     true, {"ロマンシア", "ﾛﾏﾝｼｱの傷", "おまえがスターダンスの末裔とは・・・天界に味方するなどと！", 120, 2999, 20, 2, 20, 150}},
    {"地球塔地下", 199, 4,  // 8
     {"ビンタ・キング", "Mの形見", "力を求める者よ、ならば戦え！", 99, 9999, 999, 0, 24, 199},
     true, {"レフト・キング", "左右伝説", "なぜ天界を支持する？宇宙が滅んでもいいのか！！", 199, 9999, 40, 2, 24, 200}},
    {"幻の試合場・ｽﾍﾟｼｬﾘｽﾄ1", 2, 4,  // 9
     {"スターダスト", "星屑", "我が名はスターダスト、３３人いると言うのスペシャリストの１人なり", 100, 3000, 999, 1, 20, 199},
     false, {}},
    {"幻の試合場・ｽﾍﾟｼｬﾘｽﾄ2", 2, 4,  // 10
     {"ｳﾞｧﾝﾊﾟｲｱ･ｳﾞﾗｯﾃﾞｨ･ｽﾀｰ", "白血文書", "我が名はｳﾞｧﾝﾊﾟｲｱ･ｳﾞﾗｯﾃﾞｨ･ｽﾀｰ、３３人いると言うのスペシャリストの１人なり", 150, 6000, 999, 2, 20, 199},
     false, {}},
    {"幻の試合場・ｽﾍﾟｼｬﾘｽﾄ3", 2, 4,  // 11
     {"ｼｭｰﾃｨﾝｸﾞ･ﾌﾗﾜｰ", "白き花弁", "我が名はｼｭｰﾃｨﾝｸﾞ･ﾌﾗﾜｰ、３３人いると言うのスペシャリストの１人なり", 200, 9000, 999, 3, 20, 199},
     false, {}},
    {"幻の試合場・ｽﾍﾟｼｬﾘｽﾄ4", 2, 4,  // 12
     {"スターダンス", "鳥使い", "我が名はスターダンス、３３人いると言うのスペシャリストの１人なり", 300, 15000, 999, 4, 20, 199},
     false, {}},
    {"ヂャウとの戦い", 2, 4,  // 13
     {"ヂャウ最終形態", "ﾁﾞｬｳﾁﾞｬｳ", "ヂャーヂャーヂャウヂャウ！！！", 150, 5000, 444, 4, 23, 99},
     false, {}},
    {"ビクトリーとの戦い", 2, 4,  // 14
     {"ビクトリー", "ﾋﾞｸﾄﾘｰ", "にゃあああーーーんんんん！！！！！", 200, 7777, 100, 1, 23, 150},
     false, {}},
    {"オーロラとの戦い", 2, 4,  // 15
     {"オーロラ", "アサシン", "俺たち兄妹をなめると恐いぜ？？？", 200, 5000, 300, 0, 16, 300},
     false, {}},
    {"ｵｸﾀﾋﾞｱﾝとの戦い", 2, 4,  // 16
     {"ｵｸﾀﾋﾞｱﾝ", "愛する人", "フフフ・・・・", 400, 9999, 999, 4, 20, 300},
     false, {}},
    {"Ｍとの戦い", 2, 4,  // 17
     {"Ｍ", "悪魔のﾐｻｲﾙ", "これがノーストリリアの力！！！！", 999, 15000, 999, 0, 24, 300},
     false, {}},
    {"ハジメロボットとの戦い", 2, 4,  // 18
     {"ﾊｼﾞﾒﾛﾎﾞｯﾄ", "竹原剣", "わおおおおおおおおおおおおおおお！！！", 9999, 99999, 9999, 1, 26, 500},
     false, {}},
    {"グーグーの島", 22, 4,  // 19
     {"グーグーチャイルド", "月ベッド", "ふわふわベッドが欲しいよね", 999, 99999, 9999, 1, 25, 999},
     true, {"アリラン", "ヒルダ", "・・・・・・・・・", 1999, 9999, 20, 1, 24, 300}},
    {" 最果て400光年", 400, 4,  // 20
     {"ネフティロ", "ｱﾝﾄﾞﾛｲﾄﾞ", "我は読心ロボット、思うが侭なり", 9999, 999999, 9999, 2, 20, 999},
     true, {"ｽﾃﾌｧﾆｱ", "万古", "私の力であなたをとめて見せる！", 19999, 99999, 30, 2, 24, 499}},
}};
// clang-format on

void copy_foe(const Foe& f, std::string& name, std::string& seirei_name, std::string& line, int& lv,
              int& max_hp, int& max_mp, int& zokusei, int& job, int& seirei) {
  // The record keeps boss and Extra enemy in separate flat fields, so the caller passes each
  // target by reference and one routine serves both.
  name = sj(f.name);
  seirei_name = sj(f.seirei_name);
  line = sj(f.line);
  lv = f.lv;
  max_hp = f.max_hp;
  max_mp = f.max_mp;
  zokusei = f.zokusei;
  job = f.job;
  seirei = f.seirei;
}

// Copies row n - 2 into g.d, so destination 8 reads index 6. Position and destination number are
// left to danjyon_in.
void fill_destination(Game& g, int n) {
  // Outside 2 .. 20 the index would leave the table; the record then stays as it was.
  if (n < first_dest || n > last_dest) return;
  const Destination& row = destinations[n - first_dest];
  td& d = g.d;
  d.name = sj(row.name);
  d.distance = row.distance;
  d.rank = row.rank;
  copy_foe(row.boss, d.boss_name, d.boss_seirei_name, d.boss_line, d.boss_lv, d.boss_max_hp,
           d.boss_max_mp, d.boss_zokusei, d.boss_job, d.boss_seirei);
  // The arenas and figure fights (2 km, straight to the boss) keep the
  // previous destination's Extra enemy: nothing there reads it.
  if (row.has_extra)
    copy_foe(row.extra, d.ex_name, d.ex_seirei_name, d.ex_line, d.ex_lv, d.ex_max_hp, d.ex_max_mp,
             d.ex_zokusei, d.ex_job, d.ex_seirei);
}

}  // namespace

// Creates the controls first, since the bindings below look them up by name.
void build_world_map(Game& g) {
  add_controls(g, map_rows);

  // 13 .. 18 are absent because they have no map button: figure_door leads there. The lambda
  // copies n, as the loop variable is gone by the time of a click, but refers to g, which must
  // outlive the controls.
  for (int n : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 19, 20})
    g.c("map" + std::to_string(n)).on_click = [&g, n] { danjyon_in(g, n); };
  g.c("map0").on_click = [&g] { map0Click(g); };
  g.c("map1").on_click = [&g] { map1Click(g); };
  g.c("s_out").on_click = [&g] { s_outClick(g); };
  g.c("map_spacial").on_click = [&g] { map_spacialClick(g); };
  g.c("map21").on_click = [&g] { map21Click(g); };
  // "おうち" (Button23) opens the home; "ショップ" (Button14) opens the shop
  // hall, and "戻る" (Button62) leaves by the hall's own exit: those screens
  // bind them. The home binds its boss figures to figure_door.
}

// Sets the same geometry as map1Click, box and exit button alike, so either layout can follow the
// other. The exit moves to 124 because its 73 pixels must end inside the 201 wide box (124 + 73 =
// 197).
void map0Click(Game& g) {
  se_play(g, "1.wav");
  vcl::Control& star = g.c(names::star_box);
  star.visible = true;
  g.c(names::map_box).visible = false;
  star.width = 201;
  star.left = 156;
  g.c("s_out").left = 124;
  g.c("s_out").top = 172;
}

// The wide layout puts the exit back where the control table first placed it, undoing a move by
// map0Click.
void map1Click(Game& g) {
  se_play(g, "1.wav");
  vcl::Control& star = g.c(names::star_box);
  star.width = 549;
  g.c("s_out").left = 464;
  g.c("s_out").top = 12;
  star.visible = true;
  g.c(names::map_box).visible = false;
  star.left = 0;
}

// Serves both layouts and resets no sizes, since each opener sets its own.
void s_outClick(Game& g) {
  se_play(g, "1.wav");
  g.c(names::star_box).visible = false;
  g.c(names::map_box).visible = true;
}

// Only swaps the boxes; the special box's own return button is bound elsewhere.
void map_spacialClick(Game& g) {
  se_play(g, "1.wav");
  g.c(names::map_box).visible = false;
  g.c(names::spacial_box).visible = true;
}

// Not a destination: it prints a line and leaves the map open.
void map21Click(Game& g) {
  msg(g, sj("ここは永久に閉店中・・・・開くことはない"));
}

// Figure k uses item_flag[10 + k] and destination 13 + k, so figure 2 checks byte 12 and opens
// destination 15. With any byte other than 1 the click does nothing.
void figure_door(Game& g, int figure) {
  if (figure < 0 || figure > 5) return;
  if (g.my.item_flag[10 + figure] == 1) danjyon_in(g, 13 + figure);
}

// Common entry for every destination. It hides all three boxes a click can come from, so it
// needn't know which was open.
void danjyon_in(Game& g, int n) {
  se_play(g, "walk.wav");
  g.c(names::map_box).visible = false;
  g.c(names::my_box).visible = false;
  g.c(names::spacial_box).visible = false;

  // A black square grows from the centre of the scene until it covers it.
  vcl::Bitmap& scene = g.c(names::cg).canvas();  // blank when map.bmp was missing
  // 26 steps on the 200 x 200 scene: i = 0 gives a = 100 and an empty square, i = 10 gives a = 60
  // and a side of 80, i = 25 gives a = 0 and full cover.
  for (int i = 0; i <= 25; ++i) {
    int a = 4 * (25 - i);
    scene.fill_rect({a, a, 200 - 2 * a, 200 - 2 * a}, vcl::colors::black);
    g.sleep_ms(1);  // repaints first
  }

  g.c("d_state").visible = true;
  // The walk starts at kilometre 1, not 0, since stepping back to 0 means leaving.
  g.d.pos = 1;
  g.d.dest = n;
  // Must precede the message, which prints g.d.name; otherwise it would name the previous
  // destination.
  fill_destination(g, n);
  msg_quick(g, sj("････") + g.my.name + sj("は") + g.d.name + sj("に侵入した"));
  // Opened last, when the record is already filled for the new dungeon.
  g.c(names::danjyon_box).visible = true;
}

}  // namespace seirei

/*
 * Keeps the status labels and gauges around the scene in step with the game record and applies the
 * rules that follow from the record: destinations opened, values clamped, techniques raised,
 * emblems given. state_refresh runs these steps in a fixed order, and its result tells the caller
 * whether the run altered anything. The steps share g.ui, which holds cached control pointers, the
 * inputs last shown by each label and the refresh_changed flag. Labels are compared with their
 * inputs and rebuilt only on a difference. Because some steps alter the record after its labels
 * are built, a late change is shown by the following run.
 */
#include "ui/status_panel.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "core/control_names.h"
#include "core/game.h"
#include "ui/caption.h"
#include "ui/layout.h"
#include "ui/message_line.h"

namespace seirei {

namespace {
using vcl::Align;
using vcl::Kind;
namespace col = vcl::colors;

constexpr vcl::Color z_band{0, 0, 103};
// Colours the mp_l gauge, whatever the name says; hp_l is painted red in build_status_panel.
constexpr vcl::Color hp_orange{255, 128, 0};
// w_exp2 takes this colour from level 10 on and gauge_exp below it.
constexpr vcl::Color gauge_max{255, 0, 255};
constexpr vcl::Color gauge_exp{0, 128, 255};

constexpr Look on_black{.text = col::white, .back = col::black};
// Hidden at first: enemy_labels shows a label once its slot holds a named enemy that is not dead.
constexpr Look enemy_label{.face = vcl::Face::Gothic,
                           .text = col::yellow,
                           .back = col::black,
                           .transparent = true,
                           .wrap = true,
                           .visible = false};
constexpr Look panel_text{.transparent = true};
constexpr Look on_black_right{.text = col::white, .back = col::black, .align = Align::Right};

constexpr vcl::Color points_band{0, 64, 128};

// The permanent controls around the scene picture, in z-order: they lie
// over cg and under every screen.
// clang-format off
const ControlRow kRows[] = {
    {Kind::Label, "moji_l", "", {156, 208, 201, 157}, "どこへ行きますか？",
     {.face = vcl::Face::Mincho, .size = 16, .text = col::teal, .back = col::white, .wrap = true}},
    {Kind::Label, "state_l", "", {360, 208, 189, 157}, "",
     {.face = vcl::Face::Gothic, .size = 13, .text = col::white, .back = col::black, .wrap = true}},
    {Kind::Gauge, "hp_l", "", {388, 247, 157, 13}, "", {}},
    {Kind::Gauge, "mp_l", "", {388, 272, 157, 13}, "", {}},
    {Kind::Label, "star_l", "", {460, 208, 89, 13}, "",
     {.text = col::yellow, .transparent = true, .align = Align::Right}},
    {Kind::Label, "state_state", "", {360, 324, 45, 13}, "", {.text = col::red, .transparent = true}},
    {Kind::Label, "z_l", "", {360, 364, 189, 13}, "", {.text = col::aqua, .back = z_band}},
    {Kind::Label, "okane_l", "", {552, 360, 49, 15}, "お金：", on_black},
    {Kind::Label, "state_l2", "", {600, 360, 105, 17}, "", on_black_right},
    {Kind::Label, "tensu_l", "", {5, 361, 42, 15}, "点数:", on_black},
    {Kind::Label, "point_l", "", {44, 361, 109, 17}, "", on_black_right},
    {Kind::Label, "point_add_l", "", {156, 364, 201, 13}, "",
     {.size = 13, .text = col::white, .back = points_band}},
    {Kind::Label, "combo_l", "", {286, 362, 75, 15}, "",
     {.text = col::lime, .transparent = true, .align = Align::Right}},
    {Kind::Label, "job_n_l", "", {553, 342, 152, 13}, "", {.text = col::white, .transparent = true}},
    {Kind::Label, "job_l", "", {553, 342, 149, 13}, "",
     {.text = col::white, .back = col::black, .visible = false}},
    {Kind::Label, "e_state", "", {2, 4, 152, 84}, "", enemy_label},
    {Kind::Label, "e_state2", "", {2, 92, 152, 84}, "", enemy_label},
    {Kind::Label, "e_state3", "", {2, 180, 152, 84}, "", enemy_label},
    {Kind::Label, "e_state4", "", {2, 268, 152, 84}, "", enemy_label},
    {Kind::Label, "d_state", "", {160, 168, 193, 33}, "",
     {.text = col::yellow, .transparent = true, .wrap = true, .visible = false}},
    {Kind::Label, "die_l", "", {600, 408, 105, 56}, "", {.text = col::white, .transparent = true}},
    {Kind::Label, "mark", "", {-100, -100, 16, 16}, "▼",
     {.size = 16, .text = col::red, .transparent = true}},
    {Kind::Shape, "mark2", "", {-100, -100, 100, 100}, "", {.text = col::white}},
    // The help screen, the pet panel and the inventory.
    {Kind::BitBtn, "BitBtn3", "", {552, 4, 75, 25}, "ＡVＯＵＴ", {}},
    {Kind::BitBtn, "BitBtn5", "", {630, 4, 75, 25}, "ペット", {}},
    {Kind::BitBtn, "BitBtn1", "", {630, 32, 75, 25}, "アイテム", {}},
};

// The proficiency panel: about_box ("じゅくれんど", 153 × 121).
const ControlRow kAboutRows[] = {
    {Kind::Label, "w_name", names::about_box, {8, 16, 140, 28}, "", {.transparent = true, .wrap = true}},
    {Kind::Label, "w_lv", names::about_box, {8, 48, 40, 13}, "", panel_text},
    {Kind::Gauge, "w_exp2", names::about_box, {48, 48, 60, 13}, "", {.visible = false}},
    {Kind::Label, "w_exp", names::about_box, {112, 48, 36, 13}, "", panel_text},
    {Kind::Label, "w_about", names::about_box, {8, 66, 140, 13}, "", panel_text},
    {Kind::Label, "w_about2", names::about_box, {8, 82, 140, 36}, "",
     {.size = 11, .transparent = true, .wrap = true}},
};
// clang-format on

// Every write of the refresh goes through put (or a Probe): a run that
// changed nothing lets the loop sleep through the next ones.
template <typename T, typename V>
void put(Game& g, T& field, const V& value) {
  // Equal values leave the flag as it stands. It is only raised here, never lowered, so one change
  // anywhere in a run survives to the end.
  if (field == value) return;
  field = value;
  g.ui.refresh_changed = true;
}

// Ties the inputs a label was last built from to the change flag. Chain every value the label
// prints: one left out could change without the text being rebuilt.
Probe probe(Game& g, Inputs& in) {
  return Probe(in, g.ui.refresh_changed);
}

// Works one way: a control shown here is not hidden again by the refresh when its condition no
// longer holds.
void show(Game& g, vcl::Control* c) {
  if (c) put(g, c->visible, true);
}

void set_text(Game& g, vcl::Control* c, const std::string& text) {
  if (c) put(g, c->caption, text);
}

vcl::Control* find(Game& g, std::string_view name) {
  return g.form.find(name);
}

// Caches the pointers so that a refresh need not search the form by name for each label. Code
// using them tests for null first, so a screen may lack any of these controls.
void look_up_controls(Game& g) {
  PanelControls& p = g.ui.panel;
  // state_refresh compares this count with the form's to decide whether to look up again, so the
  // count is the only sign of change it sees.
  p.form_size = g.form.all().size();
  p.z_l = find(g, "z_l");
  p.star_l = find(g, "star_l");
  p.star_cl = find(g, "star_cl");
  // Entry 0 stays null so that the index matches g.enemy, whose slots are used from 1 to 4.
  p.e_state = {nullptr, find(g, "e_state"), find(g, "e_state2"), find(g, "e_state3"),
               find(g, "e_state4")};
  p.state_state = find(g, "state_state");
  p.state_l = find(g, "state_l");
  p.state_l2 = find(g, "state_l2");
  p.point_l = find(g, "point_l");
  p.combo_l = find(g, "combo_l");
  p.die_l = find(g, "die_l");
  p.sp_l_l = find(g, names::sp_l_l);
  p.hp_l = find(g, "hp_l");
  p.mp_l = find(g, "mp_l");
  p.w_lv = find(g, "w_lv");
  p.w_exp = find(g, "w_exp");
  p.w_exp2 = find(g, "w_exp2");
  p.w_name = find(g, "w_name");
  p.w_about = find(g, "w_about");
  p.w_about2 = find(g, "w_about2");
  p.job_n_l = find(g, "job_n_l");
  p.job_l = find(g, "job_l");
  p.d_state = find(g, "d_state");
  p.yado_b = find(g, names::yado_b);
  p.map_spacial = find(g, names::map_spacial);
  p.dougu_b = find(g, names::dougu_b);
  p.f_b = find(g, names::f_b);
  p.f_l = find(g, names::f_l);
  p.f_b2 = find(g, names::f_b2);
  p.f_l2 = find(g, names::f_l2);
  p.wat_b = find(g, names::wat_b);
  p.bokujyo_b = find(g, names::bokujyo_b);
  p.toy_b = find(g, names::toy_b);
  p.ken_b = find(g, names::ken_b);
  p.card_b = find(g, names::card_b);
  // The array index is the number in the control's name: map[12] is "map12". The unlock rules rely
  // on this.
  for (std::size_t i = 0; i < p.map.size(); ++i) p.map[i] = find(g, "map" + std::to_string(i));
}

// Technique t keeps its level in flag 2t and its experience in flag 2t + 1: technique 31 uses
// flags 62 and 63. Level 0 means not learned.
bool learned(const Game& g, int t) {
  return g.my.flag[2 * t] != 0;
}
int level(const Game& g, int t) {
  return g.my.flag[2 * t];
}

// Row of the technique table, or null past its end (a level byte out of
// range must not read outside the table).
tmagic* magic_row(Game& g, long long row) {
  // The row is signed and the size is cast to match, so a row of -1 (level 0 of technique 1) is
  // caught here instead of turning into a huge unsigned index.
  if (row < 0 || row >= static_cast<long long>(g.tab.magic.size())) return nullptr;
  return &g.tab.magic[static_cast<std::size_t>(row)];
}
std::string_view magic_name(Game& g, long long row) {
  const tmagic* m = magic_row(g, row);
  return m ? std::string_view(m->name) : std::string_view{};
}

// The state number is the index, so the tags must stay in the order of the status values, and the
// array must reach status::reflect. No status and numbers outside the range give an empty tag. The
// view returned needs sj's text to outlive the call.
std::string_view status_tag(int state) {
  static constexpr std::array<std::string_view, 11> tags = {"",       "<眠>",   "<毒>",   "<石>",
                                                            "<癒>",   "<凶暴>", "<攻封>", "<魔封>",
                                                            "<混乱>", "<死亡>", "<反射>"};
  if (state <= status::none || state > status::reflect) return {};
  return sj(tags[static_cast<std::size_t>(state)]);
}

// Unlike status 0, attribute 0 has a visible tag of its own; only numbers outside 0 to 4 give
// nothing.
std::string_view attribute_tag(int z) {
  static constexpr std::array<std::string_view, 5> tags = {"<無>", "<太陽>", "<水>", "<魔>",
                                                           "<天使>"};
  if (z < 0 || z >= static_cast<int>(tags.size())) return {};
  return sj(tags[static_cast<std::size_t>(z)]);
}

// Indexed by my.job. Class 0 is a real entry here, though class_and_destination prints no rank for
// it.
std::string_view class_name(int c) {
  static constexpr std::array<std::string_view, 7> names = {
      "？？？？", "ﾐｻｲﾘｽﾄ", "ｱｻｼﾝ", "ﾌｪﾆｯｸｽ", "天界騎士", "夢の住人", "グーグー"};
  if (c < 0 || c >= static_cast<int>(names.size())) return {};
  return sj(names[static_cast<std::size_t>(c)]);
}

// "なんと・・・・", the emblem, its points; then a pause to read it.
void award_emblem(Game& g, int e, int points) {
  // Raised by hand because give changes the record without passing through put. Callers ask owns
  // before coming here; this function does not check again.
  g.ui.refresh_changed = true;
  msg(g, sj("なんと・・・・"));
  g.my.give(e);
  msg(g, sj("【") + g.tab.item[e].name + sj("】を入手した！"));
  point_add(g, points, sj("ｴﾑﾌﾞﾚﾑ!"));
  g.sleep_ms(400);
}

// Stars and level open the town and the special destinations.
void unlocks(Game& g) {
  tmy& my = g.my;
  PanelControls& p = g.ui.panel;
  // Flag 44 is the level of technique 22, so writing 1 teaches it at level 1. The test for 0 keeps
  // the message and the 1000 points from coming again on later runs.
  if (my.star >= 100 && my.flag[44] == 0) {
    g.ui.refresh_changed = true;
    my.flag[44] = 1;
    msg(g, sj("【カード化】の技を修得した！"));
    point_add(g, 1000);
  }
  if (my.star >= 80 && my.flag[200] == 1) show(g, p.map[1]);
  if (my.star >= 70) show(g, p.yado_b);
  if (my.star >= 60) {
    show(g, p.map_spacial);
    show(g, p.map[8]);
  }
  if (my.star >= 50) show(g, p.dougu_b);
  if (my.star >= 45) {
    // Static references, so the text is converted once and not on each refresh.
    static const std::string& f_text = sj("9000円／ｵｸﾀﾋﾞｱﾝの別ver.");
    static const std::string& f_text2 = sj("1000円／ロラン");
    show(g, p.f_b);
    set_text(g, p.f_l, f_text);
    show(g, p.f_b2);
    set_text(g, p.f_l2, f_text2);
  }
  if (my.star >= 30 && my.lv >= 15) show(g, p.wat_b);
  if (my.star >= 20) show(g, p.bokujyo_b);
  if (my.star >= 12) show(g, p.toy_b);
  if (my.star >= 6) show(g, p.ken_b);
  if (my.star >= 2) show(g, p.card_b);
  // These two set flags, not controls. map_buttons runs next and shows map[10] and map[11] from
  // them in the same refresh. The level must exceed 100, so 101 is the first that counts, while
  // exactly 200 stars are enough.
  if (my.lv > 100 && my.flag[204] == 1) put(g, my.flag[210], 1);
  if (my.star >= 200 && my.flag[205] == 1) put(g, my.flag[211], 1);
}

// Progress flags open the destinations of the map.
void map_buttons(Game& g) {
  tmy& my = g.my;
  PanelControls& p = g.ui.panel;
  // Open means exactly 1; other nonzero values do not count.
  auto set = [&](int i) { return my.flag[i] == 1; };
  if (set(200)) show(g, p.map[0]);
  // Flag 200 + n opens map[n], so flag 204 opens map[4]. Destinations 9 and 12 stand apart because
  // each needs a second flag as well.
  for (int n : {3, 4, 5, 6, 7})
    if (set(200 + n)) show(g, p.map[n]);
  if (set(209) && set(203)) show(g, p.map[9]);
  if (set(210)) show(g, p.map[10]);
  if (set(211)) show(g, p.map[11]);
  if (set(212) && set(207)) show(g, p.map[12]);
  for (int n : {19, 20, 21})
    if (set(200 + n)) show(g, p.map[n]);
  // Tests the six item flags 20 to 25, as the end of the range is exclusive. The loop above has
  // already read flag 219, so map[19] appears on the next run.
  if (std::all_of(my.item_flag.begin() + 20, my.item_flag.begin() + 26,
                  [](byte b) { return b == 1; }))
    put(g, my.flag[219], 1);
}

// The four enemy labels.
void enemy_labels(Game& g) {
  PanelControls& p = g.ui.panel;
  for (int k = 1; k <= 4; ++k) {
    tenemy& e = g.enemy[k];
    vcl::Control* label = p.e_state[k];
    // A slot that is dead or has no name gets its label hidden and its Hp and Mp left alone.
    if (e.state != status::dead && !e.name.empty()) {
      if (label) {
        put(g, label->visible, true);
        static const std::string& remnant = sj("戦士の名残");
        // Job 33 is still read from the table, 34 and above share one fixed text, and a negative
        // job prints nothing.
        const std::string_view job =
            e.job >= 34  ? std::string_view(remnant)
            : e.job >= 0 ? std::string_view(g.tab.e_job[static_cast<std::size_t>(e.job)])
                         : std::string_view{};
        if (probe(g, g.ui.e_state[k])(e.name)(job)(e.seirei_name)(e.lv)(e.hp)(e.max_hp)(e.mp)(
                e.max_mp)(e.seirei)(e.zokusei)(e.state)
                .changed())
          Cap(*label) << sj("▼:") << e.name << sj("／") << job << '\r' << sj("Lv:") << e.lv << '\r'
                      << sj("Hp:") << e.hp << sj("/") << e.max_hp << '\r' << sj("Mp:") << e.mp
                      << sj("/") << e.max_mp << '\r' << sj("精霊【") << e.seirei_name << sj("】△")
                      << e.seirei << '\r' << sj("属性 ") << attribute_tag(e.zokusei)
                      << status_tag(e.state);
      }
      // Done after the label is built: an enemy at 120 of 100 is printed so once, then cut to 100,
      // and the next run prints 100. The cut applies even when the label is missing.
      put(g, e.hp, std::min(e.hp, e.max_hp));
      put(g, e.mp, std::min(e.mp, e.max_mp));
    } else if (label) {
      put(g, label->visible, false);
    }
  }
}

// The hero's labels.
void hero_labels(Game& g) {
  tmy& my = g.my;
  UiState& ui = g.ui;
  PanelControls& p = ui.panel;
  if (p.state_state && probe(g, ui.state_state)(my.state).changed())
    Cap(*p.state_state) << status_tag(my.state);
  // The doubled line breaks leave blank lines for controls lying over this label. At 13 pixels a
  // line from the top at 208, the line after Hp falls at 247, where hp_l sits; the one after Mp
  // falls at 273, by mp_l at 272; the one after the lifespan falls at 325, by state_state at 324.
  // Adding or removing a line, or changing the font size, means moving those controls too.
  if (p.state_l && probe(g, ui.state_l)(my.name)(my.seirei_name)(my.lv)(my.exp)(my.hp)(my.max_hp)(
                       my.mp)(my.max_mp)(my.atk)(my.mag)(my.def)(my.luck)(my.jumyou)(my.seirei)
                       .changed())
    Cap(*p.state_l) << my.name << '\r' << sj("Lv：") << my.lv << sj("　exp：") << my.exp
                    << sj("/100") << '\r' << sj("Hp：") << my.hp << sj("/") << my.max_hp << '\r'
                    << '\r' << sj("Mp：") << my.mp << sj("/") << my.max_mp << '\r' << '\r'
                    << sj("攻撃：") << my.atk << sj(" 魔力：") << my.mag << '\r' << sj("防御：")
                    << my.def << sj(" 　運：") << my.luck << '\r' << sj("寿命：") << my.jumyou
                    << '\r' << '\r' << sj("精霊【") << my.seirei_name << sj("】△") << my.seirei;
  if (p.state_l2 && probe(g, ui.state_l2)(my.money).changed())
    Cap(*p.state_l2) << my.money << sj("円");
  if (p.point_l && probe(g, ui.point_l)(my.point).changed())
    Cap(*p.point_l) << my.point << sj("点");
  // Capped before its label is built, unlike the values in clamps, so 1000 is not shown even once.
  if (my.combo > 999) put(g, my.combo, 999);
  if (p.combo_l && probe(g, ui.combo_l)(my.combo).changed()) {
    Cap text(*p.combo_l);
    // A combo of 0 adds no text, so "0combo" is never written.
    if (my.combo >= 1) text << my.combo << sj("combo");
  }
  if (p.die_l && probe(g, ui.die_l)(my.die)(my.max_def)(my.max_jumyou)(g.w.extra_rate).changed())
    Cap(*p.die_l) << sj("死んだ回数：") << my.die << '\r' << sj("最大防御値：") << my.max_def
                  << '\r' << sj("最大寿命値：") << my.max_jumyou << '\r' << sj("EXTRA敵出現確率")
                  << g.w.extra_rate;
  if (p.sp_l_l && probe(g, ui.sp_l_l)(my.speed).changed())
    Cap(*p.sp_l_l) << sj("スピード：") << my.speed;
}

// The Hp colour, then every clamp of the record. The labels above were
// built first, so a value out of range shows once.
void clamps(Game& g) {
  tmy& my = g.my;
  PanelControls& p = g.ui.panel;
  vcl::Color hp_color = p.state_l ? p.state_l->font.color : col::white;
  // Integer division sets the limit: with 60 maximum Hp it is 6, so 6 is red and 7 is white. With
  // a maximum below 10 the limit is 0, and a living hero is never red.
  if (my.max_hp / 10 >= my.hp && my.hp > 0) hp_color = col::red;
  if (my.hp <= 0) {
    // Negative Hp is raised to 0 here; the upper limit follows further down.
    put(g, my.hp, 0);
    hp_color = col::maroon;
  }
  if (my.max_hp / 10 < my.hp) hp_color = col::white;
  if (p.state_l) put(g, p.state_l->font.color, hp_color);

  if (my.seirei >= 2000000000) put(g, my.seirei, 2000000000);
  // The floor is 1, not 0: a value that has run out comes back as 1.
  if (my.seirei <= 0) put(g, my.seirei, 1);
  put(g, my.hp, std::min(my.hp, my.max_hp));
  put(g, my.mp, std::min(my.mp, my.max_mp));
  if (my.mp < 0) put(g, my.mp, 0);
  // The ceilings for this and for def are themselves fields of the record, so they can differ from
  // game to game; those below are fixed.
  put(g, my.jumyou, std::min(my.jumyou, my.max_jumyou));
  put(g, my.def, std::min(my.def, my.max_def));
  // Pointers let one loop write back to all seven fields, which share the ceiling of 99.
  for (int* v : {&my.atk, &my.mag, &my.luck, &my.z_sun, &my.z_ten, &my.z_water, &my.z_ma})
    put(g, *v, std::min(*v, 99));
  put(g, my.lv, std::min(my.lv, 999));
  put(g, my.star, std::min(my.star, 9999));
  // std::min takes two arguments of one type, so money is an int. Stopping at two billion, below
  // the 32-bit limit of 2147483647, leaves about 147 million of headroom for gains before the next
  // refresh.
  put(g, my.money, std::min(my.money, 2000000000));
  put(g, my.point, std::min(my.point, 999999999));
  put(g, my.plant, std::min(my.plant, 40));

  // The gauges are filled last so that they get the clamped values and progress does not exceed
  // the maximum.
  if (p.hp_l) {
    put(g, p.hp_l->max, my.max_hp);
    put(g, p.hp_l->progress, my.hp);
  }
  if (p.mp_l) {
    put(g, p.mp_l->max, my.max_mp);
    put(g, p.mp_l->progress, my.mp);
  }
}

// The proficiency panel of the technique under the mouse.
constexpr int kTechniqueSlots = 100;
void proficiency_panel(Game& g) {
  PanelControls& p = g.ui.panel;
  const int t = g.w.waza_no;
  // Techniques own the flags 0 … 199; a number past them (never pointed in
  // play) shows nothing rather than reading progress or item flags as a level.
  if (t == 0 || t >= kTechniqueSlots) {
    for (vcl::Control* c : {p.w_lv, p.w_exp, p.w_about, p.w_about2, p.w_name})
      if (c) put(g, c->caption, std::string_view{});
    if (p.w_exp2) put(g, p.w_exp2->visible, false);
    // Forgets the last inputs. Without this, pointing at the same technique again would compare as
    // unchanged and leave the labels just blanked empty.
    put(g, g.ui.about.valid, false);
    return;
  }
  // References into the record: the puts below correct the saved flags themselves, and the later
  // lines read the corrected values.
  byte& lv = g.my.flag[2 * t];
  byte& exp = g.my.flag[2 * t + 1];
  if (lv >= 10) {
    // A level past 10 (a level-up from 10) is put back here.
    put(g, exp, 0);
    put(g, lv, 10);
    if (p.w_exp2) {
      put(g, p.w_exp2->fore_color, gauge_max);
      put(g, p.w_exp2->visible, true);
      put(g, p.w_exp2->progress, 10);
    }
  } else if (p.w_exp2) {
    put(g, p.w_exp2->fore_color, gauge_exp);
    put(g, p.w_exp2->visible, true);
    put(g, p.w_exp2->progress, exp);
  }
  // Each technique owns ten rows, one per level. Technique 31 starts at row 300, so its level 1 is
  // row 300 and its level 10 is row 309.
  const long long first = (t - 1) * 10LL;
  tmagic* base = magic_row(g, first);
  // A lone "0" means no description. It is emptied in the table itself, so this happens once per
  // technique.
  if (base && base->about == "0") put(g, base->about, std::string_view{});
  const std::string_view name = magic_name(g, first + lv - 1);
  const std::string_view kind =
      t < static_cast<int>(g.tab.magic_n.size()) ? std::string_view(g.tab.magic_n[t]) : "";
  // Power, Mp and description come from the technique's first row at every level; only the name
  // follows the level.
  const int power = base ? base->power : 0;
  const int mp = base ? base->mp : 0;
  const std::string_view about = base ? std::string_view(base->about) : "";
  // The gauge and the level correction come before this return because they must hold on every
  // run; only the text building is skipped when nothing differs.
  if (!probe(g, g.ui.about)(t)(lv)(exp)(power)(mp)(name)(kind)(about).changed()) return;
  if (p.w_lv) {
    Cap text(*p.w_lv);
    if (lv >= 10)
      text << sj("Max");
    else
      text << sj("Lv.") << static_cast<int>(lv);
  }
  if (p.w_exp) {
    Cap text(*p.w_exp);
    if (lv >= 10)
      text << sj("Max");
    else
      text << static_cast<int>(exp) << sj("exp");
  }
  if (p.w_name) Cap(*p.w_name) << kind << '\r' << sj("【") << name << sj("】");
  if (p.w_about) {
    Cap text(*p.w_about);
    text << sj("基礎力：");
    // Three table values are printed as words in place of the number; any other value is printed
    // as it is.
    if (power == 999)
      text << sj("non");
    else if (power == 888)
      text << sj("???");
    else if (power == 777)
      text << sj("my.lv");
    else
      text << power;
    text << sj("／Mp：") << mp;
  }
  if (p.w_about2) Cap(*p.w_about2) << about;
}

// Experience full: the technique rises a level; then the evolutions and
// the emblems of the techniques.
struct Evolution {
  // When technique from stands at level 10, technique to is learned at level 1. The text is kept
  // unconverted and goes through sj when shown.
  int from, to;
  std::string_view text;
};
const Evolution kEvolutions[] = {
    {2, 30, "【剣術】が\r↓\r【タマネギ剣】に進化した！"},
    {3, 31, "【弓矢狼】が\r↓\r【暗黒弓矢狼】に進化した！"},
    {6, 32, "【スターソード】が\r↓\r【シルヴィア剣】に進化した！"},
    {8, 33, "【まじゅつ】が\r↓\r【ｳﾞｧﾝﾊﾟｲｱ･ﾌﾞﾗｯﾃﾞｨｰ】に進化した！"},
};
// Pairs of technique and emblem item. Techniques 31 and 33 are themselves reached by evolution,
// from 3 and 8.
constexpr std::array<std::array<int, 2>, 5> kTechniqueEmblems = {
    {{31, 299}, {21, 298}, {33, 297}, {24, 296}, {14, 295}}};

void level_ups(Game& g) {
  tmy& my = g.my;
  for (int t = 1; t <= 50; ++t) {
    // Ten points of experience fill a level; 9 is the highest value that waits.
    if (my.flag[2 * t + 1] < 10) continue;
    g.ui.refresh_changed = true;
    const int old = my.flag[2 * t];
    // Stops at the top of a byte. Wrapping round to 0 would make the technique count as not
    // learned.
    if (old < 255) my.flag[2 * t] = static_cast<byte>(old + 1);
    const long long first = (t - 1) * 10LL;
    // Uses the old level to name both rows: technique 3 rising from level 4 reads row 23 for the
    // old name and row 24 for the new one.
    msg(g, sj("【") + std::string(magic_name(g, first + old - 1)) + sj("】") + "\r" + sj("↓") +
               "\r" + sj("【") + std::string(magic_name(g, first + old)) + sj("】へLvup！"));
    point_add(g, 100);
    // Set to 0, not reduced by 10, so experience beyond 10 is not carried over. Without the reset
    // the level would rise again on each run.
    my.flag[2 * t + 1] = 0;
    for (const Evolution& e : kEvolutions) {
      // Looks at every evolution, whichever technique has just risen, but only in a run where one
      // did. Setting the new technique to level 1 makes learned true, which keeps this from
      // repeating.
      if (level(g, e.from) == 10 && !learned(g, e.to)) {
        msg(g, sj("なんと・・・・"));
        my.flag[2 * e.to] = 1;
        msg(g, sj(e.text));
        g.sleep_ms(500);
        point_add(g, 500);
      }
    }
    for (auto [tech, emblem] : kTechniqueEmblems)
      if (level(g, tech) == 10 && !g.my.owns(emblem)) award_emblem(g, emblem, 900);
  }
}

// Emblems of the totals.
void total_emblems(Game& g) {
  tmy& my = g.my;
  // Technique numbers that must all be at level 10 or more; 15 to 19 and 25 to 29 are not asked
  // for.
  static constexpr int kAll[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                 13, 14, 20, 21, 22, 23, 24, 30, 31, 32, 33};
  if (!g.my.owns(291) &&
      std::all_of(std::begin(kAll), std::end(kAll), [&](int t) { return level(g, t) >= 10; }))
    award_emblem(g, 291, 2100);
  // The total is reached at exactly 100, and the owns test keeps a total that stays above it from
  // giving the emblem on each refresh.
  if (my.escape >= 100 && !g.my.owns(292)) award_emblem(g, 292, 1100);
  if (my.seirei >= 100000 && !g.my.owns(293)) award_emblem(g, 293, 1300);
  if (my.money >= 100000 && !g.my.owns(291)) award_emblem(g, 291, 2000);
}

// The class and its rank, then the destination.
void class_and_destination(Game& g) {
  tmy& my = g.my;
  UiState& ui = g.ui;
  PanelControls& p = ui.panel;
  const int c = my.job;
  // A class number past the end of the table counts as rank 0 with no experience, so it cannot
  // read outside the array.
  const int rank = c < static_cast<int>(my.job_lv.size()) ? my.job_lv[c] : 0;
  const int cexp = c < static_cast<int>(my.job_exp.size()) ? my.job_exp[c] : 0;
  // The name is not among the inputs because it depends on the class number alone.
  if (probe(g, ui.job)(c)(rank)(cexp).changed()) {
    const std::string_view name = class_name(c);
    if (p.job_n_l) {
      Cap text(*p.job_n_l);
      text << name << sj("＞");
      if (c != 0) {
        // Rank 3 prints three stars; from 5 on a word replaces them.
        if (rank >= 5)
          text << sj("ＭＡＸ");
        else
          for (int i = 0; i < rank; ++i) text << sj("★");
      }
    }
    if (p.job_l) {
      Cap text(*p.job_l);
      // Rank 4 with 12 experience reads "exp:12/30". A class at rank 5 reads 30/30 whatever its
      // stored experience, and class 0 shares that branch.
      if (rank < 5 && c != 0)
        text << name << sj("＞exp:") << cexp << sj("/30");
      else
        text << name << sj("＞exp:30/30");
    }
  }
  // Widened before subtracting, so the difference cannot overflow an int.
  const long long left = static_cast<long long>(g.d.distance) - g.d.pos;
  if (p.d_state && probe(g, ui.d_state)(g.d.name)(left).changed())
    Cap(*p.d_state) << g.d.name << '\r' << sj("残り距離：") << left << sj("km");
}

// Marks the refresh as running, and clears the mark however it ends.
struct RefreshGuard {
  // A reference, so the destructor clears the flag in g.ui itself, also when an exception leaves
  // the refresh.
  bool& flag;
  explicit RefreshGuard(bool& f) : flag(f) { flag = true; }
  ~RefreshGuard() { flag = false; }
};
}  // namespace

// The rows must be added first, since the lines after them look the new controls up by name.
void build_status_panel(Game& g) {
  add_controls(g, kRows);
  // The figures are already printed by state_l, on the line above each gauge.
  for (const char* gauge : {"hp_l", "mp_l"}) g.c(gauge).show_text = false;
  g.c("hp_l").fore_color = col::red;
  g.c("mp_l").fore_color = hp_orange;
  auto down = [&g](int, int) { job_n_lMouseDown(g); };
  auto up = [&g](int, int) { job_n_lMouseUp(g); };
  g.c("job_n_l").on_mouse_down = down;
  g.c("job_n_l").on_mouse_up = up;  // the pressed label keeps the mouse until it is released
}

void build_proficiency_panel(Game& g) {
  add_controls(g, kAboutRows);
  g.c("w_exp2").max = 9;  // so that Max (10) fills it
  g.c("w_exp2").show_text = false;
}

// job_l is opaque and shares its top left corner with job_n_l, so it covers the rank with the
// experience while the button is held. Its text is kept current even while it is hidden.
void job_n_lMouseDown(Game& g) {
  g.c("job_l").visible = true;
}

void job_n_lMouseUp(Game& g) {
  g.c("job_l").visible = false;
}

bool state_refresh(Game& g) {
  // A message typed by the refresh repaints, never re-enters.
  if (g.ui.refreshing) return false;
  RefreshGuard guard(g.ui.refreshing);
  // Cleared only after the re-entry test, so a nested call cannot wipe out changes the outer run
  // has recorded.
  g.ui.refresh_changed = false;
  // Look the controls up once all screens are built; again only if some
  // screen added controls since.
  if (g.ui.panel.form_size != g.form.all().size()) look_up_controls(g);

  unlocks(g);
  map_buttons(g);
  // Comes before hero_labels so that a debt is never printed. A plain write is enough, as the
  // money probe there notices any difference that shows.
  if (g.my.money < 1) g.my.money = 0;
  {
    tmy& my = g.my;
    PanelControls& p = g.ui.panel;
    if (p.z_l && probe(g, g.ui.z_l)(my.z_sun)(my.z_water)(my.z_ma)(my.z_ten).changed())
      Cap(*p.z_l) << sj("属性：陽") << my.z_sun << sj(" 水") << my.z_water << sj(" 魔") << my.z_ma
                  << sj(" 天") << my.z_ten;
    if (p.star_l && probe(g, g.ui.star_l)(my.star).changed())
      Cap(*p.star_l) << sj("Star ") << my.star << sj("個");
    if (p.star_cl && probe(g, g.ui.star_cl)(my.star).changed())
      Cap(*p.star_cl) << my.star << sj("個の星が天へ昇った････");
  }
  enemy_labels(g);
  hero_labels(g);
  clamps(g);
  // Runs before level_ups, so a level raised past 10 in this run is put back by a later one, when
  // that technique is pointed at.
  proficiency_panel(g);
  // Comes before total_emblems so that a level gained now already counts towards them.
  level_ups(g);
  total_emblems(g);
  class_and_destination(g);
  return g.ui.refresh_changed;
}

}  // namespace seirei

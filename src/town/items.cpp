/*
 * Fills the item box with the names of the rows the hero holds, turns a clicked line back into a
 * table row, and hands that row to item_effect when the use button accepts it. The sword and card
 * counters share this box: whether ken_box or card_box is visible decides both the filter and
 * which types may be used. The pick lives in g.w.item_sel, which a mouse press or release sets and
 * the use button reads. A refill drops the selected line but leaves item_sel alone, so the next
 * use needs a new click.
 */
#include "town/items.h"

#include <string>
#include <tuple>
#include <vector>

#include "core/control_names.h"
#include "core/game.h"
#include "town/item_effects.h"
#include "ui/layout.h"
#include "ui/message_line.h"
#include "ui/sound.h"

namespace seirei {

namespace {

using vcl::Kind;

constexpr int item_rows = static_cast<int>(std::tuple_size_v<decltype(Tables::item)>);

constexpr Look about_text{.wrap = true};
constexpr Look mark_look{
    .size = 16, .text = vcl::colors::red, .transparent = true, .visible = false};
constexpr Look counter_text{.transparent = true};

// item_box ("アイテム", 345 × 205), and the two labels of each counter that
// the item box writes; the counters' other controls are the shops' own.
constexpr ControlRow item_rows_table[] = {
    {Kind::ListBox, "item_list", names::item_box, {8, 16, 161, 181}, "", {}},
    {Kind::Label, "item_about", names::item_box, {176, 16, 161, 105}, "", about_text},
    {Kind::Label, "item_mark", names::item_box, {176, 132, 16, 16}, "▼", mark_look},
    {Kind::Button, "item_use", names::item_box, {192, 124, 145, 33}, "アイテム使用", {}},
    {Kind::Button, "Button17", names::item_box, {192, 164, 145, 33}, "Cancel", {}},
    {Kind::Label, "ken_l", names::ken_box, {8, 148, 185, 13}, "", counter_text},
    {Kind::Label, "ken_l2", names::ken_box, {8, 164, 185, 13}, "解放料金 0円", counter_text},
    {Kind::Label, "card_l", names::card_box, {8, 148, 185, 13}, "", counter_text},
    {Kind::Label, "card_l2", names::card_box, {8, 164, 185, 13}, "交換料金 0円", counter_text},
};

// The row a use refers to; a pick never leaves it outside the table.
int picked_type(const Game& g) {
  const int i = g.w.item_sel;
  return i >= 0 && i < item_rows ? g.tab.item[i].type : 0;
}

}  // namespace

void build_items(Game& g) {
  // The table's controls must exist before the lines below look them up by name. The handlers hold
  // g by reference, so g has to outlive them.
  add_controls(g, item_rows_table);
  g.c("BitBtn1").on_click = [&g] { BitBtn1Click(g); };
  // A press and a release on the list both pick.
  g.c("item_list").on_mouse_down = [&g](int, int) { item_listMouseDown(g); };
  g.c("item_list").on_mouse_up = [&g](int, int) { item_listMouseDown(g); };
  g.c("item_use").on_click = [&g] { item_useClick(g); };
  g.c("Button17").on_click = [&g] { Button17Click(g); };
}

void BitBtn1Click(Game& g) {
  se_play(g, "1.wav");
  g.c(names::item_box).visible = true;
  item_list_refresh(g);
  // An open counter has put its own words on the button, so the plain caption returns only when
  // neither counter is showing.
  if (!g.c(names::ken_box).visible && !g.c(names::card_box).visible)
    g.c("item_use").caption = sj("アイテム使用");
}

void Button17Click(Game& g) {
  se_play(g, "1.wav");
  vcl::Control &card = g.c(names::card_box), &ken = g.c(names::ken_box);
  // Tested before the counters are hidden; afterwards the hall would never come back.
  if (card.visible || ken.visible) g.c(names::shop_box).visible = true;
  card.visible = false;
  ken.visible = false;
  g.c(names::item_box).visible = false;
  g.c("moji_l").color = vcl::colors::white;
}

// Ordinary items first, then figures, then swords and cards, each in table
// order; at a counter only what it takes.
void item_list_refresh(Game& g) {
  vcl::Control& list = g.c("item_list");
  std::vector<std::string>& lines = list.items;
  lines.clear();
  g.c("item_about").caption.clear();
  const auto& item = g.tab.item;
  auto pass = [&](auto wanted) {
    for (int i = 0; i < item_rows; ++i)
      if (g.my.owns(i) && wanted(item[i].type)) lines.push_back(item[i].name);
  };
  // The three groups are disjoint and cover every type, negative ones and those above 111
  // included, so an owned row is listed exactly once.
  auto ordinary = [](int t) { return t != 8 && !(t >= 100 && t <= 111); };
  auto figure = [](int t) { return t == 8; };
  auto sword_or_card = [](int t) { return t >= 100 && t <= 111; };
  auto card = [](int t) { return t == 111; };
  if (g.c(names::ken_box).visible) {
    pass(is_sword_type);
  } else if (g.c(names::card_box).visible) {
    pass(card);
  } else {
    pass(ordinary);
    pass(figure);
    pass(sword_or_card);
  }
  // Makes item_useClick refuse until a line is picked, since item_sel may still name a row that
  // was just used up.
  list.item_index = -1;
  // Marks every owned row, whatever the filter shows; nothing here clears a mark once the item is
  // gone.
  for (int i = 0; i < item_rows; ++i)
    if (g.my.owns(i)) g.my.item_got[i] = 1;
}

void item_listMouseDown(Game& g) {
  // Row 0 is also a real item, so after the early return below only the item_index test in
  // item_useClick tells "no pick" from row 0.
  g.w.item_sel = 0;
  const vcl::Control& list = g.c("item_list");
  const int line = list.item_index;
  if (line < 0 || line >= static_cast<int>(list.items.size())) return;
  const std::string& text = list.items[static_cast<std::size_t>(line)];
  const auto& item = g.tab.item;
  // Every row is compared, owned or not: the last row of that name wins.
  for (int i = 0; i < item_rows; ++i)
    if (item[i].name == text) g.w.item_sel = i;
  const int sel = g.w.item_sel;
  const titem& it = item[sel];

  std::string& about = g.c("item_about").caption;
  about = it.about;
  if (is_sword_type(it.type)) {
    g.c("ken_l").caption = it.name;
    // Must match sword_fee, which sets what is really charged: a param of 12 shows 1200. The
    // product is widened first so a large param cannot overflow int.
    g.c("ken_l2").caption =
        sj("解放料金 ") + std::to_string(static_cast<long long>(it.param) * 100) + sj("円");
  } else {
    g.c("ken_l").caption.clear();
    g.c("ken_l2").caption = sj("解放料金 0円");
  }
  if (it.type == 111) {
    g.c("card_l").caption = it.name;
    g.c("card_l2").caption = sj("交換料金 10円");
    about = sj("クロニクルカード number ") + std::to_string(sel);
  } else {
    g.c("card_l").caption.clear();
    g.c("card_l2").caption = sj("交換料金 0円");
  }
  // Figures are numbered from row 34, so row 36 reads as 2.
  if (it.type == 8)
    about = sj("フィギュア - ") + std::to_string(sel - 34) + "\r" + sj("神様【") + it.name +
            sj("】") + "\r\r" + sj("（全10体）");
}

void item_useClick(Game& g) {
  g.c("moji_l").color = vcl::colors::white;
  auto refuse = [&g](std::string_view utf8) {
    se_play(g, "off1.wav");
    msg(g, sj(utf8));
  };
  const bool at_cards = g.c(names::card_box).visible, at_swords = g.c(names::ken_box).visible;
  const int type = picked_type(g);
  // Tested first because picked_type gives 0 for a row outside the table, which would otherwise
  // pass as an ordinary item.
  if (g.c("item_list").item_index < 0 || g.w.item_sel < 0 || g.w.item_sel >= item_rows)
    refuse("アイテムが選択されていません");
  else if (type == 111 && !at_cards)
    refuse("【カード】は【カードショップ】へ持っていこう。");
  else if (type != 111 && at_cards)
    refuse("それは【カード】じゃないよ。");
  else if (is_sword_type(type) && !at_swords)
    refuse("【剣タイプ】のアイテムは【ソードショップ】に持っていかないと使えません。");
  else if (!is_sword_type(type) && at_swords)
    refuse("それは【剣タイプ】のアイテムじゃないよ。");
  else
    item_effect(g, g.w.item_sel);
}

}  // namespace seirei

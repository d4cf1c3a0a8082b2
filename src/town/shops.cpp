#include "town/shops.h"

#include "core/game.h"
#include "ui/layout.h"

namespace seirei {

namespace {

using vcl::Kind;

constexpr Look hidden{.visible = false};
constexpr Look price{.size = 12, .text = vcl::colors::black, .transparent = true};

// The buttons the status panel shows once their thresholds are passed; they
// start hidden and are never hidden again.
constexpr ControlRow shop_buttons[] = {
    // the hall
    {Kind::Button, "card_b", "shop_box", {8, 100, 137, 25}, "ｃａｒｄショップ", hidden},
    {Kind::Button, "ken_b", "shop_box", {8, 124, 137, 25}, "ｓｗｏｒｄショップ", hidden},
    {Kind::Button, "toy_b", "shop_box", {8, 76, 137, 25}, "おもちゃ屋", hidden},
    {Kind::Button, "wat_b", "shop_box", {8, 148, 137, 25}, "マーラーワット", hidden},
    // inside the shops
    {Kind::Button, "yado_b", "yado_box", {8, 156, 89, 25}, "グーグーの夢", hidden},
    {Kind::Button, "dougu_b", "dougu_box", {8, 156, 89, 25}, "ヂャウ・ﾌﾚﾝｽﾞ", hidden},
    // The toy shop's two limited figures give way to these, at the same places.
    {Kind::Label, "f_l", "toy_box", {8, 136, 130, 13}, "1000円／期間限定品", price},
    {Kind::Label, "f_l2", "toy_box", {144, 136, 130, 13}, "2000円／期間限定品", price},
    {Kind::Button, "f_b", "toy_box", {8, 110, 130, 25}, "オクタビアン女王継承ver.", hidden},
    {Kind::Button, "f_b2", "toy_box", {144, 110, 130, 25}, "ロラン", hidden},
    // the home
    {Kind::Button, "bokujyo_b", "my_box", {8, 8, 75, 25}, "ペット", hidden},
};

}  // namespace

void build_shops(Game& g) {
  add_controls(g, shop_buttons);
}

}  // namespace seirei

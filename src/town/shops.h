// The shop hall and its shops: the inn, the tool shop, the toy shop, the star
// store's goods, and the doors of the sword and card counters (which work on
// the item box). What the status panel unlocks by stars and level is shown by
// the refresh; what a purchase does is here.
#pragma once

namespace seirei {
class Game;

// The controls of every shop, their handlers, and the map's "ショップ"
// (Button14) and the special box's "戻る" (Button62), which leave by the
// hall's own exit. Built after the map.
void build_shops(Game& g);

// The hall and the doors (each plays "1.wav").
void Button14Click(Game& g);  // map -> hall
void Button15Click(Game& g);  // hall (or the special box) -> map
void ken_bClick(Game& g);     // hall -> sword counter on the item box
void card_bClick(Game& g);    // hall -> card counter on the item box
void Button18Click(Game& g);  // sword counter -> hall
void Button30Click(Game& g);  // card counter or class-change salon -> hall

// The toy shop's preview: figure k's cell of f.bmp stretched over cg_f.
void figure_preview(Game& g, int k);

}  // namespace seirei

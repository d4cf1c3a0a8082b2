// Walking a dungeon kilometre by kilometre.
#pragma once

#include "vcl/bitmap.h"

namespace seirei {
class Game;

void build_dungeon_walk(Game& g);  // contents of danjyon_box, and moji_l2
void Button27Click(Game& g);       // "すすむ": one kilometre on, or a pending trap springs
void Button16Click(Game& g);       // "さがる": one kilometre back; at 0 the dungeon is left
void danjyon_out(Game& g);         // back to the map

// One kilometre of lifespan: at 0 each step costs 1 Hp and 1 spirit instead,
// neither falling below 1.
void jumyou_step(Game& g);
// The scene picture cg as a canvas: a blank one of the picture's size when
// no picture could be loaded, so the animations still play.
vcl::Bitmap& scene_canvas(Game& g);
// The square that flashes in an event's colour and leaves the scene black.
void color_flash(Game& g, vcl::Color c);

}  // namespace seirei

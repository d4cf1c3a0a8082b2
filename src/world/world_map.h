// The world map and the special destinations; entering a destination.
#pragma once

#include <string_view>

#include "ui/message_line.h"  // msg_quick, which the map's callers use too

namespace seirei {
class Game;

void build_world_map(Game& g);  // contents of map_box, spacial_box and star_box's exit
void danjyon_in(Game& g, int n);

// The map's own buttons.
void map0Click(Game& g);  // the star store, narrow
void map1Click(Game& g);  // the star store, wide
void s_outClick(Game& g);
void map_spacialClick(Game& g);
void map21Click(Game& g);
// A boss figure at home (figure 0..5 = Image11..Image16) opens its fight
// while its byte is 1 (owned, not yet beaten).
void figure_door(Game& g, int figure);

}  // namespace seirei

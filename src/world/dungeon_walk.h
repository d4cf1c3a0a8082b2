// Walking a dungeon kilometre by kilometre.
#pragma once

namespace seirei {
class Game;

void build_dungeon_walk(Game& g);  // contents of danjyon_box, and moji_l2
void Button27Click(Game& g);       // "すすむ": one kilometre on, or a pending trap springs
void Button16Click(Game& g);       // "さがる": one kilometre back; at 0 the dungeon is left
void danjyon_out(Game& g);         // back to the map

}  // namespace seirei

// Walking a dungeon kilometre by kilometre.
#pragma once

namespace seirei {
class Game;

void build_dungeon_walk(Game& g);  // contents of danjyon_box
void danjyon_out(Game& g);

}  // namespace seirei

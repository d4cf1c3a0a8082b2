// The world map and the special destinations; entering a destination.
#pragma once

namespace seirei {
class Game;

void build_world_map(Game& g);  // contents of map_box and spacial_box
void danjyon_in(Game& g, int n);

}  // namespace seirei

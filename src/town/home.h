// The hero's home: the collection, the paintings, the plant, the record card, the gallery.
#pragma once

namespace seirei {
class Game;

void build_home(Game& g);

}  // namespace seirei

// The opening scroll.
#pragma once

namespace seirei {
class Game;

void build_opening(Game& g);

}  // namespace seirei

// Spending the new hero's five bonus points.
#pragma once

namespace seirei {
class Game;

void build_allocation(Game& g);

}  // namespace seirei

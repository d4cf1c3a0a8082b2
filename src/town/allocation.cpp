#include "town/allocation.h"

#include "core/game.h"

namespace seirei {

void build_allocation(Game& g) {}

}  // namespace seirei

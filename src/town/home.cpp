#include "town/home.h"

#include "core/game.h"

namespace seirei {

void build_home(Game& g) {}

}  // namespace seirei

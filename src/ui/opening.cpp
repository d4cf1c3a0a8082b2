#include "ui/opening.h"

#include "core/game.h"

namespace seirei {

void build_opening(Game& g) {}

}  // namespace seirei

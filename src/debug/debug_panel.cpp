#include "debug/debug_panel.h"

#include "core/game.h"

namespace seirei {

void build_debug_panel(Game& g) {}

}  // namespace seirei

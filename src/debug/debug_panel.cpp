#include "debug/debug_panel.h"

#include "core/game.h"

namespace seirei {

void build_debug_panel(Game& g) {}
void debug_mode(Game& g) {}

}  // namespace seirei

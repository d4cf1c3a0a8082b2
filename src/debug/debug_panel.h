// The developers' panel below the window's visible rows.
#pragma once

namespace seirei {
class Game;

void build_debug_panel(Game& g);

}  // namespace seirei

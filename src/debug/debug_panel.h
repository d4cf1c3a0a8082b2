// The developers' panel below the window's visible rows.
#pragma once

namespace seirei {
class Game;

void build_debug_panel(Game& g);
// seirei --debug: the window grows to show the rows below 380 and the panel shows.
void debug_mode(Game& g);

}  // namespace seirei

// Closing a battle: rest, rewards of the destination, return or ending.
#pragma once

namespace seirei {
class Game;

void battle_end(Game& g);

// The contents of end_box beside end_cg: star_cl, the three arrows, end_cg2
// and end_l (the window's start-up calls it once).
void build_end_screen(Game& g);

}  // namespace seirei

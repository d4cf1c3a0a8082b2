// Closing a battle: rest, rewards of the destination, return or ending.
#pragma once

namespace seirei {
class Game;

void battle_end(Game& g);

// The contents of end_box beside end_cg: star_cl, the three arrows, end_cg2
// and end_l. Adds only what is missing, so calling it twice is harmless.
void build_end_screen(Game& g);

}  // namespace seirei

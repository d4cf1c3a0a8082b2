// The ending screen: what end_box shows over the title picture once the last
// story boss has fallen (the battle's end fills end_cg2 and end_l).
#pragma once

namespace seirei {
class Game;

// The contents of end_box beside end_cg: star_cl, the three arrows, end_cg2
// and end_l (the window's start-up calls it once).
void build_end_screen(Game& g);

}  // namespace seirei

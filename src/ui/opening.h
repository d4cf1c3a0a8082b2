// The opening scroll: open.dat's lines rising over a black picture, started
// from the start screen and ended by "end" or a click.
#pragma once

namespace seirei {
class Game;

// Binds BitBtn7 (on the start screen), open_cg inside open_box, and Timer6.
void build_opening(Game& g);

void BitBtn7Click(Game& g);  // オープニング
// One step of the scroll, every 10 ms: false while it only moved and drew on
// the picture (the status refresh has nothing new to read), true once it ended.
bool Timer6Timer(Game& g);
void open_cgClick(Game& g);  // ends the opening at once

}  // namespace seirei

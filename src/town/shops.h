// The shop hall and the shops' buttons that the status panel unlocks by
// stars and level. What each purchase does comes with the town's screens.
#pragma once

namespace seirei {
class Game;

void build_shops(Game& g);

}  // namespace seirei

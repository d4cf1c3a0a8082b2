// The magic techniques (8..14, 33) and the special techniques (20..24).
#pragma once

namespace seirei {
class Game;

// Effect of technique t at level L with S spirits. True when the turn goes
// straight to the enemy phase (no defeat check); the caller then starts it.
bool magic_special_act(Game& g, int t, int L, int S);

}  // namespace seirei

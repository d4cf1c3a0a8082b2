// The settlement of every enemy the hero's action brought to 0 Hp, and the
// victory when none is left.
#pragma once

namespace seirei {
class Game;

// Ends every hero action (and every effect that can bring an enemy down):
// settles each defeated slot 1..4 in order, then starts enemy_phase, or on
// victory rolls the find and runs battle_end.
void defeat_check(Game& g);

}  // namespace seirei

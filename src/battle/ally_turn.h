// The allies' phase that closes every battle turn: the hero's own status,
// a figure or the partner pet, the enemies' Hp fix, the prompt.
#pragma once

namespace seirei {
class Game;

// Called when no enemy is left to act in the enemy phase, by the encounter
// without a first strike, and by the debug button. Ends at the prompt, or
// with enemy_phase when the hero's status took the turn away.
void ally_phase(Game& g);

// The supporting actions of one turn (used by ally_phase, the debug panel
// and tests): a figure the hero owns, and the partner pet.
void figure_act(Game& g);
void partner_act(Game& g);

}  // namespace seirei

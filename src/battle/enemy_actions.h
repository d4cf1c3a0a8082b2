// One enemy's action in the enemy phase: its status, the move its kind
// picks, the 39 moves, and the hero's death with its penalties.
#pragma once

#include <string_view>

namespace seirei {
class Game;

// Slot k (1..4, the enemy_turn of the sequencer) acts. Ends by calling
// enemy_phase again, or with the hero's death when my.hp fell to 0 or below.
void enemy_act(Game& g, int k);

// The move (0..38) a caster of this kind and name picks; one Random draw.
int enemy_move_choice(Game& g, int job, std::string_view name);

// Runs move m for the caster in slot k (its seirei already paid). True when
// the move passed the turn itself (no death check follows); it does not call
// enemy_phase.
bool enemy_move(Game& g, int k, int m);

// The hero's death: penalties, the 死神 title, revival, battle_end and
// danjyon_out.
void my_death(Game& g);

}  // namespace seirei

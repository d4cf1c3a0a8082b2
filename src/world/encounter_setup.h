// Filling the enemy slots for an encounter, a boss or an Extra enemy.
#pragma once

namespace seirei {
class Game;

void enemy_make(Game& g);
void boss_make(Game& g);
void extra_make(Game& g);

}  // namespace seirei

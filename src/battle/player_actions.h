// The hero's action: the common start of every technique, the attack
// techniques, and the helpers crit_n and random_item.
#pragma once

namespace seirei {
class Game;

// Runs technique waza_no on target, then the defeat check unless the
// technique hands the turn straight to the enemies.
void player_act(Game& g);
// The effect alone of technique t at level L with S spirits (step 6 of the
// action). True when the turn goes straight to the enemy phase.
bool technique_act(Game& g, int t, int L, int S);
// Range of the critical draw: 10 - luck div 10, at least 2.
int crit_n(Game& g);
// A random item with a name, preferring ones the hero does not own yet.
int random_item(Game& g);
// Success percentage shown for Ｍ法 and カード化 at technique level L.
int success_pct(int L);

}  // namespace seirei

// Damage to the enemies and to the hero, a random living enemy, the
// per-turn status rules, and the screen effects of hits, heals and summons.
#pragma once

#include <climits>
#include <string_view>

#include "base/bitmap.h"
#include "core/game_state.h"  // sat32

namespace seirei {
class Game;
struct tenemy;

// Slot k's quadrant of the battle picture cg (slot 0: the whole picture).
constexpr base::Rect quadrant(int k) {
  if (k < 1 || k > 4) return {0, 0, 200, 200};
  return {(k == 2 || k == 4) ? 100 : 0, k >= 3 ? 100 : 0, 100, 100};
}

// The slot the current action hits: enemy[target] (0 when target is out of range).
tenemy& target_enemy(Game& g);

// Damage from the hero's side to enemy[target]: attribute and stat bonuses,
// the slot blinks, Hp falls (no floor), "<a>ダメージ与えた".
void enemy_damage(Game& g, int a);
// Damage to the hero from the enemy in slot enemy_turn (0: no attacker, no
// attribute): destination bonus, attribute defence, defence, at least 1.
// Never checks for death.
void my_damage(Game& g, int a);
// A slot 1..4 with hp > 0, or 0 when 151 draws find none.
int random_enemy(Game& g);

// What the hero's status left of the allies' phase.
enum class StatusTurn {
  go_on,      // the phase goes on (figure, partner, Hp fix, prompt)
  lose_turn,  // asleep, stoned or confused: the enemies act again at once
  sealed,     // an attack or magic seal holds: prompt at once, nothing else
};
// The hero's status rule at the start of the allies' phase. It only reports
// the outcome; the caller starts the enemy phase or the prompt.
StatusTurn my_state_turn(Game& g);
// Enemy k's status rule at the start of its action; false when it loses its
// turn (the caller moves the sequencer on).
bool enemy_state_turn(Game& g, int k);

// Screen effects on the battle picture cg; each step is restored from cg_bak.
void hit_flash(Game& g, int k);  // slot k blinks in the colour of waza_no
void shock_flash(Game& g);       // message line and status line blink red
void effect_up(Game& g);         // white bar rising ("効果増大")
void effect_down(Game& g);       // white bar falling ("あまり効かない")
void cast_flash(Game& g);        // the acting enemy's quadrant (enemy_turn) blinks white
void heal_effect(Game& g);       // blue bar over slot target (0: whole picture)
void drain_effect(Game& g);      // red square shrinking over slot target (0: whole)
void summon_effect(Game& g);     // green square shrinking over slot target (0: whole)
void rage_effect(Game& g);       // red bar rising through the acting enemy's quadrant
void my_rage_effect(Game& g);    // red bar rising through the whole picture
void name_rise(Game& g, std::string_view text);  // CP932 text floating up

}  // namespace seirei

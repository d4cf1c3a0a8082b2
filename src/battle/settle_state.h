// Unsaved state of the enemies' actions, the allies and the settlement.
#pragma once

namespace seirei {

// Counters of what the battle has done since start-up, read by the bench and
// the script tool; the game's rules never look at them.
struct SettleState {
  int enemy_actions = 0;  // enemy_act calls
  int ally_phases = 0;    // allies' phases run
  int victories = 0;      // battles won (victory find rolled)
  int deaths = 0;         // deaths of the hero
  int battle_ends = 0;    // battle_end calls, whatever ended the battle
};

}  // namespace seirei

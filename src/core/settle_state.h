// Unsaved state of the enemies' actions, the allies and the settlement.
#pragma once

namespace seirei {

// Counters of what the battles have done since start-up, read by the battle
// bench; the game's rules never look at them.
struct SettleState {
  long long enemy_actions = 0;  // enemy_act calls
  long long victories = 0;      // battles won (victory find rolled)
  long long deaths = 0;         // deaths of the hero
};

}  // namespace seirei

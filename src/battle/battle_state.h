// Unsaved state of the battle screens that lives as long as the game.
#pragma once

namespace seirei {

struct BattleState {
  int turns = 0;  // hero's actions since start-up (for the bench and the script tool)
};

}  // namespace seirei

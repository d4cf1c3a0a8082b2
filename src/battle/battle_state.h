// Unsaved state of the battle screens that lives as long as the game.
#pragma once

namespace seirei {

struct BattleState {};

}  // namespace seirei

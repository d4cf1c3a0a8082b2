// Unsaved state of the battle screens that lives as long as the game. The
// battle globals of the game (waza_no, target, enemy_turn, the fight flags)
// are in World; the menus and markers keep their state in their controls.
#pragma once

namespace seirei {

struct BattleState {};

}  // namespace seirei

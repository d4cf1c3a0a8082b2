// Unsaved state of the battle screens that lives as long as the game. The
// battle globals of the game (waza_no, target, enemy_turn, the fight flags)
// are in World; the menus and markers keep their state in their controls.
#pragma once

namespace seirei {

class Game;

struct BattleState {
  // Leaving the dungeon after a death or a boss (danjyon_out): the walk hands
  // it in when it builds its box, so the battle never reaches up into it.
  void (*danjyon_out)(Game&) = nullptr;
};

}  // namespace seirei

// Closing a battle: rest, rewards of the destination, return or ending.
#pragma once

namespace seirei {
class Game;

void battle_end(Game& g);

}  // namespace seirei

// Unsaved state of the world screens that lives as long as the game.
#pragma once

namespace seirei {

struct WorldState {};

}  // namespace seirei

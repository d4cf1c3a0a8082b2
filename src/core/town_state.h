// Unsaved state of the town screens that lives as long as the game.
#pragma once

namespace seirei {

struct TownState {};

}  // namespace seirei

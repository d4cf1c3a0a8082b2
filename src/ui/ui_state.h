// Unsaved state of the ui screens that lives as long as the game.
#pragma once

namespace seirei {

struct UiState {};

}  // namespace seirei

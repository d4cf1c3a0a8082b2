// The status panel: every label of the hero and the enemies, rebuilt from
// the record 100 times a second, with the rule clamps and the unlocks.
#pragma once

namespace seirei {
class Game;

// Adds the permanent labels of the panel and the contents of about_box.
void build_status_panel(Game& g);
void state_refresh(Game& g);

}  // namespace seirei

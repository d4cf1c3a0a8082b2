// The item box: the list of what the hero holds, picking a line, the use button.
#pragma once

namespace seirei {
class Game;

void build_items(Game& g);
void item_list_refresh(Game& g);

}  // namespace seirei

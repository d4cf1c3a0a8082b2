#include "town/items.h"

#include "core/game.h"

namespace seirei {

void build_items(Game& g) {}
void item_list_refresh(Game& g) {}

}  // namespace seirei

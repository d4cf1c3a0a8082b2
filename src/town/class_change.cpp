#include "town/class_change.h"

#include "core/game.h"

namespace seirei {

void build_class_change(Game& g) {}

}  // namespace seirei

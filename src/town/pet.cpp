#include "town/pet.h"

#include "core/game.h"

namespace seirei {

void build_pet(Game& g) {}

}  // namespace seirei

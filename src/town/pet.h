// The pet: obtaining it, its clock and its panel.
#pragma once

namespace seirei {
class Game;

void build_pet(Game& g);

}  // namespace seirei

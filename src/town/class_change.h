// The class-change salon.
#pragma once

namespace seirei {
class Game;

void build_class_change(Game& g);

}  // namespace seirei

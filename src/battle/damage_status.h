// Damage to enemies and to the hero, status rules, screen effects.
#pragma once

namespace seirei {
class Game;

}  // namespace seirei

// Filling the enemy slots for an encounter, a boss or an Extra enemy, the
// pictures zooming into their quadrants, and the announcements.
#pragma once

#include <string_view>

namespace base {
class Bitmap;
}

namespace seirei {
class Game;

void enemy_make(Game& g);
void boss_make(Game& g);
void extra_make(Game& g);

// The hidden picture that holds slot k's bitmap (bak, bak2, bak3, bak4).
base::Bitmap& enemy_pic(Game& g, int k);
// Loads cg/<file> into slot k's holder; false (holder unchanged) on failure.
bool load_enemy_pic(Game& g, int k, std::string_view file);
// The 26-step zoom of the top-left 64 x 64 of pic into slot k's quadrant.
void enemy_zoom(Game& g, int k, const base::Bitmap& pic);

}  // namespace seirei

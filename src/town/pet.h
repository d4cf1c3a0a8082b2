// The pet: obtaining it, its clock and its panel.
#pragma once

namespace seirei {
class Game;

// Contents of p_box; binds bokujyo_b, BitBtn5, BitBtn6 and the pet clock Timer3.
void build_pet(Game& g);

void bokujyo_bClick(Game& g);  // obtain a pet at home
bool Timer3Timer(Game& g);     // every 50 ms: the status text, then the bounds; true on a change
void BitBtn5Click(Game& g);    // ペット and 閉じる: open or close the panel

}  // namespace seirei

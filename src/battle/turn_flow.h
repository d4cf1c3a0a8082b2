// The battle screens, the menus and the order of phases in a turn.
#pragma once

namespace seirei {
class Game;

void build_battle_screens(Game& g);  // contents of battle_box, w_box, m_box, t_box, e_who_box
void enemy_phase(Game& g);

}  // namespace seirei

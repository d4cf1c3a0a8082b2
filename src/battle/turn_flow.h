// The battle screens, the menus, the target chooser, escape, the enemy-phase
// sequencer and the prompt that ends every allies' phase.
#pragma once

namespace seirei {
class Game;

// Contents of battle_box, w_box, m_box, t_box and e_who_box with their
// handlers; mark and mark2 at root level when the status panel has not made them.
void build_battle_screens(Game& g);

void w1_bClick(Game& g);            // attack menu
void w2_bClick(Game& g);            // magic menu
void w3_bClick(Game& g);            // special menu
void w_mouse_move(Game& g, int n);  // w<n>MouseMove: waza_no := n
void w1Click(Game& g);              // shared by every technique button
void target_select(Game& g);
void e1MouseMove(Game& g);
void e2MouseMove(Game& g);
void e3MouseMove(Game& g);
void e4MouseMove(Game& g);
void e1Click(Game& g);
void e2Click(Game& g);
void e3Click(Game& g);
void e4Click(Game& g);
void Button8Click(Game& g);   // cancel the target chooser
void Button50Click(Game& g);  // escape

// The enemy phase: called to start it and again after each enemy's action.
void enemy_phase(Game& g);
// The prompt: "<hero>の攻撃" without reading time, then w1_b / w2_b by the
// seals of my.state, then battle_box.
void battle_prompt(Game& g);
// Parks mark and mark2 at (-100, -100) and makes e_state..e_state4 transparent.
void park_marks(Game& g);

}  // namespace seirei

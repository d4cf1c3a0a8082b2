// Spending the new hero's five bonus points.
#pragma once

namespace seirei {
class Game;

// The eleven buttons and state_up inside name_box; binds Timer4.
void build_allocation(Game& g);

// Button71 .. Button78, Button80, Button81 each spend one point on their
// parameter; off1.wav when none is left.
void Button79Click(Game& g);  // パラメーターを戻す: the starting values and 5 points
// Every 100 ms: the points and the ten values into state_up; true on a change.
bool Timer4Timer(Game& g);

}  // namespace seirei

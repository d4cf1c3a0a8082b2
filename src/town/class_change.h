// The class-change salon behind the hall's wat_b: classes 1..5 for 1000 yen
// once the level and stars reach the class's requirement.
#pragma once

namespace seirei {
class Game;

// The salon's controls and handlers, and the hall's wat_b (built after the shops).
void build_class_change(Game& g);

void wat_bClick(Game& g);         // opens the salon
void take_class(Game& g, int c);  // wat_b1Click .. wat_b5Click, c = 1 .. 5

}  // namespace seirei

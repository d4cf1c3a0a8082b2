// The help screen: the fixed help texts and the message-speed track bar.
#pragma once

namespace seirei {
class Game;

// Fills help_box (the window's start-up creates the box itself).
void build_help_screen(Game& g);
void BitBtn3Click(Game& g);  // "ＡVＯＵＴ": open the help screen
void BitBtn2Click(Game& g);  // "とじる": close it
void e_sp_lChange(Game& g);  // track bar moved: my.speed 250 … 750

}  // namespace seirei

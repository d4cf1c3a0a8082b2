// The message line (typewriter text) and the score with its points label.
#pragma once

#include <string_view>

namespace seirei {
class Game;

void build_message_line(Game& g);  // fills about_box and help_box
// Types text (CP932) two bytes every 10 ms, then waits my.speed.
void msg(Game& g, std::string_view text);
void point_add(Game& g, int n, std::string_view label = {});
void Timer7Timer(Game& g);

}  // namespace seirei

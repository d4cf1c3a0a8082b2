// The message line (typewriter text) and the score with its points label.
#pragma once

#include <string_view>

namespace seirei {
class Game;

void build_message_line(Game& g);  // fills about_box and help_box
// Types text (CP932) two bytes every 10 ms, then waits my.speed.
void msg(Game& g, std::string_view text);
// A message that must not hold the player up: shown with no reading time.
void msg_quick(Game& g, std::string_view text);
void point_add(Game& g, int n, std::string_view label = {});

// my.speed (the reading time after each message) set for a while: one quick
// message, or one volley of quick blows. Put back when the guard goes, even
// when a handler error ends the volley.
class SpeedFor {
 public:
  SpeedFor(Game& g, int ms);
  ~SpeedFor();
  SpeedFor(const SpeedFor&) = delete;
  SpeedFor& operator=(const SpeedFor&) = delete;

 private:
  Game& g_;
  int saved_;
};

// The points label sliding away (every 10 ms): true when the run changed anything.
bool Timer7Timer(Game& g);

}  // namespace seirei

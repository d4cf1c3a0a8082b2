// The start-up both windows share, the real one and the headless one: the
// screens built, the window's close button bound to the auto-save, then the
// start-up preparation (the save loaded, the first refresh). What differs
// between them (the platform, the boxes, the save's place) is set on the
// Game before.
#pragma once

namespace seirei {
class Game;

struct StartUp {
  bool form_create = true;  // false: a test runs FormCreate itself, later
  bool debug = false;       // seirei --debug: the developers' panel shows
};

void start_game(Game& g, const StartUp& how);

}  // namespace seirei

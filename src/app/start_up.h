// The start-up both windows share, the real one and the headless one: the
// screens built, the window's close button bound to the auto-save, then the
// start-up preparation (the save loaded, the first refresh). What differs
// between them (the platform, the boxes, the save's place) is set on the
// Game before.
#pragma once

#include "app/texthook.h"
#include "vcl/window_modal.h"

namespace seirei {
class Game;

struct StartUp {
  bool form_create = true;  // false: a test runs FormCreate itself, later
  bool debug = false;       // seirei --debug: the developers' panel shows
};

void start_game(Game& g, const StartUp& how);

// The boxes of a window the player sees (the real one, the web page): drawn
// on the form under the game's title bar and, with --texthook, printed too.
// Made before the Game, which holds modal(); attach() once it is built.
class WindowBoxes {
 public:
  explicit WindowBoxes(bool texthook);
  base::Modal& modal() { return texthook_ ? static_cast<base::Modal&>(hooked_) : window_; }
  // Binds the boxes to g's window and, with --texthook, the message line to the hook.
  void attach(Game& g);

 private:
  bool texthook_;
  vcl::WindowModal window_;
  TextHookModal hooked_;
};

}  // namespace seirei

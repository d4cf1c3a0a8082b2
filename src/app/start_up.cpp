#include "app/start_up.h"

#include "app/main_window.h"
#include "core/game.h"
#include "debug/debug_panel.h"

namespace seirei {

void start_game(Game& g, const StartUp& how) {
  build_window(g);
  g.loop.on_quit = [&g] { return FormClose(g); };
  if (how.form_create) FormCreate(g);
  if (how.debug) debug_mode(g);
}

}  // namespace seirei

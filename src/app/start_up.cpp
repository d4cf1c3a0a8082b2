/*
 * Ties a Game to its window: attach() gives the boxes the game's form and loop, and start_game
 * builds the window before FormCreate runs.
 */
#include "app/start_up.h"

#include <iostream>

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

WindowBoxes::WindowBoxes(bool texthook)
    : texthook_(texthook), window_(vcl::sj("ミルフィオ５")), hooked_(window_, std::cout) {}

void WindowBoxes::attach(Game& g) {
  // The hook captures this, so the boxes must outlive g's use of it.
  if (texthook_) g.text_hook = [this](std::string_view sjis) { hooked_.print(sjis); };
  window_.attach(g.form, g.loop);
  window_.set_visible_height(380);
}

}  // namespace seirei

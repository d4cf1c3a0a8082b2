// The game in a browser page (the web build, web/CMakeLists.txt): the same
// window and screens as on Linux, on the browser backend. The page has put
// the game folder at /game and the save's folder, kept in the browser's
// IndexedDB, at /save; its query string gives the command line's switches
// (?texthook&mute). The loop sleeps through Asyncify between frames.
#include <iostream>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/options.h"
#include "app/start_up.h"
#include "core/game.h"
#include "platform/web_platform.h"

int main(int argc, char** argv) {
  const seirei::ParsedOptions parsed =
      seirei::parse_options(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  if (!parsed.error.empty()) std::cerr << "seirei: " << parsed.error << '\n';
  const seirei::Options& opt = parsed.options;

  constexpr const char* caption = "ミルフィオ４　　seirei — a small spirit RPG";
  platform::WebPlatform sys(caption);
  seirei::WindowBoxes boxes(opt.texthook);
  seirei::Game g(sys, boxes.modal(), "/game");
  g.save_file = "/save/my.dat";
  boxes.attach(g);
  seirei::start_game(g, {.form_create = true, .debug = opt.debug});
  g.loop.run();
  seirei::FormDestroy(g);
  sys.closed();
  return 0;
}

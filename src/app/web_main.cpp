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
#include "app/texthook.h"
#include "core/game.h"
#include "debug/debug_panel.h"
#include "platform/web_platform.h"
#include "vcl/window_modal.h"

int main(int argc, char** argv) {
  const seirei::ParsedOptions parsed =
      seirei::parse_options(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  if (!parsed.error.empty()) std::cerr << "seirei: " << parsed.error << '\n';
  const seirei::Options& opt = parsed.options;

  constexpr const char* caption = "ミルフィオ４　　seirei — a small spirit RPG";
  platform::WebPlatform sys(caption);
  vcl::WindowModal window_modal(vcl::sj("ミルフィオ５"));  // the boxes' title bar
  seirei::TextHookModal hooked(window_modal, std::cout);
  base::Modal& modal = opt.texthook ? static_cast<base::Modal&>(hooked) : window_modal;
  seirei::Game g(sys, modal, "/game");
  g.save_file = "/save/my.dat";
  if (opt.texthook)
    g.text_hook = [](std::string_view sjis) {
      std::cout << seirei::texthook_line(sjis) << std::endl;
    };
  window_modal.attach(g.form, g.loop);
  window_modal.set_visible_height(380);
  seirei::build_window(g);
  g.loop.on_quit = [&g] { return seirei::FormClose(g); };
  seirei::FormCreate(g);
  if (opt.debug) seirei::debug_mode(g);
  g.loop.run();
  seirei::FormDestroy(g);
  sys.closed();
  return 0;
}

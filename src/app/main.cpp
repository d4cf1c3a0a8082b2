// The game on the real window: build it, prepare it, run the loop until the
// window closes (saving on the way out when play was under way).
#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "core/game.h"
#include "app/main_window.h"
#include "platform/sdl_platform.h"
#include "vcl/window_modal.h"

namespace {

// dat/ and cg/ lie beside the executable.
std::filesystem::path game_folder(const char* argv0) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) exe = std::filesystem::absolute(argv0);
  return exe.parent_path();
}

}  // namespace

int main(int argc, char** argv) {
  // The window's caption: the title, two full-width spaces and our credit line.
  constexpr const char* caption = "ミルフィオ４　　seirei — a small spirit RPG for Linux";
  try {
    platform::SdlPlatform sys(caption);
    vcl::WindowModal modal(vcl::sj("ミルフィオ５"));  // the boxes' title bar
    seirei::Game g(sys, modal, game_folder(argc > 0 ? argv[0] : "seirei"));
    modal.attach(g.form, g.loop);
    modal.set_visible_height(380);
    seirei::build_window(g);
    g.loop.on_quit = [&g] { return seirei::FormClose(g); };
    seirei::FormCreate(g);
    g.loop.run();
    seirei::FormDestroy(g);
  } catch (const platform::DisplayError& e) {
    std::cerr << "seirei: " << e.what() << '\n';
    return 1;
  }
  return 0;
}

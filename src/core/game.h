// One running game: the window's controls, the loop, the clock, the random
// generator and every record of the game's state. Game code is free
// functions taking Game&, named as the game's procedures (state_refresh,
// danjyon_in, Button27Click).
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/modal.h"
#include "base/text.h"
#include "base/trace.h"
#include "core/battle_state.h"
#include "core/game_state.h"
#include "core/random.h"
#include "core/settle_state.h"
#include "core/ui_state.h"
#include "platform/platform.h"
#include "vcl/event_loop.h"
#include "vcl/form.h"

namespace seirei {

using vcl::sj;

// A failure reading or writing a game file (missing, invalid number). It ends
// the handler that met it; the window shows the error box.
struct GameFileError : vcl::HandlerError {
  using vcl::HandlerError::HandlerError;  // message in CP932
};

class Game {
 public:
  Game(platform::Platform& sys, vcl::Modal& modal, std::filesystem::path game_dir,
       Trace* trace = nullptr);
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  platform::Platform& sys;
  vcl::Modal& modal;
  vcl::Form form;
  vcl::EventLoop loop;
  std::filesystem::path dir;  // the game folder: dat/ and cg/ lie in it
  Trace* trace;               // may be null
  // Called with every text the message line starts typing (--texthook); may be empty.
  std::function<void(std::string_view sjis)> text_hook;
  Rng rng;

  // --- the game's state ---
  tmy my;
  td d;
  std::array<tenemy, 100> enemy;
  Tables tab;
  World w;
  UiState ui;
  BattleState battle;
  SettleState settle;

  // --- what every screen uses ---
  vcl::Control& c(std::string_view name) { return form[name]; }
  vcl::Timer& timer(std::string_view name) { return form.timer(name); }
  int Random(int n) { return rng.Random(n); }
  void repaint() { loop.repaint(); }
  void sleep_ms(int ms) { loop.sleep_ms(ms); }  // repaint, then wait
  std::filesystem::path dat_path(std::string_view file) const { return dir / "dat" / file; }
  std::filesystem::path cg_path(std::string_view file) const { return dir / "cg" / file; }
  // The save: dat/my.dat of the game folder unless the application puts it elsewhere.
  std::filesystem::path save_file;
  std::filesystem::path save_path() const {
    return save_file.empty() ? dat_path("my.dat") : save_file;
  }
  // Where a quiet save kept an unreadable my.dat, until closing tells the player.
  std::filesystem::path kept_untold;
  void note(std::string line) {
    if (trace) trace->add(std::move(line));
  }
};

}  // namespace seirei

// The monkey: random legal input on the headless game, from a seed. It
// clicks, presses, drags and hovers only over controls that the window's hit
// test reaches, types into the edit box that has the focus, answers every box
// at random, waits from 10 ms to 75 s and now and then closes the window
// (and starts the game again on the save it left). It stops at the first
// fault: an exception out of the game, a game in which the player can do
// nothing, an error box (the game's own files never give one), or a save
// that does not load back into the record it was made of.
// A sanitizer report ends the process itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>

namespace seirei {

struct MonkeyOptions {
  std::uint64_t seed = 1;
  long events = 20000;
  // The game folder whose dat/ and cg/ are played (copied; never its my.dat).
  std::filesystem::path game_dir;
  std::ostream* log = nullptr;  // one line per event when set
  // Above 0: the game draws its frames, at this pace, as a window does.
  int frame_pace_ms = 0;
  // Each session that closed with a save, as a recording (a scenario for
  // seirei-script), with the save it started from ("" for none) and the
  // one it left.
  std::function<void(const std::string& recording, const std::string& start_save,
                     const std::string& end_save)>
      on_session;
};

struct MonkeyResult {
  bool ok = true;
  std::string failure;  // what went wrong, with the event number and the seed
  long events = 0;      // events played
  long clicks = 0, moves = 0, drags = 0, keys = 0, texts = 0, waits = 0;
  long closes = 0, saves = 0;  // closes that saved, checked for the round trip
  std::uint64_t game_ms = 0;   // virtual time played
  double seconds = 0;          // real time it took
};

MonkeyResult run_monkey(const MonkeyOptions& options);

}  // namespace seirei

// The command line of the real game.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace seirei {

struct Options {
  bool help = false;
  bool version = false;
  bool fullscreen = false;
  int scale = 0;                   // 1..8; 0 = the largest whole factor that fits the screen
  std::string scaling;             // "integer", "fit", or empty: as the settings say
  std::filesystem::path save_dir;  // empty: the user's data folder
  std::filesystem::path data_dir;  // empty: looked for (find_game_folder)
  bool mute = false;
  bool debug = false;
  bool texthook = false;
  std::filesystem::path record;  // --record FILE: the session written as a recording
  std::filesystem::path replay;  // --replay FILE: a recording played in the window
  int replay_speed = 1;          // 1..100 times real speed
};

struct ParsedOptions {
  Options options;
  std::string error;  // empty when the line was understood
};

// Reads argv[1..]. A bad value or an unknown option gives an error text
// (the caller prints it with the usage and exits with status 2).
ParsedOptions parse_options(const std::vector<std::string>& args);

// What --help prints.
std::string usage_text();

}  // namespace seirei

// Where the real game finds its data and keeps the player's files: the data
// beside the executable (a build folder), in the install's data folder (found
// from the executable for a moved copy, else the one compiled in) or where
// --data-dir says; the save under $XDG_DATA_HOME/seirei, screenshots under the
// pictures folder.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace seirei {

// Looks up an environment variable; std::getenv in the game, a table in tests.
using EnvLookup = const char* (*)(const char*);

// The variable's value when it is an absolute path; empty when it is unset,
// empty or relative (the XDG rule: a relative value is ignored).
std::filesystem::path absolute_env(EnvLookup env, const char* name);

// The install's data folder compiled in (CMAKE_INSTALL_DATADIR/seirei under
// the prefix), and the same folder reached from the programs' folder.
std::filesystem::path installed_game_folder();
std::filesystem::path moved_game_folder(const std::filesystem::path& exe_dir);

// The game folder (the one holding dat/), and every place looked in.
struct GameFolder {
  std::filesystem::path dir;  // empty: found in none of them
  std::vector<std::filesystem::path> looked_in;
};

// data_dir alone when given (--data-dir); else, for an executable in exe_dir,
// exe_dir itself (a build folder), then moved_game_folder, then
// installed_game_folder, the first that holds dat/.
GameFolder find_game_folder(const std::filesystem::path& data_dir,
                            const std::filesystem::path& exe_dir);

// "seirei: no game data (dat/) in A, B or C" for a folder found nowhere.
std::string missing_game_folder_text(const GameFolder& f);

// The folder of the save: save_dir when given, else $XDG_DATA_HOME/seirei
// (an absolute path only), else ~/.local/share/seirei. Empty when even HOME
// is unknown.
std::filesystem::path save_folder(const std::filesystem::path& save_dir, EnvLookup env);

// What the game says, and stops, when save_folder is empty.
inline constexpr const char* no_save_folder_text =
    "seirei: nowhere to keep the save: HOME is not set and the password database gives this user "
    "no home; name a folder with --save-dir DIR or set XDG_DATA_HOME";

// The folder of F12's screenshots: $XDG_PICTURES_DIR (or the user's
// user-dirs.dirs) /seirei, else ~/Pictures/seirei.
std::filesystem::path pictures_folder(EnvLookup env);

// Once, when save_file does not exist yet but an old save lies in the game
// folder (dat/my.dat), copies it there, never deleting the old one, and says
// so on note. Returns the save this run uses: save_file, or the old one when
// the copy could not be made (so nothing is lost).
std::filesystem::path carry_old_save(const std::filesystem::path& game_dir,
                                     const std::filesystem::path& save_file, std::ostream& note);

}  // namespace seirei

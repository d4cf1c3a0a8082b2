// The one save slot, dat/my.dat: 2185 lines, one value a line, in a fixed order.
#pragma once

#include <filesystem>
#include <string>

#include "core/game_state.h"

namespace seirei {
class Game;

inline constexpr int save_file_lines = 2185;

// The record as the lines of my.dat (CP932, each ended by CR LF).
std::string save_text(const tmy& my);
// Fills the record from the text of my.dat; a short file leaves the rest 0/empty.
void load_save_text(tmy& my, std::string data);

// Reads my.dat into g.my, then every table. A missing my.dat loads as an
// empty one, so a first game can start. Throws GameFileError on a bad file.
void data_load(Game& g);
// Writes g.my to my.dat without ever leaving a half-written save: a new file
// beside it, flushed to disk, renamed over the old one. Throws GameFileError
// (old save untouched) when it cannot.
void data_save(Game& g);

// The same replacement for any file (used by data_save and its tests).
void write_file_atomically(const std::filesystem::path& path, const std::string& bytes);

}  // namespace seirei

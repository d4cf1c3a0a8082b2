// The one save slot, dat/my.dat: 2185 lines, one value a line, in the order
// of record_fields.
#pragma once

#include <filesystem>
#include <string>

#include "core/game_state.h"
#include "core/record_fields.h"
#include "core/tables.h"

namespace seirei {
class Game;

inline constexpr int save_file_lines = 2185;

// No save the game writes comes near this (about 12 KB with every number at
// its longest): a larger my.dat is refused with the error box, not loaded.
inline constexpr std::size_t max_save_bytes = 16 * 1024;

// The record as the lines of my.dat (CP932, each ended by CR LF).
std::string save_text(const tmy& my);
// Fills the record from the text of my.dat; a short file leaves the rest
// 0/empty. Throws GameFileError on a bad number or a text larger than
// max_save_bytes.
// shown_name is the save as the error box names it.
void load_save_text(tmy& my, std::string data, std::string_view shown_name = "dat/my.dat");

// Reads my.dat into g.my, then every table. A missing my.dat loads as an
// empty one, so a first game can start. Throws GameFileError on a bad file.
void data_load(Game& g);
// Writes g.my to my.dat without ever leaving a half-written save: a new file
// beside it, flushed to disk, renamed over the old one. Throws GameFileError
// (old save untouched) when it cannot. A save there that does not load is
// kept first as my.dat.unreadable: its path is returned (else empty) for the
// player to be told.
std::filesystem::path data_save(Game& g);

// The box that tells where an unreadable save was kept.
std::string kept_save_text(const std::filesystem::path& kept);

// The same replacement for any file (used by data_save and its tests). The
// new file takes the old one's permissions (0644 when there was none); a
// my.dat.new left by a save killed before its rename is removed first.
// Errors name the file as shown_name (empty: dat/ and its file name).
void write_file_atomically(const std::filesystem::path& path, const std::string& bytes,
                           std::string_view shown_name = {});

}  // namespace seirei

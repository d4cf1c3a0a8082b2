// Reading the game's line-per-value files: the content tables of dat/ and
// the save file share one line format.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/game_state.h"

namespace seirei {

// Reads values line by line from a whole file held in memory. A text is the
// whole line; a number skips blanks and empty lines, runs to the next blank
// or control character, and the rest of its line is ignored. Past the end,
// texts are empty and numbers 0. An invalid number throws GameFileError
// naming the file and the line.
class LineReader {
 public:
  LineReader(std::string data, std::string display_name);
  std::string text();
  int number();
  // A byte field keeps the low 8 bits of the number (300 reads as 44).
  byte byte_value() { return static_cast<byte>(static_cast<unsigned>(number()) & 0xFF); }

 private:
  std::string_view rest_line();  // up to the line end, and moves past it
  std::string data_;
  std::string name_;
  std::size_t pos_ = 0;
  int line_ = 1;  // 1-based line of the next value
};

// Reads a whole file; GameFileError naming it when it cannot be opened (or
// is a folder).
std::string read_game_file(const std::filesystem::path& path, std::string_view display_name);

// The eight tables of dat/, in their order; stops at the first error (what
// was read before stays in the tables).
void load_tables(Tables& tab, const std::filesystem::path& dat_dir);

}  // namespace seirei

// Reading the game's line-per-value files: the content tables of dat/ and
// the save file share one line format.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/game_state.h"

namespace seirei {

// The longest text line a table may hold. The game's own lines are under 50
// bytes; a longer one is refused by name and line, so no label, message or
// saved name taken from a table can grow without bound.
inline constexpr std::size_t max_table_text_bytes = 256;
// The largest table file read; item.dat with every line at the longest is
// about 420 KB.
inline constexpr std::size_t max_table_file_bytes = 1 << 20;

// Reads values line by line from a whole file held in memory. A text is the
// whole line; a number skips blanks and empty lines, runs to the next blank
// or control character, and the rest of its line is ignored. Past the end,
// texts are empty and numbers 0. An invalid number throws GameFileError
// naming the file and the line, and quoting the word (see quote_word).
class LineReader {
 public:
  LineReader(std::string data, std::string display_name);
  // The whole line. A line longer than max_bytes throws GameFileError.
  std::string text(std::size_t max_bytes = max_table_text_bytes);
  // The whole line, cut to at most max_bytes of whole characters.
  std::string text_cut(std::size_t max_bytes);
  int number();
  bool at_end() const { return pos_ >= data_.size(); }
  int line() const { return line_; }  // of the next value (a text's is exact)
  const std::string& name() const { return name_; }
  // A byte field keeps the low 8 bits of the number (300 reads as 44).
  byte byte_value() { return static_cast<byte>(static_cast<unsigned>(number()) & 0xFF); }

 private:
  std::string_view rest_line();  // up to the line end, and moves past it
  std::string data_;
  std::string name_;
  std::size_t pos_ = 0;
  int line_ = 1;  // 1-based line of the next value
};

// A word of a file as an error message shows it: at most about 40 bytes of
// it ("…" after a longer one), control characters and bytes that are no
// CP932 character written as \x81, so the message always reads in the box.
std::string quote_word(std::string_view word);

// Reads a whole regular file of at most max_bytes; GameFileError naming it
// when it is missing or unreadable, a folder, a FIFO or a device, or larger.
// Never blocks.
std::string read_game_file(const std::filesystem::path& path, std::string_view display_name,
                           std::size_t max_bytes = max_table_file_bytes);

// One table file of dat/ and how its rows are read.
struct TableFile {
  const char* file;
  void (*load)(Tables& tab, LineReader& r);
};
extern const std::array<TableFile, 8> table_files;  // in their loading order

// The eight tables of dat/, in their order; stops at the first error (what
// was read before stays in the tables).
void load_tables(Tables& tab, const std::filesystem::path& dat_dir);

}  // namespace seirei

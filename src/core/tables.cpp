#include "core/tables.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "core/game.h"

namespace seirei {

namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}
bool is_control(char c) {
  return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

}  // namespace

LineReader::LineReader(std::string data, std::string display_name)
    : data_(std::move(data)), name_(std::move(display_name)) {}

std::string_view LineReader::rest_line() {
  std::size_t end = pos_;
  while (end < data_.size() && data_[end] != '\r' && data_[end] != '\n') ++end;
  std::string_view line(data_.data() + pos_, end - pos_);
  // CR LF, a lone LF or a lone CR each end one line.
  if (end < data_.size() && data_[end] == '\r') ++end;
  if (end < data_.size() && data_[end] == '\n') ++end;
  if (pos_ < data_.size()) ++line_;
  pos_ = end;
  return line;
}

std::string LineReader::text() {
  if (pos_ >= data_.size()) return {};
  return std::string(rest_line());
}

int LineReader::number() {
  // Blanks and line ends before the number are skipped.
  while (pos_ < data_.size()) {
    char c = data_[pos_];
    if (is_blank(c)) {
      ++pos_;
    } else if (c == '\r' || c == '\n') {
      rest_line();
    } else {
      break;
    }
  }
  if (pos_ >= data_.size()) return 0;
  int at_line = line_;
  std::string_view line = rest_line();  // starts at the number: blanks were skipped
  std::size_t end = 0;
  while (end < line.size() && !is_blank(line[end]) && !is_control(line[end])) ++end;
  std::string_view word = line.substr(0, end);
  // An optional sign, then decimal digits only; the rest of the line is ignored.
  std::string_view digits = word;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  int value = 0;
  auto [stop, err] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || word.starts_with("+-") || err != std::errc() ||
      stop != digits.data() + digits.size())
    throw GameFileError(name_ + " line " + std::to_string(at_line) +
                        ": not a number: " + std::string(word));
  return value;
}

std::string read_game_file(const std::filesystem::path& path, std::string_view display_name) {
  // A folder opens as a stream too, and would read as an empty file.
  std::error_code ec;
  std::ifstream in;
  if (!std::filesystem::is_directory(path, ec)) in.open(path, std::ios::binary);
  if (!in.is_open())
    throw GameFileError(std::string(display_name) + ": cannot be opened (missing or unreadable)");
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

namespace {

LineReader open_table(const std::filesystem::path& dat_dir, const char* file) {
  std::string shown = std::string("dat/") + file;
  return LineReader(read_game_file(dat_dir / file, shown), shown);
}

template <std::size_t N>
void read_lines(LineReader r, std::array<std::string, N>& rows, std::size_t first,
                std::size_t count) {
  for (std::size_t i = first; i < first + count; ++i) rows[i] = r.text();
}

}  // namespace

void load_tables(Tables& tab, const std::filesystem::path& dat_dir) {
  read_lines(open_table(dat_dir, "name.dat"), tab.names, 0, 301);
  read_lines(open_table(dat_dir, "e_job.dat"), tab.e_job, 0, 100);
  {
    LineReader r = open_table(dat_dir, "magic.dat");
    for (auto& m : tab.magic) {
      m.name = r.text();
      m.about = r.text();
      m.power = r.number();
      m.mp = r.number();
    }
  }
  read_lines(open_table(dat_dir, "magic_n.dat"), tab.magic_n, 1, 99);
  read_lines(open_table(dat_dir, "aiko.dat"), tab.aiko, 0, 256);
  {
    LineReader r = open_table(dat_dir, "item.dat");
    for (auto& it : tab.item) {
      it.name = r.text();
      it.about = r.text();
      it.type = r.number();
      it.param = r.number();
    }
  }
  read_lines(open_table(dat_dir, "f.dat"), tab.f_text, 0, 100);
  read_lines(open_table(dat_dir, "open.dat"), tab.open_text, 0, 256);
}

}  // namespace seirei

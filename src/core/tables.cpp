#include "core/tables.h"

#include <charconv>

#include "base/file_read.h"
#include "core/game.h"

namespace seirei {

namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}
bool is_control(char c) {
  return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

// The most of a bad word an error quotes.
constexpr std::size_t quoted_bytes = 40;

}  // namespace

std::string quote_word(std::string_view word) {
  std::string out;
  std::size_t i = 0;
  while (i < word.size()) {
    if (out.size() >= quoted_bytes) {
      out += sj("…");
      break;
    }
    const auto b = static_cast<unsigned char>(word[i]);
    const std::size_t len = base::is_lead_byte(b) && i + 1 < word.size() ? 2 : 1;
    const std::string_view ch = word.substr(i, len);
    // A character shows as itself when it decodes; anything else one byte at
    // a time, so the byte after a lone lead byte is read on its own.
    const bool pair_ok = len == 1 || base::is_trail_byte(static_cast<unsigned char>(word[i + 1]));
    if (!is_control(word[i]) && pair_ok && !base::sjis_to_utf8(ch).empty()) {
      out += ch;
      i += len;
    } else {
      static constexpr char hex[] = "0123456789abcdef";
      out += "\\x";
      out += hex[b >> 4];
      out += hex[b & 15];
      i += 1;
    }
  }
  return out;
}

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

std::string LineReader::text(std::size_t max_bytes) {
  if (pos_ >= data_.size()) return {};
  const int at_line = line_;
  std::string_view line = rest_line();
  if (line.size() > max_bytes)
    throw GameFileError(name_ + " line " + std::to_string(at_line) + ": longer than " +
                        std::to_string(max_bytes) + " bytes: " + quote_word(line));
  return std::string(line);
}

std::string LineReader::text_cut(std::size_t max_bytes) {
  if (pos_ >= data_.size()) return {};
  std::string_view line = rest_line();
  return std::string(line.substr(0, base::sjis_fit(line, max_bytes)));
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
    // A line that starts with a control character has no word: quote the line.
    throw GameFileError(name_ + " line " + std::to_string(at_line) +
                        ": not a number: " + quote_word(word.empty() ? line : word));
  return value;
}

std::string read_game_file(const std::filesystem::path& path, std::string_view display_name,
                           std::size_t max_bytes) {
  base::FileRead file = base::read_regular_file(path, max_bytes);
  const std::string name(display_name);
  switch (file.status) {
    case base::ReadStatus::ok:
      return std::move(file.bytes);
    case base::ReadStatus::not_regular:
      throw GameFileError(name + ": cannot be opened (not a regular file)");
    case base::ReadStatus::too_large:
      throw GameFileError(name + ": cannot be read (larger than " + std::to_string(max_bytes) +
                          " bytes)");
    case base::ReadStatus::missing:
    case base::ReadStatus::failed:
      break;
  }
  throw GameFileError(name + ": cannot be opened (missing or unreadable)");
}

namespace {

template <std::size_t N>
void read_lines(LineReader& r, std::array<std::string, N>& rows, std::size_t first,
                std::size_t count) {
  for (std::size_t i = first; i < first + count; ++i) rows[i] = r.text();
}

// Spells and items: four lines a row, the name, the description, two numbers.
template <class Row, std::size_t N>
void read_rows(LineReader& r, std::array<Row, N>& rows, int Row::*first, int Row::*second) {
  for (Row& row : rows) {
    row.name = r.text();
    row.about = r.text();
    row.*first = r.number();
    row.*second = r.number();
  }
}

}  // namespace

const std::array<TableFile, 8> table_files{{
    {"name.dat", [](Tables& t, LineReader& r) { read_lines(r, t.names, 0, 301); }},
    {"e_job.dat", [](Tables& t, LineReader& r) { read_lines(r, t.e_job, 0, 100); }},
    {"magic.dat",
     [](Tables& t, LineReader& r) { read_rows(r, t.magic, &tmagic::power, &tmagic::mp); }},
    {"magic_n.dat", [](Tables& t, LineReader& r) { read_lines(r, t.magic_n, 1, 99); }},
    {"aiko.dat", [](Tables& t, LineReader& r) { read_lines(r, t.aiko, 0, 256); }},
    {"item.dat",
     [](Tables& t, LineReader& r) { read_rows(r, t.item, &titem::type, &titem::param); }},
    {"f.dat", [](Tables& t, LineReader& r) { read_lines(r, t.f_text, 0, 100); }},
    {"open.dat", [](Tables& t, LineReader& r) { read_lines(r, t.open_text, 0, 256); }},
}};

void load_tables(Tables& tab, const std::filesystem::path& dat_dir) {
  for (const TableFile& t : table_files) {
    std::string shown = std::string("dat/") + t.file;
    LineReader r(read_game_file(dat_dir / t.file, shown), shown);
    t.load(tab, r);
  }
}

}  // namespace seirei

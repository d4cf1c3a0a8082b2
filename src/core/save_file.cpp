#include "core/save_file.h"

#include <cstring>

#include "base/file_write.h"
#include "core/game.h"
#include "core/tables.h"

namespace seirei {

namespace {

// Visits every saved field in file order; the same walk loads and saves, so
// the two can never disagree on the order.
template <class Io>
void walk(tmy& my, Io& io) {
  io.text(my.name, max_name_bytes);
  io.text(my.seirei_name, max_saved_text_bytes);
  for (int* v : {&my.hp, &my.mp, &my.max_hp, &my.max_mp, &my.seirei, &my.money, &my.lv, &my.exp,
                 &my.star, &my.jumyou, &my.luck})
    io.num(*v);
  for (byte& b : my.flag) io.byte_(b);
  for (int* v : {&my.z_sun, &my.z_water, &my.z_ma, &my.z_ten, &my.atk, &my.mag, &my.def,
                 &my.max_def, &my.max_jumyou})
    io.num(*v);
  for (byte& b : my.item_flag) io.byte_(b);
  io.text(my.pet_name, max_saved_text_bytes);
  for (int* v : {&my.pet_str, &my.pet_wis, &my.pet_life, &my.pet_love, &my.plant}) io.num(*v);
  for (byte& b : my.item_got) io.byte_(b);
  io.num(my.speed);
  io.num(my.escape);
  io.num(my.die);
  io.byte_(my.bgm_on);
  io.num(my.play_time);
  io.num(my.dekopin);  // the file keeps dekopin before point
  io.num(my.point);
  io.byte_(my.job);
  for (int c = 0; c < 100; ++c) {
    io.byte_(my.job_lv[c]);
    io.byte_(my.job_exp[c]);
  }
  for (byte& b : my.extra) io.byte_(b);
  io.num(my.combo);
}

struct Writer {
  std::string out;
  void line(std::string_view s) {
    out += s;
    out += "\r\n";
  }
  // A line break inside a text would shift every later line of the save;
  // CP932 never has CR or LF as a trail byte, so dropping them is safe.
  void text(std::string& s, std::size_t) {
    std::string flat;
    for (char c : s)
      if (c != '\r' && c != '\n') flat += c;
    line(flat);
  }
  void num(int& v) { line(std::to_string(v)); }
  void byte_(byte& b) { line(std::to_string(b)); }
};

// The name box takes no control character, so a save holding one was not
// written by the game: refused by file and line, before it reaches a label or
// the terminal. CP932 never has a byte below 0x40 as a trail byte, so the
// bytes can be looked at one by one.
void refuse_control_characters(std::string_view s, const LineReader& r, int line) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F)
      throw GameFileError(r.name() + " line " + std::to_string(line) +
                          ": a control character in a text: " + quote_word(s));
}

struct Reader {
  LineReader r;
  void text(std::string& s, std::size_t max_bytes) {
    const int line = r.line();
    s = r.text_cut(max_bytes);
    refuse_control_characters(s, r, line);
  }
  void num(int& v) { v = r.number(); }
  void byte_(byte& b) { b = r.byte_value(); }
};

// The save as the error box names it: dat/my.dat in the game folder, else its
// whole path (the user's data folder), so the player is sent to the right file.
std::string shown_save(const Game& g) {
  return g.save_file.empty() ? std::string("dat/my.dat") : g.save_file.string();
}

}  // namespace

std::string save_text(const tmy& my) {
  Writer w;
  tmy copy = my;
  walk(copy, w);
  return std::move(w.out);
}

void load_save_text(tmy& my, std::string data, std::string_view shown_name) {
  if (data.size() > max_save_bytes)
    throw GameFileError(std::string(shown_name) + ": cannot be read (larger than " +
                        std::to_string(max_save_bytes) + " bytes)");
  Reader rd{LineReader(std::move(data), std::string(shown_name))};
  walk(my, rd);
}

void data_load(Game& g) {
  std::filesystem::path path = g.save_path();
  // No save yet: the first game starts from an empty record. Anything else
  // at the path that is no regular file (a FIFO, a device) is an error.
  std::error_code ec;
  const std::string shown = shown_save(g);
  load_save_text(g.my,
                 std::filesystem::exists(path, ec) ? read_game_file(path, shown, max_save_bytes)
                                                   : std::string(),
                 shown);
  load_tables(g.tab, g.dir / "dat");
}

void write_file_atomically(const std::filesystem::path& path, const std::string& bytes,
                           std::string_view shown_name) {
  const base::FileWrite w = base::write_file_atomically(path, bytes);
  if (w.ok) return;
  // The error names what failed: the save, its new file beside it, or its folder.
  std::string name =
      shown_name.empty() ? "dat/" + path.filename().string() : std::string(shown_name);
  const std::filesystem::path target = base::link_target(path);
  if (w.failed == target.parent_path())
    name = w.failed.string();
  else if (w.failed != target)
    name += ".new";
  throw GameFileError(name + ": " + w.what + " (" + std::strerror(w.error) + ")");
}

void data_save(Game& g) {
  // The user's save folder is made on the first save.
  std::error_code ec;
  const std::filesystem::path folder = g.save_path().parent_path();
  if (!folder.empty() && !std::filesystem::is_directory(folder, ec) &&
      !std::filesystem::create_directories(folder, ec) && ec)
    throw GameFileError(folder.string() + ": cannot be made (" + ec.message() + ")");
  write_file_atomically(g.save_path(), save_text(g.my), shown_save(g));
}

}  // namespace seirei

#include "core/save_file.h"

#include <cerrno>
#include <cstdio>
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
  for (std::size_t k = 0; k < std::size(record_fields); ++k) {
    const RecordField& f = record_fields[k];
    if (f.saved == Saved::no) continue;
    const RecordRef at = f.at(my);
    if (f.saved == Saved::woven) {
      std::span<byte> a = std::get<std::span<byte>>(at);
      std::span<byte> b = std::get<std::span<byte>>(record_fields[++k].at(my));
      for (std::size_t i = 0; i < a.size(); ++i) {
        io.byte_(a[i]);
        io.byte_(b[i]);
      }
    } else if (auto* s = std::get_if<std::string*>(&at)) {
      io.text(**s, f.max_bytes);
    } else if (auto* v = std::get_if<int*>(&at)) {
      io.num(**v);
    } else if (auto* b = std::get_if<byte*>(&at)) {
      io.byte_(**b);
    } else {
      for (byte& e : std::get<std::span<byte>>(at)) io.byte_(e);
    }
  }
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

namespace {

// A save that does not load (damaged, or not the game's) is about to be
// replaced, by a new game over it: it is first kept beside as
// my.dat.unreadable (then .unreadable.2, …), so the only copy is never lost.
// Only a regular file is kept; anything else is left to the write to refuse.
std::filesystem::path keep_unreadable_save(const std::filesystem::path& path,
                                           const std::string& shown) {
  namespace fs = std::filesystem;
  const fs::path target = base::link_target(path);
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(target, ec))) return {};
  try {
    tmy check;
    load_save_text(check, read_game_file(target, shown, max_save_bytes), shown);
    return {};
  } catch (const GameFileError&) {
  }
  for (int n = 1; n < 100; ++n) {
    fs::path kept = target;
    kept += n == 1 ? std::string(".unreadable") : ".unreadable." + std::to_string(n);
    if (fs::exists(fs::symlink_status(kept, ec))) continue;
    if (std::rename(target.c_str(), kept.c_str()) == 0) return kept;
    throw GameFileError(shown + ": cannot be kept as " + kept.string() + " (" +
                        std::strerror(errno) + ")");
  }
  throw GameFileError(shown + ": cannot be kept (99 unreadable saves lie beside it)");
}

}  // namespace

std::filesystem::path data_save(Game& g) {
  // The user's save folder is made on the first save.
  std::error_code ec;
  const std::filesystem::path folder = g.save_path().parent_path();
  if (!folder.empty() && !std::filesystem::is_directory(folder, ec) &&
      !std::filesystem::create_directories(folder, ec) && ec)
    throw GameFileError(folder.string() + ": cannot be made (" + ec.message() + ")");
  std::filesystem::path kept = keep_unreadable_save(g.save_path(), shown_save(g));
  write_file_atomically(g.save_path(), save_text(g.my), shown_save(g));
  return kept;
}

std::string kept_save_text(const std::filesystem::path& kept) {
  const std::string name =
      base::utf8_to_sjis(kept.filename().string()).value_or("my.dat.unreadable");
  return sj("読めないセーブデータは\r") + name + sj(" として残しました");
}

}  // namespace seirei

#include "core/save_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

struct Reader {
  LineReader r;
  void text(std::string& s, std::size_t max_bytes) { s = r.text_cut(max_bytes); }
  void num(int& v) { v = r.number(); }
  void byte_(byte& b) { b = r.byte_value(); }
};

[[noreturn]] void fail(const std::filesystem::path& path, std::string_view shown_name,
                       std::string_view what) {
  const std::string name =
      shown_name.empty() ? "dat/" + path.filename().string() : std::string(shown_name);
  throw GameFileError(name + ": " + std::string(what) + " (" + std::strerror(errno) + ")");
}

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
  std::filesystem::path tmp = path;
  tmp += ".new";
  // A private save stays private: the new file gets the old one's permissions.
  mode_t mode = 0644;
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) mode = old.st_mode & 0777;
  // A new file left by a save that was killed before its rename is stale;
  // whatever lies there (even a link) goes, and the new one is made afresh.
  if (::unlink(tmp.c_str()) != 0 && errno != ENOENT) fail(path, shown_name, "cannot be written");
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) fail(path, shown_name, "cannot be written");
  // Any failure from here on removes the new file; the old one is untouched.
  auto give_up = [&](std::string_view what, bool close_fd) {
    int saved = errno;
    if (close_fd) ::close(fd);
    ::unlink(tmp.c_str());
    errno = saved;
    fail(path, shown_name, what);
  };
  if (::fchmod(fd, mode) != 0) give_up("cannot be written", true);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) give_up("cannot be written", true);
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) give_up("cannot be written", true);
  if (::close(fd) != 0) give_up("cannot be written", false);
  if (::rename(tmp.c_str(), path.c_str()) != 0) give_up("cannot be replaced", false);
  // The rename itself must reach the disk too.
  int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

void data_save(Game& g) {
  // The user's save folder is made on the first save.
  std::error_code ec;
  std::filesystem::create_directories(g.save_path().parent_path(), ec);
  write_file_atomically(g.save_path(), save_text(g.my), shown_save(g));
}

}  // namespace seirei

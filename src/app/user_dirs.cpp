#include "app/user_dirs.h"

#include <pwd.h>
#include <unistd.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/file_read.h"
#include "core/game.h"
#include "core/save_file.h"
#include "core/tables.h"

// The install's data folder, given by the build (CMakeLists.txt).
#ifndef SEIREI_INSTALLED_DATA
#define SEIREI_INSTALLED_DATA "/usr/local/share/seirei"
#endif
#ifndef SEIREI_BIN_TO_DATA
#define SEIREI_BIN_TO_DATA "../share/seirei"
#endif

namespace seirei {

namespace fs = std::filesystem;

fs::path absolute_env(EnvLookup env, const char* name) {
  const char* v = env(name);
  if (!v || !*v) return {};
  fs::path p(v);
  return p.is_absolute() ? p : fs::path{};  // relative values are to be ignored
}

namespace {

// XDG_PICTURES_DIR="$HOME/Pictures" from ~/.config/user-dirs.dirs (or $XDG_CONFIG_HOME).
fs::path pictures_from_user_dirs(EnvLookup env, const fs::path& home) {
  fs::path config = absolute_env(env, "XDG_CONFIG_HOME");
  if (config.empty()) config = home / ".config";
  // Read as the game's own files are: a FIFO or a device there cannot stall the start-up.
  std::istringstream in(base::read_regular_file(config / "user-dirs.dirs", 1 << 20).bytes);
  std::string line;
  const std::string key = "XDG_PICTURES_DIR=";
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) != 0) continue;
    std::string v = line.substr(key.size());
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    if (v.rfind("$HOME", 0) == 0) return home / fs::path(v.substr(5)).relative_path();
    fs::path p(v);
    return p.is_absolute() ? p : fs::path{};
  }
  return {};
}

// The user's home: $HOME, else the password database's entry for this user
// (a service or a cron job may run without HOME), so the save never falls
// back to the game's own folder.
fs::path home_folder(EnvLookup env) {
  if (fs::path home = absolute_env(env, "HOME"); !home.empty()) return home;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd pw{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) != 0 || !found ||
      !found->pw_dir)
    return {};
  fs::path home(found->pw_dir);
  return home.is_absolute() ? home : fs::path{};
}

}  // namespace

fs::path installed_game_folder() {
  return SEIREI_INSTALLED_DATA;
}

fs::path moved_game_folder(const fs::path& exe_dir) {
  return (exe_dir / SEIREI_BIN_TO_DATA).lexically_normal();
}

GameFolder find_game_folder(const fs::path& data_dir, const fs::path& exe_dir) {
  GameFolder f;
  if (!data_dir.empty()) {
    f.looked_in = {data_dir};
  } else {
    f.looked_in = {exe_dir, moved_game_folder(exe_dir)};
    if (fs::path installed = installed_game_folder(); installed != f.looked_in.back())
      f.looked_in.push_back(installed);
  }
  for (const fs::path& place : f.looked_in) {
    std::error_code ec;
    if (fs::is_directory(place / "dat", ec)) {
      f.dir = place;
      break;
    }
  }
  return f;
}

std::string missing_game_folder_text(const GameFolder& f) {
  std::string text = "seirei: the game's data (a folder dat/) is in none of these: ";
  for (std::size_t i = 0; i < f.looked_in.size(); ++i)
    text += (i ? ", " : "") + f.looked_in[i].string();
  return text + " (--data-dir DIR names another)";
}

fs::path save_folder(const fs::path& save_dir, EnvLookup env) {
  if (!save_dir.empty()) return save_dir;
  if (fs::path data = absolute_env(env, "XDG_DATA_HOME"); !data.empty()) return data / "seirei";
  if (fs::path home = home_folder(env); !home.empty()) return home / ".local" / "share" / "seirei";
  return {};
}

fs::path pictures_folder(EnvLookup env) {
  fs::path pictures = absolute_env(env, "XDG_PICTURES_DIR");
  fs::path home = home_folder(env);
  if (pictures.empty() && !home.empty()) pictures = pictures_from_user_dirs(env, home);
  if (pictures.empty() && !home.empty()) pictures = home / "Pictures";
  return pictures.empty() ? fs::path{} : pictures / "seirei";
}

fs::path carry_old_save(const fs::path& game_dir, const fs::path& save_file, std::ostream& note) {
  std::error_code ec;
  const fs::path old = game_dir / "dat" / "my.dat";
  if (fs::exists(fs::symlink_status(save_file, ec)) || !fs::is_regular_file(old, ec))
    return save_file;
  // The copy is made as a save is (a new file, flushed, renamed) and counts
  // only once it reads back whole and loads: a full disk or a kill on the way
  // leaves no partial my.dat for the next start to take as the save.
  std::string why;
  try {
    const std::string bytes = read_game_file(old, old.string(), max_save_bytes);
    tmy check;
    load_save_text(check, bytes, old.string());
    fs::create_directories(save_file.parent_path(), ec);
    if (ec)
      throw GameFileError(save_file.parent_path().string() + ": cannot be made (" + ec.message() +
                          ")");
    write_file_atomically(save_file, bytes, save_file.string());
    const base::FileRead back = base::read_regular_file(save_file, max_save_bytes);
    if (back.status != base::ReadStatus::ok || back.bytes != bytes) {
      fs::remove(save_file, ec);
      throw GameFileError(save_file.string() + ": the copy does not read back as it was written");
    }
    load_save_text(check, back.bytes, save_file.string());
  } catch (const GameFileError& e) {
    note << "seirei: could not copy the save " << old << " to " << save_file << " (" << e.what()
         << "); playing on with the old one\n";
    return old;
  }
  note << "seirei: the save now lives in " << save_file << " (copied from " << old
       << ", which stays where it was)\n";
  return save_file;
}

}  // namespace seirei

// The player's settings that outlive a run: the window's scale and scaling,
// fullscreen, mute and the two volumes, in
// $XDG_CONFIG_HOME/seirei/settings.ini (~/.config/seirei/ by default). The
// file is apart from the save and can never stop the game from starting: a
// broken one is a line on standard error and the defaults.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>

#include "app/options.h"
#include "app/user_dirs.h"

namespace seirei {

struct Settings {
  int scale = 0;     // 1..8; 0 = the largest whole factor that fits
  bool fit = false;  // scaling = fit: the picture fills the window, smoothed
  bool fullscreen = false;
  bool mute = false;
  int effects_volume = 100, music_volume = 100;  // 0..100

  bool operator==(const Settings&) const = default;
};

// The file: $XDG_CONFIG_HOME/seirei (an absolute path only), else
// ~/.config/seirei, then settings.ini. Empty when even HOME is unknown.
std::filesystem::path settings_file(EnvLookup env);

// The settings a file's text holds. Anything wrong in it (a line that is no
// `name = value`, an unknown name, a value out of range) is one line on
// `note` naming `shown` and the line, and gives the defaults.
Settings parse_settings(std::string_view text, std::string_view shown, std::ostream& note);
// Reads the file (no file yet: the defaults, silently).
Settings load_settings(const std::filesystem::path& file, std::ostream& note);
std::string settings_text(const Settings& s);
// Replaces the file in one step, making its folder first. A failure is a
// line on `note`; false then.
bool save_settings(const std::filesystem::path& file, const Settings& s, std::ostream& note);

// This run's settings: the file's, with what the command line asked for on top.
Settings settings_for_run(Settings from_file, const Options& o);

// Writes the file when the player changes a setting during play. What the
// command line set for this run only is kept out of the file until the
// player changes that one.
class SettingsKeeper {
 public:
  SettingsKeeper(std::filesystem::path file, Settings from_file, Settings this_run)
      : file_(std::move(file)), saved_(from_file), run_(this_run) {}
  // The run's settings now; writes the file when one of them moved.
  void changed(const Settings& now, std::ostream& note);
  const Settings& saved() const { return saved_; }

 private:
  std::filesystem::path file_;
  Settings saved_, run_;
};

}  // namespace seirei

/*
 * Reads the settings from an INI file, lays the command line over them for one run, and writes
 * back what changes in play. Loading goes from load_settings to parse_settings, where inih pulls
 * lines through read_line and hands each pair to take; both share one Reading, which collects the
 * values and the first fault. One fault discards the whole file in favour of the defaults.
 * SettingsKeeper compares each new state with the last one it saw, so that overrides for a run
 * stay out of the file.
 */
#include "app/settings.h"

#include <ini.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <exception>
#include <ostream>

#include "base/file_read.h"
#include "core/save_file.h"

namespace seirei {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t max_settings_bytes = 64 << 10;

// The whole text must be a number in lo..hi: "8x" stops before the end and fails, as does an empty
// text. out is written only on success, so a refused value leaves the earlier one in place.
bool parse_int(std::string_view text, int lo, int hi, int& out) {
  int n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || n < lo || n > hi) return false;
  out = n;
  return true;
}

bool parse_bool(std::string_view text, bool& out) {
  for (const char* yes : {"true", "yes", "on", "1"})
    if (text == yes) return out = true, true;
  for (const char* no : {"false", "no", "off", "0"})
    if (text == no) return out = false, true;
  return false;
}

// The text handed to inih a line at a time, so that each handler call knows
// its line.
struct Reading {
  std::string_view text;
  std::size_t at = 0;
  int line = 0;
  Settings s;
  std::string error;  // the first fault found
  int error_line = 0;
};

// Fills str with at most num - 1 characters and a terminator, and returns null at the end of the
// text. A line longer than the buffer comes in pieces: with num 200, a line of 300 characters is
// given as 199 and then 101.
char* read_line(char* str, int num, void* stream) {
  auto& r = *static_cast<Reading*>(stream);
  if (r.at >= r.text.size() || num < 2) return nullptr;
  // Counts only at the start of a real line, so the later pieces of a long line keep its number
  // and faults point at the right place.
  if (r.at == 0 || r.text[r.at - 1] == '\n') ++r.line;
  std::size_t n = 0;
  while (r.at < r.text.size() && n + 1 < static_cast<std::size_t>(num)) {
    const char c = r.text[r.at++];
    // A NUL would end the line early for the parser: it reads as a fault.
    str[n++] = c == '\0' ? '\x01' : c;
    if (c == '\n') break;
  }
  str[n] = '\0';
  return str;
}

// Keeps the first fault and drops later ones; r.line is still the line being handled, because inih
// calls take before it asks for the next line.
void fault(Reading& r, std::string what) {
  if (!r.error.empty()) return;
  r.error = std::move(what);
  r.error_line = r.line;
}

// Called by inih for each name and value; returning 0 makes it count the line as an error. A fault
// does not stop the reading here, so later lines may still change s, but parse_settings then
// throws s away.
int take(void* user, const char* section, const char* name, const char* value) {
  auto& r = *static_cast<Reading*>(user);
  const std::string_view sec(section), key(name), v(value);
  Settings& s = r.s;
  bool ok = false;
  if (sec == "display" && key == "scale") {
    ok = parse_int(v, 0, 8, s.scale);
    if (!ok) fault(r, "scale must be a number from 0 (the largest that fits) to 8");
  } else if (sec == "display" && key == "scaling") {
    ok = v == "integer" || v == "fit";
    if (ok) s.fit = v == "fit";
    if (!ok) fault(r, "scaling must be integer or fit");
  } else if (sec == "display" && key == "fullscreen") {
    ok = parse_bool(v, s.fullscreen);
    if (!ok) fault(r, "fullscreen must be true or false");
  } else if (sec == "sound" && key == "mute") {
    ok = parse_bool(v, s.mute);
    if (!ok) fault(r, "mute must be true or false");
  } else if (sec == "sound" && (key == "effects" || key == "music")) {
    ok = parse_int(v, 0, 100, key == "effects" ? s.effects_volume : s.music_volume);
    if (!ok) fault(r, std::string(key) + " must be a number from 0 to 100");
  } else {
    fault(r, "unknown setting '" + std::string(key) + "'" +
                 (sec.empty() ? std::string() : " in [" + std::string(sec) + "]"));
  }
  return ok;
}

}  // namespace

// An empty result means there is no place for the file: load_settings then gives the defaults and
// save_settings returns false, both without a message.
fs::path settings_file(EnvLookup env) {
  if (fs::path config = absolute_env(env, "XDG_CONFIG_HOME"); !config.empty())
    return config / "seirei" / "settings.ini";
  if (fs::path home = absolute_env(env, "HOME"); !home.empty())
    return home / ".config" / "seirei" / "settings.ini";
  return {};
}

Settings parse_settings(std::string_view text, std::string_view shown, std::ostream& note) {
  Reading r;
  r.text = text;
  // An indented line is a line of its own here, never the last value's continuation.
  ini_allow_multiline = false;
  const int bad = ini_parse_stream(read_line, &r, take, &r);
  if (bad == 0 && r.error.empty()) return r.s;
  // inih finds the lines that are no setting; the handler, the bad settings.
  if (bad > 0 && (r.error.empty() || bad < r.error_line)) {
    r.error = "not a 'name = value' line or a [section]";
    r.error_line = bad;
  }
  if (r.error.empty()) r.error = "cannot be read";
  note << "seirei: " << shown << ":" << r.error_line << ": " << r.error
       << "; using the default settings\n";
  return Settings{};
}

Settings load_settings(const fs::path& file, std::ostream& note) {
  if (file.empty()) return {};
  const base::FileRead got = base::read_regular_file(file, max_settings_bytes);
  switch (got.status) {
    case base::ReadStatus::ok:
      return parse_settings(got.bytes, file.string(), note);
    case base::ReadStatus::missing:
      return {};
    case base::ReadStatus::too_large:
      note << "seirei: " << file.string()
           << ": too large for a settings file; using the defaults\n";
      return {};
    default:
      note << "seirei: " << file.string()
           << ": not a readable settings file; using the default settings\n";
      return {};
  }
}

// The names and words written here must be ones that take accepts, or the next start would refuse
// the file and fall back to the defaults.
std::string settings_text(const Settings& s) {
  auto yes = [](bool b) { return b ? "true" : "false"; };
  return std::string("; seirei's settings, written by the game when they change in play.\n") +
         "; The command line overrides them for one run.\n" +
         "[display]\n"
         "; 1 to 8, or 0: the largest whole factor that fits the screen\n"
         "scale = " +
         std::to_string(s.scale) +
         "\n"
         "; integer (sharp whole factors) or fit (fills the window, smoothed)\n"
         "scaling = " +
         (s.fit ? "fit" : "integer") + "\nfullscreen = " + yes(s.fullscreen) +
         "\n\n[sound]\nmute = " + yes(s.mute) +
         "\n; 0 to 100\neffects = " + std::to_string(s.effects_volume) +
         "\nmusic = " + std::to_string(s.music_volume) + "\n";
}

bool save_settings(const fs::path& file, const Settings& s, std::ostream& note) {
  if (file.empty()) return false;
  std::error_code ec;
  // This call stands outside the try, so ec keeps a failure from escaping as an exception.
  fs::create_directories(file.parent_path(), ec);
  try {
    write_file_atomically(file, settings_text(s), file.string());
  } catch (const std::exception& e) {
    note << "seirei: the settings were not kept: " << e.what() << '\n';
    return false;
  }
  return true;
}

// An option that was not given leaves the stored value. Fullscreen and mute can only be turned on
// this way, never off.
Settings settings_for_run(Settings s, const Options& o) {
  if (o.scale > 0) s.scale = o.scale;
  if (!o.scaling.empty()) s.fit = o.scaling == "fit";
  if (o.fullscreen) s.fullscreen = true;
  if (o.mute) s.mute = true;
  return s;
}

// With scale 2 in saved_ and 4 in run_, muting brings now.scale 4, equal to run_, so the file
// keeps scale 2 and gains only the mute.
void SettingsKeeper::changed(const Settings& now, std::ostream& note) {
  Settings next = saved_;
  // Only what moved since the last look goes into the file.
  if (now.scale != run_.scale) next.scale = now.scale;
  if (now.fit != run_.fit) next.fit = now.fit;
  if (now.fullscreen != run_.fullscreen) next.fullscreen = now.fullscreen;
  if (now.mute != run_.mute) next.mute = now.mute;
  if (now.effects_volume != run_.effects_volume) next.effects_volume = now.effects_volume;
  if (now.music_volume != run_.music_volume) next.music_volume = now.music_volume;
  run_ = now;
  // Nothing is written when the change leads back to what the file already holds.
  if (next == saved_) return;
  // saved_ follows only a successful write, so it keeps matching the last settings known to be in
  // the file.
  if (save_settings(file_, next, note)) saved_ = next;
}

}  // namespace seirei

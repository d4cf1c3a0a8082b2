/*
 * Turns the words of the command line into an Options record, or into one error text. A loop goes
 * over the words once: it splits off a value written after an equals sign, looks the name up among
 * the plain switches, then tries the options that need a value. The first problem ends the loop,
 * and the caller gets what was set so far together with the error. The usage text at the end is
 * kept by hand, so a new option has to be added there as well as to the parser.
 */
#include "app/options.h"

#include <charconv>

namespace seirei {

namespace {

// Takes a whole decimal number within lo..hi. The end check refuses trailing characters, so "3x"
// fails although from_chars reads the 3. On failure out keeps its old value.
bool parse_number(const std::string& text, int lo, int hi, int& out) {
  int n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || n < lo || n > hi) return false;
  out = n;
  return true;
}

// Zero is refused here because a scale of 0 in Options means that none was asked for.
bool parse_scale(const std::string& text, int& out) {
  return parse_number(text, 1, 8, out);
}

// The options without a value, each setting its switch.
constexpr struct {
  const char* name;
  bool Options::*on;
} switches[] = {
    {"--help", &Options::help},         {"-h", &Options::help},
    {"--version", &Options::version},   {"--fullscreen", &Options::fullscreen},
    {"--mute", &Options::mute},         {"--debug", &Options::debug},
    {"--texthook", &Options::texthook},
};

// Gives a pointer into o itself, so the caller sets the switch through it. Null means that the
// name is not a plain switch and must be tried as an option with a value.
bool* switch_of(Options& o, const std::string& name) {
  for (const auto& s : switches)
    if (name == s.name) return &(o.*s.on);
  return nullptr;
}

}  // namespace

ParsedOptions parse_options(const std::vector<std::string>& args) {
  ParsedOptions r;
  Options& o = r.options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // --name=value and --name value are both taken for the options with a value.
    std::string name = a, value;
    bool has_value = false;
    // Only a word that starts with two dashes is split, and at its first equals sign:
    // "--save-dir=a=b" gives the value "a=b".
    if (auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
      has_value = true;
    }
    // Steps i past the word it takes, so the loop does not read the value as an option. The next
    // word is taken whatever it looks like: in "--scale --mute" the value is "--mute", which then
    // fails as a number.
    auto take_value = [&]() -> bool {
      if (has_value) return true;
      if (i + 1 >= args.size()) return false;
      value = args[++i];
      return true;
    };
    if (bool* flag = switch_of(o, name)) {
      *flag = true;
    } else if (name == "--scale") {
      if (!take_value()) {
        r.error = "--scale needs a number from 1 to 8";
      } else if (!parse_scale(value, o.scale)) {
        r.error = "--scale: '" + value + "' is not a number from 1 to 8";
      }
    } else if (name == "--scaling") {
      if (!take_value()) {
        r.error = "--scaling needs integer or fit";
      } else if (value != "integer" && value != "fit") {
        r.error = "--scaling: '" + value + "' is neither integer nor fit";
      } else {
        o.scaling = value;
      }
    } else if (name == "--replay-speed") {
      if (!take_value() || !parse_number(value, 1, 100, o.replay_speed))
        r.error = "--replay-speed needs a number from 1 to 100";
    } else if (name == "--record" || name == "--replay") {
      // An empty value is refused because an empty path in Options means that the option was not
      // given.
      if (!take_value() || value.empty()) {
        r.error = name + " needs a file";
      } else {
        (name == "--record" ? o.record : o.replay) = value;
      }
    } else if (name == "--save-dir" || name == "--data-dir") {
      if (!take_value() || value.empty()) {
        r.error = name + " needs a folder";
      } else {
        (name == "--save-dir" ? o.save_dir : o.data_dir) = value;
      }
    } else {
      r.error = "unknown option '" + a + "'";
    }
    if (!r.error.empty()) return r;
    // Reached with has_value only when the name was known. For "--mute=1" the switch has been set
    // by now, and the error still refuses the line. An option that takes a value must be listed
    // here, or its equals form is rejected.
    if (has_value && name != "--scale" && name != "--scaling" && name != "--save-dir" &&
        name != "--data-dir" && name != "--record" && name != "--replay" &&
        name != "--replay-speed") {
      r.error = "option '" + name + "' takes no value";
      return r;
    }
  }
  // Checked after the loop, so the order of the two options does not matter.
  if (!o.record.empty() && !o.replay.empty()) r.error = "--record and --replay cannot go together";
  return r;
}

std::string usage_text() {
  return "Usage: seirei [OPTION]...\n"
         "A small Japanese role-playing game: walk dungeons beside your spirit.\n"
         "\n"
         "  --fullscreen     start fullscreen (F11 or Alt+Enter toggles it)\n"
         "  --scale N        draw the window N times its size (1 to 8, at most what fits)\n"
         "  --scaling MODE   integer (sharp whole factors) or fit (fill the window,\n"
         "                   smoothed)\n"
         "  --save-dir DIR   keep the save (my.dat) in DIR instead of\n"
         "                   $XDG_DATA_HOME/seirei (~/.local/share/seirei)\n"
         "  --data-dir DIR   read the game's data (dat/, cg/) from DIR instead of\n"
         "                   beside the program or the install's data folder\n"
         "  --mute           start with all sound off (Ctrl+M toggles it)\n"
         "  --texthook       print every message and box text to standard output\n"
         "  --debug          show the developers' panel below the window\n"
         "  --record FILE    write the session to FILE as it is played (a scenario\n"
         "                   seirei-script plays again; attach it to a bug report)\n"
         "  --replay FILE    play a recording in the window (its save in a new folder)\n"
         "  --replay-speed N play it N times faster (1 to 100)\n"
         "  --help           print this and exit\n"
         "  --version        print the version and exit\n"
         "\n"
         "Keys: F11 / Alt+Enter fullscreen, F12 screenshot, Ctrl+M mute, - and + volume.\n"
         "Settings: $XDG_CONFIG_HOME/seirei/settings.ini (~/.config/seirei/), kept\n"
         "when they change in play; the options above override them for one run.\n";
}

}  // namespace seirei

/*
 * Writes a session's inputs as lines of text, reads them back, and runs the loop's time so that a
 * replay hands each input over at the loop time it was recorded at. Recorder writes the header and
 * one line per input; read_recording and parse_event undo that, and open_replay checks that the
 * game content and the starting save match before anything is played. LoopClock keeps its own
 * time, which moves only through waits, passed time and deliveries, while the real clock merely
 * paces it. QuietSave is separate from this: it saves the game between turns of the loop, when no
 * handler or box is active.
 */
#include "app/recording.h"

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <istream>
#include <iterator>
#include <map>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "app/session.h"
#include "base/file_read.h"
#include "core/game.h"
#include "core/save_file.h"

namespace seirei {

namespace fs = std::filesystem;
using base::InputEvent;
using base::Key;
using Type = base::InputEvent::Type;

namespace {

// A running 64-bit hash: each byte is xored in and the result multiplied, wrapping on overflow, so
// the order of the bytes matters. Recordings store its output, so changing any step makes existing
// ones fail their check.
struct Fnv {
  std::uint64_t h = 1469598103934665603ull;
  void add(std::string_view bytes) {
    for (unsigned char ch : bytes) {
      h ^= ch;
      h *= 1099511628211ull;
    }
  }
  // Fills the text from the right with the lowest four bits first, so it has 16 digits, leading
  // zeros included.
  std::string hex() const {
    static const char digits[] = "0123456789abcdef";
    std::string s(16, '0');
    for (int i = 0; i < 16; ++i) s[15 - i] = digits[(h >> (4 * i)) & 15];
    return s;
  }
};

// A file that cannot be opened reads as an empty string; nothing is thrown.
std::string whole_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Used in both directions, by event_text to write and by parse_event to read. Renaming an entry
// makes recordings that hold the old name unreadable.
constexpr struct {
  Key key;
  const char* name;
} key_names[] = {
    {Key::Enter, "Enter"},   {Key::Escape, "Escape"}, {Key::Backspace, "Backspace"},
    {Key::Delete, "Delete"}, {Key::Left, "Left"},     {Key::Right, "Right"},
    {Key::Home, "Home"},     {Key::End, "End"},       {Key::Tab, "Tab"},
    {Key::F11, "F11"},       {Key::Other, "Other"},   {Key::Up, "Up"},
    {Key::Down, "Down"},     {Key::Space, "Space"},   {Key::Y, "Y"},
    {Key::N, "N"},
};

// The pad's buttons, by the names `pad` takes in a scenario.
constexpr struct {
  base::Pad pad;
  const char* name;
} pad_names[] = {
    {base::Pad::A, "a"},
    {base::Pad::B, "b"},
    {base::Pad::X, "x"},
    {base::Pad::Y, "y"},
    {base::Pad::Back, "back"},
    {base::Pad::Start, "start"},
    {base::Pad::Up, "up"},
    {base::Pad::Down, "down"},
    {base::Pad::Left, "left"},
    {base::Pad::Right, "right"},
    {base::Pad::LeftShoulder, "lb"},
    {base::Pad::RightShoulder, "rb"},
};

// The whole text must be a number that fits an int. A minus sign is accepted, which wheel steps
// need.
int number(const std::string& s) {
  int v = 0;
  auto [p, err] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || err != std::errc() || p != s.data() + s.size())
    throw std::runtime_error("not a number: " + s);
  return v;
}

// A loop time: a whole number of milliseconds from 0.
std::uint64_t millis(const std::string& s) {
  // Being unsigned, this refuses a minus sign, and it holds times beyond the range of an int.
  std::uint64_t v = 0;
  auto [p, err] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || err != std::errc() || p != s.data() + s.size())
    throw std::runtime_error("not a time in milliseconds: " + s);
  return v;
}

void need(const std::string& cmd, const std::vector<std::string>& args, std::size_t n) {
  if (args.size() != n)
    throw std::runtime_error(cmd + " takes " + std::to_string(n) + " argument(s)");
}

}  // namespace

// Covers the regular files directly inside dat and cg, not those in deeper folders. The player's
// save is left out, so playing does not change the hash.
std::string content_hash(const fs::path& game_dir) {
  std::map<std::string, fs::path> files;  // by name, so the order is fixed
  for (const char* sub : {"dat", "cg"}) {
    std::error_code ec;
    // A folder that is not there adds nothing to the hash.
    if (!fs::is_directory(game_dir / sub, ec)) continue;
    for (const auto& e : fs::directory_iterator(game_dir / sub, ec)) {
      if (!e.is_regular_file() || e.path().filename() == "my.dat") continue;
      if (e.path().filename().string().ends_with(".new")) continue;  // a save being written
      files[std::string(sub) + "/" + e.path().filename().string()] = e.path();
    }
  }
  Fnv f;
  for (const auto& [name, path] : files) {
    f.add(name);
    // The length has to be given: built from the literal alone, the view would stop at the zero
    // byte and be empty.
    f.add(std::string_view("\0", 1));
    const std::string bytes = whole_file(path);
    f.add(std::to_string(bytes.size()));
    f.add(bytes);
  }
  return f.hex();
}

// A missing file gives the word "none", which the header stores like a hash and open_replay
// compares like one.
std::string file_hash(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return "none";
  Fnv f;
  f.add(whole_file(file));
  return f.hex();
}

// Writes the form that parse_event reads, so the two must change together.
std::string event_text(const InputEvent& ev) {
  auto at = [&](const char* what) {
    std::string s =
        std::string("mouse ") + what + " " + std::to_string(ev.x) + " " + std::to_string(ev.y);
    // Button 1 is left out, and a line without a button leaves the event's default in parse_event.
    // A move never names its button.
    if (ev.type != Type::MouseMove && ev.button != 1) s += " " + std::to_string(ev.button);
    return s;
  };
  switch (ev.type) {
    case Type::MouseMove:
      return at("move");
    case Type::MouseDown:
      return at("down");
    case Type::MouseUp:
      return at("up");
    case Type::MouseWheel:
      return "wheel " + std::to_string(ev.x) + " " + std::to_string(ev.y) + " " +
             std::to_string(ev.wheel);
    case Type::KeyDown: {
      std::string name = "None";  // never delivered: every key the game knows has a name
      for (const auto& k : key_names)
        if (k.key == ev.key) name = k.name;
      return "press " + name + (ev.shift ? " shift" : "");
    }
    case Type::PadButton: {
      std::string name = "none";
      for (const auto& p : pad_names)
        if (p.pad == ev.pad) name = p.name;
      return "pad " + name;
    }
    case Type::TextInput:
      // The text goes in as it is, spaces included, and must stay last on the line because the
      // reader takes everything after the word.
      return "text " + ev.text;
    case Type::TextEditing:
      return "compose " + ev.text;
    case Type::Quit:
      return "close";
    case Type::None:
      break;
  }
  return "none";
}

std::optional<base::Pad> pad_named(std::string_view name) {
  for (const auto& p : pad_names) {
    const std::string_view n = p.name;
    // The sizes are compared first because std::equal reads as many characters from name as n has.
    // Only the given name is lowered, so "LB" finds "lb" as long as the table stays in lower case.
    if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
          return a == std::tolower(static_cast<unsigned char>(b));
        }))
      return p.pad;
  }
  return std::nullopt;
}

// Must name the same words as the branches of parse_event.
bool is_event_command(std::string_view c) {
  return c == "mouse" || c == "wheel" || c == "press" || c == "pad" || c == "text" ||
         c == "compose" || c == "close" || c == "end";
}

// args holds the words after the command; rest holds the same part unsplit and is used only for
// text and compose, where the spacing counts. Throws std::runtime_error for a line it cannot take.
InputEvent parse_event(const std::string& cmd, const std::vector<std::string>& args,
                       const std::string& rest) {
  InputEvent ev;
  if (cmd == "mouse") {
    if (args.size() != 3 && args.size() != 4)
      throw std::runtime_error("mouse takes move, down or up, x, y and a button");
    const std::string& what = args[0];
    if (what == "move") {
      ev.type = Type::MouseMove;
    } else if (what == "down") {
      ev.type = Type::MouseDown;
    } else if (what == "up") {
      ev.type = Type::MouseUp;
    } else {
      throw std::runtime_error("mouse takes move, down or up, not " + what);
    }
    ev.x = number(args[1]);
    ev.y = number(args[2]);
    if (args.size() == 4) ev.button = number(args[3]);
  } else if (cmd == "wheel") {
    need(cmd, args, 3);
    ev.type = Type::MouseWheel;
    ev.x = number(args[0]);
    ev.y = number(args[1]);
    ev.wheel = number(args[2]);
  } else if (cmd == "press") {
    if (args.empty() || args.size() > 2 || (args.size() == 2 && args[1] != "shift"))
      throw std::runtime_error("press takes a key and, held with it, shift");
    ev.type = Type::KeyDown;
    ev.shift = args.size() == 2;
    bool known = false;
    for (const auto& k : key_names)
      if (args[0] == k.name) {
        ev.key = k.key;
        known = true;
      }
    if (!known) throw std::runtime_error("no key named " + args[0]);
  } else if (cmd == "pad") {
    need(cmd, args, 1);
    const std::optional<base::Pad> p = pad_named(args[0]);
    if (!p)
      throw std::runtime_error("no pad button named " + args[0] +
                               " (a b x y back start up down left right lb rb)");
    ev.type = Type::PadButton;
    ev.pad = *p;
  } else if (cmd == "text" || cmd == "compose") {
    ev.type = cmd == "text" ? Type::TextInput : Type::TextEditing;
    ev.text = rest;
  } else if (cmd == "close" || cmd == "end") {
    need(cmd, args, 0);
    // Both words give the same Quit event; LoopClock::deliver writes "end" for a quit that
    // quit_is_signal reports.
    ev.type = Type::Quit;
  } else {
    throw std::runtime_error("not an input: " + cmd);
  }
  return ev;
}

void Recorder::line(const std::string& text) {
  out_ << text << '\n';
  out_.flush();  // a crash keeps every line written
}

// Without a copy the save line holds only the hash or "none"; with one, the file name follows it.
// read_recording splits the line at spaces.
void Recorder::header(std::uint32_t seed, const std::string& content, const std::string& save,
                      const std::string& save_copy) {
  line("# seirei recording: seirei-script FILE or seirei --replay FILE plays it again");
  line("recording " + std::to_string(seed));
  line("content " + content);
  line("save " + save + (save_copy.empty() ? "" : " " + save_copy));
}

void Recorder::event(std::uint64_t at_ms, const InputEvent& ev) {
  line("at " + std::to_string(at_ms) + " " + event_text(ev));
}

// Writing does not report errors itself. A failed stream stays failed, so one call after many
// lines is enough.
bool Recorder::failed() const {
  return !out_.good();
}

// Errors come out as std::runtime_error with the file's name and line number in front, whichever
// helper threw them.
ReadRecording read_recording(std::istream& in, const std::string& name) {
  ReadRecording r;
  std::string text;
  int number_of_line = 0;
  while (std::getline(in, text)) {
    ++number_of_line;
    // Lines that end in CR LF are read like those that end in LF.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    try {
      std::istringstream words(text);
      std::vector<std::string> args;
      for (std::string w; words >> w;) args.push_back(w);
      if (args.empty() || args[0][0] == '#') continue;
      const std::string cmd = args[0];
      args.erase(args.begin());
      if (cmd == "recording") {
        need(cmd, args, 1);
        // Read with millis rather than number, since an unsigned 32-bit seed can be larger than an
        // int.
        r.seed = static_cast<std::uint32_t>(millis(args[0]));
      } else if (cmd == "content") {
        need(cmd, args, 1);
        r.content = args[0];
      } else if (cmd == "save") {
        if (args.empty() || args.size() > 2)
          throw std::runtime_error("save takes a hash and a file");
        r.save = args[0];
        if (args.size() == 2) r.save_copy = args[1];
      } else if (cmd == "at") {
        if (args.size() < 2) throw std::runtime_error("at takes a time and an input");
        TimedInput t;
        t.at_ms = millis(args[0]);
        const std::string what = args[1];
        // The text of text and compose is the rest of the line after its word.
        std::size_t p = text.find(what, text.find(args[0]) + args[0].size()) + what.size();
        // Drops just the one space after the word: "at 12 text  hi", with two spaces, gives " hi".
        std::string rest = p < text.size() ? text.substr(p + 1) : "";
        t.ev = parse_event(what, std::vector<std::string>(args.begin() + 2, args.end()), rest);
        // Equal times are allowed and keep their order. Going back is refused because the replay
        // looks only at the next input in the list.
        if (!r.inputs.empty() && t.at_ms < r.inputs.back().at_ms)
          throw std::runtime_error("the time goes back");
        r.inputs.push_back(std::move(t));
      } else {
        throw std::runtime_error("not a line of a window's recording: " + cmd);
      }
    } catch (const std::runtime_error& e) {
      throw std::runtime_error(name + ":" + std::to_string(number_of_line) + ": " + e.what());
    }
  }
  return r;
}

// Returns an error text, or "" when out is ready for the header. The save is copied now because
// the session may overwrite it, and a replay has to start from the same one.
std::string open_recording(const fs::path& file, const fs::path& game_dir,
                           const fs::path& save_file, std::ofstream& out, std::string& content,
                           std::string& save, std::string& save_copy) {
  content = content_hash(game_dir);
  save = file_hash(save_file);
  save_copy.clear();
  std::error_code ec;
  if (save != "none") {
    // For run.txt the copy is run.txt.my.dat in the same folder. Only the name is recorded, so the
    // two files can be moved together.
    save_copy = file.filename().string() + ".my.dat";
    fs::copy_file(save_file, fs::path(file).replace_filename(save_copy),
                  fs::copy_options::overwrite_existing, ec);
    if (ec) return "cannot copy the save beside " + file.string() + ": " + ec.message();
  }
  out.open(file, std::ios::binary | std::ios::trunc);
  if (!out) return "cannot write " + file.string();
  return "";
}

// Returns an error text, or "" when r and save_file are ready. Both hashes are checked before a
// folder is made, so a refused replay leaves nothing behind.
std::string open_replay(const fs::path& file, const fs::path& game_dir, ReadRecording& r,
                        fs::path& save_file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return file.string() + ": cannot be opened";
  try {
    r = read_recording(in, file.string());
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  const std::string content = content_hash(game_dir);
  if (content != r.content)
    return file.string() + ": the game's content is not the recording's (" + content + " here, " +
           r.content + " recorded): not played";
  const fs::path start = r.save_copy.empty() ? fs::path() : file.parent_path() / r.save_copy;
  // A copy that has gone missing hashes to "none", which differs from the recorded hash and stops
  // the replay.
  const std::string save = start.empty() ? "none" : file_hash(start);
  if (save != r.save)
    return file.string() + ": the save is not the recording's (" + save + " here, " + r.save +
           " recorded): not played";
  std::string pattern = (fs::temp_directory_path() / "seirei-replay-XXXXXX").string();
  // mkdtemp writes the final name over the X's, so pattern must be a writable string. The replay
  // saves into this new folder and leaves the recording's copy as it was.
  if (!::mkdtemp(pattern.data())) return "cannot make a folder for the replay's save";
  save_file = fs::path(pattern) / "my.dat";
  std::error_code ec;
  // Without a starting save ec stays clear, and the folder begins without a my.dat.
  if (!start.empty()) fs::copy_file(start, save_file, ec);
  if (ec) return "cannot copy " + start.string() + ": " + ec.message();
  return "";
}

// --- LoopClock ---

void LoopClock::replay(std::vector<TimedInput> inputs, int speed) {
  // Played inputs stay in the list and only next_ moves on. The speed is at least 1 because the
  // waits divide by it.
  replay_ = std::move(inputs);
  next_ = 0;
  speed_ = std::max(speed, 1);
}

// Real time since base_, in loop milliseconds: with base_ at 1000, the real clock at 1500 and
// speed 4 it gives 2000. The test keeps the unsigned subtraction from wrapping.
std::uint64_t LoopClock::real_now() {
  const std::uint64_t r = real_.now_ms();
  return (r > base_ ? r - base_ : 0) * static_cast<std::uint64_t>(speed_);
}

void LoopClock::catch_up() {
  // A loop that falls far behind real time (a stall, a suspended machine)
  // goes on from now instead of running every tick it missed at once.
  constexpr std::uint64_t slack_ms = 250;
  const std::uint64_t r = real_now();
  // base_ counts real milliseconds, so the lag is divided by the speed. At speed 1, with clock_ at
  // 1000 and real time at 5000, base_ grows by 4000 and real_now gives 1000 again.
  if (r > clock_ + slack_ms) base_ += (r - clock_) / static_cast<std::uint64_t>(speed_);
}

void LoopClock::delay_ms(int ms) {
  clock_ += static_cast<std::uint64_t>(std::max(ms, 0));
  const std::uint64_t r = real_now();
  // Used to turn loop time into real time, rounded up so the wait is not too short: 10 ms left at
  // speed 4 becomes 3 real ms.
  const auto speed = static_cast<std::uint64_t>(speed_);
  // The real wait absorbs what drawing and the handler took before it, and
  // the time passed without a wait.
  real_.delay_ms(r < clock_ ? static_cast<int>((clock_ - r + speed - 1) / speed) : 0);
  lent_ = 0;
  catch_up();
}

// Moves loop time on at once without waiting. lent_ adds up how far this has put the loop ahead,
// until a delay or a timed wait makes it up.
void LoopClock::pass_ms(int ms) {
  clock_ += static_cast<std::uint64_t>(std::max(ms, 0));
  lent_ += static_cast<std::uint64_t>(std::max(ms, 0));
}

std::uint32_t LoopClock::clock_seed() {
  // Asks the real clock only while no seed is held, so later calls return the same number.
  if (!seed_) seed_ = real_.clock_seed();
  return *seed_;
}

std::optional<InputEvent> LoopClock::deliver(InputEvent ev, std::uint64_t at) {
  // Time moves before the line is written, so the recorded time is the one the game sees while it
  // handles the input. The max keeps it from going back.
  clock_ = std::max(clock_, at);
  if (recorder_ && ev.type == Type::Quit && quit_is_signal && quit_is_signal())
    recorder_->line("at " + std::to_string(clock_) + " end");
  else if (recorder_)
    recorder_->event(clock_, ev);
  catch_up();
  return ev;
}

// Gives the next recorded input if it is due by the loop time until, otherwise nothing once that
// time is reached.
std::optional<InputEvent> LoopClock::take_replayed(std::uint64_t until) {
  const auto speed = static_cast<std::uint64_t>(speed_);
  while (true) {
    const bool due = next_ < replay_.size() && replay_[next_].at_ms <= until;
    // An input whose time has already passed is delivered at the present loop time.
    const std::uint64_t aim = due ? std::max(clock_, replay_[next_].at_ms) : until;
    const std::uint64_t r = real_now();
    // The window stays alive; the player's own input is set aside, but a
    // close still closes.
    const int wait = r < aim ? static_cast<int>((aim - r + speed - 1) / speed) : 0;
    // Waits at most 50 ms at a time. At speed 4, an input 200 loop ms ahead needs 50 real ms.
    if (auto ev = real_.wait_event(std::min(wait, 50)); ev && ev->type == Type::Quit)
      return deliver(*ev, clock_);
    // Input from the player can end the wait early, so the time is measured again before the
    // recorded input is let through.
    if (real_now() < aim) continue;
    if (due) return deliver(replay_[next_++].ev, aim);
    clock_ = until;
    catch_up();
    return std::nullopt;
  }
}

std::optional<InputEvent> LoopClock::wait_event(int timeout_ms) {
  const std::uint64_t until = clock_ + static_cast<std::uint64_t>(std::max(timeout_ms, 0));
  // The list is never emptied by playing, so after its last input the clock stays on this path and
  // live input is still set aside.
  if (!replay_.empty() || next_ > 0) return take_replayed(until);
  // Input is taken at a time after the last look that came back empty.
  auto earliest = [this] { return std::max(clock_, empty_at_ ? *empty_at_ + 1 : 0); };
  auto nothing = [&]() -> std::optional<InputEvent> {
    clock_ = until;
    // A replay hands an input to the first look that reaches its time. If a look up to 1000 found
    // nothing, an input stamped 1000 would reach that look in the replay, so the next one is
    // stamped 1001 or later.
    empty_at_ = until;
    catch_up();
    return std::nullopt;
  };
  if (early_) {
    // The kept input still cannot get a valid time within this look, so it waits for a later one.
    if (earliest() > until) return nothing();
    InputEvent ev = std::move(*early_);
    early_.reset();
    return deliver(std::move(ev), earliest());
  }
  // A look (no timeout) right after time passed without a wait takes what
  // has come and leaves that time to the next wait; a timed wait makes it up.
  const std::uint64_t aim = timeout_ms > 0 ? until : until - std::min(lent_, until);
  // With clock_ at 500 and lent_ at 200, a look aims at real time 300 and usually returns at once,
  // while a timed wait of 50 aims at 550.
  while (true) {
    const std::uint64_t r = real_now();
    const int left = r < aim ? static_cast<int>(aim - r) : 0;
    if (auto ev = real_.wait_event(left)) {
      // Happens when a look ends at the same loop time as the empty one before it: the earliest
      // stamp is then one past until.
      if (earliest() > until) {
        early_ = std::move(*ev);  // taken by the next look that may take it
        return nothing();
      }
      // The check above guarantees that earliest() is not past until, which std::clamp requires of
      // its bounds.
      return deliver(std::move(*ev), std::clamp(real_now(), earliest(), until));
    }
    if (left == 0 || real_now() >= aim) {
      // The timed wait has let real time catch up, so nothing is owed any more; a plain look
      // leaves the debt standing.
      if (timeout_ms > 0) lent_ = 0;
      return nothing();
    }
  }
}

// --- InputTap ---

std::optional<InputEvent> InputTap::wait_event(int timeout_ms) {
  auto ev = in_.wait_event(timeout_ms);
  // The time is read after the wait, so it is the moment the input came and not the start of the
  // wait.
  if (ev) rec_.event(in_.now_ms(), *ev);
  return ev;
}

// --- QuietSave ---

void QuietSave::after_turn(Game& g, std::ostream* err) {
  // Saves only between handlers and with no box in front, so a record that a handler is still
  // changing is not written.
  if (g.loop.quitting() || g.form.handlers_running() > 0 || g.form.modal_root) return;
  const std::uint64_t now = g.sys.now_ms();
  UiState& ui = g.ui;
  // Looked up by name once and kept in UiState, since this runs after every turn.
  if (!ui.start_box) ui.start_box = &g.c("start_box"), ui.open_box = &g.c("open_box");
  if (!ui.map_box) ui.map_box = &g.c("map_box");
  // Closing saves nothing from these: neither does a quiet point.
  if (ui.start_box->visible || ui.open_box->visible) {
    on_map_ = false;
    // Forgets the time, so the interval starts afresh once play begins.
    last_ms_.reset();
    return;
  }
  const bool map = ui.map_box->visible;
  // True only on the turn where the map comes into view, not while it stays there.
  const bool reached = map && !on_map_;
  on_map_ = map;
  if (!last_ms_) last_ms_ = now;
  // Reaching the map saves at once; otherwise every_ms must have passed since the last attempt.
  // The first turn of play only starts that count, because the difference is then zero.
  if (!reached && now - *last_ms_ < every_ms) return;
  // Set before the attempt, so a failing save is not tried again on every turn.
  last_ms_ = now;
  try {
    // An empty path leaves whatever kept_untold already holds.
    if (std::filesystem::path kept = data_save(g); !kept.empty()) g.kept_untold = std::move(kept);
    ++saves;
  } catch (const vcl::HandlerError& e) {
    // The failure is only reported, and play goes on; with a null err it is silent. Exceptions of
    // other types pass through to the caller.
    if (err)
      *err << "seirei: the game could not be saved: " << base::sjis_to_utf8(e.what()) << '\n';
  }
}

// Runs the loop until it quits, with one chance to save after each turn. after_turn tests for
// quitting itself, because the turn before it may have ended the loop.
void run_with_quiet_saves(Game& g, QuietSave& quiet, std::ostream* err) {
  while (!g.loop.quitting()) {
    g.loop.turn(1000);
    quiet.after_turn(g, err);
  }
}

}  // namespace seirei

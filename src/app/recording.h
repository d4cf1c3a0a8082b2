// Record and replay. A recording is a scenario for seirei-script: a header
// (the seed, the content's and the save's hashes) and every input the loop
// took, each with the loop time at which it took it ("at MS ..."). It is
// written a line at a time and flushed, so a crash keeps everything the loop
// had taken.
//
// The one rule that makes a replay exact (docs/architecture.md, "Loop time"):
// the window runs on loop time, which moves only by the loop's own waits, and
// an input is taken by the first look at the queue whose end lies at or after
// its time, never by a look that already came back empty at that time. The
// headless platform takes queued input by the same rule, so a recording
// played there takes each input in the same turn as the window did.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/input.h"
#include "platform/platform.h"

namespace seirei {
class Game;

// --- hashes of what a replay must start from ---

// FNV-1a (64 bits) over the names and bytes of every file of dat/ and cg/
// (never my.dat), in name order: 16 hex digits.
std::string content_hash(const std::filesystem::path& game_dir);
// The same over one file's bytes; "none" when there is no such file.
std::string file_hash(const std::filesystem::path& file);

// --- the lines of a recording ---

// "mouse move 10 20", "press Enter shift", "pad a", "text ミオ", "close": what follows
// "at MS " for one input event.
std::string event_text(const base::InputEvent& ev);
// Reads the words of event_text back (the command and its arguments, the
// text of text and compose as one rest); throws std::runtime_error naming
// what is wrong.
base::InputEvent parse_event(const std::string& command, const std::vector<std::string>& args,
                             const std::string& rest);
// A pad button by its name (a b x y back start up down left right lb rb, any case).
std::optional<base::Pad> pad_named(std::string_view name);
// True for the commands parse_event reads.
bool is_event_command(std::string_view command);

// Writes a recording, a line at a time, flushed after each.
class Recorder {
 public:
  explicit Recorder(std::ostream& out) : out_(out) {}
  void line(const std::string& text);
  // The header of a window session: the clock's seed (window boxes), the
  // content's and the save's hashes; save_copy names the copy of the save
  // beside the recording ("" when there is no save).
  void header(std::uint32_t seed, const std::string& content, const std::string& save,
              const std::string& save_copy);
  void event(std::uint64_t at_ms, const base::InputEvent& ev);
  bool failed() const;

 private:
  std::ostream& out_;
};

// An input and the loop time it was taken at.
struct TimedInput {
  std::uint64_t at_ms = 0;
  base::InputEvent ev;
};

// A recording read back for the window's replay.
struct ReadRecording {
  std::uint32_t seed = 1;
  std::string content, save, save_copy;
  std::vector<TimedInput> inputs;
};
// Throws std::runtime_error "NAME:LINE: what" for a line it cannot read.
ReadRecording read_recording(std::istream& in, const std::string& name);

// The real window on loop time: a platform in front of the real one. Its
// clock moves only by the loop's waits (a delay moves it by exactly its
// milliseconds, a wait by what it waited, up to its timeout); the real waits
// aim at the real time that loop time stands for, so the game keeps real
// speed, and a real stall longer than a moment (a suspended machine) is left
// out of loop time. With a recorder it writes every input the loop takes;
// with a replay it takes the recorded inputs in place of the real ones
// (a real close still closes).
class LoopClock : public platform::Platform {
 public:
  explicit LoopClock(platform::Platform& real) : real_(real) { base_ = real.now_ms(); }

  void record_to(Recorder* r) { recorder_ = r; }
  // True when a quit comes from a signal, not the player: it is recorded as
  // "end" (the save without the farewell box), not "close".
  std::function<bool()> quit_is_signal;
  // Plays inputs instead of the real ones, speed times faster than real time.
  void replay(std::vector<TimedInput> inputs, int speed);
  // The seed the game starts from: the real clock's, asked once (so the
  // recording's header and the game's start-up see the same), or a replay's.
  void set_seed(std::uint32_t seed) { seed_ = seed; }
  bool replay_done() const { return next_ == replay_.size(); }

  std::uint64_t now_ms() override { return clock_; }
  void delay_ms(int ms) override;
  void pass_ms(int ms) override;
  std::optional<base::InputEvent> wait_event(int timeout_ms) override;
  std::uint32_t clock_seed() override;

  bool wants_frames() const override { return real_.wants_frames(); }
  void present(const base::Bitmap& frame) override { real_.present(frame); }
  std::uint32_t* frame_memory() override { return real_.frame_memory(); }
  void before_drawing() override { real_.before_drawing(); }
  bool moves_rows() const override { return real_.moves_rows(); }
  int frame_pace_ms() const override { return real_.frame_pace_ms(); }
  void move_rows(std::span<const platform::RowMove> moves) override { real_.move_rows(moves); }
  void set_caption(std::string_view utf8) override { real_.set_caption(utf8); }
  void set_client_height(int h) override { real_.set_client_height(h); }
  void start_text_input(base::Rect where) override { real_.start_text_input(where); }
  void stop_text_input() override { real_.stop_text_input(); }
  void wave_play(int channel, const std::filesystem::path& file) override {
    real_.wave_play(channel, file);
  }
  void music_play(const std::filesystem::path& file) override { real_.music_play(file); }
  void music_stop() override { real_.music_stop(); }

 private:
  std::uint64_t real_now();  // real time since the start, in loop-time scale
  void catch_up();           // leaves a long real stall out of loop time
  std::optional<base::InputEvent> take_replayed(std::uint64_t until);
  std::optional<base::InputEvent> deliver(base::InputEvent ev, std::uint64_t at);

  platform::Platform& real_;
  Recorder* recorder_ = nullptr;
  std::uint64_t base_ = 0;   // real time at loop time 0
  std::uint64_t clock_ = 0;  // loop time
  std::uint64_t lent_ = 0;   // loop time passed that no real wait has made up yet
  // The end of the last look at the queue that came back empty: input taken
  // later carries a later time.
  std::optional<std::uint64_t> empty_at_;
  std::optional<base::InputEvent> early_;  // real input that came too soon to be taken
  std::vector<TimedInput> replay_;
  std::size_t next_ = 0;
  int speed_ = 1;
  std::optional<std::uint32_t> seed_;
};

// A platform in front of another that writes every input the loop takes
// with the inner platform's time (the headless game and the monkey).
class InputTap : public platform::Platform {
 public:
  InputTap(platform::Platform& inner, Recorder& recorder) : in_(inner), rec_(recorder) {}
  std::uint64_t now_ms() override { return in_.now_ms(); }
  void delay_ms(int ms) override { in_.delay_ms(ms); }
  std::optional<base::InputEvent> wait_event(int timeout_ms) override;
  std::uint32_t clock_seed() override { return in_.clock_seed(); }
  bool wants_frames() const override { return in_.wants_frames(); }
  void present(const base::Bitmap& frame) override { in_.present(frame); }
  std::uint32_t* frame_memory() override { return in_.frame_memory(); }
  void before_drawing() override { in_.before_drawing(); }
  bool moves_rows() const override { return in_.moves_rows(); }
  int frame_pace_ms() const override { return in_.frame_pace_ms(); }
  void move_rows(std::span<const platform::RowMove> moves) override { in_.move_rows(moves); }
  void set_caption(std::string_view utf8) override { in_.set_caption(utf8); }
  void set_client_height(int h) override { in_.set_client_height(h); }
  void start_text_input(base::Rect where) override { in_.start_text_input(where); }
  void stop_text_input() override { in_.stop_text_input(); }
  void wave_play(int channel, const std::filesystem::path& file) override {
    in_.wave_play(channel, file);
  }
  void music_play(const std::filesystem::path& file) override { in_.music_play(file); }
  void music_stop() override { in_.music_stop(); }

 private:
  platform::Platform& in_;
  Recorder& rec_;
};

// --- the window's --record and --replay ---

// Opens the recording (truncated) and copies the save as it is now beside it
// (FILE.my.dat) when there is one; fills what the header says. An error text
// names the file; "" when all is ready.
std::string open_recording(const std::filesystem::path& file, const std::filesystem::path& game_dir,
                           const std::filesystem::path& save_file, std::ofstream& out,
                           std::string& content, std::string& save, std::string& save_copy);
// Reads a recording and checks it against the game's content and its save;
// the replay's save goes to a new folder (save_file is set to it). An error
// text says what does not match; "" when it may be played.
std::string open_replay(const std::filesystem::path& file, const std::filesystem::path& game_dir,
                        ReadRecording& r, std::filesystem::path& save_file);

// --- the save at quiet points ---

// Between the loop's turns (no handler running, no box open), in play only
// (never on the start screen, the name box or the opening): the save that
// closing the window would write, on reaching the world map and every
// five minutes of loop time. No box and no sound; a failure is said on err
// (when given) and tried again at the next quiet point.
class QuietSave {
 public:
  static constexpr std::uint64_t every_ms = 5 * 60 * 1000;
  void after_turn(Game& g, std::ostream* err);
  int saves = 0;

 private:
  bool on_map_ = false;
  std::optional<std::uint64_t> last_ms_;
};

// The window's loop with the quiet saves: turns until the window closes.
void run_with_quiet_saves(Game& g, QuietSave& quiet, std::ostream* err);

}  // namespace seirei

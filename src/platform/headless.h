// The headless backend: a virtual clock, no window, no sound device. It
// records what the game asked for (sounds, music) on the trace, and the
// modal boxes are answered from a queue.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/bitmap.h"
#include "base/modal.h"
#include "base/trace.h"
#include "platform/platform.h"

namespace platform {

class HeadlessPlatform : public Platform {
 public:
  explicit HeadlessPlatform(seirei::Trace* trace = nullptr) : trace_(trace) {}

  std::uint64_t now_ms() override { return clock_; }
  void delay_ms(int ms) override {
    if (ms > 0) clock_ += static_cast<std::uint64_t>(ms);
  }
  std::optional<base::InputEvent> wait_event(int timeout_ms) override;
  std::uint32_t clock_seed() override { return seed; }

  bool wants_frames() const override { return frames_; }
  void present(const base::Bitmap& frame) override;
  std::uint32_t* frame_memory() override { return nullptr; }  // the game keeps its frame
  void before_drawing() override {}
  bool moves_rows() const override { return moves_; }
  int frame_pace_ms() const override { return pace_ms_; }
  void move_rows(std::span<const RowMove> moves) override;
  void set_caption(std::string_view utf8) override { caption = std::string(utf8); }
  void set_client_height(int h) override { client_height = h; }
  void start_text_input(base::Rect) override { text_input = true; }
  void stop_text_input() override { text_input = false; }

  void wave_play(int channel, const std::filesystem::path& file) override;
  void music_play(const std::filesystem::path& file) override;
  void music_stop() override;

  // Input the player makes at virtual time at_ms (in order of time): the loop
  // finds it when it waits for input then, or after a handler's wait.
  void queue_input(std::uint64_t at_ms, base::InputEvent ev);
  bool input_queued() const { return !input_.empty(); }
  // Input is queued for the virtual time now (or before): the loop's next
  // wait takes it at once.
  bool input_due() const { return !input_.empty() && input_.front().first <= clock_; }
  // Where the last wait that found nothing ended (a recording's input comes after it).
  std::optional<std::uint64_t> empty_at() const { return empty_at_; }

  // Keeps every presented frame's copy in last_frame (golden pictures).
  void set_wants_frames(bool on) { frames_ = on; }
  // As a window that keeps its own copy of what it shows and moves rows of
  // it: last_frame is that copy, which a present brings up to date only in
  // the rows whose number changed since, and move_rows moves rectangles of.
  void set_moves_rows(bool on) { moves_ = on; }
  // As a window whose display shows a frame every ms at most.
  void set_frame_pace_ms(int ms) { pace_ms_ = ms; }
  base::Bitmap last_frame;
  int presents = 0;
  int moves = 0;       // rectangles moved by move_rows
  long rows_sent = 0;  // rows a present brought up to date, on such a window

  std::uint32_t seed = 1;  // what clock_seed() gives (a replay sets the window's)
  // Called when the loop waits with nothing queued at all (a replay that has
  // run out of input inside a box); it may throw to end the run.
  std::function<void()> on_dry_wait;

  std::string caption;
  int client_height = 562;
  bool text_input = false;
  std::string music;  // what is playing ("" when stopped)

 private:
  seirei::Trace* trace_;
  std::uint64_t clock_ = 0;
  std::optional<std::uint64_t> empty_at_;
  bool frames_ = false;
  bool moves_ = false;
  int pace_ms_ = 0;
  std::vector<std::uint64_t> shown_rows_;  // the frame's row numbers last_frame holds
  std::deque<std::pair<std::uint64_t, base::InputEvent>> input_;
};

// Modal boxes answered from a queue (Yes/No); message and error boxes
// need no answer. Every box is written to the trace.
class ScriptModal : public base::Modal {
 public:
  explicit ScriptModal(seirei::Trace* trace = nullptr) : trace_(trace) {}
  void message(std::string_view sjis) override;
  bool confirm(std::string_view sjis) override;
  void error(std::string_view sjis) override;

  std::deque<bool> answers;
  std::function<void(bool)> on_answer;  // each answer as a box takes it (a recording)
  int boxes = 0;
  std::string last_error;  // UTF-8

 private:
  seirei::Trace* trace_;
};

// A Yes/No box came with no answer queued.
struct NoAnswerError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace platform

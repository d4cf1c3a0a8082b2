// The one door to the operating system: clock and sleep, the window's
// frame, input, wave channels and music. The SDL backend plays for real;
// the headless backend keeps a virtual clock and records what was asked.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/bitmap.h"
#include "base/input.h"

namespace platform {

// A band of what the window shows moved within it: the rectangle `to` takes
// the pixels of the same columns from row from_y down (design pixels).
struct RowMove {
  base::Rect to;
  int from_y = 0;
  friend bool operator==(const RowMove&, const RowMove&) = default;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // --- time ---
  virtual std::uint64_t now_ms() = 0;
  // Waits ms milliseconds. Keeps the OS window alive but dispatches no input:
  // events made meanwhile stay queued for later (the loop then takes them
  // with wait_event(0), to note what each press fell on).
  virtual void delay_ms(int ms) = 0;
  // Lets ms of loop time pass when nothing would show meanwhile (a frame put
  // off past them): a clock that stands for real time may leave them to the
  // next wait, which makes them up, so the window wakes once for both. The
  // loop's clock moves exactly as with delay_ms.
  virtual void pass_ms(int ms) { delay_ms(ms); }
  // Next input event, waiting at most timeout_ms (0 = poll); nullopt on timeout.
  // The loop asks for long waits when nothing on screen moves (up to a
  // second): the wait should sleep in the OS the whole time, waking only for
  // input, a quit (window closed, SIGTERM) or the sound's own needs.
  virtual std::optional<base::InputEvent> wait_event(int timeout_ms) = 0;
  // Seed for the random generator, from the clock.
  virtual std::uint32_t clock_seed() = 0;

  // --- video ---
  // False on the headless backend unless a test asks for pictures: then the
  // game skips rendering frames nobody sees.
  virtual bool wants_frames() const = 0;
  virtual void present(const base::Bitmap& frame) = 0;
  // Memory the game may draw its frame in, base::design_width ×
  // base::design_height pixels one row after another, there as long as the
  // platform is: a frame drawn there is shown without a copy. Null: the game
  // keeps a frame of its own.
  virtual std::uint32_t* frame_memory() = 0;
  // Returns once the window no longer reads frame_memory(): the game calls
  // it before drawing there.
  virtual void before_drawing() = 0;
  // True when the window keeps its own copy of what it shows and can move
  // rectangles of it (move_rows). The game then sends a picture's rows that
  // only moved as moves, not as pixels; its frame keeps the pixels that were
  // there until it next draws, when it draws those rows again first.
  virtual bool moves_rows() const = 0;
  // The least time between two frames worth drawing while the game works
  // (a message typing, a scroll): a window shows no more frames than its
  // display's refresh, so the ones between are never seen. 0: every repaint
  // draws (the headless backend, whose tests look at every frame).
  virtual int frame_pace_ms() const = 0;
  // Moves rectangles of what the window shows, one after another, ahead of
  // the next present (which shows them).
  virtual void move_rows(std::span<const RowMove> moves) = 0;
  virtual void set_caption(std::string_view utf8) = 0;
  // Visible client height in design pixels (the form's outer height 412 leaves 380).
  virtual void set_client_height(int h) = 0;
  // Text input (input method) on while an edit box has focus; rect in design pixels.
  virtual void start_text_input(base::Rect where) = 0;
  virtual void stop_text_input() = 0;

  // --- sound ---
  // Plays a wave file on channel 0..2, queued behind that channel's earlier sounds.
  // Failures are silent.
  virtual void wave_play(int channel, const std::filesystem::path& file) = 0;
  // Starts looping MIDI music (replacing any), or stops it. Failures are silent.
  virtual void music_play(const std::filesystem::path& file) = 0;
  virtual void music_stop() = 0;
};

}  // namespace platform

// The real window's input: SDL's events fetched without spinning (on X11 the
// idle loop sleeps on the display connection itself), translated into the
// game's input events in design pixels (mouse and touch through the video's
// view), the game controllers (opened as they are plugged in) and the input
// method's text input.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "base/input.h"
#include "platform/sdl_video.h"

namespace platform {

// Wakes the loop from any thread (the mixer's callback, the music's worker):
// queues the wake-up event and rouses the X wait. Does nothing while no
// SdlInput exists.
void wake_loop();

// The session ends without a player: SIGTERM, SIGINT or SIGHUP came (a
// stop, Ctrl+C, a logout or a closed terminal). The signal's number, 0 for none.
int ending_signal();

// Called, on the main thread, when the X connection is lost (the display
// server gone), just before the process ends: the last moment to save.
void on_display_lost(void (*save)(void*), void* data);

class SdlInput {
 public:
  // Mouse positions are mapped through the video's view; its X connection,
  // when there is one, is what the idle wait sleeps on. Turns text input off.
  explicit SdlInput(const SdlVideo& video);
  ~SdlInput();
  SdlInput(const SdlInput&) = delete;
  SdlInput& operator=(const SdlInput&) = delete;

  // The next SDL event, waiting in the OS until `end` (SDL_GetTicks64's
  // clock) at the latest; nullopt when none came by then.
  // A signal that ends the session cuts the wait short until ending_told().
  std::optional<SDL_Event> wait(std::uint64_t end);
  void ending_told() { ending_told_ = true; }
  // Pumps SDL's events and hands over, one a call, those that belong to the
  // backend itself (window events, wake-ups) while input stays queued: for
  // waits that dispatch no input.
  void pump();
  bool next_own(SDL_Event& e);
  // Sleeps up to ms for such a wait, on the X connection as the loop's wait
  // does: true when a pump is due (something came to read, or it is time).
  bool doze(int ms);
  bool is_wake(const SDL_Event& e) const { return e.type == wake_event_; }

  // The game's event for an SDL one; nullopt for what the game does not see.
  // A touch makes two (the mouse moves there, then presses): the second
  // waits in take_pending.
  std::optional<base::InputEvent> translate(const SDL_Event& e);
  std::optional<base::InputEvent> take_pending();
  bool text_input() const { return text_input_; }

  void start_text_input(base::Rect where);  // rect in design pixels
  void stop_text_input();
  // Places the input method's window again after the picture moved.
  void place_text_input();

 private:
  // queued_counts: events already in SDL's queue end the wait (input held
  // during a doze stays queued, so there they do not).
  bool quiet_wait(int timeout_ms, bool queued_counts = true);
  bool sleep_on_x(int ms);
  void mouse_at(int wx, int wy, base::InputEvent& ev);  // window pixels to design pixels
  std::optional<base::InputEvent> pad_event(const SDL_Event& e);

  const SdlVideo& video_;
  Uint32 wake_event_ = static_cast<Uint32>(-1);
  bool ending_told_ = false;
  bool composing_ = false;  // the input method holds a composition
  int mouse_x_ = 0, mouse_y_ = 0;
  base::Rect text_rect_{};
  bool text_input_ = false;
  std::uint64_t last_pump_ = 0;  // when SDL's events were last pumped
  std::deque<base::InputEvent> pending_;
  SDL_FingerID finger_ = 0;  // the one finger taken as the mouse, while it is down
  bool finger_down_ = false;
  std::vector<ControllerPtr> pads_;
  // The input devices SDL holds open for them, polled beside the X
  // connection so that a press wakes the quiet wait at once.
  std::vector<int> pad_fds_;
  void find_pad_fds();
  int stick_x_ = 0, stick_y_ = 0;  // the left stick: -1, 0, 1 once past the dead zone
};

}  // namespace platform

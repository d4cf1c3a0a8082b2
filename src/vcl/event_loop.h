// Timers and the loop between handlers. Handlers run to completion; a wait
// inside one (sleep_ms) repaints and blocks, and timer ticks missed meanwhile
// are dropped rather than caught up.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/platform.h"
#include "base/bitmap.h"
#include "vcl/form.h"

namespace vcl {

class EventLoop {
 public:
  // Binds form.on_focus_change to the platform's text input.
  EventLoop(platform::Platform& sys, Form& form);

  // Renders the tree (when the platform wants frames) and presents it; an
  // unchanged tree is left as it is on screen.
  void repaint();
  // repaint(), then wait ms on the platform clock. No input, no timers.
  void sleep_ms(int ms);

  // Fires every enabled timer that is due at the platform clock, once each;
  // a timer late by more than its interval is rescheduled from now.
  void fire_due_timers();
  // Milliseconds until the next enabled timer is due (capped at cap_ms).
  int ms_until_next_timer(int cap_ms) const;

  // The real loop: timers, repaint when the tree changed, input; returns when
  // a quit event was accepted by on_quit (true closes).
  void run();
  // A nested loop for modal boxes: runs timers and input until done() is true.
  void run_until(const std::function<bool()>& done);

  // Virtual clock (headless): advances ms, firing timers as they fall due.
  void advance(int ms);

  std::function<bool()> on_quit;  // FormClose; true lets the window close

  Bitmap& frame() { return frame_; }
  std::uint64_t last_signature() const { return drawn_signature_; }
  // How many times the tree was actually rendered (repaints of an unchanged tree skip it).
  std::uint64_t renders() const { return renders_; }
  // True once a quit was accepted: run() and every nested loop return.
  bool quitting() const { return quit_; }
  // A quit (window closed, SIGTERM) came while a box was open: the boxes
  // give their default answers so the handler can end and the quit be heard.
  bool quit_pending() const { return pending_quit_; }

 private:
  void step(int max_wait_ms);  // one turn of the loop
  void arm_timers();           // starts the count of timers that became enabled
  void handle_quit();

  platform::Platform& sys_;
  Form& form_;
  Bitmap frame_;
  std::uint64_t drawn_signature_ = 0;
  std::uint64_t renders_ = 0;
  bool quit_ = false;
  bool pending_quit_ = false;  // a quit that came while a box was open
  int depth_ = 0;              // nested loops (modal boxes) running
};

}  // namespace vcl

// Timers and the loop between handlers. Handlers run to completion; a wait
// inside one (sleep_ms) repaints and blocks, and timer ticks missed meanwhile
// are dropped rather than caught up.
//
// An idle window costs next to nothing: a quiet timer (see
// Timer::on_quiet_timer) whose last run changed nothing is skipped while the
// form is not touched, and the loop sleeps until a timer that can change
// something is due or input comes. Every timer stays on its own grid while
// skipped, so the next run that matters falls when it would have.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "base/bitmap.h"
#include "platform/platform.h"
#include "vcl/form.h"
#include "vcl/render.h"

namespace vcl {

class EventLoop {
 public:
  // Binds form.on_focus_change to the platform's text input.
  EventLoop(platform::Platform& sys, Form& form);

  // Renders the tree (when the platform wants frames) and presents it; an
  // unchanged tree is left as it is on screen.
  void repaint();
  // repaint(), then wait ms on the platform clock. No timers run and no input
  // is handled; input that comes meanwhile is held, with the control it fell
  // on, for the loop to handle after the handler.
  //
  // This repaint and the loop's own keep to the platform's frame pace
  // (Platform::frame_pace_ms): one that comes sooner after the last frame
  // drawn is put off, and drawn when the pace has passed: by the sleep it
  // falls in, by the next repaint, or by the loop's wait, which ends then.
  void sleep_ms(int ms);

  // Fires every enabled timer that is due at the platform clock, once each;
  // a timer late by more than its interval is rescheduled from now.
  void fire_due_timers();

  // The real loop: timers, repaint when the tree changed, input; returns when
  // a quit event was accepted by on_quit (true closes).
  void run();
  // One turn of run(): a quit waiting for a box to close, or the timers due,
  // a repaint and one input event (waiting at most max_wait_ms for it). True
  // when it handled input. Every input, the window's or the headless game's,
  // goes through here.
  bool turn(int max_wait_ms);
  // Input taken while a handler waited, not yet handled.
  bool holds_input() const { return !held_.empty(); }
  // A nested loop for modal boxes: runs timers and input until done() is true.
  // The handler that opened the box may have changed anything: the form
  // counts as touched.
  void run_until(const std::function<bool()>& done);

  // Virtual clock (headless): advances ms, firing timers and handling the
  // platform's input as they fall due. The caller (a test, a script) may have
  // changed anything since the loop last ran: the form counts as touched.
  void advance(int ms);

  std::function<bool()> on_quit;  // FormClose; true lets the window close

  // Off: every timer runs at every tick, as on the form (tests compare both).
  bool skip_idle_runs = true;
  // On: every repaint draws the whole tree, not only what changed (tests
  // compare both).
  bool full_repaints = false;

  struct Stats {
    std::uint64_t runs = 0;     // timer handlers run
    std::uint64_t skipped = 0;  // ticks of quiet timers skipped
    std::uint64_t waits = 0;    // times the loop waited on the platform
  };
  const Stats& stats() const { return stats_; }

  Bitmap& frame() { return frame_; }
  // How many times the tree was actually drawn (repaints of an unchanged tree skip it).
  std::uint64_t renders() const { return renders_; }
  // True once a quit was accepted: run() and every nested loop return.
  bool quitting() const { return quit_; }
  // A quit (window closed, SIGTERM) came while a box was open: the boxes
  // give their default answers so the handler can end and the quit be heard.
  bool quit_pending() const { return pending_quit_; }

 private:
  // Input that came while a handler waited, with the control under the mouse then.
  struct Held {
    InputEvent ev;
    const Control* under = nullptr;
  };

  bool step(int max_wait_ms);  // timers, repaint, one input event; true when it handled one
  void arm_timers();           // starts the count of timers that became enabled
  void handle_quit();
  void handle(const InputEvent& ev, const Held* held);
  bool handle_held();    // handles the oldest held input; false when none is held
  void idle_repaint();   // repaint() unless nothing ran since the last one
  void paced_repaint();  // repaint(), or puts it off (frame_owed_) until frame_due()
  // When the next frame may be drawn, if the platform paces them.
  std::optional<std::uint64_t> frame_due() const;
  // How the loop sleeps through a timer, if it does.
  enum class Doze { awake, skips, owes };
  Doze doze(const Timer& t) const;
  // Milliseconds until the next timer the loop must wake for (at most cap_ms).
  int plan_wait(int cap_ms) const;
  // After a wait: the ticks of the timers slept through move on their grid.
  void wake(std::uint64_t now);
  void pay_owed();  // runs the unseen ticks slept through
  std::optional<InputEvent> wait(int ms, int at_least_ms);

  platform::Platform& sys_;
  Form& form_;
  Bitmap frame_;
  Repainter repainter_;
  std::uint64_t renders_ = 0;
  bool quit_ = false;
  bool pending_quit_ = false;  // a quit that came while a box was open
  int depth_ = 0;              // nested loops (modal boxes) running
  std::deque<Held> held_;
  bool owed_ = false;  // some timer has unseen ticks to run
  bool painted_ = false;
  bool frame_owed_ = false;                // a repaint was put off until frame_due()
  std::optional<std::uint64_t> drawn_at_;  // when the last frame was drawn
  std::uint64_t painted_touches_ = 0;      // the form's touches() at the last idle repaint
  std::uint64_t painted_drawings_ = 0;     // and its drawings()
  Stats stats_;
};

}  // namespace vcl

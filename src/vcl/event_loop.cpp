#include "vcl/event_loop.h"

#include <algorithm>

#include "vcl/render.h"

namespace vcl {
namespace {

// Timers with no interval never fire, as on the platform they stand in for.
bool can_fire(const Timer& t) {
  return t.enabled && t.interval > 0 && t.on_timer;
}

}  // namespace

EventLoop::EventLoop(platform::Platform& sys, Form& form) : sys_(sys), form_(form) {
  // The input method is on only while an edit box has the focus, with its
  // window placed at that box.
  form_.on_focus_change = [this](Control* c) {
    if (c) {
      sys_.start_text_input(Form::screen_rect(*c));
    } else {
      sys_.stop_text_input();
    }
  };
}

void EventLoop::arm_timers() {
  const std::uint64_t now = sys_.now_ms();
  for (Timer& t : form_.timers()) {
    if (!t.enabled || t.interval <= 0) {
      t.running = false;
    } else if (!t.running) {
      t.running = true;  // counts from the moment it is seen enabled
      t.next_due = now + static_cast<std::uint64_t>(t.interval);
    }
  }
}

void EventLoop::repaint() {
  arm_timers();
  form_.apply_layout();
  if (!sys_.wants_frames()) return;
  const std::uint64_t sig = form_.signature();
  // An unchanged tree is neither drawn nor shown again: the platform keeps
  // the last frame on screen (and redraws it itself when the window needs it).
  if (sig == drawn_signature_ && !frame_.empty()) return;
  render(form_, frame_);
  drawn_signature_ = sig;
  ++renders_;
  sys_.present(frame_);
}

void EventLoop::sleep_ms(int ms) {
  repaint();
  if (ms > 0) sys_.delay_ms(ms);
}

void EventLoop::fire_due_timers() {
  arm_timers();
  const std::uint64_t now = sys_.now_ms();
  auto& timers = form_.timers();
  // By index: a handler may add timers, which may move the vector.
  for (std::size_t i = 0; i < timers.size(); ++i) {
    Timer& t = timers[i];
    if (!t.running || t.firing || !can_fire(t) || now < t.next_due) continue;
    const auto interval = static_cast<std::uint64_t>(t.interval);
    // Ticks missed while the loop was blocked are dropped, not caught up.
    t.next_due = now - t.next_due >= interval ? now + interval : t.next_due + interval;
    t.firing = true;
    auto handler = t.on_timer;
    form_.invoke(handler);
    form_.timers()[i].firing = false;
  }
}

int EventLoop::ms_until_next_timer(int cap_ms) const {
  const std::uint64_t now = sys_.now_ms();
  std::uint64_t best = static_cast<std::uint64_t>(std::max(cap_ms, 0));
  for (const Timer& t : form_.timers()) {
    if (!can_fire(t) || t.firing) continue;
    std::uint64_t due = t.running ? t.next_due : now + static_cast<std::uint64_t>(t.interval);
    best = std::min(best, due > now ? due - now : 0);
  }
  return static_cast<int>(best);
}

void EventLoop::step(int max_wait_ms) {
  fire_due_timers();
  if (quit_) return;
  repaint();
  int wait = ms_until_next_timer(max_wait_ms);
  auto ev = sys_.wait_event(wait);
  if (!ev) return;
  if (ev->type == InputEvent::Type::Quit) {
    if (depth_ > 0) {
      pending_quit_ = true;  // answered when the box in front has closed
    } else {
      handle_quit();
    }
    return;
  }
  form_.apply_layout();
  form_.dispatch(*ev);
}

void EventLoop::handle_quit() {
  pending_quit_ = false;
  bool close = true;
  if (on_quit) {
    ++depth_;  // closing may ask something in a box; a second quit waits for it
    close = on_quit();
    --depth_;
  }
  if (close) quit_ = true;
}

void EventLoop::run() {
  while (!quit_) {
    if (pending_quit_) {
      handle_quit();
      continue;
    }
    step(1000);
  }
}

void EventLoop::run_until(const std::function<bool()>& done) {
  ++depth_;
  while (!done() && !quit_) step(1000);
  --depth_;
}

void EventLoop::advance(int ms) {
  if (ms <= 0) return;
  const std::uint64_t end = sys_.now_ms() + static_cast<std::uint64_t>(ms);
  // Each turn either moves the clock or fires a timer whose next tick lies ahead,
  // so the loop ends.
  while (sys_.now_ms() < end) {
    fire_due_timers();
    const std::uint64_t now = sys_.now_ms();
    if (now >= end) break;
    int wait = ms_until_next_timer(static_cast<int>(std::min<std::uint64_t>(end - now, 1 << 30)));
    sys_.delay_ms(std::max(wait, 1));
  }
  fire_due_timers();
}

}  // namespace vcl

#include "vcl/event_loop.h"

#include <algorithm>

#include "vcl/render.h"

namespace vcl {
namespace {

// Timers with no interval never fire, as on the platform they stand in for.
bool can_fire(const Timer& t) {
  return t.enabled && t.interval > 0 && t.bound();
}

bool is_mouse_press(const InputEvent& ev) {
  return ev.type == InputEvent::Type::MouseDown;
}

}  // namespace

EventLoop::EventLoop(platform::Platform& sys, Form& form) : sys_(sys), form_(form) {
  repainter_.before_drawing = [this] { sys_.before_drawing(); };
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
      t.quiet_since.reset();
    } else if (!t.running) {
      t.running = true;  // counts from the moment it is seen enabled
      t.next_due = now + static_cast<std::uint64_t>(t.interval);
      t.quiet_since.reset();
    }
  }
}

void EventLoop::repaint() {
  arm_timers();
  form_.apply_layout();
  frame_owed_ = false;
  if (!sys_.wants_frames()) return;
  // The frame is drawn where the window shows it from, when the platform
  // lends the memory; then only after the window has let go of it.
  if (frame_.empty()) {
    if (std::uint32_t* m = sys_.frame_memory())
      frame_ = Bitmap::over(m, Form::design_width, Form::design_height);
  }
  // An unchanged tree is neither drawn nor shown again: the platform keeps
  // the last frame on screen (and redraws it itself when the window needs it).
  if (!repainter_.repaint(form_, frame_, full_repaints, sys_.moves_rows())) return;
  drawn_at_ = sys_.now_ms();
  if (repainter_.moves().empty()) {
    ++renders_;
  } else {
    sys_.move_rows(repainter_.moves());  // a scroll the window makes itself
  }
  sys_.present(frame_);
  // A window that gave up its own copy (an X error) shows the frame, which
  // must then hold the rows that were only moved there.
  if (repainter_.frame_behind() && !sys_.moves_rows() && repainter_.repaint(form_, frame_)) {
    ++renders_;
    sys_.present(frame_);
  }
}

std::optional<std::uint64_t> EventLoop::frame_due() const {
  const int pace = sys_.frame_pace_ms();
  if (pace <= 0 || !drawn_at_) return std::nullopt;
  return *drawn_at_ + static_cast<std::uint64_t>(pace);
}

void EventLoop::paced_repaint() {
  if (const auto due = frame_due(); due && sys_.now_ms() < *due) {
    // What a repaint does besides drawing still happens now.
    arm_timers();
    form_.apply_layout();
    frame_owed_ = true;
    return;
  }
  repaint();
}

void EventLoop::idle_repaint() {
  // Between handlers the tree changes only when a handler ran or input was
  // routed; inside a handler or a box, game code may have written anything.
  if (!frame_owed_ && painted_ && depth_ == 0 && form_.handlers_running() == 0 &&
      form_.touches() == painted_touches_ && form_.drawings() == painted_drawings_)
    return;
  paced_repaint();
  painted_ = true;
  painted_touches_ = form_.touches();
  painted_drawings_ = form_.drawings();
}

void EventLoop::sleep_ms(int ms) {
  paced_repaint();
  if (ms <= 0) return;
  const std::uint64_t end = sys_.now_ms() + static_cast<std::uint64_t>(ms);
  // A frame put off that falls due before the sleep ends is drawn then; one
  // due at its end waits for what the handler draws next.
  if (const auto due = frame_due(); frame_owed_ && due && *due < end) {
    const std::uint64_t now = sys_.now_ms();
    if (*due > now) sys_.delay_ms(static_cast<int>(*due - now));
    repaint();
  }
  // A frame put off past the end shows nothing new meanwhile: the window
  // need not wake for this sleep (a message's steps between two frames).
  if (const std::uint64_t now = sys_.now_ms(); now < end) {
    const auto due = frame_due();
    if (frame_owed_ && due && *due >= end) {
      sys_.pass_ms(static_cast<int>(end - now));
    } else {
      sys_.delay_ms(static_cast<int>(end - now));
    }
  }
  // Input that came meanwhile is taken from the platform but not handled:
  // each press is remembered with the control under it on the screen shown.
  while (auto ev = sys_.wait_event(0)) {
    Held h{*ev, nullptr};
    if (is_mouse_press(*ev)) h.under = form_.hit_test(ev->x, ev->y);
    held_.push_back(std::move(h));
  }
}

EventLoop::Doze EventLoop::doze(const Timer& t) const {
  if (!skip_idle_runs || !t.running) return Doze::awake;
  if (t.unseen && t.unseen()) return Doze::owes;
  if (t.on_quiet_timer && t.quiet_since == form_.touches()) return Doze::skips;
  return Doze::awake;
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
    const Doze how = doze(t);
    if (how == Doze::owes) {
      ++t.owed;  // runs, with the others owed, before anything else does
      owed_ = true;
      continue;
    }
    if (how == Doze::skips) {
      ++stats_.skipped;  // nothing changed since its last run changed nothing
      continue;
    }
    if (owed_) {
      pay_owed();  // ticks slept through run first, in their order
      // They may have stopped this timer, or added timers and moved it.
      if (!can_fire(timers[i]) || timers[i].firing) continue;
    }
    Timer& r = timers[i];
    r.firing = true;
    ++stats_.runs;
    if (r.on_quiet_timer) {
      auto handler = r.on_quiet_timer;
      const std::uint64_t clock = sys_.now_ms();
      bool changed = form_.invoke_quiet(handler);
      // A run that waited (a message typed, a box) did something even if it says not.
      if (!changed && sys_.now_ms() != clock) {
        form_.touch();
        changed = true;
      }
      Timer& after = form_.timers()[i];
      after.firing = false;
      after.quiet_since = changed ? std::nullopt : std::optional(form_.touches());
    } else if (r.on_drawing_timer) {
      auto handler = r.on_drawing_timer;
      const std::uint64_t clock = sys_.now_ms(), touches = form_.touches();
      form_.invoke_drawing(handler);
      // A run that waited may have let anything happen meanwhile.
      if (sys_.now_ms() != clock && form_.touches() == touches) form_.touch();
      form_.timers()[i].firing = false;
    } else {
      auto handler = r.on_timer;
      form_.invoke(handler);
      form_.timers()[i].firing = false;
    }
  }
}

void EventLoop::pay_owed() {
  owed_ = false;
  auto& timers = form_.timers();
  for (std::size_t i = 0; i < timers.size(); ++i) {
    while (timers[i].owed > 0) {
      Timer& t = timers[i];
      --t.owed;
      if (!can_fire(t) || t.firing || !(t.on_timer || t.on_drawing_timer)) {
        t.owed = 0;
        break;
      }
      t.firing = true;
      ++stats_.runs;
      if (t.on_drawing_timer) {
        auto handler = t.on_drawing_timer;
        form_.invoke_drawing(handler);
      } else {
        auto handler = t.on_timer;
        form_.invoke(handler);
      }
      form_.timers()[i].firing = false;
    }
  }
}

int EventLoop::plan_wait(int cap_ms) const {
  const std::uint64_t now = sys_.now_ms();
  std::uint64_t best = static_cast<std::uint64_t>(std::max(cap_ms, 0));
  for (const Timer& t : form_.timers()) {
    if (!can_fire(t) || t.firing || doze(t) != Doze::awake) continue;
    std::uint64_t due = t.running ? t.next_due : now + static_cast<std::uint64_t>(t.interval);
    best = std::min(best, due > now ? due - now : 0);
  }
  return static_cast<int>(best);
}

void EventLoop::wake(std::uint64_t now) {
  // Nothing ran during the wait, so each timer dozes as plan_wait saw it.
  for (Timer& t : form_.timers()) {
    if (!can_fire(t) || t.firing || t.next_due >= now) continue;
    const Doze how = doze(t);
    if (how == Doze::awake) continue;
    // Every tick before now would have run on its grid; one due right now
    // runs (or is skipped) in its turn among the others.
    const auto interval = static_cast<std::uint64_t>(t.interval);
    const std::uint64_t ticks = (now - t.next_due + interval - 1) / interval;
    t.next_due += ticks * interval;
    if (how == Doze::owes) {
      t.owed += ticks;
      owed_ = true;
    } else {
      stats_.skipped += ticks;
    }
  }
}

std::optional<InputEvent> EventLoop::wait(int ms, int at_least_ms) {
  int wait_ms = plan_wait(ms);
  // A frame put off ends the wait when it falls due (the virtual clock's
  // waits still move it on by at_least_ms).
  if (const auto due = frame_due(); frame_owed_ && due) {
    const std::uint64_t now = sys_.now_ms();
    wait_ms = std::min(wait_ms, static_cast<int>(*due > now ? *due - now : 0));
  }
  wait_ms = std::max(wait_ms, at_least_ms);
  ++stats_.waits;
  auto ev = sys_.wait_event(wait_ms);
  wake(sys_.now_ms());
  return ev;
}

void EventLoop::handle(const InputEvent& ev, const Held* held) {
  if (ev.type == InputEvent::Type::Quit) {
    if (depth_ > 0) {
      pending_quit_ = true;  // answered when the box in front has closed
    } else {
      handle_quit();
    }
    return;
  }
  if (owed_) pay_owed();
  form_.apply_layout();
  // A press made while a handler ran counts only if it still falls on the
  // control it fell on then, showing and enabled: a second click on a button
  // must not land on whatever the first one put in its place.
  if (held && is_mouse_press(ev) && form_.hit_test(ev.x, ev.y) != held->under) return;
  form_.dispatch(ev);
}

bool EventLoop::handle_held() {
  if (held_.empty()) return false;
  Held h = std::move(held_.front());
  held_.pop_front();
  handle(h.ev, &h);
  return true;
}

bool EventLoop::step(int max_wait_ms) {
  fire_due_timers();
  if (quit_) return false;
  idle_repaint();
  if (handle_held()) return true;
  auto ev = wait(max_wait_ms, 0);
  if (ev) handle(*ev, nullptr);
  return ev.has_value();
}

void EventLoop::handle_quit() {
  pending_quit_ = false;
  bool close = true;
  if (on_quit) {
    ++depth_;  // closing may ask something in a box; a second quit waits for it
    if (owed_) pay_owed();
    form_.touch();
    close = on_quit();
    --depth_;
  }
  if (close) quit_ = true;
}

void EventLoop::run() {
  while (!quit_) turn(1000);
}

bool EventLoop::turn(int max_wait_ms) {
  if (pending_quit_) {
    handle_quit();
    return true;
  }
  return step(max_wait_ms);
}

void EventLoop::run_until(const std::function<bool()>& done) {
  form_.touch();
  ++depth_;
  while (!done() && !quit_) step(1000);
  --depth_;
}

void EventLoop::advance(int ms) {
  if (ms <= 0) return;
  form_.touch();
  const std::uint64_t end = sys_.now_ms() + static_cast<std::uint64_t>(ms);
  // Each turn moves the clock, fires a timer whose next tick lies ahead or
  // handles one input event, so the loop ends.
  while (true) {
    fire_due_timers();
    if (handle_held()) continue;
    const std::uint64_t now = sys_.now_ms();
    if (now >= end) break;
    const int cap = static_cast<int>(std::min<std::uint64_t>(end - now, 1 << 30));
    auto ev = wait(cap, 1);
    if (ev) handle(*ev, nullptr);
  }
  // What the caller reads next is as if every tick had run on time.
  if (owed_) pay_owed();
}

}  // namespace vcl

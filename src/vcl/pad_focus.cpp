/*
 * Turns controller buttons into the key events a keyboard would send, and holds the searches and
 * list stepping for use without a mouse. Form::dispatch_pad hands its KeyDown events to dispatch,
 * so pad and keyboard share one path; only A with nothing focused and Start act directly. The
 * other functions keep no state between calls and work on the controls passed in.
 */
#include "vcl/pad_focus.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "vcl/fonts.h"
#include "vcl/render.h"

namespace vcl {

Control* nearest_toward(const std::vector<Control*>& order, const Control& from, int dx, int dy) {
  const Rect f = Form::screen_rect(from);
  // Doubling keeps the half pixel of an odd size: x 10 and w 5 give 25, for 12.5.
  const long long fx = 2LL * f.x + f.w, fy = 2LL * f.y + f.h;  // middles, doubled
  Control* best = nullptr;
  long long best_score = std::numeric_limits<long long>::max();
  bool best_in_cone = false;
  for (Control* c : order) {
    if (c == &from) continue;
    const Rect r = Form::screen_rect(*c);
    const long long cx = 2LL * r.x + r.w - fx, cy = 2LL * r.y + r.h - fy;
    const long long along = cx * dx + cy * dy;
    if (along <= 0) continue;
    const long long across = std::llabs(cx * dy) + std::llabs(cy * dx);
    const bool in_cone = across <= along;
    // Off to the side counts double: the control straight ahead wins over a
    // nearer one far to the side.
    const long long score = along + 2 * across;
    // Being in the cone outranks any score, and on equal scores the earlier control in order
    // stays. Going right, offsets (40, 30) score 40 + 2 * 30 = 100 and lose to (90, 0) with 90.
    if ((in_cone && !best_in_cone) || (in_cone == best_in_cone && score < best_score)) {
      best = c;
      best_score = score;
      best_in_cone = in_cone;
    }
  }
  return best;
}

bool step_list(Form& form, Control& list, int by) {
  const int n = static_cast<int>(list.items.size());
  if (n == 0) return false;
  // With nothing selected, stepping down enters at the first line and stepping up at the last.
  const int line =
      std::clamp(list.item_index < 0 ? (by > 0 ? 0 : n - 1) : list.item_index + by, 0, n - 1);
  if (line != list.item_index) {
    list.item_index = line;
    form.invoke(list.on_click);
  }
  form.apply_layout();  // scrolled to the line
  if (list.on_mouse_down) {
    const int lh = fonts().line_height(list.font);
    const int y = 2 + (list.item_index - list.top_index) * lh + lh / 2;
    auto handler = list.on_mouse_down;
    form.invoke([&] { handler(list.width / 2, y); });
  }
  return true;
}

Control* cancel_button(const std::vector<Control*>& order) {
  // Searched from the back, so the last of several wins.
  for (auto it = order.rbegin(); it != order.rend(); ++it)
    if ((*it)->cancel) return *it;
  return nullptr;
}

void Form::dispatch_pad(Pad button) {
  touch();
  focus_cues_ = true;  // the dotted focus shows as soon as the pad is used
  auto key = [&](Key k) {
    InputEvent ev;
    ev.type = InputEvent::Type::KeyDown;
    ev.key = k;
    dispatch(ev);
  };
  switch (button) {
    case Pad::Up:
      return key(Key::Up);
    case Pad::Down:
      return key(Key::Down);
    case Pad::Left:
      return key(Key::Left);
    case Pad::Right:
      return key(Key::Right);
    case Pad::A:
      // Presses the focused control; with nothing focused yet, shows where the focus is.
      if (!focus_ && !modal_root) return move_focus(false);
      return key(Key::Enter);
    case Pad::B:
      return key(Key::Escape);
    case Pad::LeftShoulder:
    case Pad::RightShoulder: {
      InputEvent ev;
      ev.type = InputEvent::Type::KeyDown;
      ev.key = Key::Tab;
      ev.shift = button == Pad::LeftShoulder;
      return dispatch(ev);
    }
    case Pad::Start:
      if (modal_root) return;
      if (Control* c = find(start_control)) click(*c);
      return;
    default:
      return;
  }
}

}  // namespace vcl

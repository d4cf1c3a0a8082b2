// Moving through the controls without a mouse: the focus toward the nearest
// control in a direction (the arrow keys, a controller's d-pad and stick),
// a list's selection stepped, the cancel button found.
#pragma once

#include <vector>

#include "vcl/form.h"

namespace vcl {

// Of `order`, the control whose middle lies nearest `from`'s in the
// direction (dx, dy) (one of them 0, the other ±1), preferring those within
// 45° of it; null when none lies that way.
Control* nearest_toward(const std::vector<Control*>& order, const Control& from, int dx, int dy);

// Moves a list's selection by `by` lines (kept inside the list), as the
// mouse picking that line would: on_click when it changed, then the
// mouse-down handler at the line. False when the list is empty.
bool step_list(Form& form, Control& list, int by);

// The showing, reachable cancel button of `order` (the last built), or null.
Control* cancel_button(const std::vector<Control*>& order);

}  // namespace vcl

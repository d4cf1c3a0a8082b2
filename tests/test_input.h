// Input events for the suites that drive the control layer without a game,
// on the headless platform.
#pragma once

#include <initializer_list>

#include "base/input.h"
#include "platform/headless.h"

namespace seirei::testing_input {

inline base::InputEvent key_event(base::Key k, bool shift = false) {
  base::InputEvent e;
  e.type = base::InputEvent::Type::KeyDown;
  e.key = k;
  e.shift = shift;
  return e;
}

// The player's input, all at the virtual time now (taken in this order).
inline void feed(platform::HeadlessPlatform& sys, std::initializer_list<base::InputEvent> events) {
  for (const base::InputEvent& e : events) sys.queue_input(sys.now_ms(), e);
}

}  // namespace seirei::testing_input

// The window's modal boxes: message (OK), Yes/No confirmation, error box.
// In the real window they are drawn inside the game window with the
// application title as caption, and a nested loop keeps timers running
// while they wait; the headless game answers them from a script.
#pragma once

#include <string_view>

namespace base {

class Modal {
 public:
  virtual ~Modal() = default;
  virtual void message(std::string_view sjis) = 0;  // waits for OK
  virtual bool confirm(std::string_view sjis) = 0;  // Yes/No; true on Yes
  virtual void error(std::string_view sjis) = 0;    // the standard error box, waits for OK
};

}  // namespace base

// Input events in design-pixel coordinates, as the platform hands them over.
#pragma once

#include <string>

namespace base {

enum class Key {
  None,
  Enter,
  Escape,
  Backspace,
  Delete,
  Left,
  Right,
  Home,
  End,
  Tab,
  F11,
  Other,
  Up,
  Down,
  Space,
  Y,
  N
};

struct InputEvent {
  enum class Type {
    None,
    Quit,
    MouseMove,
    MouseDown,
    MouseUp,
    KeyDown,
    TextInput,
    TextEditing,
    MouseWheel,  // wheel turned at x, y: wheel > 0 away from the player (scroll up)
  };
  Type type = Type::None;
  int x = 0, y = 0;  // mouse, in design pixels of the window
  int button = 1;    // 1 left, 3 right
  Key key = Key::None;
  bool shift = false;  // KeyDown: a Shift key was held
  std::string text;    // UTF-8: committed text (TextInput) or composition (TextEditing)
  int wheel = 0;       // MouseWheel: notches
};

}  // namespace base

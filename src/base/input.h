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

// A game controller's buttons, as the game sees them (the left stick counts
// as the d-pad).
enum class Pad {
  None,
  A,
  B,
  X,
  Y,
  Back,
  Start,
  Up,
  Down,
  Left,
  Right,
  LeftShoulder,
  RightShoulder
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
    PadButton,   // a controller's button went down (pad)
  };
  Type type = Type::None;
  int x = 0, y = 0;  // mouse, in design pixels of the window
  int button = 1;    // 1 left, 3 right
  Key key = Key::None;
  bool shift = false;   // KeyDown: a Shift key was held
  std::string text;     // UTF-8: committed text (TextInput) or composition (TextEditing)
  int wheel = 0;        // MouseWheel: notches
  Pad pad = Pad::None;  // PadButton: which
};

}  // namespace base

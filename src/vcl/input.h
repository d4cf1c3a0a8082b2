// Input events in design-pixel coordinates, as the platform hands them over.
#pragma once

#include <string>

namespace vcl {

enum class Key { None, Enter, Escape, Backspace, Delete, Left, Right, Home, End, Tab, F11, Other };

struct InputEvent {
  enum class Type { None, Quit, MouseMove, MouseDown, MouseUp, KeyDown, TextInput, TextEditing };
  Type type = Type::None;
  int x = 0, y = 0;   // mouse, in design pixels of the window
  int button = 1;     // 1 left, 3 right
  Key key = Key::None;
  std::string text;   // UTF-8: committed text (TextInput) or composition (TextEditing)
};

}  // namespace vcl

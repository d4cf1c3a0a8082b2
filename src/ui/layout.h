// Screens of the ui are declared as tables of rows, one row a control,
// read like a form file: kind, name, parent, bounds, caption, look.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "vcl/control.h"

namespace seirei {
class Game;

struct Look {
  vcl::Face face = vcl::Face::PGothic;
  int size = 12;
  vcl::Color text = vcl::colors::black;
  // None keeps the kind's own background: a label its parent's colour, a
  // gauge white.
  std::optional<vcl::Color> back = std::nullopt;
  bool transparent = false;
  bool wrap = false;
  vcl::Align align = vcl::Align::Left;
  bool visible = true;
};

struct ControlRow {
  vcl::Kind kind;
  std::string_view name;
  std::string_view parent;  // empty: the window
  vcl::Rect bounds;
  std::string_view caption;  // UTF-8, converted to CP932 once
  Look look;
};

// Adds every row to the window in order (later rows lie on top).
void add_controls(Game& g, std::span<const ControlRow> rows);

}  // namespace seirei

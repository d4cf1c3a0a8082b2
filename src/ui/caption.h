// Building a caption in place from fixed pieces and decimal numbers.
#pragma once

#include <array>
#include <charconv>
#include <string>
#include <string_view>

#include "vcl/control.h"

namespace seirei {

// Appends the decimal of v (a minus sign when negative).
inline void append_number(std::string& s, long long v) {
  std::array<char, 24> buf;
  auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v);
  s.append(buf.data(), end);
}

// Empties a caption and appends pieces to it; the caption keeps its
// capacity, so rebuilding a text of the same length allocates nothing.
class Cap {
 public:
  explicit Cap(vcl::Control& c) : s_(c.caption) { s_.clear(); }
  Cap& operator<<(std::string_view t) {
    s_.append(t);
    return *this;
  }
  Cap& operator<<(char ch) {
    s_.push_back(ch);
    return *this;
  }
  Cap& operator<<(long long v) {
    append_number(s_, v);
    return *this;
  }
  Cap& operator<<(int v) { return *this << static_cast<long long>(v); }

 private:
  std::string& s_;
};

}  // namespace seirei

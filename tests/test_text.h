// Small text helpers shared by the test suites.
#pragma once

#include <string>
#include <string_view>

namespace seirei::testing_text {

// The trace line of a message given in UTF-8 (line breaks are written as \r there).
inline std::string m(std::string_view text) {
  std::string out = "msg: ";
  for (char ch : text) {
    if (ch == '\r')
      out += "\\r";
    else
      out += ch;
  }
  return out;
}

}  // namespace seirei::testing_text

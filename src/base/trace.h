// What happened, line by line (UTF-8), for tests and seirei-script. Off in play.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"

namespace seirei {

struct Trace {
  bool on = false;
  std::vector<std::string> lines;
  void add(std::string line) {
    if (on) lines.push_back(std::move(line));
  }
};

// A CP932 text as one trace line: UTF-8, line breaks written as \r.
inline std::string trace_text(std::string_view sjis) {
  return base::sjis_to_one_line(sjis, "\\r");
}

}  // namespace seirei

// What happened, line by line (UTF-8), for tests and seirei-script. Off in play.
#pragma once

#include <string>
#include <vector>

namespace seirei {

struct Trace {
  bool on = false;
  std::vector<std::string> lines;
  void add(std::string line) {
    if (on) lines.push_back(std::move(line));
  }
};

}  // namespace seirei

// --texthook: every message the message line starts typing and every box's
// text, printed at once to standard output as UTF-8, one text a line, so a
// player can read along in a dictionary or a translator.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "base/modal.h"

namespace seirei {

// The line printed for a CP932 text: UTF-8, each line break (CR) a space.
std::string texthook_line(std::string_view sjis);

// A modal box that prints its text, then lets the real box ask.
class TextHookModal : public base::Modal {
 public:
  TextHookModal(base::Modal& inner, std::ostream& out) : inner_(inner), out_(out) {}
  void message(std::string_view sjis) override;
  bool confirm(std::string_view sjis) override;
  void error(std::string_view sjis) override;

 private:
  void print(std::string_view sjis);
  base::Modal& inner_;
  std::ostream& out_;
};

}  // namespace seirei

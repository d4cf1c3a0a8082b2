// --texthook: every message the message line starts typing and every box's
// text, printed at once to standard output as UTF-8, one text a line, so a
// player can read along in a dictionary or a translator.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "base/modal.h"

namespace seirei {

// The line printed for a CP932 text: UTF-8, each line break (CR) a space,
// and any other control character written out as \xNN, so a text can never
// drive the terminal it is printed on.
std::string texthook_line(std::string_view sjis);

// A modal box that prints its text, then lets the real box ask. print() is
// the message line's hook too. When the output breaks (a closed pipe, a full
// disk) the hook stops, says so once on err, and the game goes on.
class TextHookModal : public base::Modal {
 public:
  TextHookModal(base::Modal& inner, std::ostream& out);
  TextHookModal(base::Modal& inner, std::ostream& out, std::ostream& err)
      : inner_(inner), out_(out), err_(err) {}
  void message(std::string_view sjis) override;
  bool confirm(std::string_view sjis) override;
  void error(std::string_view sjis) override;
  void print(std::string_view sjis);
  bool stopped() const { return stopped_; }

 private:
  base::Modal& inner_;
  std::ostream& out_;
  std::ostream& err_;
  bool stopped_ = false;
};

}  // namespace seirei

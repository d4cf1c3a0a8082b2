#include "app/texthook.h"

#include <ostream>

#include "base/text.h"

namespace seirei {

std::string texthook_line(std::string_view sjis) {
  return base::sjis_to_one_line(sjis, " ");
}

void TextHookModal::print(std::string_view sjis) {
  out_ << texthook_line(sjis) << std::endl;
}

void TextHookModal::message(std::string_view sjis) {
  print(sjis);
  inner_.message(sjis);
}

bool TextHookModal::confirm(std::string_view sjis) {
  print(sjis);
  return inner_.confirm(sjis);
}

void TextHookModal::error(std::string_view sjis) {
  print(sjis);
  inner_.error(sjis);
}

}  // namespace seirei

/*
 * Turns CP932 text into one printable UTF-8 line and writes it out. Each box call prints before
 * handing the same text to the inner box, and shares the stopped flag with direct calls to
 * print().
 */
#include "app/texthook.h"

#include <iostream>

#include "base/text.h"

namespace seirei {

std::string texthook_line(std::string_view sjis) {
  const std::string utf8 = base::sjis_to_one_line(sjis, " ");
  std::string out;
  out.reserve(utf8.size());
  constexpr char hex[] = "0123456789ABCDEF";
  auto escape = [&](unsigned char v) {
    out += "\\x";
    out += hex[(v >> 4) & 0xF];
    out += hex[v & 0xF];
  };
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    // C0 controls and DEL, and the C1 controls (U+0080 … U+009F, as C2 80 … C2 9F).
    if (c < 0x20 || c == 0x7F) {
      escape(c);
    } else if (c == 0xC2 && i + 1 < utf8.size() &&
               static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      // U+0080 to U+009F equal their second UTF-8 byte, so C2 85 becomes \x85; ++i consumes that
      // byte.
      escape(static_cast<unsigned char>(utf8[++i]));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

TextHookModal::TextHookModal(base::Modal& inner, std::ostream& out)
    : TextHookModal(inner, out, std::cerr) {}

void TextHookModal::print(std::string_view sjis) {
  if (stopped_) return;
  out_ << texthook_line(sjis) << '\n';
  // Unflushed, the line could sit in the buffer while the box waits, and a failed write might not
  // yet show in the stream state tested next.
  out_.flush();
  if (out_) return;
  stopped_ = true;
  err_ << "seirei: the text hook stopped: its output is closed or full (the game goes on)\n";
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

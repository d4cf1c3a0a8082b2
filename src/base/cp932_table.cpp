/*
 * Converts whole strings between CP932 and UTF-8 through lookup tables, with a 16-bit code point
 * as the step between. Decoding reads one or two bytes, finds the code point and writes it as
 * UTF-8; encoding parses and checks the UTF-8 first, then looks the code point up in a separate
 * pair of arrays. Either direction gives up on the first bad character and drops the output built
 * so far.
 */
#include "base/cp932_table.h"

#ifdef SEIREI_CP932_TABLE

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "cp932_data.h"  // generated into the build folder

namespace base {
namespace {

namespace data = cp932_data;

// The value paired with key in two parallel sorted arrays, or bad.
template <std::size_t N>
std::uint16_t look_up(const std::uint16_t (&keys)[N], const std::uint16_t (&values)[N],
                      std::uint16_t key) {
  const auto* it = std::lower_bound(std::begin(keys), std::end(keys), key);
  if (it == std::end(keys) || *it != key) return data::bad;
  return values[it - std::begin(keys)];
}

// Three bytes are the longest form needed, since the caller passes 16-bit values: 0x3042 becomes
// E3 81 82.
void put_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The code point at s[i], advancing i; nullopt for what glibc refuses too:
// a cut or overlong sequence, a surrogate, anything past U+10FFFF.
std::optional<std::uint32_t> take_utf8(std::string_view s, std::size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  int len = 0;
  std::uint32_t cp = 0, least = 0;
  if (b < 0x80) {
    ++i;
    return b;
  } else if (b >= 0xC2 && b <= 0xDF) {
    len = 2, cp = b & 0x1F, least = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3, cp = b & 0x0F, least = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4, cp = b & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  // i is below s.size() here, so the subtraction cannot wrap.
  if (s.size() - i < static_cast<std::size_t>(len)) return std::nullopt;
  for (int k = 1; k < len; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (c & 0x3F);
  }
  // least catches overlong forms that the first byte lets through: E0 80 80 gives 0, below 0x800.
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  i += len;
  return cp;
}

}  // namespace

std::optional<std::string> cp932_table_to_utf8(std::string_view sjis) {
  std::string out;
  out.reserve(sjis.size() * 3 / 2);
  for (std::size_t i = 0; i < sjis.size(); ++i) {
    const auto b = static_cast<unsigned char>(sjis[i]);
    std::uint16_t cp = data::single[b];
    if (cp == data::lead) {
      if (i + 1 >= sjis.size()) return std::nullopt;
      // Taking the second byte here leaves the loop's own ++i to step to the next character; 82 A0
      // gives 0x82A0.
      const auto code = static_cast<std::uint16_t>(b << 8 | static_cast<unsigned char>(sjis[++i]));
      cp = look_up(data::double_codes, data::double_points, code);
    }
    // Catches a bad single byte and a pair that look_up did not find.
    if (cp == data::bad) return std::nullopt;
    put_utf8(out, cp);
  }
  return out;
}

std::optional<std::string> cp932_table_from_utf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto cp = take_utf8(utf8, i);
    // Must come before the cast below, which would cut 0x1F600 down to 0xF600.
    if (!cp || *cp > 0xFFFF) return std::nullopt;
    const std::uint16_t code =
        look_up(data::encode_points, data::encode_codes, static_cast<std::uint16_t>(*cp));
    if (code == data::bad) return std::nullopt;
    // High byte first, the order in which the decoder joins a pair.
    if (code > 0xFF) out += static_cast<char>(code >> 8);
    out += static_cast<char>(code & 0xFF);
  }
  return out;
}

}  // namespace base

#endif  // SEIREI_CP932_TABLE

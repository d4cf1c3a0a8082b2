// Text helpers. Everything the game shows or stores is a CP932 (Windows
// Shift-JIS) byte string; sources are UTF-8 and are converted once.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace base {

// UTF-8 -> CP932. Characters CP932 cannot hold make the result empty (nullopt).
std::optional<std::string> utf8_to_sjis(std::string_view utf8);

// CP932 -> UTF-8. A lone lead byte at the end (a string cut between bytes on
// purpose) or an invalid pair is dropped, never read past.
std::string sjis_to_utf8(std::string_view sjis);

// CP932 -> UTF-8 on one line: each line break (CR) written as cr_as, LF dropped.
std::string sjis_to_one_line(std::string_view sjis, std::string_view cr_as);

// The CP932 form of a UTF-8 literal, converted once and kept for the run.
// A literal that CP932 cannot hold is a programming error and aborts.
const std::string& sj(std::string_view utf8);

// True when byte b starts a two-byte CP932 character.
constexpr bool is_lead_byte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// True when byte b may follow a lead byte as the second of a character.
constexpr bool is_trail_byte(unsigned char b) {
  return b >= 0x40 && b != 0x7F && b <= 0xFC;
}

// Number of bytes of s that form whole characters within max_bytes.
std::size_t sjis_fit(std::string_view s, std::size_t max_bytes);

// Where sjis_to_utf8 has read sjis through, going on from `from` (a place it
// has read through): the text's size, or one less when it ends in a lead
// byte whose partner has not come. The conversion of the bytes before it
// and the conversion of the rest, put together, are the whole's.
std::size_t sjis_read_through(std::string_view sjis, std::size_t from = 0);

}  // namespace base

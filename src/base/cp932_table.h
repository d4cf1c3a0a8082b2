// CP932 by table, for the web build: the browser's C library converts
// Shift_JIS but has no CP932, so there the game converts with tables made
// at build time from glibc's converter (tools/cp932_table.py). Same results
// as base/text.cpp's iconv on Linux, failures included. Compiled only where
// SEIREI_CP932_TABLE is defined (the web build and its native test).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace base {

// CP932 -> UTF-8; nullopt at the first byte or pair that is no character
// (a lone lead byte at the end included), as iconv fails there.
std::optional<std::string> cp932_table_to_utf8(std::string_view sjis);

// UTF-8 -> CP932; nullopt for malformed UTF-8 or a character CP932 cannot hold.
std::optional<std::string> cp932_table_from_utf8(std::string_view utf8);

}  // namespace base

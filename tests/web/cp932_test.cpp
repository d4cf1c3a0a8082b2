// The web build's CP932 tables against glibc's iconv, which the Linux game
// converts with: every byte and byte pair, every code point of the Basic
// Multilingual Plane, every line of the built tables and every text quoted
// in the game's sources, both ways; and malformed input refused alike.
#include <gtest/gtest.h>
#include <iconv.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/cp932_table.h"
#include "base/text.h"
#include "tests/test_files.h"

namespace {

namespace fs = std::filesystem;
using seirei::testing_files::read_file;

// glibc's own answer for the whole input, or nullopt where it fails.
std::optional<std::string> by_iconv(const char* to, const char* from, std::string_view in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(in.size() * 4 + 8, '\0');
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size(), dst_left = out.size();
  char* dst = out.data();
  const std::size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1)) return std::nullopt;
  out.resize(out.size() - dst_left);
  return out;
}

std::optional<std::string> glibc_to_utf8(std::string_view sjis) {
  return by_iconv("UTF-8", "CP932", sjis);
}
std::optional<std::string> glibc_from_utf8(std::string_view utf8) {
  return by_iconv("CP932", "UTF-8", utf8);
}

std::string utf8_of(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

// Both ways for one text: CP932 in, and its UTF-8 back out.
void expect_same_both_ways(const std::string& sjis, const std::string& where) {
  const auto table = base::cp932_table_to_utf8(sjis);
  ASSERT_EQ(table, glibc_to_utf8(sjis)) << where;
  if (table) {
    EXPECT_EQ(base::cp932_table_from_utf8(*table), glibc_from_utf8(*table)) << where;
  }
}

TEST(WebCp932, EveryByteAndPairDecodesAsGlibc) {
  int differ = 0;
  for (int a = 0; a < 256; ++a) {
    const std::string one(1, static_cast<char>(a));
    EXPECT_EQ(base::cp932_table_to_utf8(one), glibc_to_utf8(one)) << "byte " << a;
    if (!base::is_lead_byte(static_cast<unsigned char>(a))) continue;
    for (int b = 0; b < 256; ++b) {
      const std::string two{static_cast<char>(a), static_cast<char>(b)};
      if (base::cp932_table_to_utf8(two) != glibc_to_utf8(two) && ++differ < 10)
        ADD_FAILURE() << "pair " << std::hex << a << ' ' << b;
    }
  }
  EXPECT_EQ(differ, 0);
}

TEST(WebCp932, EveryCodePointEncodesAsGlibc) {
  int differ = 0;
  for (char32_t cp = 0; cp < 0x110000; cp += cp < 0x10000 ? 1 : 0x101) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const std::string s = utf8_of(cp);
    if (base::cp932_table_from_utf8(s) != glibc_from_utf8(s) && ++differ < 10)
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(cp);
  }
  EXPECT_EQ(differ, 0);
}

TEST(WebCp932, TheCharactersShiftJisGetsWrong) {
  // Where the browser's own Shift_JIS differs: the wave dash, the minus,
  // the circled numbers, an NEC row and an IBM row.
  for (std::string_view text : {"～", "〜", "－", "①⑳", "ⅰⅱ", "纊褜", "＼￥"}) {
    const auto sjis = glibc_from_utf8(text);
    ASSERT_TRUE(sjis) << text;
    EXPECT_EQ(base::cp932_table_from_utf8(text), sjis) << text;
    EXPECT_EQ(base::cp932_table_to_utf8(*sjis), glibc_to_utf8(*sjis)) << text;
  }
}

TEST(WebCp932, MalformedInputIsRefusedAlike) {
  const std::vector<std::string> utf8 = {
      "\xC0\xAF",          // overlong
      "\xE0\x80\xAF",      // overlong
      "\xED\xA0\x80",      // a surrogate
      "\xF4\x90\x80\x80",  // past U+10FFFF
      "\xE3\x81",          // cut
      "\x80",              // a lone continuation byte
      "a\xFF",             // never in UTF-8
      "\xF0\x9F\x98\x80",  // beyond the plane CP932 covers
  };
  for (const auto& s : utf8) {
    EXPECT_EQ(base::cp932_table_from_utf8(s), glibc_from_utf8(s)) << testing::PrintToString(s);
    EXPECT_FALSE(base::cp932_table_from_utf8(s)) << testing::PrintToString(s);
  }
  const std::vector<std::string> sjis = {"\x82", "a\x82", "\x82\x20", "\x82\x7F", "\xA0", "\xFD"};
  for (const auto& s : sjis)
    EXPECT_EQ(base::cp932_table_to_utf8(s), glibc_to_utf8(s)) << testing::PrintToString(s);
}

TEST(WebCp932, EveryLineOfTheBuiltTables) {
  int lines = 0;
  for (const auto& e : fs::directory_iterator(fs::path(SEIREI_GAME_DIR) / "dat")) {
    if (e.path().extension() != ".dat" || e.path().filename() == "my.dat") continue;
    std::istringstream in(read_file(e.path()));
    std::string line;
    for (int n = 1; std::getline(in, line); ++n, ++lines)
      expect_same_both_ways(line, e.path().filename().string() + ":" + std::to_string(n));
  }
  EXPECT_GT(lines, 100);
}

TEST(WebCp932, EveryTextQuotedInTheGame) {
  // Each string literal of the sources that holds more than ASCII.
  const std::regex literal(R"re("((?:[^"\\\n]|\\.)*)")re");
  int texts = 0;
  for (const auto& e : fs::recursive_directory_iterator(fs::path(SEIREI_SOURCE_DIR) / "src")) {
    if (e.path().extension() != ".cpp" && e.path().extension() != ".h") continue;
    const std::string source = read_file(e.path());
    for (std::sregex_iterator m(source.begin(), source.end(), literal), end; m != end; ++m) {
      const std::string text = (*m)[1];
      if (text.find('\\') != std::string::npos) continue;  // escapes: bytes, not text
      bool plain = true;
      for (char c : text) plain = plain && static_cast<unsigned char>(c) < 0x80;
      if (plain) continue;
      const auto sjis = glibc_from_utf8(text);
      EXPECT_EQ(base::cp932_table_from_utf8(text), sjis) << e.path() << ": " << text;
      if (sjis) expect_same_both_ways(*sjis, e.path().string() + ": " + text);
      ++texts;
    }
  }
  EXPECT_GT(texts, 200);
}

}  // namespace

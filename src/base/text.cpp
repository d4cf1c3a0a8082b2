#include "base/text.h"

#ifdef SEIREI_CP932_TABLE
#include "base/cp932_table.h"
#else
#include <iconv.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace base {
namespace {

#ifdef SEIREI_CP932_TABLE
// The web build: no CP932 in its C library, the same conversion by table.
struct Converter {
  bool to_cp932;
  std::optional<std::string> convert(std::string_view in) const {
    return to_cp932 ? cp932_table_from_utf8(in) : cp932_table_to_utf8(in);
  }
};
const Converter to_sjis{true};
const Converter to_utf8{false};
#else
// One iconv descriptor per direction, opened on first use. glibc's "CP932"
// is the Windows variant (0x5C is the yen-less backslash, 0x8160 the wave dash).
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      std::fprintf(stderr, "seirei: iconv cannot convert %s to %s\n", from, to);
      std::abort();
    }
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Whole input converted, or nullopt at the first byte that cannot be.
  std::optional<std::string> convert(std::string_view in) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // reset the shift state
    std::string out(in.size() * 3 + 4, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t src_left = in.size();
    char* dst = out.data();
    std::size_t dst_left = out.size();
    while (src_left > 0) {
      if (iconv(cd_, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1)) {
        if (errno == E2BIG) {  // cannot happen with 3x room, but stay safe
          std::size_t used = out.size() - dst_left;
          out.resize(out.size() * 2);
          dst = out.data() + used;
          dst_left = out.size() - used;
          continue;
        }
        return std::nullopt;  // EILSEQ or EINVAL (cut sequence)
      }
    }
    out.resize(out.size() - dst_left);
    return out;
  }

 private:
  iconv_t cd_;
};

thread_local Converter to_sjis("CP932", "UTF-8");
thread_local Converter to_utf8("UTF-8", "CP932");
#endif

}  // namespace

std::optional<std::string> utf8_to_sjis(std::string_view utf8) {
  return to_sjis.convert(utf8);
}

std::string sjis_to_utf8(std::string_view sjis) {
  if (auto whole = to_utf8.convert(sjis)) return *std::move(whole);
  // Slow path: character by character, dropping what does not decode. A lead
  // byte whose partner is missing or is no trail byte is dropped alone, so
  // the byte after it is read as a character of its own.
  std::string out;
  std::size_t i = 0;
  while (i < sjis.size()) {
    auto b = static_cast<unsigned char>(sjis[i]);
    std::size_t len = 1;
    if (is_lead_byte(b)) {
      if (i + 1 >= sjis.size()) break;  // lone lead byte at the end
      auto t = static_cast<unsigned char>(sjis[i + 1]);
      if (!is_trail_byte(t)) {
        ++i;
        continue;
      }
      len = 2;
    }
    if (auto ch = to_utf8.convert(sjis.substr(i, len))) out += *ch;
    i += len;
  }
  return out;
}

std::size_t sjis_read_through(std::string_view sjis, std::size_t i) {
  // As sjis_to_utf8's slow path reads: a lead byte with no trail byte after
  // it is one byte (dropped).
  while (i < sjis.size()) {
    if (!is_lead_byte(static_cast<unsigned char>(sjis[i]))) {
      ++i;
      continue;
    }
    if (i + 1 >= sjis.size()) return i;
    const auto t = static_cast<unsigned char>(sjis[i + 1]);
    i += is_trail_byte(t) ? 2 : 1;
  }
  return i;
}

namespace {
// Looks texts up by view, so a cached literal costs no allocation.
struct ViewHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
}  // namespace

const std::string& sj(std::string_view utf8) {
  static std::mutex mutex;
  static std::unordered_map<std::string, std::string, ViewHash, std::equal_to<>>
      cache;  // nodes never move
  std::lock_guard lock(mutex);
  auto it = cache.find(utf8);
  if (it != cache.end()) return it->second;
  auto converted = utf8_to_sjis(utf8);
  if (!converted) {
    std::fprintf(stderr, "seirei: text not representable in CP932: %.*s\n",
                 static_cast<int>(utf8.size()), utf8.data());
    std::abort();
  }
  return cache.emplace(std::string(utf8), *std::move(converted)).first->second;
}

std::string sjis_to_one_line(std::string_view sjis, std::string_view cr_as) {
  std::string out;
  for (char ch : sjis_to_utf8(sjis)) {
    if (ch == '\r')
      out += cr_as;
    else if (ch != '\n')
      out += ch;
  }
  return out;
}

std::size_t sjis_fit(std::string_view s, std::size_t max_bytes) {
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t len = is_lead_byte(static_cast<unsigned char>(s[i])) ? 2 : 1;
    if (i + len > s.size() || i + len > max_bytes) break;
    i += len;
  }
  return i;
}

}  // namespace base

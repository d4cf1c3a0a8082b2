// A running 64-bit digest of plain values and byte strings: the loop's test
// of "did anything change" (the window's repaint signature, the idle timers).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/bitmap.h"

namespace vcl {

class Digest {
 public:
  void mix(std::uint64_t v) { h_ = (h_ ^ v) * 0x100000001B3ULL ^ (h_ >> 29); }
  void mix(std::string_view s) { mix_bytes(s.data(), s.size()); }
  void mix(const std::string& s) { mix_bytes(s.data(), s.size()); }
  // Eight bytes a value; the length goes in with the tail, so "a" + "" and "" + "a" differ.
  void mix_bytes(const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      std::uint64_t v;
      std::memcpy(&v, p + i, 8);
      mix(v);
    }
    std::uint64_t tail = n;
    for (; i < n; ++i) tail = (tail << 8) | p[i];
    mix(tail);
  }
  void mix(base::Color c) { mix((std::uint64_t{c.r} << 16) | (c.g << 8) | c.b); }
  void mix(const base::Font& f) {
    mix((static_cast<std::uint64_t>(f.face) << 56) | (std::uint64_t(f.size & 0xFFFF) << 40) |
        (std::uint64_t{f.bold} << 32) | (std::uint64_t{f.color.r} << 16) | (f.color.g << 8) |
        f.color.b);
  }
  // Two 32-bit values as one.
  void mix2(int a, int b) { mix((std::uint64_t(std::uint32_t(a)) << 32) | std::uint32_t(b)); }
  // Any number of plain values, each widened to 64 bits.
  template <typename... T>
  void all(const T&... v) {
    (mix(static_cast<std::uint64_t>(v)), ...);
  }

  std::uint64_t value() const { return h_; }

 private:
  std::uint64_t h_ = 1469598103934665603ULL;
};

}  // namespace vcl

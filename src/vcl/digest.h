// A running 64-bit digest of plain values and byte strings: the loop's test
// of "did anything change" (the window's repaint signature, the idle timers).
// Values go into a small buffer hashed four lanes at a time, so a digest of a
// few thousand values costs about a cycle each.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/bitmap.h"

namespace vcl {

class Digest {
 public:
  void mix(std::uint64_t v) {
    buf_[n_++] = v;
    if (n_ == kBuf) flush();
  }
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

  std::uint64_t value() {
    const std::uint64_t count = total_ + n_;
    while (n_ % kLanes) buf_[n_++] = 0;
    flush();
    std::uint64_t h = count;
    for (std::uint64_t l : lane_) h = step(h, l);
    return step(h, count);
  }

 private:
  static constexpr int kLanes = 4, kBuf = 32;
  static std::uint64_t step(std::uint64_t h, std::uint64_t v) {
    h = (h ^ v) * 0x9E3779B97F4A7C15ULL;
    return h ^ (h >> 31);
  }
  // Four scalar chains side by side (64-bit multiplies do not vectorise well).
#if defined(__GNUC__) && !defined(__clang__)
  __attribute__((optimize("no-tree-vectorize")))
#endif
  void
  flush() {
    std::uint64_t a = lane_[0], b = lane_[1], c = lane_[2], d = lane_[3];
    for (int i = 0; i < n_; i += kLanes) {
      a = step(a, buf_[i]);
      b = step(b, buf_[i + 1]);
      c = step(c, buf_[i + 2]);
      d = step(d, buf_[i + 3]);
    }
    lane_[0] = a, lane_[1] = b, lane_[2] = c, lane_[3] = d;
    total_ += static_cast<std::uint64_t>(n_);
    n_ = 0;
  }

  std::uint64_t lane_[kLanes] = {0x243F6A8885A308D3ULL, 0x13198A2E03707344ULL,
                                 0xA4093822299F31D0ULL, 0x082EFA98EC4E6C89ULL};
  std::uint64_t buf_[kBuf];
  int n_ = 0;
  std::uint64_t total_ = 0;
};

}  // namespace vcl

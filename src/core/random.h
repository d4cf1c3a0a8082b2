// The game's one random generator. Tests and scripts can queue the exact
// results of the next Random(n) calls; each is checked against its bound.
#pragma once

#include <cstdint>
#include <deque>
#include <random>
#include <stdexcept>
#include <string>

namespace seirei {

class Rng {
 public:
  void seed(std::uint32_t s) { engine_.seed(s); }
  // Results for the next calls, in order (tests and scripts).
  void queue(int value) { queued_.push_back(value); }
  std::size_t queued() const { return queued_.size(); }
  void clear_queue() { queued_.clear(); }

  // A uniform integer 0 .. n-1; Random(0) (or below) is 0.
  int Random(int n) {
    if (!queued_.empty()) {
      int v = queued_.front();
      queued_.pop_front();
      if (v < 0 || v >= (n > 0 ? n : 1))
        throw std::logic_error("queued random " + std::to_string(v) + " is not below " +
                               std::to_string(n));
      return v;
    }
    if (n <= 0) return 0;
    return static_cast<int>(std::uniform_int_distribution<std::uint32_t>(0, n - 1)(engine_));
  }

 private:
  std::mt19937 engine_{12345};
  std::deque<int> queued_;
};

}  // namespace seirei

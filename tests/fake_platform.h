// A platform with a virtual clock and a queue of input events, for the suites
// that drive the control layer without a game. Waiting for an event that is
// not there lets the clock run out the timeout.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string_view>

#include "base/input.h"
#include "platform/platform.h"

namespace seirei::testing_platform {

class FakePlatform : public platform::Platform {
 public:
  std::uint64_t clock = 0;
  std::deque<base::InputEvent> events;
  bool frames = true;
  int presents = 0;
  bool text_input = false;

  std::uint64_t now_ms() override { return clock; }
  void delay_ms(int ms) override { clock += ms > 0 ? ms : 0; }
  // A queued event of type None stands for a wait in which nothing happens.
  std::optional<base::InputEvent> wait_event(int timeout_ms) override {
    if (!events.empty()) {
      base::InputEvent e = events.front();
      events.pop_front();
      if (e.type != base::InputEvent::Type::None) return e;
    }
    clock += timeout_ms > 0 ? timeout_ms : 1;
    return std::nullopt;
  }
  std::uint32_t clock_seed() override { return 1; }
  bool wants_frames() const override { return frames; }
  void present(const base::Bitmap&) override { ++presents; }
  void set_caption(std::string_view) override {}
  void set_client_height(int) override {}
  void start_text_input(base::Rect) override { text_input = true; }
  void stop_text_input() override { text_input = false; }
  void wave_play(int, const std::filesystem::path&) override {}
  void music_play(const std::filesystem::path&) override {}
  void music_stop() override {}
};

inline base::InputEvent key_event(base::Key k, bool shift = false) {
  base::InputEvent e;
  e.type = base::InputEvent::Type::KeyDown;
  e.key = k;
  e.shift = shift;
  return e;
}

}  // namespace seirei::testing_platform

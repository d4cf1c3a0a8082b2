// The browser backend (Emscripten, web/CMakeLists.txt): the page's canvas
// shows the design frame (the page's CSS scales it), the page's pointer,
// key and input-method events come in as input, Web Audio plays the waves
// and the music rendered at build time. Every wait sleeps through Asyncify,
// so the browser runs between frames; no thread is used. The JavaScript
// half lives in web/platform.js (Module.seirei).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace platform {

class WebPlatform : public Platform {
 public:
  explicit WebPlatform(std::string_view caption_utf8 = "");

  std::uint64_t now_ms() override;
  void delay_ms(int ms) override;
  std::optional<base::InputEvent> wait_event(int timeout_ms) override;
  std::uint32_t clock_seed() override;

  bool wants_frames() const override { return true; }
  void present(const base::Bitmap& frame) override;
  std::uint32_t* frame_memory() override { return nullptr; }  // the game keeps its frame
  void before_drawing() override {}
  bool moves_rows() const override { return false; }
  int frame_pace_ms() const override { return 0; }  // the browser shows frames at its own pace
  void move_rows(std::span<const RowMove>) override {}
  void set_caption(std::string_view utf8) override;
  void set_client_height(int h) override;
  void start_text_input(base::Rect where) override;
  void stop_text_input() override;

  void wave_play(int channel, const std::filesystem::path& file) override;
  void music_play(const std::filesystem::path& file) override;
  void music_stop() override;

  // Tells the page the game has ended (the loop returned).
  void closed();

 private:
  std::optional<base::InputEvent> take();

  double start_ = 0;
  int client_h_ = base::design_height;
  bool composing_ = false;            // the input method holds a composition
  bool whole_ = true;                 // the canvas was cleared: draw it all next
  std::vector<std::uint32_t> shown_;  // the frame on the canvas
  std::vector<std::uint32_t> rgba_;   // the changed part, in the canvas's byte order
};

}  // namespace platform

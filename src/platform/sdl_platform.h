// The real backend, put together from its parts: the window and its
// whole-factor scaling (sdl_video.h), its input and the idle wait
// (sdl_input.h), the screenshot key's pictures (sdl_screenshot.h) and the
// sound (sdl_sound.h, with the music of sdl_music.h). This class holds the
// clock and the loop's waits, and the keys that belong to the backend itself
// (fullscreen, screenshot, mute). Sound failures are silent; a missing
// display is not.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/sdl_handles.h"
#include "platform/sdl_input.h"
#include "platform/sdl_screenshot.h"
#include "platform/sdl_sound.h"
#include "platform/sdl_video.h"

namespace platform {

// What the settings and the command line ask of the real window and sound.
struct SdlOptions {
  int scale = 0;  // whole factor 1..8, clamped to what fits; 0 = the largest that fits
  Scaling scaling = Scaling::integer;
  bool fullscreen = false;                       // start fullscreen (F11 / Alt+Enter toggle it)
  bool mute = false;                             // start muted (Ctrl+M toggles it)
  int effects_volume = 100, music_volume = 100;  // 0..100 (- and + step both)
  // Where F12 writes its screenshots (created when first needed); empty = none.
  std::filesystem::path screenshot_dir;
  // Called after the player changed the fullscreen, the mute or a volume
  // with the keys, with all of them as they are now.
  std::function<void(const SdlOptions&)> on_change;
};

class SdlPlatform : public Platform {
 public:
  // Opens the window, hidden until the first frame is shown; the audio
  // device opens, and the music starts rendering, once that frame is up.
  // Sets the process's LC_CTYPE to a UTF-8 one (the title needs it).
  // Throws DisplayError when there is no display; a missing audio device
  // makes the game silent, a missing soundfont its music.
  explicit SdlPlatform(std::string_view caption_utf8 = "", SdlOptions options = {});
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  std::uint64_t now_ms() override;
  void delay_ms(int ms) override;
  std::optional<base::InputEvent> wait_event(int timeout_ms) override;
  std::uint32_t clock_seed() override;

  bool wants_frames() const override { return true; }
  void present(const base::Bitmap& frame) override;
  std::uint32_t* frame_memory() override { return video_.frame_memory(); }
  void before_drawing() override { video_.before_drawing(); }
  bool moves_rows() const override { return video_.moves_rows(); }
  void move_rows(std::span<const RowMove> moves) override { video_.move_rows(moves); }
  int frame_pace_ms() const override { return video_.frame_pace_ms(); }
  const SdlVideo& video() const { return video_; }
  void set_caption(std::string_view utf8) override;
  void set_client_height(int h) override;
  void start_text_input(base::Rect where) override;
  void stop_text_input() override;

  // The quit asked for by a signal rather than a player (see ending_signal).
  bool session_ending() const { return ending_signal() != 0; }

  void wave_play(int channel, const std::filesystem::path& file) override;
  void music_play(const std::filesystem::path& file) override;
  void music_stop() override;

 private:
  // Handles what belongs to the backend itself (window events, the loop's
  // wake-ups, the fullscreen, screenshot and mute keys); true when consumed.
  bool handle_own(const SDL_Event& e);
  void set_fullscreen(bool on);
  void step_volume(int by);
  void note(std::string text);  // the sound keys' note, for about a second
  void expire_note();
  void changed();             // tells on_change
  bool told_ending_ = false;  // the signal's quit has been handed to the game

  // In this order, so that they go in reverse: the screenshot's writer is
  // waited for first, the sound (whose threads wake the loop) goes before the
  // input that owns the wake-up, and SDL itself goes last.
  SdlInit sdl_;
  SdlVideo video_;
  SdlInput input_;
  SdlSound sound_;
  SdlScreenshot shots_;
  SdlOptions state_;  // what on_change reports
  std::uint64_t note_until_ = 0;
};

}  // namespace platform

// The real backend: an SDL2 window showing the design frame at an integer
// scale, the input of that window, and SDL2_mixer for the wave channels and
// the MIDI music. Sound failures are silent; a missing display is not.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/platform.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;
struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace platform {

// No window could be opened (no display, no video driver). The text says why.
struct DisplayError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What the command line asks of the real window and sound.
struct SdlOptions {
  int scale = 0;            // whole factor 1..8, clamped to what fits; 0 = the largest that fits
  bool fullscreen = false;  // start fullscreen (F11 / Alt+Enter toggle it)
  bool mute = false;        // start muted (Ctrl+M toggles it)
  // Where F12 writes its screenshots (created when first needed); empty = none.
  std::filesystem::path screenshot_dir;
};

class SdlPlatform : public Platform {
 public:
  // Opens the window (hidden until the first frame is shown) and the audio
  // device. Throws DisplayError when there is no display; a missing audio
  // device or soundfont only makes the game silent.
  explicit SdlPlatform(std::string_view caption_utf8 = "", SdlOptions options = {});
  ~SdlPlatform() override;
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  std::uint64_t now_ms() override;
  void delay_ms(int ms) override;
  std::optional<base::InputEvent> wait_event(int timeout_ms) override;
  std::uint32_t clock_seed() override;

  bool wants_frames() const override { return true; }
  void present(const base::Bitmap& frame) override;
  void set_caption(std::string_view utf8) override;
  void set_client_height(int h) override;
  void start_text_input(base::Rect where) override;
  void stop_text_input() override;

  void wave_play(int channel, const std::filesystem::path& file) override;
  void music_play(const std::filesystem::path& file) override;
  void music_stop() override;

 private:
  // Handles what belongs to the backend itself (window events, the sound
  // queue, fullscreen keys); true when the event was consumed.
  bool handle_own(const SDL_Event& e);
  std::optional<base::InputEvent> translate(const SDL_Event& e);
  void redraw();      // shows the last frame again
  void apply_size();  // window size and logical size from scale and client height
  void toggle_fullscreen();
  void service_sound();  // starts queued waves on channels that finished
  void open_audio();
  bool quiet_wait(int timeout_ms);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int scale_ = 1;
  int client_h_ = 562;
  bool shown_ = false;
  bool composing_ = false;  // the input method holds a composition
  int mouse_x_ = 0, mouse_y_ = 0;
  base::Rect text_rect_{};
  bool text_input_ = false;
  void* x_display_ = nullptr;    // the X11 connection, when SDL runs on X11
  std::uint64_t last_pump_ = 0;  // when SDL's events were last pumped

  // Sound: waves cached by path, a FIFO per game channel; the mixer's
  // finished callback only raises a flag and wakes the loop.
  bool audio_ok_ = false;
  struct ChunkFree {
    void operator()(Mix_Chunk* c) const;
  };
  std::map<std::string, std::unique_ptr<Mix_Chunk, ChunkFree>> chunks_;
  std::array<std::deque<Mix_Chunk*>, 3> queues_;
  Mix_Music* music_ = nullptr;
  std::vector<unsigned char> music_data_;  // the music reads from this while it plays
};

}  // namespace platform

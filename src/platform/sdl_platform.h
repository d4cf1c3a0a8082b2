// The real backend: an SDL2 window showing the design frame at a whole
// scale (drawn by our own code into the window's surface, no OpenGL), the
// input of that window, and SDL2_mixer for the wave channels and the music
// (rendered once to samples, see sdl_music.h). Sound failures are silent; a
// missing display is not.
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
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl_handles.h"
#include "platform/sdl_music.h"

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
  // Opens the window, hidden until the first frame is shown; the audio
  // device opens, and the music starts rendering, once that frame is up.
  // Sets the process's LC_CTYPE to a UTF-8 one (the title needs it).
  // Throws DisplayError when there is no display; a missing audio device
  // makes the game silent, a missing soundfont its music.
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
  // queue, the fullscreen, screenshot and mute keys); true when consumed.
  bool handle_own(const SDL_Event& e);
  std::optional<base::InputEvent> translate(const SDL_Event& e);
  void apply_size();  // window size from scale and client height
  void set_fullscreen(bool on);
  bool has_window_manager() const;
  void fix_title_property();
  bool quiet_wait(int timeout_ms);
  void screenshot();

  // Where the picture lies in the window: whole scale and letterbox offset.
  struct View {
    int scale = 1, x = 0, y = 0;
  };
  View view() const;
  // Design pixels to window pixels and back.
  SDL_Rect to_window(const View& v, SDL_Rect r) const;
  void to_design(int wx, int wy, int& x, int& y) const;
  // Copies the frame into shown_ and lists the rows that changed, as
  // rectangles in design pixels within the visible height.
  void take_frame(const SDL_Surface& s, std::vector<SDL_Rect>& changed);
  void draw(const std::vector<SDL_Rect>& rects);  // the given parts of shown_
  void draw_all();                                // letterbox and the whole picture

  void open_audio();     // after the first frame: the device, then the music
  void service_sound();  // starts queued waves on channels that finished
  void start_music();    // plays the asked-for piece once it is rendered
  void update_park();    // parks the audio thread while nothing plays
  void set_muted(bool on);

  SdlInit sdl_;  // first: SDL goes last
  WindowPtr window_;
  std::vector<std::uint32_t> shown_;  // the frame on screen, design_width × design_height
  SurfacePtr shown_surface_;          // shown_ as a surface, for the slow paths
  int client_h_ = 562;
  bool shown_once_ = false;
  bool fullscreen_ = false;
  SDL_Rect windowed_{};         // the window before a fullscreen made without a window manager
  bool wm_fullscreen_ = false;  // the window manager made it fullscreen
  SdlOptions options_;
  std::string caption_;
  bool composing_ = false;  // the input method holds a composition
  int mouse_x_ = 0, mouse_y_ = 0;
  base::Rect text_rect_{};
  bool text_input_ = false;
  void* x_display_ = nullptr;    // the X11 connection, when SDL runs on X11
  unsigned long x_window_ = 0;   // and the window's id there
  std::uint64_t last_pump_ = 0;  // when SDL's events were last pumped

  // Sound: waves cached by path (null: failed to load, not tried again), a
  // FIFO per game channel; the mixer's finished callback only raises a flag
  // and wakes the loop.
  MixerDevice mixer_;  // open: the game has sound
  bool muted_ = false;
  int out_channels_ = 2;
  std::map<std::string, ChunkPtr> chunks_;
  std::array<std::deque<Mix_Chunk*>, 3> queues_;
  std::string music_file_;  // the piece asked for; empty = none
  MusicVoice voice_;        // read by the audio thread through the music hook
  AudioPark park_;          // after the device and the voice: let go before they close
  std::unique_ptr<MusicRenderer> renderer_;

  std::thread shot_;  // the last screenshot's writer
  std::atomic<bool> shot_busy_{false};
};

}  // namespace platform

// The real sound: SDL2_mixer's wave channels, each with its own queue, and
// the music (rendered once to samples, see sdl_music.h) through the mixer's
// music hook. Failures are silent; a missing device is said once.
#pragma once

#include <SDL_mixer.h>

#include <array>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/sdl_handles.h"
#include "platform/sdl_music.h"

namespace platform {

class SdlSound {
 public:
  // Nothing opens yet (see open), but the music's worker starts reading the
  // soundfont. `wake` rouses the main loop from the audio
  // thread and the music's worker, which then calls service(); it must be
  // safe to call from any thread.
  SdlSound(bool muted, void (*wake)());
  ~SdlSound();
  SdlSound(const SdlSound&) = delete;
  SdlSound& operator=(const SdlSound&) = delete;

  // Opens the device and starts the music's renderer: the slow parts, run
  // once the first frame is up. Without a device the game stays silent.
  // Called at most once.
  void open();
  // On the main loop after a wake-up: starts queued waves on channels that
  // finished and music that has been rendered.
  void service();

  void wave_play(int channel, const std::filesystem::path& file);
  void music_play(const std::filesystem::path& file);
  void music_stop();
  void set_muted(bool on);
  bool muted() const { return muted_; }
  // The waves' and the music's loudness, 0..100 each.
  void set_volumes(int effects, int music);

 private:
  void start_music();  // plays the asked-for piece once its first part is rendered
  void update_park();  // parks the audio thread while nothing plays
  void apply_volumes();

  // Waves cached by path (null: failed to load, not tried again), a FIFO per
  // game channel; the mixer's finished callback only wakes the loop.
  MixerDevice mixer_;  // open: the game has sound
  bool muted_ = false;
  int effects_volume_ = 100, music_volume_ = 100;
  void (*wake_)();
  int out_channels_ = 2;
  std::map<std::string, ChunkPtr> chunks_;
  std::array<std::deque<Mix_Chunk*>, 3> queues_;
  std::string music_file_;  // the piece asked for; empty = none
  MusicVoice voice_;        // read by the audio thread through the music hook
  AudioPark park_;          // after the device and the voice: let go before they close
  std::unique_ptr<MusicRenderer> renderer_;
};

}  // namespace platform

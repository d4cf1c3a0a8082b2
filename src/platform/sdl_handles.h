// Owners for the SDL objects the real backend holds: each frees its object
// when it goes, so no error path frees anything by hand.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

#include <memory>

namespace platform {

// A unique_ptr deleter that calls the library's own free function (the
// music's FluidSynth objects use it too).
template <auto free_fn>
struct FreeWith {
  template <class T>
  void operator()(T* p) const {
    free_fn(p);
  }
};

using WindowPtr = std::unique_ptr<SDL_Window, FreeWith<SDL_DestroyWindow>>;
using SurfacePtr = std::unique_ptr<SDL_Surface, FreeWith<SDL_FreeSurface>>;
using ChunkPtr = std::unique_ptr<Mix_Chunk, FreeWith<Mix_FreeChunk>>;
using ControllerPtr = std::unique_ptr<SDL_GameController, FreeWith<SDL_GameControllerClose>>;

// SDL itself: SDL_Quit when the last owner goes. Declared first in its
// holder, so it outlives every other SDL object there.
class SdlInit {
 public:
  explicit SdlInit(Uint32 flags) : ok_(SDL_Init(flags) == 0) {}
  ~SdlInit() { SDL_Quit(); }
  SdlInit(const SdlInit&) = delete;
  SdlInit& operator=(const SdlInit&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

// The mixer's output device: the audio subsystem, the mixer and its device,
// opened together and closed together.
class MixerDevice {
 public:
  MixerDevice() = default;
  ~MixerDevice() { close(); }
  MixerDevice(const MixerDevice&) = delete;
  MixerDevice& operator=(const MixerDevice&) = delete;

  // False (and nothing open) when there is no audio device; SDL_GetError says why.
  bool open(int rate, int chunk_frames) {
    close();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (Mix_OpenAudio(rate, AUDIO_S16SYS, 2, chunk_frames) != 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    open_ = true;
    return true;
  }
  void close() {
    if (!open_) return;
    open_ = false;
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  bool is_open() const { return open_; }

 private:
  bool open_ = false;
};

// Pauses an audio device while nothing plays and holds its lock, which parks
// SDL's audio thread (it waits for that lock before each buffer): a silent
// game then wakes no thread at all. Backends that call back from a thread
// of their own see the pause and fill silence without the lock. Only the
// thread that holds it may let it go.
class AudioPark {
 public:
  AudioPark() = default;
  ~AudioPark() { release(); }
  AudioPark(const AudioPark&) = delete;
  AudioPark& operator=(const AudioPark&) = delete;

  void attach(SDL_AudioDeviceID device) {
    release();
    device_ = device;
  }
  void hold() {
    if (!device_ || held_) return;
    SDL_PauseAudioDevice(device_, 1);
    SDL_LockAudioDevice(device_);
    held_ = true;
  }
  void release() {
    if (!held_) return;
    SDL_UnlockAudioDevice(device_);
    SDL_PauseAudioDevice(device_, 0);
    held_ = false;
  }
  bool held() const { return held_; }

 private:
  SDL_AudioDeviceID device_ = 0;
  bool held_ = false;
};

}  // namespace platform

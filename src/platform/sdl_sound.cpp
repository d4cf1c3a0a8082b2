#include "platform/sdl_sound.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "base/file_read.h"

namespace platform {
namespace {

constexpr int game_channels = 3;
constexpr std::size_t queue_limit = 32;  // waves waiting on one channel
// The waves are 22 050 Hz; the music is rendered at the device's rate.
constexpr int audio_rate = 22050;
// Frames a buffer: 46 ms from a click to its sound, and the audio thread
// wakes 22 times a second while music plays.
constexpr int audio_chunk = 1024;
// The rendered pieces kept at once (a minute of stereo is 5 MB at 22 050 Hz).
constexpr std::size_t music_budget = 24u << 20;
// The game's sound effects are a few seconds each; 16 MB is minutes of CD sound.
constexpr std::size_t largest_wave = 16u << 20;

// The mixer's callback runs on the audio thread with the mixer locked: it
// only wakes the main loop, which plays the next wave. The mixer hands it no
// user data, so the wake-up it calls sits here.
std::atomic<void (*)()> channel_wake{nullptr};

void channel_finished(int) {
  if (auto wake = channel_wake.load()) wake();
}

void say_once(bool& told, const std::string& line) {
  if (told) return;
  told = true;
  std::fprintf(stderr, "seirei: %s\n", line.c_str());
}

// A wave is read whole through the game's file guard (a FIFO or a device at
// its path is refused without opening it for the mixer) and decoded from memory.
ChunkPtr load_wave(const std::filesystem::path& file) {
  const base::FileRead read = base::read_regular_file(file, largest_wave);
  if (read.status != base::ReadStatus::ok) return nullptr;
  SDL_RWops* rw = SDL_RWFromConstMem(read.bytes.data(), static_cast<int>(read.bytes.size()));
  return ChunkPtr(rw ? Mix_LoadWAV_RW(rw, 1) : nullptr);  // the chunk keeps its own samples
}

}  // namespace

SdlSound::SdlSound(bool muted, void (*wake)())
    : muted_(muted),
      wake_(wake),
      renderer_(std::make_unique<MusicRenderer>(audio_rate, music_budget, wake)) {
  // The soundfont is read while the first frame is made. A muted game still
  // renders its music, to play it once the sound is back.
  renderer_->preload();
}

SdlSound::~SdlSound() {
  renderer_.reset();  // stops a rendering under way
  if (mixer_.is_open()) {
    park_.release();
    Mix_ChannelFinished(nullptr);
    channel_wake = nullptr;
    Mix_HookMusic(nullptr, nullptr);
    Mix_HaltChannel(-1);
    for (auto& q : queues_) q.clear();
    chunks_.clear();
    mixer_.close();
  }
}

void SdlSound::open() {
  static bool told_audio = false;
  if (!mixer_.open(audio_rate, audio_chunk)) {
    say_once(told_audio, std::string("no audio, the game is silent: ") + SDL_GetError());
    renderer_->stop();  // the soundfont read ahead goes
    return;
  }
  int rate = audio_rate, channels = 2;
  Uint16 format = 0;
  Mix_QuerySpec(&rate, &format, &channels);
  if (format != AUDIO_S16SYS || channels < 1 || channels > 2) {
    say_once(told_audio, "the audio device wants a sample format the game does not play: silent");
    mixer_.close();
    renderer_->stop();
    return;
  }
  out_channels_ = channels;
  Mix_AllocateChannels(game_channels);
  Mix_ReserveChannels(game_channels);  // 0..2 are the game's; nothing else plays on them
  apply_volumes();
  channel_wake = wake_;
  Mix_ChannelFinished(channel_finished);
  // The mixer's device is the only one open: find its id, to park it.
  for (SDL_AudioDeviceID id = 1; id < 64; ++id) {
    if (SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_STOPPED) {
      park_.attach(id);
      break;
    }
  }
  renderer_->begin(rate);  // a soundfont read ahead at another rate is dropped
  start_music();
  update_park();
}

void SdlSound::update_park() {
  if (!mixer_.is_open()) return;
  bool busy = !muted_ && voice_.piece != nullptr;
  for (int ch = 0; ch < game_channels && !busy; ++ch) {
    busy = !queues_[ch].empty() || Mix_Playing(ch);
  }
  if (busy) {
    park_.release();
  } else {
    park_.hold();
  }
}

void SdlSound::service() {
  if (!mixer_.is_open()) return;
  for (int ch = 0; ch < game_channels; ++ch) {
    auto& q = queues_[ch];
    if (!q.empty() && !Mix_Playing(ch)) {
      Mix_PlayChannel(ch, q.front(), 0);
      q.pop_front();
    }
  }
  start_music();
  update_park();
}

void SdlSound::wave_play(int channel, const std::filesystem::path& file) {
  if (!mixer_.is_open() || muted_ || channel < 0 || channel >= game_channels) return;
  const std::string key = file.string();
  auto it = chunks_.find(key);
  if (it == chunks_.end()) {
    // A wave that cannot be loaded is remembered as such: silent, and not
    // read again on every play.
    it = chunks_.emplace(key, load_wave(file)).first;
  }
  Mix_Chunk* chunk = it->second.get();
  if (!chunk) return;
  service();
  auto& q = queues_[channel];
  if (q.empty() && !Mix_Playing(channel)) {
    Mix_PlayChannel(channel, chunk, 0);
  } else if (q.size() < queue_limit) {
    q.push_back(chunk);  // plays when the channel's earlier sounds are done
  }
  update_park();
}

void SdlSound::start_music() {
  if (!mixer_.is_open() || music_file_.empty()) return;
  // A piece that failed while it played (it never ended, the synthesiser
  // stopped) has gone silent: let go of it, so that the audio thread parks.
  if (voice_.piece && voice_.piece->stage.load() == RenderedPiece::Stage::failed) {
    Mix_HookMusic(nullptr, nullptr);
    voice_ = MusicVoice{};
  }
  if (voice_.piece) return;
  auto piece = renderer_->get(music_file_);
  if (!piece) return;  // its first part renders: it starts when it is made; failed: silent
  Mix_HookMusic(nullptr, nullptr);
  voice_ = MusicVoice{std::move(piece), 0, false, out_channels_, music_volume_ * 128 / 100};
  if (!muted_) Mix_HookMusic(mix_music_voice, &voice_);
  update_park();
}

void SdlSound::music_play(const std::filesystem::path& file) {
  // A piece asked for again starts again from its beginning, as a new one does.
  music_stop();
  music_file_ = file.string();
  start_music();
}

void SdlSound::music_stop() {
  music_file_.clear();
  if (!mixer_.is_open()) return;
  Mix_HookMusic(nullptr, nullptr);
  voice_ = MusicVoice{};
  update_park();
}

void SdlSound::set_volumes(int effects, int music) {
  effects_volume_ = std::clamp(effects, 0, 100);
  music_volume_ = std::clamp(music, 0, 100);
  apply_volumes();
}

void SdlSound::apply_volumes() {
  if (!mixer_.is_open()) return;
  Mix_Volume(-1, effects_volume_ * MIX_MAX_VOLUME / 100);
  // The music hook reads the voice on the audio thread: unhooked meanwhile.
  Mix_HookMusic(nullptr, nullptr);
  voice_.volume = music_volume_ * 128 / 100;
  if (!muted_ && voice_.piece) Mix_HookMusic(mix_music_voice, &voice_);
}

void SdlSound::set_muted(bool on) {
  muted_ = on;
  std::fprintf(stderr, "seirei: sound %s\n", on ? "muted (Ctrl+M to hear it again)" : "on");
  if (!mixer_.is_open()) return;
  if (on) {
    // The music holds its place and goes on from there when the sound comes back.
    Mix_HookMusic(nullptr, nullptr);
    Mix_HaltChannel(-1);
    for (auto& q : queues_) q.clear();
  } else if (voice_.piece) {
    Mix_HookMusic(mix_music_voice, &voice_);
  }
  update_park();
}

}  // namespace platform

// The music, rendered once and played as samples: each MIDI piece is
// synthesised to PCM on a worker thread with FluidSynth and the General MIDI
// soundfont, kept, and looped from memory by the mixer's music hook. Nothing
// synthesises while the game idles, and the soundfont is read only after the
// first frame is on screen. A rendered piece is kept on disk for the next run
// (sdl_music_cache.h).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

// One piece as 16-bit stereo frames (L R interleaved), kept in blocks so
// that rendering never copies what it has made. The first `body` frames run
// from the first tick to the end of the piece; the `tail` frames after them
// are what still rings after the end. A loop plays the body once, then the
// body with the tail added onto its start on every later pass, so the join
// neither clicks nor cuts a note short.
struct RenderedPiece {
  static constexpr int block_shift = 14;
  static constexpr std::size_t block_frames = std::size_t{1} << block_shift;
  std::vector<std::vector<std::int16_t>> blocks;
  std::size_t body = 0, tail = 0;

  std::size_t frames() const { return body; }
  std::int16_t* at(std::size_t frame) {
    return &blocks[frame >> block_shift][2 * (frame & (block_frames - 1))];
  }
  const std::int16_t* at(std::size_t frame) const {
    return &blocks[frame >> block_shift][2 * (frame & (block_frames - 1))];
  }
  std::size_t bytes() const { return blocks.size() * block_frames * 2 * sizeof(std::int16_t); }
};

// The soundfonts to synthesise with: the files named in SDL_SOUNDFONTS
// (separated by ':' or ';', as the mixer reads it) that exist, else the
// Debian General MIDI font when installed. Empty when there is none.
std::vector<std::string> find_soundfonts();

// Renders a standard MIDI file at `rate` frames a second. Null on failure,
// with the reason in *why; gives up early once *cancel is set.
std::shared_ptr<const RenderedPiece> render_midi(const std::vector<unsigned char>& midi,
                                                 const std::vector<std::string>& soundfonts,
                                                 int rate, std::string* why,
                                                 const std::atomic<bool>* cancel = nullptr);

// Where a piece stands: the audio thread reads `piece` and moves `frame`;
// the main thread changes them only while the mixer's hook is detached.
struct MusicVoice {
  std::shared_ptr<const RenderedPiece> piece;
  std::size_t frame = 0;
  bool looped = false;  // past the first pass: the tail rings into the start
  int channels = 2;     // the output's channels
  int volume = 128;     // 0..128, set with the audio device locked
};

// The mixer's music hook (Mix_HookMusic): fills `len` bytes of 16-bit
// output with the voice's next frames, looping forever.
void mix_music_voice(void* voice, std::uint8_t* stream, int len);

// Renders the pieces asked for on one worker thread, one at a time, and
// keeps them (the least recently asked for go first once the kept pieces pass
// the byte budget). `ready` runs on the worker after each piece, rendered
// or failed: it only wakes the main loop, which then asks again.
class MusicRenderer {
 public:
  MusicRenderer(int rate, std::size_t budget_bytes, std::function<void()> ready);
  ~MusicRenderer();
  MusicRenderer(const MusicRenderer&) = delete;
  MusicRenderer& operator=(const MusicRenderer&) = delete;

  // Work waits for this call, so that nothing slow runs before the first frame.
  void begin();
  // The rendered piece for the file; null while it renders (it is queued once)
  // or when it cannot be rendered.
  std::shared_ptr<const RenderedPiece> get(const std::string& file);

 private:
  void work();

  struct Entry {
    std::shared_ptr<const RenderedPiece> piece;  // null: it cannot be rendered
    std::uint64_t used = 0;                      // when last asked for, to pick what goes first
  };
  const int rate_;
  const std::size_t budget_;
  std::function<void()> ready_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool begun_ = false, stopping_ = false;
  std::atomic<bool> cancel_{false};
  bool told_no_font_ = false;
  std::deque<std::string> queue_;
  std::map<std::string, Entry> done_;
  std::uint64_t asks_ = 0;
  std::thread worker_;  // last: starts after everything it reads exists
};

}  // namespace platform

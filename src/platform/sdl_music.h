// The music, rendered once and played as samples: each MIDI piece is
// synthesised to PCM on a worker thread with FluidSynth and the General MIDI
// soundfont, kept, and looped from memory by the mixer's music hook; a piece
// starts once its first half second is made, the rest rendering behind it. Nothing
// synthesises while the game idles; the soundfont is read while the first frame
// is made, and nothing renders before it is on screen. A rendered piece is kept on disk for the
// next run (sdl_music_cache.h).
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
//
// A piece streamed from its renderer (make_streamed_piece) plays while it is
// made: the worker fills blocks of a list sized once for the longest piece,
// so nothing the audio thread reads ever moves, and publishes how many frames
// of the body are written; body, tail and level are set, then `stage` says
// done. Its samples stay at half their size, played at `level` (at_level): a
// piece is turned down as a whole only if it would clip, and that is known
// only at its end.
struct RenderedPiece {
  static constexpr int block_shift = 14;
  static constexpr std::size_t block_frames = std::size_t{1} << block_shift;
  enum class Stage { rendering, done, failed };
  std::vector<std::vector<std::int16_t>> blocks;
  std::size_t body = 0, tail = 0;
  bool half = false;  // the samples are at half size, played at `level`
  float level = 0;    // set once done
  std::atomic<Stage> stage{Stage::done};
  std::atomic<std::size_t> published{0};  // while rendering: the body's frames written

  std::size_t frames() const { return body; }
  std::int16_t* at(std::size_t frame) {
    return &blocks[frame >> block_shift][2 * (frame & (block_frames - 1))];
  }
  const std::int16_t* at(std::size_t frame) const {
    return &blocks[frame >> block_shift][2 * (frame & (block_frames - 1))];
  }
  std::size_t bytes() const {
    std::size_t sum = 0;
    for (const auto& b : blocks) sum += b.size() * sizeof(std::int16_t);
    return sum;
  }
};

// A half-size sample as it plays at a level: the mixer and the cache both
// use this one expression, so a streamed piece sounds as one rendered whole.
std::int16_t at_level(std::int16_t half, float level);
// The level at which a piece that does not clip plays: its samples doubled.
constexpr float full_level = 2;

// Frames [from, from + n) of a piece as they play, n within one block: its
// own samples, or a half-size piece's at its level, made in `scratch`.
const std::int16_t* played_frames(const RenderedPiece& piece, std::size_t from, std::size_t n,
                                  std::vector<std::int16_t>& scratch);

// The soundfonts to synthesise with: the files named in SDL_SOUNDFONTS
// (separated by ':' or ';', as the mixer reads it) that exist, else the
// Debian General MIDI font when installed. Empty when there is none.
std::vector<std::string> find_soundfonts();

// An empty piece to stream into at `rate`: block list sized for the longest
// piece allowed, stage rendering, half-size samples.
std::shared_ptr<RenderedPiece> make_streamed_piece(int rate);

// FluidSynth set up as the music is rendered, at a rate, with the soundfonts
// read: the slow part of rendering (the General MIDI font is 150 MB of
// samples). One renders one piece and goes with it.
struct MusicSynth;
struct FreeMusicSynth {
  void operator()(MusicSynth* s) const;
};
using MusicSynthPtr = std::unique_ptr<MusicSynth, FreeMusicSynth>;

// The soundfont's file as FluidSynth's loader is given it: 0 for success and
// -1 for failure, as FluidSynth counts them. A large read is shared among a
// few threads and leaves the file where one read would.
void* font_open(const char* path);
int font_read(void* buf, long long count, void* handle);
int font_seek(void* handle, long long offset, int origin);
long long font_tell(void* handle);
int font_close(void* handle);

// Null when FluidSynth cannot start or no font can be read, with the reason
// in *why; stops between fonts once *cancel is set. The fonts are loaded on
// a thread of its own, whose OpenMP workers end with it.
MusicSynthPtr make_music_synth(const std::vector<std::string>& soundfonts, int rate,
                               std::string* why, const std::atomic<bool>* cancel = nullptr);

// Renders a standard MIDI file at `rate` frames a second into `piece` (from
// make_streamed_piece), publishing the body's frames as they are made;
// `progress` runs on this thread after each step with the frames published.
// False on failure, with the reason in *why and the piece's stage failed;
// gives up early once *cancel is set.
bool stream_midi(RenderedPiece& piece, const std::vector<unsigned char>& midi,
                 const std::vector<std::string>& soundfonts, int rate, std::string* why,
                 const std::atomic<bool>* cancel = nullptr,
                 const std::function<void(std::size_t)>& progress = {});
// The same with a synth made beforehand (make_music_synth, at the piece's
// rate), which has rendered nothing yet: the piece comes out the same.
bool stream_midi(RenderedPiece& piece, const std::vector<unsigned char>& midi, MusicSynthPtr synth,
                 int rate, std::string* why, const std::atomic<bool>* cancel = nullptr,
                 const std::function<void(std::size_t)>& progress = {});

// The same, whole: the piece once done, its samples as they play. Null on failure.
std::shared_ptr<const RenderedPiece> render_midi(const std::vector<unsigned char>& midi,
                                                 const std::vector<std::string>& soundfonts,
                                                 int rate, std::string* why,
                                                 const std::atomic<bool>* cancel = nullptr);

// Where a piece stands: the audio thread reads `piece` and moves `frame`;
// the main thread changes them only while the mixer's hook is detached.
struct MusicVoice {
  // A streamed piece found to clip at its end eases to its level by at most
  // this much a frame, so that the turn-down is heard as no click.
  static constexpr float level_step = full_level / 4096;
  std::shared_ptr<const RenderedPiece> piece;
  std::size_t frame = 0;
  bool looped = false;  // past the first pass: the tail rings into the start
  int channels = 2;     // the output's channels
  int volume = 128;     // 0..128, set with the audio device locked
  float level = 0;      // a half-size piece's level as played; 0 until it starts
};

// The mixer's music hook (Mix_HookMusic): fills `len` bytes of 16-bit
// output with the voice's next frames, looping forever once the piece is
// done. A piece still rendering plays what is published and then waits,
// silent and in place; a piece that failed is silent.
void mix_music_voice(void* voice, std::uint8_t* stream, int len);

// Renders the pieces asked for on one worker thread and keeps them (the
// least recently asked for go first once the kept pieces pass the byte
// budget). A piece is handed out once its first part is made and plays
// while the rest renders. The game plays one piece at a time: asking for a
// piece stops the rendering of any other (which is not kept) and drops those
// waiting. `ready` runs on the worker once a piece can start and once it is
// done or failed: it only wakes the main loop, which then asks again.
//
// The soundfonts can be read beforehand (preload), while the first frame is
// made, for the first piece to render: that synth renders it and goes, and
// every later piece makes its own, so that the samples are let go while the
// game idles.
class MusicRenderer {
 public:
  // `rate`: the rate the audio device is asked for, to preload at.
  MusicRenderer(int rate, std::size_t budget_bytes, std::function<void()> ready);
  // Stops at once, or once the soundfont being read is in.
  ~MusicRenderer();
  MusicRenderer(const MusicRenderer&) = delete;
  MusicRenderer& operator=(const MusicRenderer&) = delete;

  // Starts the worker now, reading the soundfonts at the asked rate, unless
  // the music cache already holds pieces made with them (a warm start reads
  // its first piece from there and needs no synth).
  void preload();
  // None: not read (nothing asked, no font, a warm cache) or dropped; used:
  // the first piece rendered has taken it.
  enum class Preload { none, reading, ready, used };
  Preload preloaded();
  // Work waits for this call, at the rate the device plays; a synth
  // preloaded at another is dropped, never rendered with.
  void begin(int rate);
  // There is no music this run: the worker lets go of everything and ends
  // (once the soundfont being read is in), without this thread waiting.
  void stop();
  // The piece for the file, perhaps still rendering; null until its first
  // part is made (it is queued once) or when it cannot be rendered.
  std::shared_ptr<const RenderedPiece> get(const std::string& file);

 private:
  void work();
  // How much of a piece is made before it starts: enough that the worker,
  // many times faster than playback, stays ahead even on a loaded machine.
  std::size_t lead_frames() const { return static_cast<std::size_t>(rate_ / 2); }
  void read_fonts_ahead();
  void start_worker();  // with the mutex held

  struct Entry {
    std::shared_ptr<const RenderedPiece> piece;  // null: it cannot be rendered
    std::uint64_t used = 0;                      // when last asked for, to pick what goes first
  };
  const int asked_rate_;
  int rate_;  // the device's, set by begin before the work starts
  const std::size_t budget_;
  std::function<void()> ready_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool preload_ = false, begun_ = false, stopping_ = false;
  Preload preload_state_ = Preload::none;
  MusicSynthPtr preloaded_;                 // at asked_rate_, for the first piece rendered
  std::vector<std::string> preload_fonts_;  // what it has read
  std::atomic<bool> cancel_{false};
  bool told_no_font_ = false;
  std::deque<std::string> queue_;
  std::string current_file_;                // rendering now
  std::shared_ptr<RenderedPiece> current_;  // its piece, once it streams
  std::map<std::string, Entry> done_;
  std::uint64_t asks_ = 0;
  std::thread worker_;  // last: starts after everything it reads exists
};

}  // namespace platform

#include "platform/sdl_music.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <fluidsynth.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/file_read.h"
#include "platform/sdl_handles.h"
#include "platform/sdl_music_cache.h"

namespace platform {
namespace {

constexpr const char* debian_soundfont = "/usr/share/sounds/sf2/default-GM.sf2";
constexpr int block = 64;                // FluidSynth renders 64 frames at a time
constexpr double longest_piece_s = 600;  // a piece that has not ended by then is refused
constexpr double longest_tail_s = 4;     // what may ring after the end
constexpr float silent = 1.0f / 32768;   // below one step of 16-bit output
constexpr std::size_t largest_midi = 1 << 20;
// The mixer played FluidSynth at gain 1.2 (its full volume): the same here,
// but a piece that would clip is turned down as a whole instead.
constexpr float gain = 1.2f;
constexpr float loudest = 0.95f;

// FluidSynth sizes up a soundfont's samples with OpenMP. Its worker pool
// belongs to the thread that loads, and ends with it: the load runs on a
// thread of its own, with a few workers, so none of them stays for the run.
void use_openmp_threads(int n) {
  using SetThreads = void (*)(int);
  if (auto f = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"))) f(n);
}

// A few cores at most: the window comes up beside the load. Asked once, as
// asking reads the system's files.
int load_threads() {
  static const int n = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
  return n;
}

// FluidSynth reports its warnings on the terminal; the game says once what matters.
void quiet_log(int, const char*, void*) {}

// Reads [at, at + count) of the file at offset `from`, a few megabytes at a
// time: the kernel holds the address space's lock while it makes the pages,
// and the main thread maps memory meanwhile.
constexpr std::size_t read_step = 4u << 20;

bool read_part(int fd, off_t from, unsigned char* at, std::size_t count) {
  const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  while (count > 0) {
    const std::size_t n = std::min(count, read_step);
    const auto start = reinterpret_cast<std::uintptr_t>(at);
    const std::uintptr_t first = (start + page - 1) & ~(page - 1);
    const std::uintptr_t last = (start + n) & ~(page - 1);
#ifdef MADV_POPULATE_WRITE  // Linux 5.14
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#endif
    for (std::size_t done = 0; done < n;) {
      const ssize_t got = ::pread(fd, at + done, n - done, from + static_cast<off_t>(done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;  // an error, or the file ends before the chunk does
      done += static_cast<std::size_t>(got);
    }
    at += n, from += static_cast<off_t>(n), count -= n;
  }
  return true;
}

std::int16_t to_s16(float v) {
  return static_cast<std::int16_t>(std::lrint(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
}

}  // namespace

// The soundfont is read through these, as FluidSynth's own would, but the
// 150 MB of samples it reads in one go are read by a few threads side by
// side, each making its pages in one step first (a kernel without that
// faults them in one by one): copying them and making their pages were most
// of the load.
void* font_open(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  std::FILE* f = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? ::fdopen(fd, "rb") : nullptr;
  if (!f) ::close(fd);
  return f;
}

int font_read(void* buf, long long count, void* handle) {
  if (count < 0) return FLUID_FAILED;
  auto* f = static_cast<std::FILE*>(handle);
  auto* at = static_cast<unsigned char*>(buf);
  const auto n = static_cast<std::size_t>(count);
  // The headers come in small reads, which the stream's buffer serves.
  if (n < read_step) return std::fread(at, 1, n, f) == n ? FLUID_OK : FLUID_FAILED;
  constexpr std::size_t least_part = 16u << 20;  // below this a thread costs more than it saves
  const std::size_t parts =
      n < 2 * least_part ? 1 : std::min<std::size_t>(load_threads(), n / least_part);

  const off_t from = ftello(f);
  if (from < 0) return FLUID_FAILED;
  const std::size_t part = (n / parts + 4095) & ~std::size_t{4095};
  std::vector<std::thread> readers;
  std::atomic<bool> ok{true};
  auto read_one = [&](std::size_t i) {
    const std::size_t first = i * part, size = std::min(part, n - first);
    if (!read_part(fileno(f), from + static_cast<off_t>(first), at + first, size)) ok = false;
  };
  for (std::size_t i = 1; i < parts && i * part < n; ++i) {
    try {
      readers.emplace_back(read_one, i);
    } catch (const std::system_error&) {  // no thread to be had: this one reads it
      read_one(i);
    }
  }
  read_one(0);
  for (std::thread& t : readers) t.join();
  // The stream goes on after what was read, as after one fread.
  if (!ok || fseeko(f, from + static_cast<off_t>(n), SEEK_SET) != 0) return FLUID_FAILED;
  return FLUID_OK;
}

int font_seek(void* handle, long long offset, int origin) {
  return fseeko(static_cast<std::FILE*>(handle), static_cast<off_t>(offset), origin) == 0
             ? FLUID_OK
             : FLUID_FAILED;
}

long long font_tell(void* handle) {
  const off_t at = ftello(static_cast<std::FILE*>(handle));
  return at < 0 ? FLUID_FAILED : at;
}

int font_close(void* handle) {
  return std::fclose(static_cast<std::FILE*>(handle)) == 0 ? FLUID_OK : FLUID_FAILED;
}

std::vector<std::string> find_soundfonts() {
  std::vector<std::string> found;
  std::error_code ec;
  if (const char* env = std::getenv("SDL_SOUNDFONTS"); env && *env) {
    std::string list = env;
    std::size_t start = 0;
    while (start <= list.size()) {
      std::size_t end = list.find_first_of(":;", start);
      if (end == std::string::npos) end = list.size();
      std::string one = list.substr(start, end - start);
      if (!one.empty() && std::filesystem::is_regular_file(one, ec)) found.push_back(one);
      start = end + 1;
    }
    return found;
  }
  if (std::filesystem::is_regular_file(debian_soundfont, ec)) found.push_back(debian_soundfont);
  return found;
}

std::int16_t at_level(std::int16_t half, float level) {
  return to_s16(half * level / 32767.0f);
}

const std::int16_t* played_frames(const RenderedPiece& piece, std::size_t from, std::size_t n,
                                  std::vector<std::int16_t>& scratch) {
  const std::int16_t* s = piece.at(from);
  if (!piece.half) return s;
  scratch.resize(2 * n);
  for (std::size_t i = 0; i < 2 * n; ++i) scratch[i] = at_level(s[i], piece.level);
  return scratch.data();
}

std::shared_ptr<RenderedPiece> make_streamed_piece(int rate) {
  auto piece = std::make_shared<RenderedPiece>();
  const auto most = static_cast<std::size_t>((longest_piece_s + longest_tail_s) * rate) + 2 * block;
  piece->blocks.resize((most >> RenderedPiece::block_shift) + 1);
  piece->half = true;
  piece->stage = RenderedPiece::Stage::rendering;
  return piece;
}

struct MusicSynth {
  std::unique_ptr<fluid_settings_t, FreeWith<delete_fluid_settings>> settings;
  std::unique_ptr<fluid_synth_t, FreeWith<delete_fluid_synth>> synth;  // goes before its settings
};

void FreeMusicSynth::operator()(MusicSynth* s) const {
  delete s;
}

MusicSynthPtr make_music_synth(const std::vector<std::string>& soundfonts, int rate,
                               std::string* why, const std::atomic<bool>* cancel) {
  auto fail = [&](std::string text) {
    if (why) *why = std::move(text);
    return nullptr;
  };
  for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
    fluid_set_log_function(level, quiet_log, nullptr);

  MusicSynthPtr s(new MusicSynth);
  s->settings.reset(new_fluid_settings());
  if (!s->settings) return fail("FluidSynth has no settings");
  fluid_settings_t* settings = s->settings.get();
  fluid_settings_setnum(settings, "synth.sample-rate", rate);
  fluid_settings_setint(settings, "synth.cpu-cores", 1);
  fluid_settings_setint(settings, "synth.threadsafe-api", 0);
  fluid_settings_setint(settings, "synth.lock-memory", 0);
  fluid_settings_setstr(settings, "player.timing-source", "sample");
  fluid_settings_setnum(settings, "synth.gain", gain);
  // Loading a preset's samples only when a program selects it would read the
  // soundfont four times faster, but the pieces come out a step different in
  // places: the cached samples would no longer match, so the whole font is read.
  s->synth.reset(new_fluid_synth(settings));
  if (!s->synth) return fail("FluidSynth cannot start");
  // Tried before the synth's own loader; the synth frees it.
  if (fluid_sfloader_t* loader = new_fluid_defsfloader(settings)) {
    fluid_sfloader_set_callbacks(loader, font_open, font_read, font_seek, font_tell, font_close);
    fluid_synth_add_sfloader(s->synth.get(), loader);
  }
  int fonts = 0;
  auto load = [&](int threads) {
    use_openmp_threads(threads);
    for (const std::string& f : soundfonts) {
      if (cancel && *cancel) return;
      if (fluid_synth_sfload(s->synth.get(), f.c_str(), 1) != FLUID_FAILED) ++fonts;
    }
  };
  try {
    std::thread(load, load_threads()).join();
  } catch (const std::system_error&) {  // no thread to be had: loaded here, by this one alone
    load(1);
  }
  if (cancel && *cancel) return fail("stopped");
  if (fonts == 0) return fail("the soundfont cannot be read");
  return s;
}

bool stream_midi(RenderedPiece& piece, const std::vector<unsigned char>& midi,
                 const std::vector<std::string>& soundfonts, int rate, std::string* why,
                 const std::atomic<bool>* cancel,
                 const std::function<void(std::size_t)>& progress) {
  MusicSynthPtr synth = make_music_synth(soundfonts, rate, why, cancel);
  if (!synth) {
    piece.stage.store(RenderedPiece::Stage::failed, std::memory_order_release);
    return false;
  }
  return stream_midi(piece, midi, std::move(synth), rate, why, cancel, progress);
}

bool stream_midi(RenderedPiece& piece, const std::vector<unsigned char>& midi,
                 MusicSynthPtr synth_made, int rate, std::string* why,
                 const std::atomic<bool>* cancel,
                 const std::function<void(std::size_t)>& progress) {
  auto fail = [&](std::string text) {
    if (why) *why = std::move(text);
    piece.stage.store(RenderedPiece::Stage::failed, std::memory_order_release);
    return false;
  };
  if (!synth_made) return fail("FluidSynth cannot start");
  // Let go of (with its samples) whichever way this ends.
  const MusicSynthPtr owned = std::move(synth_made);
  fluid_synth_t* const synth = owned->synth.get();
  std::unique_ptr<fluid_player_t, FreeWith<delete_fluid_player>> player(new_fluid_player(synth));
  if (!player || fluid_player_add_mem(player.get(), midi.data(), midi.size()) != FLUID_OK ||
      fluid_player_play(player.get()) != FLUID_OK) {
    return fail("not a MIDI file FluidSynth can play");
  }
  // The samples are kept at half their size, so that a loud piece does not
  // clip before it is known how loud it is.
  std::size_t made = 0;
  float peak = 0;
  float l[block], r[block];
  auto render_block = [&]() -> bool {
    if (made >> RenderedPiece::block_shift >= piece.blocks.size()) return false;
    if (fluid_synth_write_float(synth, block, l, 0, 1, r, 0, 1) != FLUID_OK) return false;
    if ((made & (RenderedPiece::block_frames - 1)) == 0) {
      piece.blocks[made >> RenderedPiece::block_shift].assign(2 * RenderedPiece::block_frames, 0);
    }
    std::int16_t* out = piece.at(made);
    for (int i = 0; i < block; ++i) {
      peak = std::max({peak, std::fabs(l[i]), std::fabs(r[i])});
      out[2 * i] = to_s16(l[i] / 2);
      out[2 * i + 1] = to_s16(r[i] / 2);
    }
    made += block;
    return true;
  };
  static_assert(RenderedPiece::block_frames % block == 0);

  const auto most = static_cast<std::size_t>(longest_piece_s * rate);
  while (fluid_player_get_status(player.get()) == FLUID_PLAYER_PLAYING) {
    if (!render_block()) return fail("FluidSynth stopped rendering");
    if (made > most) return fail("the piece does not end");
    if (cancel && *cancel) return fail("stopped");
    // The audio thread may play these from now on.
    piece.published.store(made, std::memory_order_release);
    if (progress) progress(made);
  }
  if (made == 0) return fail("the piece is empty");
  const std::size_t body = made;
  // What still rings once the piece has ended, until a quarter second is
  // silent. Not published: it is heard only from the second pass on.
  const auto tail_most = static_cast<std::size_t>(longest_tail_s * rate);
  std::size_t quiet = 0;
  while (made - body < tail_most && quiet < static_cast<std::size_t>(rate / 4)) {
    if (!render_block()) break;
    bool loud = false;
    for (int i = 0; i < block; ++i)
      loud = loud || std::fabs(l[i]) >= silent || std::fabs(r[i]) >= silent;
    quiet = loud ? 0 : quiet + block;
  }
  const std::size_t tail = std::min(made - body - std::min(made - body, quiet), body);

  // Where the tail rings into the next pass, the two add up.
  for (std::size_t i = 0; i < tail; ++i) {
    const std::int16_t *a = piece.at(i), *t = piece.at(body + i);
    peak = std::max(
        {peak, std::abs(a[0] + t[0]) * 2 / 32767.0f, std::abs(a[1] + t[1]) * 2 / 32767.0f});
  }
  // The silence rendered past the tail is let go; the audio thread never reads it.
  const std::size_t kept_blocks =
      (body + tail + RenderedPiece::block_frames - 1) >> RenderedPiece::block_shift;
  for (std::size_t b = kept_blocks; b < piece.blocks.size(); ++b) piece.blocks[b] = {};
  piece.body = body;
  piece.tail = tail;
  // Turned down as a whole if it would clip, else back to its full size.
  piece.level = peak > loudest ? full_level * (loudest / peak) : full_level;
  piece.stage.store(RenderedPiece::Stage::done, std::memory_order_release);
  if (progress) progress(body);
  return true;
}

std::shared_ptr<const RenderedPiece> render_midi(const std::vector<unsigned char>& midi,
                                                 const std::vector<std::string>& soundfonts,
                                                 int rate, std::string* why,
                                                 const std::atomic<bool>* cancel) {
  auto piece = make_streamed_piece(rate);
  if (!stream_midi(*piece, midi, soundfonts, rate, why, cancel)) return nullptr;
  // Nothing else reads this piece: its samples are set to their level in place.
  const std::size_t kept = piece->body + piece->tail;
  piece->blocks.resize((kept + RenderedPiece::block_frames - 1) >> RenderedPiece::block_shift);
  for (std::size_t f = 0; f < kept; ++f) {
    std::int16_t* s = piece->at(f);
    s[0] = at_level(s[0], piece->level);
    s[1] = at_level(s[1], piece->level);
  }
  piece->half = false;
  return piece;
}

void mix_music_voice(void* data, std::uint8_t* stream, int len) {
  auto& v = *static_cast<MusicVoice*>(data);
  if (v.channels < 1) return;
  const int ch = v.channels;
  const std::size_t frames = static_cast<std::size_t>(len) / sizeof(std::int16_t) / ch;
  std::int16_t* out = reinterpret_cast<std::int16_t*>(stream);
  std::size_t i = 0;
  if (v.piece) {
    using Stage = RenderedPiece::Stage;
    const RenderedPiece& p = *v.piece;
    const Stage stage = p.stage.load(std::memory_order_acquire);
    const bool done = stage == Stage::done;
    // While it renders, only what the worker has published; the loop begins
    // once it is done, so the join is the same as a whole piece's.
    const std::size_t ready = done ? p.body
                              : stage == Stage::rendering
                                  ? p.published.load(std::memory_order_acquire)
                                  : 0;
    // A piece that does not clip plays at full level from its first frame,
    // today's samples bit for bit. One that would clip is known only once it
    // is done, a second or so into playing (the worker renders many times
    // faster than it plays): it eases down to its level, and every later
    // frame plays as the whole piece would.
    const float target = done ? p.level : full_level;
    // Held at the body's end until it was known to be the end.
    if (done && v.frame >= p.body) {
      v.frame = 0;
      v.looped = true;
    }
    for (; i < frames && v.frame < ready; ++i, out += ch) {
      const std::int16_t* f = p.at(v.frame);
      int l = f[0], r = f[1];
      const bool join = v.looped && v.frame < p.tail;
      const std::int16_t* t = join ? p.at(p.body + v.frame) : nullptr;
      if (p.half) {
        if (v.level == 0) v.level = target;
        if (v.level > target) v.level = std::max(target, v.level - MusicVoice::level_step);
        if (v.level < target) v.level = std::min(target, v.level + MusicVoice::level_step);
        l = at_level(f[0], v.level), r = at_level(f[1], v.level);
        if (join) {
          l = std::clamp(l + at_level(t[0], v.level), -32768, 32767);
          r = std::clamp(r + at_level(t[1], v.level), -32768, 32767);
        }
      } else if (join) {
        l = std::clamp(l + t[0], -32768, 32767);
        r = std::clamp(r + t[1], -32768, 32767);
      }
      l = l * v.volume / 128, r = r * v.volume / 128;
      if (ch == 1) {
        out[0] = static_cast<std::int16_t>((l + r) / 2);
      } else {
        out[0] = static_cast<std::int16_t>(l);
        out[1] = static_cast<std::int16_t>(r);
      }
      if (++v.frame, done && v.frame == p.body) {
        v.frame = 0;
        v.looped = true;
      }
    }
  }
  // Nothing to play, or playback has caught up with the renderer: silence,
  // the place held until more is published.
  std::fill(out, out + (frames - i) * ch, std::int16_t{0});
}

// ---------------------------------------------------------------- the worker

MusicRenderer::MusicRenderer(int rate, std::size_t budget_bytes, std::function<void()> ready)
    : asked_rate_(rate), rate_(rate), budget_(budget_bytes), ready_(std::move(ready)) {}

MusicRenderer::~MusicRenderer() {
  stop();
  if (worker_.joinable()) worker_.join();
}

void MusicRenderer::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    cancel_ = true;
  }
  wake_.notify_all();
}

void MusicRenderer::start_worker() {
  if (!worker_.joinable()) worker_ = std::thread([this] { work(); });
}

void MusicRenderer::preload() {
  std::lock_guard lock(mutex_);
  if (begun_ || stopping_ || worker_.joinable()) return;
  preload_ = true;
  preload_state_ = Preload::reading;
  start_worker();
}

MusicRenderer::Preload MusicRenderer::preloaded() {
  std::lock_guard lock(mutex_);
  return preload_state_;
}

void MusicRenderer::begin(int rate) {
  {
    std::lock_guard lock(mutex_);
    if (begun_ || stopping_) return;
    begun_ = true;
    rate_ = rate;
    start_worker();
  }
  wake_.notify_all();
}

// On the worker, before any piece: the soundfonts for the first one to render.
void MusicRenderer::read_fonts_ahead() {
  const std::vector<std::string> fonts = find_soundfonts();
  MusicSynthPtr synth;
  if (!fonts.empty() && !music_cache_holds(music_cache_dir(), fonts, asked_rate_))
    synth = make_music_synth(fonts, asked_rate_, nullptr, &cancel_);
  std::lock_guard lock(mutex_);
  if (synth && !stopping_) {
    preloaded_ = std::move(synth);
    preload_fonts_ = fonts;
    preload_state_ = Preload::ready;
  } else {
    preload_state_ = Preload::none;
  }
}

std::shared_ptr<const RenderedPiece> MusicRenderer::get(const std::string& file) {
  std::lock_guard lock(mutex_);
  if (auto it = done_.find(file); it != done_.end()) {
    it->second.used = ++asks_;
    return it->second.piece;
  }
  if (file == current_file_ && !cancel_) {
    if (!current_) return nullptr;
    const auto stage = current_->stage.load(std::memory_order_acquire);
    const bool started = stage == RenderedPiece::Stage::rendering &&
                         current_->published.load(std::memory_order_acquire) >= lead_frames();
    return started || stage == RenderedPiece::Stage::done ? current_ : nullptr;
  }
  // Another piece is wanted now: the one rendering stops, those waiting go.
  if (!current_file_.empty()) cancel_ = true;
  if (queue_.size() != 1 || queue_.front() != file) {
    queue_.assign(1, file);
    wake_.notify_all();
  }
  return nullptr;
}

void MusicRenderer::work() {
  std::unique_lock lock(mutex_);
  if (preload_) {
    lock.unlock();
    read_fonts_ahead();
    lock.lock();
  }
  wake_.wait(lock, [this] { return stopping_ || begun_; });
  // Only at the rate it is played at, and never kept past the end.
  if (preloaded_ && (stopping_ || rate_ != asked_rate_)) {
    MusicSynthPtr dropped = std::move(preloaded_);
    preload_state_ = Preload::none;
    lock.unlock();
    dropped.reset();
    malloc_trim(0);
    lock.lock();
  }
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    const std::string file = queue_.front();
    queue_.pop_front();
    current_file_ = file;
    current_ = nullptr;
    cancel_ = false;
    // The synth read ahead serves the first piece and no other.
    MusicSynthPtr synth = std::move(preloaded_);
    const std::vector<std::string> synth_fonts = std::move(preload_fonts_);
    if (synth) preload_state_ = Preload::none;
    lock.unlock();

    // The file is read here too, off the main thread.
    std::string why;
    std::shared_ptr<const RenderedPiece> piece;
    const std::vector<std::string> fonts = find_soundfonts();
    bool no_font = fonts.empty();
    // A piece played in an earlier run is read back from the cache at once.
    const std::filesystem::path cache = music_cache_dir();
    std::string key;
    bool fresh = false;
    if (!no_font) {
      // Through the guard the tables use: a FIFO or a device at the music's
      // path is refused at once, and a file past the cap is never read whole.
      const base::FileRead read = base::read_regular_file(file, largest_midi);
      if (read.status == base::ReadStatus::ok && !read.bytes.empty()) {
        key = music_cache_key(read.bytes, fonts, rate_);
        piece = read_cached_piece(cache, key);
        if (!piece) {
          const std::vector<unsigned char> midi(read.bytes.begin(), read.bytes.end());
          auto streamed = make_streamed_piece(rate_);
          lock.lock();
          current_ = streamed;
          lock.unlock();
          // The main loop hears once the piece can start, and plays it while the rest renders.
          bool told = false;
          auto progress = [&](std::size_t frames) {
            if (told || frames < lead_frames()) return;
            told = true;
            ready_();
          };
          if (synth && synth_fonts == fonts) {
            lock.lock();
            preload_state_ = Preload::used;
            lock.unlock();
            fresh = stream_midi(*streamed, midi, std::move(synth), rate_, &why, &cancel_, progress);
          } else {
            synth.reset();
            fresh = stream_midi(*streamed, midi, fonts, rate_, &why, &cancel_, progress);
          }
          if (fresh) piece = streamed;
          // The synthesiser's memory goes back to the system, not to this thread's heap.
          malloc_trim(0);
        }
      }
    }

    lock.lock();
    // Stopped because another piece is wanted: not kept, rendered again if asked for.
    const bool stopped = !piece && cancel_;
    current_file_.clear();
    current_ = nullptr;
    if (no_font && !told_no_font_) {
      told_no_font_ = true;
      std::fprintf(stderr,
                   "seirei: no soundfont found (set SDL_SOUNDFONTS): the music is silent\n");
    }
    if (!stopped) {
      Entry& e = done_[file];
      e.piece = piece;
      e.used = ++asks_;
    }
    // Keep within the budget: the least recently asked for go first, never the new one.
    auto total = [this] {
      std::size_t sum = 0;
      for (auto& [name, entry] : done_) sum += entry.piece ? entry.piece->bytes() : 0;
      return sum;
    };
    while (total() > budget_) {
      auto oldest = done_.end();
      for (auto it = done_.begin(); it != done_.end(); ++it) {
        if (it->first == file || !it->second.piece) continue;
        if (oldest == done_.end() || it->second.used < oldest->second.used) oldest = it;
      }
      if (oldest == done_.end()) break;
      done_.erase(oldest);
    }
    lock.unlock();
    ready_();
    if (synth) {  // not needed after all: the piece came from the cache, or cannot be read
      synth.reset();
      malloc_trim(0);
    }
    // Kept for the next run: its samples as they play, written once it is whole.
    if (fresh) write_cached_piece(cache, key, *piece);
    lock.lock();
  }
}

}  // namespace platform

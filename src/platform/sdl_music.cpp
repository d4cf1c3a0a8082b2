#include "platform/sdl_music.h"

#include <dlfcn.h>
#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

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
constexpr double gain = 1.2;
constexpr float loudest = 0.95f;

// Owners for FluidSynth's objects, freed in the reverse order of making.
struct SettingsFree {
  void operator()(fluid_settings_t* s) const { delete_fluid_settings(s); }
};
struct SynthFree {
  void operator()(fluid_synth_t* s) const { delete_fluid_synth(s); }
};
struct PlayerFree {
  void operator()(fluid_player_t* p) const { delete_fluid_player(p); }
};

// FluidSynth loads a soundfont's samples with OpenMP, whose worker pool would
// then stay for the whole run: this thread's regions run on this thread only.
void one_openmp_thread() {
  using SetThreads = void (*)(int);
  if (auto f = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"))) f(1);
}

// FluidSynth reports its warnings on the terminal; the game says once what matters.
void quiet_log(int, const char*, void*) {}

std::int16_t to_s16(float v) {
  return static_cast<std::int16_t>(std::lrint(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
}

}  // namespace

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

std::shared_ptr<const RenderedPiece> render_midi(const std::vector<unsigned char>& midi,
                                                 const std::vector<std::string>& soundfonts,
                                                 int rate, std::string* why) {
  auto fail = [why](std::string text) {
    if (why) *why = std::move(text);
    return nullptr;
  };
  for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
    fluid_set_log_function(level, quiet_log, nullptr);
  one_openmp_thread();

  std::unique_ptr<fluid_settings_t, SettingsFree> settings(new_fluid_settings());
  if (!settings) return fail("FluidSynth has no settings");
  fluid_settings_setnum(settings.get(), "synth.sample-rate", rate);
  fluid_settings_setint(settings.get(), "synth.cpu-cores", 1);
  fluid_settings_setint(settings.get(), "synth.threadsafe-api", 0);
  fluid_settings_setint(settings.get(), "synth.lock-memory", 0);
  fluid_settings_setstr(settings.get(), "player.timing-source", "sample");
  std::unique_ptr<fluid_synth_t, SynthFree> synth(new_fluid_synth(settings.get()));
  if (!synth) return fail("FluidSynth cannot start");
  int fonts = 0;
  for (const std::string& f : soundfonts) {
    if (fluid_synth_sfload(synth.get(), f.c_str(), 1) != FLUID_FAILED) ++fonts;
  }
  if (fonts == 0) return fail("the soundfont cannot be read");

  // One pass over the piece at a gain: the frames (the ending's ring after
  // the body), where the body ends, and the loudest sample of a loop.
  struct Pass {
    std::vector<std::int16_t> frames;
    std::size_t body = 0, tail = 0;
    float peak = 0;
  };
  auto render = [&](double pass_gain, Pass& out) -> bool {
    fluid_synth_system_reset(synth.get());
    fluid_synth_set_gain(synth.get(), static_cast<float>(pass_gain));
    std::unique_ptr<fluid_player_t, PlayerFree> player(new_fluid_player(synth.get()));
    if (!player || fluid_player_add_mem(player.get(), midi.data(), midi.size()) != FLUID_OK ||
        fluid_player_play(player.get()) != FLUID_OK) {
      fail("not a MIDI file FluidSynth can play");
      return false;
    }
    float l[block], r[block];
    auto add = [&] {
      for (int i = 0; i < block; ++i) {
        out.peak = std::max({out.peak, std::fabs(l[i]), std::fabs(r[i])});
        out.frames.push_back(to_s16(l[i]));
        out.frames.push_back(to_s16(r[i]));
      }
    };
    const auto most = static_cast<std::size_t>(longest_piece_s * rate);
    while (fluid_player_get_status(player.get()) == FLUID_PLAYER_PLAYING) {
      if (fluid_synth_write_float(synth.get(), block, l, 0, 1, r, 0, 1) != FLUID_OK) {
        fail("FluidSynth stopped rendering");
        return false;
      }
      add();
      out.body += block;
      if (out.body > most) {
        fail("the piece does not end");
        return false;
      }
    }
    if (out.body == 0) {
      fail("the piece is empty");
      return false;
    }
    // What still rings once the piece has ended, until a quarter second is silent.
    const auto tail_most = static_cast<std::size_t>(longest_tail_s * rate);
    std::size_t quiet = 0;
    while (out.tail < tail_most && quiet < static_cast<std::size_t>(rate / 4)) {
      fluid_synth_write_float(synth.get(), block, l, 0, 1, r, 0, 1);
      add();
      out.tail += block;
      bool loud = false;
      for (int i = 0; i < block; ++i)
        loud = loud || std::fabs(l[i]) >= silent || std::fabs(r[i]) >= silent;
      quiet = loud ? 0 : quiet + block;
    }
    out.tail = std::min(out.tail - std::min(out.tail, quiet), out.body);
    // Where the tail rings into the next pass, the two add up.
    for (std::size_t i = 0; i < 2 * out.tail; ++i) {
      const int sum = out.frames[i] + out.frames[2 * out.body + i];
      out.peak = std::max(out.peak, std::abs(sum) / 32767.0f);
    }
    return true;
  };

  Pass pass;
  if (!render(gain, pass)) return nullptr;
  if (pass.peak > loudest) {
    // Too loud for 16 bits: the whole piece once more, turned down to fit.
    const double softer = gain * loudest / pass.peak;
    pass = Pass{};
    if (!render(softer, pass)) return nullptr;
  }
  auto piece = std::make_shared<RenderedPiece>();
  piece->body.assign(pass.frames.begin(), pass.frames.begin() + 2 * pass.body);
  piece->tail.assign(pass.frames.begin() + 2 * pass.body,
                     pass.frames.begin() + 2 * (pass.body + pass.tail));
  return piece;
}

void mix_music_voice(void* data, std::uint8_t* stream, int len) {
  auto& v = *static_cast<MusicVoice*>(data);
  if (!v.piece || v.piece->frames() == 0 || v.channels < 1) return;
  const RenderedPiece& p = *v.piece;
  const int ch = v.channels;
  const std::size_t frames = static_cast<std::size_t>(len) / sizeof(std::int16_t) / ch;
  std::int16_t* out = reinterpret_cast<std::int16_t*>(stream);
  const std::size_t tail_frames = p.tail.size() / 2;
  for (std::size_t i = 0; i < frames; ++i, out += ch) {
    int l = p.body[2 * v.frame], r = p.body[2 * v.frame + 1];
    if (v.looped && v.frame < tail_frames) {
      l += p.tail[2 * v.frame];
      r += p.tail[2 * v.frame + 1];
    }
    l = std::clamp(l, -32768, 32767), r = std::clamp(r, -32768, 32767);
    if (ch == 1) {
      out[0] = static_cast<std::int16_t>((l + r) / 2);
    } else {
      out[0] = static_cast<std::int16_t>(l);
      out[1] = static_cast<std::int16_t>(r);
    }
    if (++v.frame == p.frames()) {
      v.frame = 0;
      v.looped = true;
    }
  }
}

// ---------------------------------------------------------------- the worker

MusicRenderer::MusicRenderer(int rate, std::size_t budget_bytes, std::function<void()> ready)
    : rate_(rate), budget_(budget_bytes), ready_(std::move(ready)) {}

MusicRenderer::~MusicRenderer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void MusicRenderer::begin() {
  std::lock_guard lock(mutex_);
  if (begun_) return;
  begun_ = true;
  worker_ = std::thread([this] { work(); });
}

std::shared_ptr<const RenderedPiece> MusicRenderer::get(const std::string& file) {
  std::lock_guard lock(mutex_);
  if (auto it = done_.find(file); it != done_.end()) {
    it->second.used = ++asks_;
    return it->second.piece;
  }
  if (std::find(queue_.begin(), queue_.end(), file) == queue_.end()) {
    queue_.push_back(file);
    wake_.notify_all();
  }
  return nullptr;
}

bool MusicRenderer::failed(const std::string& file) {
  std::lock_guard lock(mutex_);
  auto it = done_.find(file);
  return it != done_.end() && it->second.failed;
}

void MusicRenderer::work() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    const std::string file = queue_.front();
    lock.unlock();

    // The file is read here too, off the main thread.
    std::string why;
    std::shared_ptr<const RenderedPiece> piece;
    const std::vector<std::string> fonts = find_soundfonts();
    bool no_font = fonts.empty();
    if (!no_font) {
      std::ifstream in(file, std::ios::binary);
      std::vector<unsigned char> midi;
      if (in) {
        midi.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
      if (!midi.empty() && midi.size() <= largest_midi) {
        piece = render_midi(midi, fonts, rate_, &why);
      }
    }

    lock.lock();
    queue_.pop_front();
    if (no_font && !told_no_font_) {
      told_no_font_ = true;
      std::fprintf(stderr,
                   "seirei: no soundfont found (set SDL_SOUNDFONTS): the music is silent\n");
    }
    Entry& e = done_[file];
    e.piece = piece;
    e.failed = !piece;
    e.used = ++asks_;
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
    lock.lock();
  }
}

}  // namespace platform

#include "platform/sdl_platform.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>


namespace platform {
namespace {

constexpr int design_w = base::design_width;
constexpr int design_h = base::design_height;
constexpr int game_channels = 3;
constexpr std::size_t queue_limit = 32;  // waves waiting on one channel
constexpr const char* debian_soundfont = "/usr/share/sounds/sf2/default-GM.sf2";

// SDL pumps its events, and so turns SIGTERM into a quit, at least this often.
constexpr std::uint64_t pump_every_ms = 100;

// The mixer's callback runs on the audio thread with the mixer locked: it
// only notes the event and wakes the main loop, which does the rest. The
// eventfd wakes the loop when it sleeps on the X connection (quiet_wait).
std::atomic<Uint32> sound_event{static_cast<Uint32>(-1)};
std::atomic<int> sound_wake{-1};

void channel_finished(int) {
  if (sound_event == static_cast<Uint32>(-1)) return;
  SDL_Event e{};
  e.type = sound_event;
  SDL_PushEvent(&e);
  if (int fd = sound_wake; fd >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(fd, &one, sizeof one);
  }
}

void say_once(bool& told, const std::string& line) {
  if (told) return;
  told = true;
  std::fprintf(stderr, "seirei: %s\n", line.c_str());
}

base::Key key_of(SDL_Keycode k) {
  switch (k) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return base::Key::Enter;
    case SDLK_ESCAPE:
      return base::Key::Escape;
    case SDLK_BACKSPACE:
      return base::Key::Backspace;
    case SDLK_DELETE:
      return base::Key::Delete;
    case SDLK_LEFT:
      return base::Key::Left;
    case SDLK_RIGHT:
      return base::Key::Right;
    case SDLK_UP:
      return base::Key::Up;
    case SDLK_DOWN:
      return base::Key::Down;
    case SDLK_HOME:
      return base::Key::Home;
    case SDLK_END:
      return base::Key::End;
    case SDLK_TAB:
      return base::Key::Tab;
    case SDLK_F11:
      return base::Key::F11;
    default:
      return base::Key::Other;
  }
}

}  // namespace

void SdlPlatform::ChunkFree::operator()(Mix_Chunk* c) const {
  Mix_FreeChunk(c);
}

SdlPlatform::SdlPlatform(std::string_view caption_utf8, SdlOptions options) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    throw DisplayError(std::string("cannot open the game window (no display?): ") + SDL_GetError());
  }
  // With no display SDL falls back to an invisible window: say so instead,
  // unless that driver was asked for by name.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") &&
      !(wanted && driver == wanted)) {
    SDL_Quit();
    throw DisplayError(
        "no display to open the game window on (is DISPLAY or WAYLAND_DISPLAY set?)");
  }
  // Text input starts on in SDL; it is wanted only while the name box has focus.
  SDL_StopTextInput();
  sound_event = SDL_RegisterEvents(1);
  sound_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);

  window_ = SDL_CreateWindow(std::string(caption_utf8).c_str(), SDL_WINDOWPOS_CENTERED,
                             SDL_WINDOWPOS_CENTERED, design_w, client_h_, SDL_WINDOW_HIDDEN);
  if (!window_) {
    std::string why = SDL_GetError();
    SDL_Quit();
    throw DisplayError("cannot open the game window: " + why);
  }
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_) {
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 design_w, design_h);
  }
  if (!renderer_ || !texture_) {
    std::string why = SDL_GetError();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    SDL_Quit();
    throw DisplayError("cannot draw in the game window: " + why);
  }
  SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
  apply_size();
  open_audio();
  // On X11 the idle loop can wait on the display connection itself (see quiet_wait).
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11)
    x_display_ = info.info.x11.display;
}

SdlPlatform::~SdlPlatform() {
  if (audio_ok_) {
    Mix_ChannelFinished(nullptr);
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    if (music_) Mix_FreeMusic(music_);
    for (auto& q : queues_) q.clear();
    chunks_.clear();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  sound_event = static_cast<Uint32>(-1);
  if (int fd = sound_wake.exchange(-1); fd >= 0) ::close(fd);
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
}

// ---------------------------------------------------------------- time

std::uint64_t SdlPlatform::now_ms() {
  return SDL_GetTicks64();
}

std::uint32_t SdlPlatform::clock_seed() {
  return static_cast<std::uint32_t>(SDL_GetPerformanceCounter() ^ std::time(nullptr));
}

void SdlPlatform::delay_ms(int ms) {
  const std::uint64_t end = now_ms() + static_cast<std::uint64_t>(std::max(ms, 0));
  while (true) {
    // Keep the window alive and the sounds flowing; input stays queued.
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT) > 0) handle_own(e);
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, sound_event, sound_event) > 0) handle_own(e);
    const std::uint64_t now = now_ms();
    if (now >= end) break;
    SDL_Delay(static_cast<Uint32>(std::min<std::uint64_t>(end - now, 10)));
  }
}

// The 10 ms timers wake the loop 100 times a second. Pumping SDL's events
// on each of those wake-ups costs a dozen system calls, so when nothing is
// queued the loop sleeps on the X connection (and the sound's eventfd)
// instead and pumps only when one has something to read, or once
// pump_every_ms has passed (SDL turns SIGTERM into a quit event only while
// pumping). False: the wait timed out quietly.
bool SdlPlatform::quiet_wait(int timeout_ms) {
  if (!x_display_ || text_input_) return true;  // the input method talks over D-Bus
  const std::uint64_t since_pump = now_ms() - last_pump_;
  if (since_pump >= pump_every_ms) return true;
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return true;
  auto* display = static_cast<Display*>(x_display_);
  if (XEventsQueued(display, QueuedAlready) > 0) return true;
  // Never longer than the pump's due time, however far off the next timer is.
  // A timer already due only looks (timers of 10 ms often fall due together).
  const int wait = std::max(0, std::min(timeout_ms, static_cast<int>(pump_every_ms - since_pump)));
  const int wake = sound_wake;
  pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake, POLLIN, 0}};
  const int ready = ::poll(fds, wake >= 0 ? 2 : 1, wait);
  if (wake >= 0 && (fds[1].revents & POLLIN)) {
    // The sound's event was queued before the write: the pump that follows finds it.
    std::uint64_t count;
    [[maybe_unused]] auto n = ::read(wake, &count, sizeof count);
  }
  return ready != 0;  // something to read (or a signal)
}

std::optional<base::InputEvent> SdlPlatform::wait_event(int timeout_ms) {
  const std::uint64_t end = now_ms() + static_cast<std::uint64_t>(std::max(timeout_ms, 0));
  while (true) {
    const std::uint64_t now = now_ms();
    const int left = now < end ? static_cast<int>(end - now) : 0;
    if (!quiet_wait(left)) {
      if (now_ms() >= end) return std::nullopt;
      continue;
    }
    last_pump_ = now_ms();
    SDL_Event e;
    // Sleeps in the OS until an event or the timeout: the idle game uses no CPU.
    // SDL's own wait does not wake for a signal: it pumps again soon enough.
    const int sdl_wait = std::min(left, static_cast<int>(pump_every_ms));
    if (!(sdl_wait > 0 ? SDL_WaitEventTimeout(&e, sdl_wait) : SDL_PollEvent(&e))) {
      if (now_ms() >= end) return std::nullopt;
      continue;
    }
    if (handle_own(e)) continue;
    if (auto ev = translate(e)) return ev;
  }
}

// ---------------------------------------------------------------- video

bool SdlPlatform::handle_own(const SDL_Event& e) {
  if (e.type == sound_event) {
    service_sound();
    return true;
  }
  switch (e.type) {
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
          e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          e.window.event == SDL_WINDOWEVENT_RESTORED) {
        if (text_input_) start_text_input(text_rect_);  // the letterbox may have moved
        redraw();
      }
      return true;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      redraw();
      return true;
    case SDL_KEYDOWN: {
      const auto k = e.key.keysym.sym;
      if (k == SDLK_F11 ||
          ((k == SDLK_RETURN || k == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT))) {
        if (!e.key.repeat) toggle_fullscreen();
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

std::optional<base::InputEvent> SdlPlatform::translate(const SDL_Event& e) {
  using T = base::InputEvent::Type;
  base::InputEvent ev;
  switch (e.type) {
    case SDL_QUIT:
      ev.type = T::Quit;
      return ev;
    case SDL_MOUSEMOTION:
      // With a logical size set, SDL hands over design pixels already.
      mouse_x_ = e.motion.x, mouse_y_ = e.motion.y;
      ev.type = T::MouseMove;
      ev.x = e.motion.x, ev.y = e.motion.y;
      return ev;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      ev.type = e.type == SDL_MOUSEBUTTONDOWN ? T::MouseDown : T::MouseUp;
      ev.x = e.button.x, ev.y = e.button.y;
      ev.button = e.button.button;
      mouse_x_ = ev.x, mouse_y_ = ev.y;
      return ev;
    case SDL_MOUSEWHEEL:
      ev.type = T::MouseWheel;
      ev.x = mouse_x_, ev.y = mouse_y_;
      ev.wheel = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      return ev;
    case SDL_KEYDOWN: {
      base::Key k = key_of(e.key.keysym.sym);
      // While a composition is open, editing keys belong to the input method.
      if (composing_ && k != base::Key::Other && k != base::Key::F11) return std::nullopt;
      ev.type = T::KeyDown;
      ev.key = k;
      return ev;
    }
    case SDL_TEXTINPUT:
      composing_ = false;
      ev.type = T::TextInput;
      ev.text = e.text.text;
      return ev;
    case SDL_TEXTEDITING:
      ev.type = T::TextEditing;
      ev.text = e.edit.text;
      composing_ = !ev.text.empty();
      return ev;
    case SDL_TEXTEDITING_EXT:
      ev.type = T::TextEditing;
      if (e.editExt.text) {
        ev.text = e.editExt.text;
        SDL_free(e.editExt.text);
      }
      composing_ = !ev.text.empty();
      return ev;
    default:
      return std::nullopt;
  }
}

void SdlPlatform::present(const base::Bitmap& frame) {
  SDL_Surface* s = frame.surface();
  if (s && s->format->format == SDL_PIXELFORMAT_XRGB8888) {
    SDL_Rect r{0, 0, std::min(s->w, design_w), std::min(s->h, design_h)};
    SDL_UpdateTexture(texture_, &r, s->pixels, s->pitch);
  }
  redraw();
  if (!shown_) {
    SDL_ShowWindow(window_);
    shown_ = true;
  }
}

void SdlPlatform::redraw() {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);  // the letterbox
  SDL_RenderClear(renderer_);
  SDL_Rect src{0, 0, design_w, client_h_};
  SDL_RenderCopy(renderer_, texture_, &src, nullptr);
  SDL_RenderPresent(renderer_);
}

void SdlPlatform::set_caption(std::string_view utf8) {
  SDL_SetWindowTitle(window_, std::string(utf8).c_str());
}

void SdlPlatform::set_client_height(int h) {
  client_h_ = std::clamp(h, 1, design_h);
  apply_size();
  redraw();
}

void SdlPlatform::apply_size() {
  // The largest integer scale that fits the desktop, leaving room for the frame.
  SDL_Rect usable{0, 0, 0, 0};
  int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w <= 0) {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(display, &mode) == 0) usable = {0, 0, mode.w, mode.h};
  }
  scale_ = std::max(1, std::min(usable.w / design_w, (usable.h - 40) / client_h_));
  SDL_RenderSetLogicalSize(renderer_, design_w, client_h_);
  if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP)) {
    SDL_SetWindowSize(window_, design_w * scale_, client_h_ * scale_);
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                          SDL_WINDOWPOS_CENTERED_DISPLAY(display));
  }
}

void SdlPlatform::toggle_fullscreen() {
  const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  if (full) apply_size();
  if (text_input_) start_text_input(text_rect_);
  redraw();
}

void SdlPlatform::start_text_input(base::Rect where) {
  text_rect_ = where;
  text_input_ = true;
  // The input method's window wants window pixels: scale and letterbox applied.
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  const int s = std::max(1, std::min(w / design_w, h / client_h_));
  const int ox = (w - design_w * s) / 2, oy = (h - client_h_ * s) / 2;
  SDL_Rect r{ox + where.x * s, oy + where.y * s, where.w * s, where.h * s};
  SDL_SetTextInputRect(&r);
  if (!SDL_IsTextInputActive()) SDL_StartTextInput();
}

void SdlPlatform::stop_text_input() {
  text_input_ = false;
  composing_ = false;
  SDL_StopTextInput();
}

// ---------------------------------------------------------------- sound

void SdlPlatform::open_audio() {
  static bool told_audio = false, told_midi = false;
  // The soundfont is looked up when the MIDI player starts: name it first.
  const char* env = SDL_getenv("SDL_SOUNDFONTS");
  if (!env || !*env) {
    if (std::filesystem::exists(debian_soundfont)) {
      Mix_SetSoundFonts(debian_soundfont);
    } else {
      say_once(told_midi, "no soundfont found (set SDL_SOUNDFONTS): the music is silent");
    }
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    say_once(told_audio, std::string("no audio, the game is silent: ") + SDL_GetError());
    return;
  }
  if (!(Mix_Init(MIX_INIT_MID) & MIX_INIT_MID)) {
    say_once(told_midi, std::string("no MIDI player, the music is silent: ") + Mix_GetError());
  }
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    say_once(told_audio, std::string("no audio, the game is silent: ") + Mix_GetError());
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  audio_ok_ = true;
  Mix_AllocateChannels(8);
  Mix_ReserveChannels(game_channels);  // 0..2 are the game's; nothing else plays on them
  Mix_ChannelFinished(channel_finished);
}

void SdlPlatform::service_sound() {
  if (!audio_ok_) return;
  for (int ch = 0; ch < game_channels; ++ch) {
    auto& q = queues_[ch];
    if (!q.empty() && !Mix_Playing(ch)) {
      Mix_PlayChannel(ch, q.front(), 0);
      q.pop_front();
    }
  }
}

void SdlPlatform::wave_play(int channel, const std::filesystem::path& file) {
  if (!audio_ok_ || channel < 0 || channel >= game_channels) return;
  const std::string key = file.string();
  auto it = chunks_.find(key);
  if (it == chunks_.end()) {
    Mix_Chunk* c = Mix_LoadWAV(key.c_str());
    if (!c) return;  // a missing sound is silent
    it = chunks_.emplace(key, std::unique_ptr<Mix_Chunk, ChunkFree>(c)).first;
  }
  service_sound();
  auto& q = queues_[channel];
  if (q.empty() && !Mix_Playing(channel)) {
    Mix_PlayChannel(channel, it->second.get(), 0);
  } else if (q.size() < queue_limit) {
    q.push_back(it->second.get());  // plays when the channel's earlier sounds are done
  }
}

void SdlPlatform::music_play(const std::filesystem::path& file) {
  if (!audio_ok_) return;
  std::ifstream in(file, std::ios::binary);
  if (!in) return;
  std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (data.empty()) return;
  SDL_RWops* rw = SDL_RWFromConstMem(data.data(), static_cast<int>(data.size()));
  Mix_Music* m = rw ? Mix_LoadMUSType_RW(rw, MUS_NONE, 1) : nullptr;
  if (!m) return;
  music_stop();
  music_ = m;
  music_data_ = std::move(data);  // the vector's buffer moves with it, unchanged
  Mix_PlayMusic(music_, -1);
}

void SdlPlatform::music_stop() {
  if (!audio_ok_ || !music_) return;
  Mix_HaltMusic();
  Mix_FreeMusic(music_);
  music_ = nullptr;
  music_data_.clear();
}

}  // namespace platform

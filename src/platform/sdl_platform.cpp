#include "platform/sdl_platform.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace platform {
namespace {

constexpr int design_w = base::design_width;
constexpr int design_h = base::design_height;
constexpr int game_channels = 3;
constexpr std::size_t queue_limit = 32;  // waves waiting on one channel
// The waves are 22 050 Hz; the music is rendered at the device's rate.
constexpr int audio_rate = 22050;
// Frames a buffer: 46 ms from a click to its sound, and the audio thread
// wakes 22 times a second while music plays.
constexpr int audio_chunk = 1024;
// The rendered pieces kept at once (a minute of stereo is 5 MB at 22 050 Hz).
constexpr std::size_t music_budget = 24u << 20;
constexpr int band_rows = 8;  // changed rows are gathered in bands this high

// SDL pumps its events, and so turns SIGTERM into a quit, at least this often.
constexpr std::uint64_t pump_every_ms = 100;

// The mixer's callback runs on the audio thread with the mixer locked, and
// the music renderer's on its worker: they only queue an event and wake the
// main loop, which does the rest. The eventfd wakes the loop when it sleeps
// on the X connection (quiet_wait).
std::atomic<Uint32> sound_event{static_cast<Uint32>(-1)};
std::atomic<int> sound_wake{-1};

void wake_for_sound() {
  if (sound_event == static_cast<Uint32>(-1)) return;
  SDL_Event e{};
  e.type = sound_event;
  SDL_PushEvent(&e);
  if (int fd = sound_wake; fd >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(fd, &one, sizeof one);
  }
}

void channel_finished(int) {
  wake_for_sound();
}

void say_once(bool& told, const std::string& line) {
  if (told) return;
  told = true;
  std::fprintf(stderr, "seirei: %s\n", line.c_str());
}

// SDL's X11 backend hands the caption to Xlib through the C library's
// locale: under the "C" locale a program starts in, the title bar's
// _NET_WM_NAME is never set and WM_NAME gets the UTF-8 bytes as Latin-1.
// The character type comes from the environment, and is UTF-8 when that
// names none (the game's own texts are converted explicitly, not by locale).
void use_utf8_ctype() {
  if (std::setlocale(LC_CTYPE, "") && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "C");
}

// What must be set before SDL starts; returns the subsystems to start.
Uint32 prepare_sdl() {
  use_utf8_ctype();
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // The window's surface stays a plain surface (XShm on X11), never an
  // OpenGL texture: without a GPU that is a software GL of 60 MB.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  return SDL_INIT_VIDEO | SDL_INIT_EVENTS;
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
    case SDLK_SPACE:
      return base::Key::Space;
    case SDLK_y:
      return base::Key::Y;
    case SDLK_n:
      return base::Key::N;
    default:
      return base::Key::Other;
  }
}

int floor_div(int a, int b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

}  // namespace

SdlPlatform::SdlPlatform(std::string_view caption_utf8, SdlOptions options)
    : sdl_(prepare_sdl()), options_(std::move(options)), caption_(caption_utf8) {
  if (!sdl_.ok()) {
    throw DisplayError(std::string("cannot open the game window (no display?): ") + SDL_GetError());
  }
  // With no display SDL falls back to an invisible window: say so instead,
  // unless that driver was asked for by name.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") &&
      !(wanted && driver == wanted)) {
    throw DisplayError(
        "no display to open the game window on (is DISPLAY or WAYLAND_DISPLAY set?)");
  }
  // Text input starts on in SDL; it is wanted only while the name box has focus.
  SDL_StopTextInput();

  window_.reset(SDL_CreateWindow(caption_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 design_w, client_h_, SDL_WINDOW_HIDDEN));
  if (!window_) throw DisplayError(std::string("cannot open the game window: ") + SDL_GetError());
  shown_.assign(static_cast<std::size_t>(design_w) * design_h, 0);
  shown_surface_.reset(SDL_CreateRGBSurfaceWithFormatFrom(shown_.data(), design_w, design_h, 32,
                                                          design_w * 4, SDL_PIXELFORMAT_XRGB8888));
  if (!shown_surface_) throw DisplayError(std::string("cannot draw the game: ") + SDL_GetError());
  // Nothing throws from here on: the eventfd is closed by the destructor.
  sound_event = SDL_RegisterEvents(1);
  sound_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);

  // On X11 the idle loop can wait on the display connection itself (see quiet_wait).
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_.get(), &info) && info.subsystem == SDL_SYSWM_X11) {
    x_display_ = info.info.x11.display;
    x_window_ = info.info.x11.window;
  }
  fix_title_property();
  muted_ = options_.mute;
  apply_size();
  if (options_.fullscreen) set_fullscreen(true);
}

SdlPlatform::~SdlPlatform() {
  if (shot_.joinable()) shot_.join();
  renderer_.reset();  // stops a rendering under way
  if (mixer_.is_open()) {
    park_.release();
    Mix_ChannelFinished(nullptr);
    Mix_HookMusic(nullptr, nullptr);
    Mix_HaltChannel(-1);
    for (auto& q : queues_) q.clear();
    chunks_.clear();
    mixer_.close();
  }
  sound_event = static_cast<Uint32>(-1);
  if (int fd = sound_wake.exchange(-1); fd >= 0) ::close(fd);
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

// ---------------------------------------------------------------- input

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
        if (shown_once_) draw_all();
      }
      return true;
    case SDL_KEYDOWN: {
      const auto k = e.key.keysym.sym;
      const auto mod = e.key.keysym.mod;
      if (k == SDLK_F11 || ((k == SDLK_RETURN || k == SDLK_KP_ENTER) && (mod & KMOD_ALT))) {
        if (!e.key.repeat) set_fullscreen(!fullscreen_);
        return true;
      }
      if (k == SDLK_F12) {
        if (!e.key.repeat) screenshot();
        return true;
      }
      if (k == SDLK_m && (mod & KMOD_CTRL) && !(mod & (KMOD_ALT | KMOD_SHIFT))) {
        if (!e.key.repeat) set_muted(!muted_);
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

void SdlPlatform::to_design(int wx, int wy, int& x, int& y) const {
  const View v = view();
  x = floor_div(wx - v.x, v.scale);
  y = floor_div(wy - v.y, v.scale);
}

std::optional<base::InputEvent> SdlPlatform::translate(const SDL_Event& e) {
  using T = base::InputEvent::Type;
  base::InputEvent ev;
  switch (e.type) {
    case SDL_QUIT:
      ev.type = T::Quit;
      return ev;
    case SDL_MOUSEMOTION:
      ev.type = T::MouseMove;
      to_design(e.motion.x, e.motion.y, ev.x, ev.y);
      mouse_x_ = ev.x, mouse_y_ = ev.y;
      return ev;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      ev.type = e.type == SDL_MOUSEBUTTONDOWN ? T::MouseDown : T::MouseUp;
      to_design(e.button.x, e.button.y, ev.x, ev.y);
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
      ev.shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;  // Shift+Tab goes back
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

// ---------------------------------------------------------------- video

SdlPlatform::View SdlPlatform::view() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_.get(), &w, &h);
  View v;
  v.scale = std::max(1, std::min(w / design_w, h / client_h_));
  v.x = (w - design_w * v.scale) / 2;
  v.y = (h - client_h_ * v.scale) / 2;
  return v;
}

SDL_Rect SdlPlatform::to_window(const View& v, SDL_Rect r) const {
  return {v.x + r.x * v.scale, v.y + r.y * v.scale, r.w * v.scale, r.h * v.scale};
}

void SdlPlatform::take_frame(const SDL_Surface& s, std::vector<SDL_Rect>& changed) {
  const int w = std::min(s.w, design_w), h = std::min(s.h, design_h);
  const auto* pixels = static_cast<const std::uint8_t*>(s.pixels);
  SDL_Rect band{};
  int band_end = -1;
  auto close_band = [&] {
    if (band_end < 0) return;
    // A band that touches the one before it joins it.
    if (!changed.empty() && changed.back().y + changed.back().h == band.y) {
      SDL_Rect& last = changed.back();
      const int x0 = std::min(last.x, band.x), x1 = std::max(last.x + last.w, band.x + band.w);
      last = {x0, last.y, x1 - x0, band.y + band.h - last.y};
    } else {
      changed.push_back(band);
    }
    band_end = -1;
  };
  for (int y = 0; y < h; ++y) {
    const auto* src =
        reinterpret_cast<const std::uint32_t*>(pixels + static_cast<std::size_t>(y) * s.pitch);
    std::uint32_t* dst = shown_.data() + static_cast<std::size_t>(y) * design_w;
    if (y % band_rows == 0) close_band();
    if (std::memcmp(src, dst, static_cast<std::size_t>(w) * 4) == 0) continue;
    int x0 = 0, x1 = w;
    while (src[x0] == dst[x0]) ++x0;
    while (src[x1 - 1] == dst[x1 - 1]) --x1;
    std::memcpy(dst + x0, src + x0, static_cast<std::size_t>(x1 - x0) * 4);
    if (y >= client_h_) continue;  // below the visible part: kept, not shown
    if (band_end < 0) {
      band = {x0, y, x1 - x0, 1};
    } else {
      const int b0 = std::min(band.x, x0), b1 = std::max(band.x + band.w, x1);
      band = {b0, band.y, b1 - b0, y + 1 - band.y};
    }
    band_end = y + 1;
  }
  close_band();
}

void SdlPlatform::present(const base::Bitmap& frame) {
  const SDL_Surface* s = frame.surface();
  if (!s || s->format->format != SDL_PIXELFORMAT_XRGB8888) return;
  std::vector<SDL_Rect> changed;
  take_frame(*s, changed);
  if (!shown_once_) {
    SDL_ShowWindow(window_.get());
    shown_once_ = true;
    draw_all();
    open_audio();  // the slow parts of the sound start once the picture is up
    return;
  }
  if (!changed.empty()) draw(changed);
}

void SdlPlatform::draw(const std::vector<SDL_Rect>& rects) {
  SDL_Surface* ws = SDL_GetWindowSurface(window_.get());
  if (!ws) return;
  const View v = view();
  std::vector<SDL_Rect> out;
  out.reserve(rects.size());
  const bool fits = v.x >= 0 && v.y >= 0 && v.x + design_w * v.scale <= ws->w &&
                    v.y + client_h_ * v.scale <= ws->h;
  const bool fast = fits && ws->format->format == SDL_PIXELFORMAT_XRGB8888;
  for (SDL_Rect r : rects) {
    SDL_Rect to = to_window(v, r);
    if (fast) {
      // Whole-factor nearest scaling: widen each row once, then repeat it.
      const int sc = v.scale;
      for (int y = r.y; y < r.y + r.h; ++y) {
        const std::uint32_t* src = shown_.data() + static_cast<std::size_t>(y) * design_w + r.x;
        auto* row = reinterpret_cast<std::uint8_t*>(ws->pixels) +
                    static_cast<std::size_t>(v.y + y * sc) * ws->pitch;
        auto* d = reinterpret_cast<std::uint32_t*>(row) + v.x + r.x * sc;
        for (int x = 0; x < r.w; ++x)
          for (int k = 0; k < sc; ++k) *d++ = src[x];
        const std::size_t from = static_cast<std::size_t>(v.x + r.x * sc) * 4;
        for (int k = 1; k < sc; ++k) {
          std::memcpy(row + static_cast<std::size_t>(k) * ws->pitch + from, row + from,
                      static_cast<std::size_t>(r.w * sc) * 4);
        }
      }
    } else {
      SDL_Rect from = r;
      SDL_BlitScaled(shown_surface_.get(), &from, ws, &to);
    }
    out.push_back(to);
  }
  SDL_UpdateWindowSurfaceRects(window_.get(), out.data(), static_cast<int>(out.size()));
}

void SdlPlatform::draw_all() {
  SDL_Surface* ws = SDL_GetWindowSurface(window_.get());
  if (!ws) return;
  SDL_FillRect(ws, nullptr, SDL_MapRGB(ws->format, 0, 0, 0));  // the letterbox
  const SDL_Rect all{0, 0, design_w, client_h_};
  std::vector<SDL_Rect> one{all};
  draw(one);
  SDL_UpdateWindowSurface(window_.get());
}

void SdlPlatform::set_caption(std::string_view utf8) {
  caption_ = utf8;
  SDL_SetWindowTitle(window_.get(), caption_.c_str());
  fix_title_property();
}

// SDL writes WM_NAME as the locale's bytes typed as Latin-1 (STRING), which
// a window manager that reads only WM_NAME shows garbled: write it as
// compound text, the ICCCM's form for text beyond Latin-1. (_NET_WM_NAME,
// which SDL writes as UTF-8, is what most window managers show.)
void SdlPlatform::fix_title_property() {
  if (!x_display_ || !x_window_) return;
  auto* display = static_cast<Display*>(x_display_);
  char* list[] = {caption_.data()};
  XTextProperty prop{};
  if (Xutf8TextListToTextProperty(display, list, 1, XStdICCTextStyle, &prop) == Success) {
    XSetWMName(display, x_window_, &prop);
    XFree(prop.value);
  }
  // Set here too in case SDL's own conversion refused the text.
  const Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  XChangeProperty(display, x_window_, net_wm_name, utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(caption_.data()),
                  static_cast<int>(caption_.size()));
  XFlush(display);
}

void SdlPlatform::set_client_height(int h) {
  client_h_ = std::clamp(h, 1, design_h);
  apply_size();
  if (shown_once_) draw_all();
}

void SdlPlatform::apply_size() {
  if (fullscreen_) return;  // the window keeps the display's size; the view follows
  // The largest whole scale that fits the desktop, leaving room for the frame.
  SDL_Rect usable{0, 0, 0, 0};
  int display = std::max(SDL_GetWindowDisplayIndex(window_.get()), 0);
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w <= 0) {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(display, &mode) == 0) usable = {0, 0, mode.w, mode.h};
  }
  const int fit = std::max(1, std::min(usable.w / design_w, (usable.h - 40) / client_h_));
  const int scale = options_.scale > 0 ? std::min(options_.scale, fit) : fit;
  SDL_SetWindowSize(window_.get(), design_w * scale, client_h_ * scale);
  SDL_SetWindowPosition(window_.get(), SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                        SDL_WINDOWPOS_CENTERED_DISPLAY(display));
}

// A window manager says it is there through the root window's
// _NET_SUPPORTING_WM_CHECK, which names a window of its own.
bool SdlPlatform::has_window_manager() const {
  if (!x_display_) return true;  // elsewhere the compositor is always there
  auto* display = static_cast<Display*>(x_display_);
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                         &format, &count, &after, &data) == Success &&
      data) {
    found = type == XA_WINDOW && count == 1;
    XFree(data);
  }
  return found;
}

void SdlPlatform::set_fullscreen(bool on) {
  if (on == fullscreen_) return;
  SDL_Window* w = window_.get();
  const int display = std::max(SDL_GetWindowDisplayIndex(w), 0);
  if (on) {
    wm_fullscreen_ = has_window_manager();
    if (wm_fullscreen_) {
      SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
      // Nobody answers a fullscreen request without a window manager: the
      // window covers the display by itself.
      SDL_GetWindowPosition(w, &windowed_.x, &windowed_.y);
      SDL_GetWindowSize(w, &windowed_.w, &windowed_.h);
      SDL_Rect b{};
      if (SDL_GetDisplayBounds(display, &b) != 0) return;
      SDL_SetWindowPosition(w, b.x, b.y);
      SDL_SetWindowSize(w, b.w, b.h);
      SDL_RaiseWindow(w);
    }
    fullscreen_ = true;
  } else {
    if (wm_fullscreen_) {
      SDL_SetWindowFullscreen(w, 0);
    } else {
      SDL_SetWindowSize(w, windowed_.w, windowed_.h);
      SDL_SetWindowPosition(w, windowed_.x, windowed_.y);
    }
    fullscreen_ = false;
    wm_fullscreen_ = false;
    apply_size();
  }
  if (text_input_) start_text_input(text_rect_);
  if (shown_once_) draw_all();
}

void SdlPlatform::start_text_input(base::Rect where) {
  text_rect_ = where;
  text_input_ = true;
  // The input method's window wants window pixels: scale and letterbox applied.
  SDL_Rect r = to_window(view(), {where.x, where.y, where.w, where.h});
  SDL_SetTextInputRect(&r);
  if (!SDL_IsTextInputActive()) SDL_StartTextInput();
}

void SdlPlatform::stop_text_input() {
  text_input_ = false;
  composing_ = false;
  SDL_StopTextInput();
}

// ---------------------------------------------------------------- screenshots

// F12 writes the picture on screen, unscaled and at twice its size, as PNG
// files named by the date and time. The files are written on a thread of
// their own so the game never waits for them.
void SdlPlatform::screenshot() {
  if (options_.screenshot_dir.empty()) return;
  if (shot_busy_) return;  // the last one is still being written
  if (shot_.joinable()) shot_.join();
  base::Bitmap one(design_w, client_h_), two(design_w * 2, client_h_ * 2);
  if (one.empty() || two.empty()) return;
  SDL_Surface* s = one.surface();
  for (int y = 0; y < client_h_; ++y) {
    std::memcpy(static_cast<std::uint8_t*>(s->pixels) + static_cast<std::size_t>(y) * s->pitch,
                shown_.data() + static_cast<std::size_t>(y) * design_w, design_w * 4);
  }
  one.touch();
  two.copy_rect({0, 0, design_w * 2, client_h_ * 2}, one, {0, 0, design_w, client_h_});

  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
  shot_busy_ = true;
  shot_ = std::thread([this, dir = options_.screenshot_dir, stamp = std::string(stamp),
                       one = std::move(one), two = std::move(two)] {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::filesystem::path first, second;
    for (int n = 0; n < 100; ++n) {
      const std::string name = "seirei_" + stamp + (n ? "_" + std::to_string(n) : "");
      first = dir / (name + ".png");
      second = dir / (name + "_2x.png");
      if (!std::filesystem::exists(first, ec) && !std::filesystem::exists(second, ec)) break;
    }
    if (one.save_png(first) && two.save_png(second)) {
      std::fprintf(stderr, "seirei: screenshot saved as %s (and %s)\n", first.c_str(),
                   second.filename().c_str());
    } else {
      std::fprintf(stderr, "seirei: cannot save a screenshot in %s\n", dir.c_str());
    }
    shot_busy_ = false;
  });
}

// ---------------------------------------------------------------- sound

void SdlPlatform::open_audio() {
  static bool told_audio = false;
  if (!mixer_.open(audio_rate, audio_chunk)) {
    say_once(told_audio, std::string("no audio, the game is silent: ") + SDL_GetError());
    return;
  }
  int rate = audio_rate, channels = 2;
  Uint16 format = 0;
  Mix_QuerySpec(&rate, &format, &channels);
  if (format != AUDIO_S16SYS || channels < 1 || channels > 2) {
    say_once(told_audio, "the audio device wants a sample format the game does not play: silent");
    mixer_.close();
    return;
  }
  out_channels_ = channels;
  Mix_AllocateChannels(game_channels);
  Mix_ReserveChannels(game_channels);  // 0..2 are the game's; nothing else plays on them
  Mix_ChannelFinished(channel_finished);
  // The mixer's device is the only one open: find its id, to park it.
  for (SDL_AudioDeviceID id = 1; id < 64; ++id) {
    if (SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_STOPPED) {
      park_.attach(id);
      break;
    }
  }
  renderer_ = std::make_unique<MusicRenderer>(rate, music_budget, wake_for_sound);
  renderer_->begin();
  start_music();
  update_park();
}

void SdlPlatform::update_park() {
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

void SdlPlatform::service_sound() {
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

void SdlPlatform::wave_play(int channel, const std::filesystem::path& file) {
  if (!mixer_.is_open() || muted_ || channel < 0 || channel >= game_channels) return;
  const std::string key = file.string();
  auto it = chunks_.find(key);
  if (it == chunks_.end()) {
    // A wave that cannot be loaded is remembered as such: silent, and not
    // read again on every play.
    it = chunks_.emplace(key, ChunkPtr(Mix_LoadWAV(key.c_str()))).first;
  }
  Mix_Chunk* chunk = it->second.get();
  if (!chunk) return;
  service_sound();
  auto& q = queues_[channel];
  if (q.empty() && !Mix_Playing(channel)) {
    Mix_PlayChannel(channel, chunk, 0);
  } else if (q.size() < queue_limit) {
    q.push_back(chunk);  // plays when the channel's earlier sounds are done
  }
  update_park();
}

void SdlPlatform::start_music() {
  if (!mixer_.is_open() || music_file_.empty() || voice_.piece) return;
  auto piece = renderer_->get(music_file_);
  if (!piece) return;  // rendering: it starts when it is ready; failed: silent
  Mix_HookMusic(nullptr, nullptr);
  voice_ = MusicVoice{std::move(piece), 0, false, out_channels_};
  if (!muted_) Mix_HookMusic(mix_music_voice, &voice_);
  update_park();
}

void SdlPlatform::music_play(const std::filesystem::path& file) {
  // A piece asked for again starts again from its beginning, as a new one does.
  music_stop();
  music_file_ = file.string();
  start_music();
}

void SdlPlatform::music_stop() {
  music_file_.clear();
  if (!mixer_.is_open()) return;
  Mix_HookMusic(nullptr, nullptr);
  voice_ = MusicVoice{};
  update_park();
}

void SdlPlatform::set_muted(bool on) {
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

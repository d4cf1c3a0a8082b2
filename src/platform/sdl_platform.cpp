#include "platform/sdl_platform.h"

#include <SDL.h>
#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <ctime>

namespace platform {
namespace {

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

}  // namespace

SdlPlatform::SdlPlatform(std::string_view caption_utf8, SdlOptions options)
    : sdl_(prepare_sdl()),
      video_(sdl_, caption_utf8, options.scale),
      input_(video_),
      sound_(options.mute, wake_loop),
      shots_(std::move(options.screenshot_dir)) {
  if (options.fullscreen) set_fullscreen(true);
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
    input_.pump();
    SDL_Event e;
    while (input_.next_own(e)) handle_own(e);
    const std::uint64_t now = now_ms();
    if (now >= end) break;
    SDL_Delay(static_cast<Uint32>(std::min<std::uint64_t>(end - now, 10)));
  }
}

std::optional<base::InputEvent> SdlPlatform::wait_event(int timeout_ms) {
  const std::uint64_t end = now_ms() + static_cast<std::uint64_t>(std::max(timeout_ms, 0));
  // A signal ends the session once: its quit goes to the game at once.
  auto signal_quit = [this]() -> std::optional<base::InputEvent> {
    if (!session_ending() || told_ending_) return std::nullopt;
    told_ending_ = true;
    input_.ending_told();
    base::InputEvent ev;
    ev.type = base::InputEvent::Type::Quit;
    return ev;
  };
  if (auto q = signal_quit()) return q;
  while (auto e = input_.wait(end)) {
    if (handle_own(*e)) continue;
    if (auto ev = input_.translate(*e)) return ev;
  }
  return signal_quit();
}

// ---------------------------------------------------------------- the backend's own

bool SdlPlatform::handle_own(const SDL_Event& e) {
  if (input_.is_wake(e)) {
    sound_.service();
    return true;
  }
  switch (e.type) {
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
          e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          e.window.event == SDL_WINDOWEVENT_RESTORED) {
        input_.place_text_input();  // the letterbox may have moved
        video_.redraw();
      }
      return true;
    case SDL_KEYDOWN: {
      const auto k = e.key.keysym.sym;
      const auto mod = e.key.keysym.mod;
      if (k == SDLK_F11 || ((k == SDLK_RETURN || k == SDLK_KP_ENTER) && (mod & KMOD_ALT))) {
        if (!e.key.repeat) set_fullscreen(!video_.fullscreen());
        return true;
      }
      if (k == SDLK_F12) {
        if (!e.key.repeat) shots_.take(video_.shown(), base::design_width, video_.client_height());
        return true;
      }
      if (k == SDLK_m && (mod & KMOD_CTRL) && !(mod & (KMOD_ALT | KMOD_SHIFT))) {
        if (!e.key.repeat) sound_.set_muted(!sound_.muted());
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

void SdlPlatform::set_fullscreen(bool on) {
  video_.set_fullscreen(on);
  input_.place_text_input();  // the picture has moved in the window
}

// ---------------------------------------------------------------- video and input

void SdlPlatform::present(const base::Bitmap& frame) {
  // The slow parts of the sound start once the picture is up.
  if (video_.present(frame)) sound_.open();
}

void SdlPlatform::set_caption(std::string_view utf8) {
  video_.set_caption(utf8);
}

void SdlPlatform::set_client_height(int h) {
  video_.set_client_height(h);
}

void SdlPlatform::start_text_input(base::Rect where) {
  input_.start_text_input(where);
}

void SdlPlatform::stop_text_input() {
  input_.stop_text_input();
}

// ---------------------------------------------------------------- sound

void SdlPlatform::wave_play(int channel, const std::filesystem::path& file) {
  sound_.wave_play(channel, file);
}

void SdlPlatform::music_play(const std::filesystem::path& file) {
  sound_.music_play(file);
}

void SdlPlatform::music_stop() {
  sound_.music_stop();
}

}  // namespace platform

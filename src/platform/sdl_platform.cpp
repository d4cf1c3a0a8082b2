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
  // A touch is handled as the mouse by SdlInput itself, through the same view.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  // A controller works while another window has the focus only when asked.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "0");
  return SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER;
}

constexpr std::uint64_t note_ms = 1200;

std::string volume_note(const SdlOptions& o) {
  std::string n = o.mute ? "MUTED " : "";
  if (o.effects_volume == o.music_volume)
    return n + "VOLUME " + std::to_string(o.music_volume) + "%";
  return n + "EFFECTS " + std::to_string(o.effects_volume) + "% MUSIC " +
         std::to_string(o.music_volume) + "%";
}

}  // namespace

SdlPlatform::SdlPlatform(std::string_view caption_utf8, SdlOptions options)
    : sdl_(prepare_sdl()),
      video_(sdl_, caption_utf8, options.scale, options.scaling),
      input_(video_),
      sound_(options.mute, wake_loop),
      shots_(options.screenshot_dir),
      state_(std::move(options)) {
  state_.effects_volume = std::clamp(state_.effects_volume, 0, 100);
  state_.music_volume = std::clamp(state_.music_volume, 0, 100);
  sound_.set_volumes(state_.effects_volume, state_.music_volume);
  if (state_.fullscreen) {
    video_.set_fullscreen(true);
    input_.place_text_input();
  }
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
    expire_note();
    const std::uint64_t now = now_ms();
    if (now >= end) break;
    // Asleep until the end unless something comes; then the window is kept
    // alive and the sounds flowing, while input stays queued.
    if (!input_.doze(static_cast<int>(std::min<std::uint64_t>(end - now, 1000)))) continue;
    input_.pump();
    SDL_Event e;
    while (input_.next_own(e)) handle_own(e);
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
  while (true) {
    if (auto ev = input_.take_pending()) return ev;
    expire_note();
    // The note goes when its time is up, however long the game would sleep.
    const std::uint64_t until = video_.note_shown() ? std::min(end, note_until_) : end;
    auto e = input_.wait(until);
    if (!e) {
      if (now_ms() < end && !(session_ending() && !told_ending_)) continue;
      expire_note();
      return signal_quit();
    }
    if (handle_own(*e)) continue;
    if (auto ev = input_.translate(*e)) return ev;
  }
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
      if (e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) video_.display_changed();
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
        if (!e.key.repeat) {
          sound_.set_muted(!sound_.muted());
          state_.mute = sound_.muted();
          note(state_.mute ? "MUTED" : "SOUND ON");
          changed();
        }
        return true;
      }
      // - and + (or =) step the volume, unless they are being typed into the name.
      if (!input_.text_input() && !(mod & (KMOD_CTRL | KMOD_ALT))) {
        if (k == SDLK_MINUS || k == SDLK_KP_MINUS) {
          step_volume(-10);
          return true;
        }
        if (k == SDLK_PLUS || k == SDLK_EQUALS || k == SDLK_KP_PLUS) {
          step_volume(10);
          return true;
        }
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
  if (state_.fullscreen != video_.fullscreen()) {
    state_.fullscreen = video_.fullscreen();
    changed();
  }
}

void SdlPlatform::step_volume(int by) {
  // To the next whole ten that way.
  auto step = [by](int v) { return std::clamp((by > 0 ? v : v + 9) / 10 * 10 + by, 0, 100); };
  state_.effects_volume = step(state_.effects_volume);
  state_.music_volume = step(state_.music_volume);
  sound_.set_volumes(state_.effects_volume, state_.music_volume);
  note(volume_note(state_));
  changed();
}

void SdlPlatform::note(std::string text) {
  video_.show_note(text);
  note_until_ = now_ms() + note_ms;
}

void SdlPlatform::expire_note() {
  if (video_.note_shown() && now_ms() >= note_until_) video_.hide_note();
}

void SdlPlatform::changed() {
  if (state_.on_change) state_.on_change(state_);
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

/*
 * Turns the game's drawing, text-input and sound calls into calls on the page's Module.seirei
 * object, and pulls input from it by polling. wait_event first asks take for a queued event, then
 * sleeps once and asks again; take converts the page's numbers and text into an InputEvent. The
 * composing_ flag, raised and lowered by the editing and text events, decides whether take lets an
 * editing key through. present compares the frame with shown_, its copy of what the canvas holds,
 * and uploads one rectangle of changes. set_client_height makes that copy stale, so it sets whole_
 * and the next frame is sent in full.
 */
#include "platform/web_platform.h"

#include <SDL.h>
#include <emscripten.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

namespace platform {
namespace {

constexpr int design_w = base::design_width;
constexpr int design_h = base::design_height;

// The page's half (web/platform.js). Event kinds as Module.seirei.take
// numbers them.
enum WebEvent { none = 0, quit, move, down, up, key, text, editing, wheel };

// clang-format off
EM_JS(void, web_start, (const char* caption), { Module.seirei.start(UTF8ToString(caption)); });
EM_JS(void, web_caption, (const char* caption), { Module.seirei.caption(UTF8ToString(caption)); });
EM_JS(void, web_height, (int h), { Module.seirei.height(h); });
EM_JS(void, web_present, (const void* rgba, int x, int y, int w, int h),
      { Module.seirei.present(rgba, x, y, w, h); });
EM_JS(int, web_take, (int* numbers, char* text, int text_size),
      { return Module.seirei.take(numbers, text, text_size); });
// Both waits suspend the C++ stack until the page's promise settles, so the C++ caller sees an
// ordinary blocking call.
EM_ASYNC_JS(void, web_wait, (int ms), { await Module.seirei.wait(ms); });
EM_ASYNC_JS(void, web_delay, (int ms), { await Module.seirei.delay(ms); });
EM_JS(void, web_text_input, (int x, int y, int w, int h), { Module.seirei.textInput(x, y, w, h); });
EM_JS(void, web_text_input_off, (void), { Module.seirei.textInputOff(); });
EM_JS(void, web_wave, (int channel, const char* file),
      { Module.seirei.wave(channel, UTF8ToString(file)); });
// A null file reaches the page as an empty name, which is how music_stop asks for silence.
EM_JS(void, web_music, (const char* file), { Module.seirei.music(file ? UTF8ToString(file) : ""); });
EM_JS(void, web_closed, (void), { Module.seirei.closed(); });
// clang-format on

// The browser's key names (KeyboardEvent.key) the game tells apart.
base::Key key_of(std::string_view name) {
  struct Row {
    std::string_view name;
    base::Key key;
  };
  static constexpr Row rows[] = {
      {"Enter", base::Key::Enter},
      {"Escape", base::Key::Escape},
      {"Backspace", base::Key::Backspace},
      {"Delete", base::Key::Delete},
      {"ArrowLeft", base::Key::Left},
      {"ArrowRight", base::Key::Right},
      {"ArrowUp", base::Key::Up},
      {"ArrowDown", base::Key::Down},
      {"Home", base::Key::Home},
      {"End", base::Key::End},
      {"Tab", base::Key::Tab},
      {"F11", base::Key::F11},
      {" ", base::Key::Space},
      {"y", base::Key::Y},
      {"Y", base::Key::Y},
      {"n", base::Key::N},
      {"N", base::Key::N},
  };
  // The match is exact and case-sensitive, which is why the letters have a row for each case. A
  // name without a row becomes Other, and take lets Other through even during a composition.
  for (const Row& r : rows)
    if (r.name == name) return r.key;
  return base::Key::Other;
}

}  // namespace

WebPlatform::WebPlatform(std::string_view caption_utf8)
    : start_(emscripten_get_now()), shown_(static_cast<std::size_t>(design_w) * design_h, 0) {
  // A string_view need not end in a zero byte, so it is copied into a string before UTF8ToString
  // reads it.
  web_start(std::string(caption_utf8).c_str());
}

// ---------------------------------------------------------------- time

std::uint64_t WebPlatform::now_ms() {
  return static_cast<std::uint64_t>(emscripten_get_now() - start_);
}

std::uint32_t WebPlatform::clock_seed() {
  // Mixes the page clock in microseconds with the calendar time in seconds, so a start at the same
  // page age in another second gives another seed.
  return static_cast<std::uint32_t>(emscripten_get_now() * 1000.0) ^
         static_cast<std::uint32_t>(std::time(nullptr));
}

void WebPlatform::delay_ms(int ms) {
  // The browser draws and takes events meanwhile; they wait in the page's queue.
  web_delay(std::max(ms, 0));
}

std::optional<base::InputEvent> WebPlatform::wait_event(int timeout_ms) {
  // A waiting event is returned without sleeping, so a timeout of zero or less is a plain poll.
  if (auto ev = take()) return ev;
  if (timeout_ms <= 0) return std::nullopt;
  // Sleeps until the timeout or the page's next event, whichever comes first.
  web_wait(timeout_ms);
  // Empty does not prove that the whole timeout passed: the sleep may have ended on a key that
  // take dropped.
  return take();
}

std::optional<base::InputEvent> WebPlatform::take() {
  using T = base::InputEvent::Type;
  // Loops so that a dropped key or an unknown kind does not hide the events queued behind it.
  while (true) {
    // Slots 0 and 1 hold the position, 2 the button or the wheel step, 3 the shift state. Zeroed
    // first, so a slot the page leaves alone reads as 0.
    int n[4] = {};
    char chars[256];
    const int kind = web_take(n, chars, sizeof chars);
    if (kind == none) return std::nullopt;
    base::InputEvent ev;
    ev.x = n[0], ev.y = n[1];
    switch (kind) {
      case quit:
        ev.type = T::Quit;
        return ev;
      case move:
        ev.type = T::MouseMove;
        return ev;
      case down:
      case up:
        ev.type = kind == down ? T::MouseDown : T::MouseUp;
        ev.button = n[2];
        return ev;
      case wheel:
        ev.type = T::MouseWheel;
        ev.wheel = n[2];
        return ev;
      case key: {
        ev.key = key_of(chars);
        // While a composition is open, editing keys belong to the input method.
        if (composing_ && ev.key != base::Key::Other) continue;
        ev.type = T::KeyDown;
        ev.shift = n[3] != 0;
        return ev;
      }
      case text:
        // Committed text closes the composition, so the next Enter or arrow key reaches the game
        // again.
        composing_ = false;
        ev.type = T::TextInput;
        ev.text = chars;
        return ev;
      case editing:
        ev.type = T::TextEditing;
        ev.text = chars;
        // An empty editing string means that nothing is being composed any more.
        composing_ = !ev.text.empty();
        return ev;
      default:
        continue;
    }
  }
}

// ---------------------------------------------------------------- video

void WebPlatform::present(const base::Bitmap& frame) {
  const SDL_Surface* s = frame.surface();
  // The loops below read 32-bit pixels, so another format is refused. whole_ stays as it was, and
  // a pending full draw waits for the next usable frame.
  if (!s || s->format->format != SDL_PIXELFORMAT_XRGB8888) return;
  const int w = std::min(s->w, design_w), h = std::min(s->h, client_h_);
  // The smallest rectangle holding every changed pixel: one upload a frame.
  int x0 = w, x1 = 0, y0 = h, y1 = 0;
  // The rectangle starts inside out and grows by each changed row; the right and bottom ends are
  // exclusive. If row 10 changed in columns 5 to 8 and row 12 in column 20, it becomes x 5 to 21,
  // y 10 to 13, an upload of 16 x 3.
  for (int y = 0; y < h; ++y) {
    const auto* src = reinterpret_cast<const std::uint32_t*>(
        static_cast<const std::uint8_t*>(s->pixels) + static_cast<std::size_t>(y) * s->pitch);
    std::uint32_t* dst = shown_.data() + static_cast<std::size_t>(y) * design_w;
    // Besides saving work, this guarantees a differing pixel in the row, without which the two
    // scans below would run past its ends.
    if (!whole_ && std::memcmp(src, dst, static_cast<std::size_t>(w) * 4) == 0) continue;
    int a = 0, b = w;
    if (!whole_) {
      while (src[a] == dst[a]) ++a;
      while (src[b - 1] == dst[b - 1]) --b;
    }
    std::memcpy(dst, src, static_cast<std::size_t>(w) * 4);
    x0 = std::min(x0, a), x1 = std::max(x1, b);
    y0 = std::min(y0, y), y1 = y + 1;
  }
  whole_ = false;
  // Nothing changed, so the page is not called.
  if (x0 >= x1 || y0 >= y1) return;
  const int rw = x1 - x0, rh = y1 - y0;
  rgba_.resize(static_cast<std::size_t>(rw) * rh);
  for (int y = 0; y < rh; ++y) {
    const std::uint32_t* src = shown_.data() + static_cast<std::size_t>(y0 + y) * design_w + x0;
    std::uint32_t* dst = rgba_.data() + static_cast<std::size_t>(y) * rw;
    for (int x = 0; x < rw; ++x) {
      // 0x00RRGGBB to the bytes R, G, B, 255.
      const std::uint32_t p = src[x];
      // For example 0x00112233 becomes 0xFF332211, which little-endian memory holds as 11 22 33
      // FF.
      dst[x] = 0xFF000000u | ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
    }
  }
  web_present(rgba_.data(), x0, y0, rw, rh);
}

void WebPlatform::set_caption(std::string_view utf8) {
  web_caption(std::string(utf8).c_str());
}

void WebPlatform::set_client_height(int h) {
  // The upper bound keeps present within the rows of shown_, which is allocated once for the full
  // design height.
  client_h_ = std::clamp(h, 1, design_h);
  web_height(client_h_);  // a canvas that changes size is cleared
  whole_ = true;
}

void WebPlatform::start_text_input(base::Rect where) {
  web_text_input(where.x, where.y, where.w, where.h);
}

void WebPlatform::stop_text_input() {
  // Forgets an unfinished composition; otherwise take would go on swallowing editing keys after
  // the field is gone.
  composing_ = false;
  web_text_input_off();
}

// ---------------------------------------------------------------- sound

void WebPlatform::wave_play(int channel, const std::filesystem::path& file) {
  if (channel < 0 || channel > 2) return;
  web_wave(channel, file.c_str());
}

void WebPlatform::music_play(const std::filesystem::path& file) {
  web_music(file.c_str());
}

void WebPlatform::music_stop() {
  web_music(nullptr);
}

void WebPlatform::closed() {
  web_closed();
}

}  // namespace platform

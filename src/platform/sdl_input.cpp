#include "platform/sdl_input.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace platform {
namespace {

// SDL pumps its events, and so turns SIGTERM into a quit, at least this often.
constexpr std::uint64_t pump_every_ms = 100;
constexpr std::size_t max_pad_fds = 8;
// While text is typed beside a controller: how long the wait sleeps before
// it pumps for the input method's answers, which come over D-Bus.
constexpr int typing_pump_ms = 10;

// Other threads only queue an event and wake the main loop, which does the
// rest. The eventfd wakes the loop when it sleeps on the X connection
// (quiet_wait).
std::atomic<Uint32> wake_event{static_cast<Uint32>(-1)};
std::atomic<int> wake_fd{-1};

// Set by the signal handler; a write to the eventfd wakes the X wait (both
// are safe in a handler, which SDL's event queue is not).
volatile std::sig_atomic_t end_signal = 0;

void note_end_signal(int sig) {
  end_signal = sig;
  if (int fd = wake_fd.load(); fd >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(fd, &one, sizeof one);
  }
}

std::atomic<void (*)(void*)> display_lost_save{nullptr};
std::atomic<void*> display_lost_data{nullptr};

// Xlib ends the process after this returns; nothing of X may be used here.
int display_lost(Display*) {
  static const char line[] = "seirei: the display is gone\n";
  [[maybe_unused]] auto n = ::write(2, line, sizeof line - 1);
  if (auto save = display_lost_save.exchange(nullptr)) save(display_lost_data);
  ::_exit(1);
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

// (Xlib's None macro stands in the way of base::Pad::None here.)
std::optional<base::Pad> pad_of(Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      return base::Pad::A;
    case SDL_CONTROLLER_BUTTON_B:
      return base::Pad::B;
    case SDL_CONTROLLER_BUTTON_X:
      return base::Pad::X;
    case SDL_CONTROLLER_BUTTON_Y:
      return base::Pad::Y;
    case SDL_CONTROLLER_BUTTON_BACK:
      return base::Pad::Back;
    case SDL_CONTROLLER_BUTTON_START:
      return base::Pad::Start;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return base::Pad::Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return base::Pad::Down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return base::Pad::Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return base::Pad::Right;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return base::Pad::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return base::Pad::RightShoulder;
    default:
      return std::nullopt;
  }
}

// The stick counts as pushed past half way and as let go below a quarter,
// so a stick held near the edge does not flicker.
constexpr int stick_on = 16384, stick_off = 8192;

// -1, 0 or 1 for an axis at `value` that was at `was`.
int stick_state(int was, int value) {
  if (value <= -stick_on) return -1;
  if (value >= stick_on) return 1;
  if (value > -stick_off && value < stick_off) return 0;
  return was;
}

}  // namespace

int ending_signal() {
  return end_signal;
}

void on_display_lost(void (*save)(void*), void* data) {
  display_lost_data = data;
  display_lost_save = save;
}

void wake_loop() {
  if (wake_event == static_cast<Uint32>(-1)) return;
  SDL_Event e{};
  e.type = wake_event;
  SDL_PushEvent(&e);
  if (int fd = wake_fd; fd >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(fd, &one, sizeof one);
  }
}

SdlInput::SdlInput(const SdlVideo& video) : video_(video) {
  // Text input starts on in SDL; it is wanted only while the name box has focus.
  SDL_StopTextInput();
  wake_event_ = SDL_RegisterEvents(1);
  wake_event = wake_event_;
  wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // In place of SDL's own quit on SIGTERM and SIGINT (which the game cannot
  // tell from a closed window), and for SIGHUP, which SDL leaves to kill us.
  struct sigaction sa {};
  sa.sa_handler = note_end_signal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &sa, nullptr);
  if (video_.x_display()) XSetIOErrorHandler(display_lost);
}

SdlInput::~SdlInput() {
  wake_event = static_cast<Uint32>(-1);
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &sa, nullptr);
  if (int fd = wake_fd.exchange(-1); fd >= 0) ::close(fd);
}

// The 10 ms timers wake the loop 100 times a second. Pumping SDL's events
// on each of those wake-ups costs a dozen system calls, so when nothing is
// queued the loop sleeps on the X connection (and the wake-up's eventfd)
// instead and pumps only when one has something to read, or once
// pump_every_ms has passed (SDL turns SIGTERM into a quit event only while
// pumping). False: the wait timed out quietly.
bool SdlInput::quiet_wait(int timeout_ms, bool queued_counts) {
  if (!video_.x_display() || text_input_) return true;  // the input method talks over D-Bus
  const std::uint64_t since_pump = SDL_GetTicks64() - last_pump_;
  if (since_pump >= pump_every_ms) return true;
  if (queued_counts && SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return true;
  auto* display = static_cast<Display*>(video_.x_display());
  if (XEventsQueued(display, QueuedAlready) > 0) return true;
  // Never longer than the pump's due time, however far off the next timer is.
  // A timer already due only looks (timers of 10 ms often fall due together).
  return sleep_on_x(
      std::max(0, std::min(timeout_ms, static_cast<int>(pump_every_ms - since_pump))));
}

// Sleeps on the X connection, the wake-up's eventfd and the controllers'
// devices for at most ms. False: nothing came.
bool SdlInput::sleep_on_x(int ms) {
  auto* display = static_cast<Display*>(video_.x_display());
  const int wake = wake_fd;
  pollfd fds[2 + max_pad_fds] = {{ConnectionNumber(display), POLLIN, 0}, {wake, POLLIN, 0}};
  nfds_t n = 2;
  for (int fd : pad_fds_)
    if (n < std::size(fds)) fds[n++] = {fd, POLLIN, 0};
  if (wake < 0) fds[1].fd = -1;  // poll passes over a negative descriptor
  const int ready = ::poll(fds, n, ms);
  if (wake >= 0 && (fds[1].revents & POLLIN)) {
    // The wake-up's event was queued before the write: the pump that follows finds it.
    std::uint64_t count;
    [[maybe_unused]] auto n = ::read(wake, &count, sizeof count);
  }
  return ready != 0;  // something to read (or a signal)
}

std::optional<SDL_Event> SdlInput::wait(std::uint64_t end) {
  while (true) {
    if (end_signal && !ending_told_) return std::nullopt;  // the caller makes it the quit
    const std::uint64_t now = SDL_GetTicks64();
    const int left = now < end ? static_cast<int>(end - now) : 0;
    if (!quiet_wait(left)) {
      if (SDL_GetTicks64() >= end) return std::nullopt;
      continue;
    }
    last_pump_ = SDL_GetTicks64();
    SDL_Event e;
    // Sleeps in the OS until an event or the timeout: the idle game uses no CPU.
    // SDL's own wait does not wake for a signal: it pumps again soon enough.
    // With a joystick plugged in, SDL's wait wakes every millisecond to read
    // it: the quiet wait, which polls the controllers' devices too, waits
    // in its place and SDL only looks.
    int sdl_wait = std::min(left, static_cast<int>(pump_every_ms));
    if (video_.x_display() && SDL_NumJoysticks() > 0) {
      // Typing (the input method is pumped for, not waited on): a short
      // sleep, then a look.
      if (text_input_ && !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) &&
          XEventsQueued(static_cast<Display*>(video_.x_display()), QueuedAlready) == 0)
        sleep_on_x(std::min(left, typing_pump_ms));
      sdl_wait = 0;
    }
    if (!(sdl_wait > 0 ? SDL_WaitEventTimeout(&e, sdl_wait) : SDL_PollEvent(&e))) {
      if (SDL_GetTicks64() >= end) return std::nullopt;
      continue;
    }
    return e;
  }
}

void SdlInput::pump() {
  SDL_PumpEvents();
  last_pump_ = SDL_GetTicks64();
}

bool SdlInput::doze(int ms) {
  if (ms <= 0) return true;
  if (!video_.x_display() || text_input_) {
    SDL_Delay(static_cast<Uint32>(std::min(ms, 10)));  // and pump again
    return true;
  }
  return quiet_wait(ms, false);
}

bool SdlInput::next_own(SDL_Event& e) {
  return SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT) > 0 ||
         SDL_PeepEvents(&e, 1, SDL_GETEVENT, wake_event_, wake_event_) > 0;
}

void SdlInput::mouse_at(int wx, int wy, base::InputEvent& ev) {
  video_.view().to_design(wx, wy, ev.x, ev.y);
  mouse_x_ = ev.x, mouse_y_ = ev.y;
}

std::optional<base::InputEvent> SdlInput::take_pending() {
  if (pending_.empty()) return std::nullopt;
  base::InputEvent ev = std::move(pending_.front());
  pending_.pop_front();
  return ev;
}

// SDL names no descriptor of its controllers: those of this process open on
// an input device (evdev, or hidraw for the pads SDL drives itself) are
// theirs. Looked up only as a controller comes or goes.
void SdlInput::find_pad_fds() {
  pad_fds_.clear();
  if (pads_.empty()) return;
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code link_ec;
    const std::string target = std::filesystem::read_symlink(it->path(), link_ec).string();
    if (link_ec || !(target.starts_with("/dev/input/") || target.starts_with("/dev/hidraw")))
      continue;
    if (pad_fds_.size() < max_pad_fds) pad_fds_.push_back(std::atoi(it->path().filename().c_str()));
  }
}

std::optional<base::InputEvent> SdlInput::pad_event(const SDL_Event& e) {
  base::InputEvent ev;
  ev.type = base::InputEvent::Type::PadButton;
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
      // Also sent at the start for the controllers already plugged in.
      if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) pads_.emplace_back(c);
      find_pad_fds();
      return std::nullopt;
    case SDL_CONTROLLERDEVICEREMOVED:
      std::erase_if(pads_, [&](const ControllerPtr& c) {
        return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c.get())) == e.cdevice.which;
      });
      find_pad_fds();
      return std::nullopt;
    case SDL_CONTROLLERBUTTONDOWN:
      if (auto p = pad_of(e.cbutton.button)) {
        ev.pad = *p;
        return ev;
      }
      return std::nullopt;
    case SDL_CONTROLLERAXISMOTION: {
      const bool x = e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX;
      if (!x && e.caxis.axis != SDL_CONTROLLER_AXIS_LEFTY) return std::nullopt;
      int& was = x ? stick_x_ : stick_y_;
      const int now = stick_state(was, e.caxis.value);
      const bool pushed = now != 0 && now != was;
      was = now;
      if (!pushed) return std::nullopt;
      ev.pad = x ? (now < 0 ? base::Pad::Left : base::Pad::Right)
                 : (now < 0 ? base::Pad::Up : base::Pad::Down);
      return ev;
    }
    default:
      return std::nullopt;
  }
}

std::optional<base::InputEvent> SdlInput::translate(const SDL_Event& e) {
  using T = base::InputEvent::Type;
  base::InputEvent ev;
  switch (e.type) {
    case SDL_QUIT:
      ev.type = T::Quit;
      return ev;
    case SDL_MOUSEMOTION:
      ev.type = T::MouseMove;
      mouse_at(e.motion.x, e.motion.y, ev);
      return ev;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      ev.type = e.type == SDL_MOUSEBUTTONDOWN ? T::MouseDown : T::MouseUp;
      mouse_at(e.button.x, e.button.y, ev);
      ev.button = e.button.button;
      return ev;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // One finger is the mouse with its left button; others are ignored.
      if (e.type == SDL_FINGERDOWN && !finger_down_) {
        finger_down_ = true;
        finger_ = e.tfinger.fingerId;
      } else if (!finger_down_ || e.tfinger.fingerId != finger_) {
        return std::nullopt;
      }
      const SDL_Point size = video_.window_size();
      mouse_at(static_cast<int>(e.tfinger.x * static_cast<float>(size.x)),
               static_cast<int>(e.tfinger.y * static_cast<float>(size.y)), ev);
      if (e.type == SDL_FINGERMOTION) {
        ev.type = T::MouseMove;
        return ev;
      }
      if (e.type == SDL_FINGERUP) {
        finger_down_ = false;
        ev.type = T::MouseUp;
        return ev;
      }
      // A touch points first, as the mouse would have: then it presses.
      base::InputEvent press = ev;
      press.type = T::MouseDown;
      pending_.push_back(press);
      ev.type = T::MouseMove;
      return ev;
    }
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERAXISMOTION:
      return pad_event(e);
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

void SdlInput::start_text_input(base::Rect where) {
  text_rect_ = where;
  text_input_ = true;
  // The input method's window wants window pixels: scale and letterbox applied.
  SDL_Rect r = video_.view().to_window({where.x, where.y, where.w, where.h});
  SDL_SetTextInputRect(&r);
  if (!SDL_IsTextInputActive()) SDL_StartTextInput();
}

void SdlInput::place_text_input() {
  if (text_input_) start_text_input(text_rect_);
}

void SdlInput::stop_text_input() {
  text_input_ = false;
  composing_ = false;
  SDL_StopTextInput();
}

}  // namespace platform

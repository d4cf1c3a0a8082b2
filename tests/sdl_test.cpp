// The real window and sound against a real X server: run by
// tests/tools/with_xvfb.sh on a private Xvfb of 1920 × 1080 with no window
// manager, and the dummy audio driver.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/headless_game.h"
#include "base/pixels.h"
#include "platform/sdl_platform.h"
#include "test_files.h"
#include "test_pixels.h"
#include "vcl/event_loop.h"
#include "vcl/form.h"

// Xlib's macros (None, Bool, …) would clash with the names above: last.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

namespace fs = std::filesystem;
using platform::SdlOptions;
using platform::SdlPlatform;

constexpr base::Color grey{212, 208, 200}, red{255, 0, 0}, blue{0, 0, 255};
const fs::path game_dir = SEIREI_GAME_DIR;
// The music these tests render is kept in a cache folder of their own, not the user's.
const seirei::testing_files::TempDir music_cache;
const bool music_cache_set = ::setenv("XDG_CACHE_HOME", music_cache.path.c_str(), 1) == 0;

// The one window the backend opened, as an X window id.
unsigned long x_window() {
  for (Uint32 id = 1; id < 100; ++id) {
    if (SDL_Window* w = SDL_GetWindowFromID(id)) {
      SDL_SysWMinfo info;
      SDL_VERSION(&info.version);
      if (SDL_GetWindowWMInfo(w, &info) && info.subsystem == SDL_SYSWM_X11)
        return info.info.x11.window;
    }
  }
  return 0;
}

// Runs the backend's loop for a while, keeping what input it hands over.
std::vector<base::InputEvent> pump(SdlPlatform& p, int ms) {
  std::vector<base::InputEvent> got;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (auto e = p.wait_event(5)) got.push_back(*e);
  }
  return got;
}

bool pump_until(SdlPlatform& p, int ms, const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    p.wait_event(5);
  }
  return done();
}

void push_key(SDL_Keycode k, Uint16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = k;
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
}

// The test's own connection, to look at the window as the X server has it.
struct XView {
  Display* d = XOpenDisplay(nullptr);
  ~XView() {
    if (d) XCloseDisplay(d);
  }
  base::Color pixel(unsigned long win, int x, int y) const {
    XImage* img = XGetImage(d, win, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img) return {1, 2, 3};
    const unsigned long p = XGetPixel(img, 0, 0);
    XDestroyImage(img);
    return {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
            static_cast<std::uint8_t>(p)};
  }
  // Where the window's w × h pixels from (x, y) first differ from the frame
  // at a whole scale, as "x,y: got … want …"; empty when they all match.
  std::string differs(unsigned long win, int x, int y, int w, int h, const base::Bitmap& f,
                      int scale) const {
    XSync(d, False);
    XImage* img = XGetImage(d, win, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
                            AllPlanes, ZPixmap);
    if (!img) return "no image";
    std::string said;
    for (int j = 0; j < h && said.empty(); ++j) {
      for (int i = 0; i < w; ++i) {
        const unsigned long got = XGetPixel(img, i, j) & 0xFFFFFF;
        const base::Color c = f.pixel(i / scale, j / scale);
        const unsigned long want = static_cast<unsigned long>(c.r) << 16 | c.g << 8 | c.b;
        if (got != want) {
          char buf[96];
          std::snprintf(buf, sizeof buf, "%d,%d: got %06lx want %06lx", i, j, got, want);
          said = buf;
          break;
        }
      }
    }
    XDestroyImage(img);
    return said;
  }
  XWindowAttributes geometry(unsigned long win) const {
    XSync(d, False);
    XWindowAttributes a{};
    XGetWindowAttributes(d, win, &a);
    return a;
  }
};

// A design frame: the start screen's grey with a red square at (100, 50).
base::Bitmap test_frame() {
  base::Bitmap f(base::design_width, base::design_height);
  f.fill_rect({0, 0, base::design_width, base::design_height}, grey);
  f.fill_rect({100, 50, 10, 10}, red);
  return f;
}

// The two ways the window is drawn: the X server scaling the picture, and
// SDL's window surface (asked for with SEIREI_SDL_SURFACE=1; also what a
// server without MIT-SHM or RENDER gets).
struct DrawPath {
  const char* name;
  bool sdl_surface;
};
constexpr DrawPath draw_paths[] = {{"the X server scales", false}, {"SDL's window surface", true}};

// The path asked for while it lives.
struct UsePath {
  explicit UsePath(DrawPath path) {
    if (path.sdl_surface)
      ::setenv("SEIREI_SDL_SURFACE", "1", 1);
    else
      ::unsetenv("SEIREI_SDL_SURFACE");
  }
  ~UsePath() { ::unsetenv("SEIREI_SDL_SURFACE"); }
};

class SdlWindow : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server (run through with_xvfb.sh)";
    ASSERT_NE(x.d, nullptr);
  }
  // Opens the backend with the game's client height and shows the first frame.
  void open(SdlOptions options = {}) {
    options.scale = options.scale ? options.scale : 2;
    p = std::make_unique<SdlPlatform>("ミルフィオ４　　seirei", options);
    p->set_client_height(380);
    frame = test_frame();
    p->present(frame);
    win = x_window();
    ASSERT_NE(win, 0u);
    pump(*p, 100);
  }
  // The same, drawing the window the given way.
  void open_on(DrawPath path, SdlOptions options = {}) {
    const UsePath use(path);
    open(std::move(options));
    EXPECT_EQ(p->video().server_scaled(), !path.sdl_surface);
  }
  XView x;
  std::unique_ptr<SdlPlatform> p;
  base::Bitmap frame;
  unsigned long win = 0;
};

std::string run(const std::string& command) {
  std::string out;
  if (FILE* f = popen(command.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, f)) out += buf;
    pclose(f);
  }
  return out;
}

TEST_F(SdlWindow, TitleReachesTheWindowManagerAsUtf8) {
  if (run("command -v xprop").empty()) GTEST_SKIP() << "xprop is not installed (x11-utils)";
  open();
  auto props = [&] {
    return run("LC_ALL=C.UTF-8 xprop -id " + std::to_string(win) + " WM_NAME _NET_WM_NAME");
  };
  EXPECT_EQ(props(),
            "WM_NAME(COMPOUND_TEXT) = \"ミルフィオ４　　seirei\"\n"
            "_NET_WM_NAME(UTF8_STRING) = \"ミルフィオ４　　seirei\"\n");
  p->set_caption("ミルフィオ５ — 精霊");
  pump(*p, 50);
  EXPECT_EQ(props(),
            "WM_NAME(COMPOUND_TEXT) = \"ミルフィオ５ — 精霊\"\n"
            "_NET_WM_NAME(UTF8_STRING) = \"ミルフィオ５ — 精霊\"\n");
}

TEST_F(SdlWindow, ShowsTheFrameAtTheWholeScaleAndCopiesOnlyWhatChanged) {
  for (const DrawPath path : draw_paths) {
    SCOPED_TRACE(path.name);
    open_on(path);
    const auto g = x.geometry(win);
    EXPECT_EQ(g.width, 1418);
    EXPECT_EQ(g.height, 760);
    EXPECT_EQ(x.pixel(win, 200, 100), red);  // the square's corner, twice as far
    EXPECT_EQ(x.pixel(win, 219, 119), red);
    EXPECT_EQ(x.pixel(win, 199, 100), grey);
    EXPECT_EQ(x.pixel(win, 220, 119), grey);
    EXPECT_EQ(x.differs(win, 0, 0, 1418, 760, frame, 2), "");

    // Paint over a corner behind the backend's back: a change elsewhere must not copy it again.
    GC gc = XCreateGC(x.d, win, 0, nullptr);
    XSetForeground(x.d, gc, 0x00ff00);
    XFillRectangle(x.d, win, gc, 1300, 700, 10, 10);
    XFreeGC(x.d, gc);
    XSync(x.d, False);
    frame.fill_rect({300, 200, 2, 2}, blue);
    p->present(frame);
    pump(*p, 50);
    EXPECT_EQ(x.pixel(win, 600, 400), blue);
    EXPECT_EQ(x.pixel(win, 603, 403), blue);
    EXPECT_EQ(x.pixel(win, 604, 404), grey);
    EXPECT_EQ(x.pixel(win, 1305, 705), (base::Color{0, 255, 0}));

    // Rows below the visible height change unseen, then come into view.
    frame.fill_rect({0, 400, 709, 20}, blue);
    p->present(frame);
    p->set_client_height(440);  // at twice the design, the most the screen holds
    pump(*p, 100);
    EXPECT_EQ(x.pixel(win, 10, 2 * 410), blue);
    EXPECT_EQ(x.pixel(win, 10, 2 * 430), grey);
    p->set_client_height(380);
    pump(*p, 100);
    p.reset();
  }
}

// A repaint says which columns of its rows it drew: the window looks only
// there, and at the whole row once a row was drawn on twice since it was
// shown. The same for a frame drawn in place, in the memory the window
// shows from, where there is nothing to compare with.
TEST_F(SdlWindow, TheColumnsDrawnSinceTheLastFrameAreShownWhole) {
  for (const DrawPath path : draw_paths) {
    for (const bool in_place : {false, true}) {
      SCOPED_TRACE(std::string(path.name) + (in_place ? ", drawn in place" : ""));
      open_on(path);
      base::Bitmap lent;
      if (in_place) {
        lent = base::Bitmap::over(p->frame_memory(), base::design_width, base::design_height);
        ASSERT_FALSE(lent.empty());
      }
      base::Bitmap& f = in_place ? lent : frame;
      auto paint = [&](base::Rect r, base::Color c) {
        if (in_place) p->before_drawing();
        SDL_Surface* s = f.surface();
        base::fill_pixels(s, {r.x, r.y, r.w, r.h}, SDL_MapRGB(s->format, c.r, c.g, c.b));
        f.touch_rect(r);
      };
      paint({100, 50, 40, 30}, blue);
      p->present(f);
      pump(*p, 50);
      EXPECT_EQ(x.differs(win, 0, 0, 1418, 760, f, 2), "");
      paint({400, 60, 50, 10}, blue);
      paint({420, 60, 10, 10}, red);
      p->present(f);
      pump(*p, 50);
      EXPECT_EQ(x.differs(win, 0, 0, 1418, 760, f, 2), "");
      p.reset();
    }
  }
}

// The game's loop draws its frame in the memory the window shows from: each
// change of its controls is on the window after the repaint.
TEST_F(SdlWindow, TheLoopsFrameIsDrawnWhereTheWindowShowsIt) {
  for (const DrawPath path : draw_paths) {
    SCOPED_TRACE(path.name);
    open_on(path);
    {
      vcl::Form form;
      vcl::EventLoop loop(*p, form);
      vcl::Control& box = form.add(vcl::Kind::Panel, "box", "", {20, 30, 300, 120});
      vcl::Control& label = form.add(vcl::Kind::Label, "label", "box", {10, 10, 200, 20});
      label.caption = base::sj("はじめの文");
      loop.repaint();
      ASSERT_EQ(loop.frame().surface()->pixels, p->frame_memory());
      pump(*p, 50);
      EXPECT_EQ(x.differs(win, 0, 0, 1418, 760, loop.frame(), 2), "");
      const std::function<void()> changes[] = {
          [&] { label.caption = base::sj("つぎの文、少し長く"); },
          [&] { label.color = base::colors::yellow; },
          [&] { box.left = 200; },
          [&] { label.visible = false; },
      };
      for (std::size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE("change " + std::to_string(i));
        changes[i]();
        form.touch();
        loop.repaint();
        pump(*p, 50);
        EXPECT_EQ(x.differs(win, 0, 0, 1418, 760, loop.frame(), 2), "");
      }
    }  // the loop goes before the window whose memory it draws in
    p.reset();
  }
}

// A scroll like the opening's, on the game's loop: where the server keeps
// the picture, the rows that only rise are moved there, not sent; the
// window still shows what a full render draws, with each new line, and once
// the screen over the scroll is gone.
TEST_F(SdlWindow, TheLoopsScrollIsMovedOnTheServer) {
  for (const DrawPath path : draw_paths) {
    SCOPED_TRACE(path.name);
    open_on(path);
    {
      vcl::Form form;
      vcl::EventLoop loop(*p, form);
      vcl::Control& box = form.add(vcl::Kind::Panel, "box", "", {0, 0, 709, 380});
      vcl::Control& pic = form.add(vcl::Kind::Image, "pic", "box", {8, 8, 690, 360});
      pic.canvas().fill_rect({0, 0, 690, 360}, base::colors::black);
      const vcl::Font font{vcl::Face::Gothic, 27, true, base::colors::white};
      loop.repaint();
      for (int tick = 1; tick <= 80; ++tick) {
        pic.picture.copy_rect({0, -2, 690, 361}, pic.picture, {0, 1, 690, 359});
        if (tick % 30 == 1) vcl::text_out(pic.canvas(), 30, 330, base::sj("ながれる行"), font);
        loop.repaint();
        if (tick % 9 != 4) continue;
        SCOPED_TRACE("tick " + std::to_string(tick));
        pump(*p, 20);
        vcl::Bitmap full;
        vcl::render(form, full);
        ASSERT_EQ(x.differs(win, 0, 0, 1418, 760, full, 2), "");
      }
      EXPECT_EQ(p->moves_rows(), !path.sdl_surface);
      // Drawn: the first frame and the ticks with a new line; the rest moved.
      if (p->moves_rows()) {
        EXPECT_LE(loop.renders(), 5u);
      }
      {
        // What a screenshot takes is what shows, not the frame left behind.
        vcl::Bitmap full;
        vcl::render(form, full);
        const base::Bitmap shot =
            base::Bitmap::over(const_cast<std::uint32_t*>(p->video().shown()), 709, 562);
        EXPECT_TRUE(testing_pixels::same_pixels(shot, full));
      }
      box.visible = false;
      loop.repaint();
      pump(*p, 20);
      vcl::Bitmap full;
      vcl::render(form, full);
      EXPECT_EQ(x.differs(win, 0, 0, 1418, 760, full, 2), "");
    }
    p.reset();
  }
}

// The opening scroll, the one screen that changes most rows every tick, on
// the real window: after each few ticks the window holds the frame, twice as large.
TEST_F(SdlWindow, TheOpeningsWindowIsItsFrameScaled) {
  for (const DrawPath path : draw_paths) {
    SCOPED_TRACE(path.name);
    open_on(path);
    seirei::HeadlessGame h;
    h.sys.set_wants_frames(true);
    h.g.tab.open_text[1] = base::sj("一行目のテキスト");
    h.g.tab.open_text[2] = base::sj("二行目");
    h.g.tab.open_text[3] = "end";
    h.click("BitBtn7");
    int lit_rows = 0;  // rows of the window holding the first line's glyphs, last seen
    for (int tick = 1; tick <= 70; ++tick) {
      h.wait(10);
      p->present(h.g.loop.frame());
      if (tick % 7 != 3) continue;
      SCOPED_TRACE("tick " + std::to_string(tick));
      pump(*p, 20);
      ASSERT_EQ(x.differs(win, 0, 0, 1418, 760, h.g.loop.frame(), 2), "");
      lit_rows = 0;
      for (int y = 0; y < 380; ++y) {
        for (int px = 30; px < 300; ++px) {
          if (h.g.loop.frame().pixel(px, y) == base::colors::white) {
            ++lit_rows;
            break;
          }
        }
      }
    }
    EXPECT_GT(lit_rows, 20);  // the scroll drew its lines: the frames were not all black
    p.reset();
  }
}

TEST_F(SdlWindow, FullscreenWithoutWindowManagerShowsTheWholePictureLetterboxed) {
  struct Case {
    const char* name;
    SDL_Keycode key;
    Uint16 mod;
  };
  for (const DrawPath path : draw_paths)
    for (const Case c :
         {Case{"F11", SDLK_F11, KMOD_NONE}, Case{"Alt+Enter", SDLK_RETURN, KMOD_LALT}}) {
      SCOPED_TRACE(std::string(c.name) + ", " + path.name);
      open_on(path);
      push_key(c.key, c.mod);
      pump(*p, 150);
      // 1920 × 1080 holds the 709 × 380 picture twice: centred, black around it.
      auto g = x.geometry(win);
      EXPECT_EQ(g.x, 0);
      EXPECT_EQ(g.y, 0);
      EXPECT_EQ(g.width, 1920);
      EXPECT_EQ(g.height, 1080);
      const int ox = (1920 - 1418) / 2, oy = (1080 - 760) / 2;
      EXPECT_EQ(x.pixel(win, 5, 5), base::colors::black);
      EXPECT_EQ(x.pixel(win, ox - 1, oy + 10), base::colors::black);
      EXPECT_EQ(x.pixel(win, ox, oy), grey);
      EXPECT_EQ(x.pixel(win, ox + 200, oy + 100), red);
      EXPECT_EQ(x.pixel(win, ox + 1417, oy + 759), grey);
      EXPECT_EQ(x.pixel(win, ox + 1418, oy + 759), base::colors::black);

      // The mouse lands on the design pixel under it.
      SDL_Event e{};
      e.type = SDL_MOUSEBUTTONDOWN;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = ox + 200 + 1;
      e.button.y = oy + 100 + 1;
      SDL_PushEvent(&e);
      auto got = pump(*p, 30);
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(got[0].type, base::InputEvent::Type::MouseDown);
      EXPECT_EQ(got[0].x, 100);
      EXPECT_EQ(got[0].y, 50);

      // The same key again: the window as it was.
      push_key(c.key, c.mod);
      pump(*p, 150);
      g = x.geometry(win);
      EXPECT_EQ(g.width, 1418);
      EXPECT_EQ(g.height, 760);
      EXPECT_EQ(x.pixel(win, 200, 100), red);
      p.reset();
    }
}

TEST_F(SdlWindow, StartsFullscreenWhenAsked) {
  SdlOptions o;
  o.fullscreen = true;
  open(o);
  const auto g = x.geometry(win);
  EXPECT_EQ(g.width, 1920);
  EXPECT_EQ(g.height, 1080);
  EXPECT_EQ(x.pixel(win, 251 + 200, 160 + 100), red);
}

// A PNG's size, from its header.
std::array<int, 2> png_size(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char h[24] = {};
  in.read(reinterpret_cast<char*>(h), sizeof h);
  if (!in || std::string(reinterpret_cast<char*>(h) + 1, 3) != "PNG") return {0, 0};
  auto be = [&](int at) { return h[at] << 24 | h[at + 1] << 16 | h[at + 2] << 8 | h[at + 3]; };
  return {be(16), be(20)};
}

// A handler's wait sleeps until its end and input made meanwhile stays
// queued for the loop: with a key waiting in the queue the wait must not
// spin on it.
TEST_F(SdlWindow, AHandlersWaitKeepsInputQueuedAndSleeps) {
  for (const DrawPath path : draw_paths) {
    SCOPED_TRACE(path.name);
    open_on(path);
    pump(*p, 50);
    push_key(SDLK_RETURN);
    auto cpu_ms = [] {
      timespec t{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
      return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
    };
    const double cpu_before = cpu_ms();
    const std::uint64_t before = p->now_ms();
    p->delay_ms(300);
    const std::uint64_t waited = p->now_ms() - before;
    EXPECT_GE(waited, 300u);
    EXPECT_LT(waited, 400u);
    EXPECT_LT(cpu_ms() - cpu_before, 100.0);  // asleep, not looking round and round
    auto ev = p->wait_event(0);
    ASSERT_TRUE(ev.has_value());
    EXPECT_EQ(ev->type, base::InputEvent::Type::KeyDown);
    p.reset();
  }
}

// Typing a name with a controller plugged in: the wait still sleeps between
// events. SDL's own wait wakes every millisecond to read a controller, and
// the input method's answers come only with a pump.
TEST_F(SdlWindow, TypingANameBesideAControllerSleepsBetweenEvents) {
  open_on(draw_paths[0]);
  const int pad = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
  ASSERT_GE(pad, 0) << SDL_GetError();
  p->start_text_input({10, 10, 100, 20});
  pump(*p, 100);
  auto switches = [] {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_nvcsw + u.ru_nivcsw;
  };
  const long before = switches();
  const std::uint64_t start = p->now_ms();
  while (p->now_ms() - start < 300) p->wait_event(static_cast<int>(300 - (p->now_ms() - start)));
  const long woke = switches() - before;
  EXPECT_LT(woke, 80);  // a sleep of up to 10 ms at a time; SDL's wait wakes ~300 times
  push_key(SDLK_a);     // and what is typed still comes at once
  const auto got = pump(*p, 30);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].type, base::InputEvent::Type::KeyDown);
  p->stop_text_input();
  SDL_JoystickDetachVirtual(pad);
  p.reset();
}

TEST_F(SdlWindow, F12SavesTheScreenUnscaledAndTwiceAsLarge) {
  const fs::path dir = fs::temp_directory_path() / ("seirei_shots_" + std::to_string(getpid()));
  fs::remove_all(dir);
  SdlOptions o;
  o.screenshot_dir = dir / "seirei";  // made when needed
  open(o);
  testing::internal::CaptureStderr();
  push_key(SDLK_F12);
  auto count = [&] {
    std::error_code ec;
    return fs::exists(dir / "seirei", ec)
               ? std::distance(fs::directory_iterator(dir / "seirei"), fs::directory_iterator{})
               : 0;
  };
  EXPECT_TRUE(pump_until(*p, 3000, [&] { return count() == 2; }));
  p.reset();  // the writer has finished
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("seirei: screenshot saved as " + (dir / "seirei").string()),
            std::string::npos)
      << said;
  std::vector<std::array<int, 2>> sizes;
  for (auto& f : fs::directory_iterator(dir / "seirei")) sizes.push_back(png_size(f.path()));
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, (std::vector<std::array<int, 2>>{{709, 380}, {1418, 760}}));
  fs::remove_all(dir);
}

// ---------------------------------------------------------------- pad, touch, the sound keys

void push_pad_button(Uint8 button) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERBUTTONDOWN;
  e.cbutton.button = button;
  e.cbutton.state = SDL_PRESSED;
  SDL_PushEvent(&e);
}

void push_stick(Uint8 axis, Sint16 value) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERAXISMOTION;
  e.caxis.axis = axis;
  e.caxis.value = value;
  SDL_PushEvent(&e);
}

void push_finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  SDL_PushEvent(&e);
}

TEST_F(SdlWindow, ControllerButtonsAndTheStickBecomePadEvents) {
  open();
  using P = base::Pad;
  push_pad_button(SDL_CONTROLLER_BUTTON_A);
  push_pad_button(SDL_CONTROLLER_BUTTON_B);
  push_pad_button(SDL_CONTROLLER_BUTTON_START);
  push_pad_button(SDL_CONTROLLER_BUTTON_DPAD_UP);
  push_pad_button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
  push_pad_button(SDL_CONTROLLER_BUTTON_GUIDE);  // not the game's
  // The stick: past half way is one push; it must come back near the middle
  // before it pushes again, however it wobbles out there.
  for (Sint16 v : {20000, 30000, 12000, 20000, 0, -20000, -32768})
    push_stick(SDL_CONTROLLER_AXIS_LEFTX, v);
  push_stick(SDL_CONTROLLER_AXIS_LEFTY, 20000);
  push_stick(SDL_CONTROLLER_AXIS_RIGHTX, 20000);  // the right stick is not the game's
  std::vector<P> got;
  for (const auto& ev : pump(*p, 60)) {
    EXPECT_EQ(ev.type, base::InputEvent::Type::PadButton);
    got.push_back(ev.pad);
  }
  EXPECT_EQ(got, (std::vector<P>{P::A, P::B, P::Start, P::Up, P::RightShoulder, P::Right, P::Left,
                                 P::Down}));
}

TEST_F(SdlWindow, ATouchPointsThenPressesOnTheDesignPixelUnderIt) {
  open();  // twice the design: 1418 × 760
  const float x = 201.0f / 1418, y = 101.0f / 760;
  push_finger(SDL_FINGERDOWN, 7, x, y);
  push_finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f);  // a second finger is no second mouse
  push_finger(SDL_FINGERMOTION, 8, 0.8f, 0.8f);
  push_finger(SDL_FINGERUP, 8, 0.8f, 0.8f);
  push_finger(SDL_FINGERUP, 7, x, y);
  using T = base::InputEvent::Type;
  const auto got = pump(*p, 60);
  ASSERT_EQ(got.size(), 3u);
  const T types[] = {T::MouseMove, T::MouseDown, T::MouseUp};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(got[i].type, types[i]);
    EXPECT_EQ(got[i].x, 100);
    EXPECT_EQ(got[i].y, 50);
  }
  EXPECT_EQ(got[1].button, 1);
}

TEST_F(SdlWindow, SoundKeysShowANoteForASecondAndReportTheChange) {
  for (const DrawPath path : draw_paths) {
    SCOPED_TRACE(path.name);
    std::vector<SdlOptions> told;
    SdlOptions o;
    o.effects_volume = 75;
    o.on_change = [&](const SdlOptions& now) { told.push_back(now); };
    open_on(path, o);
    // At twice the design the note's box starts 16 pixels in from the top right.
    const base::Color note_bg{32, 32, 40};
    push_key(SDLK_m, KMOD_LCTRL);
    testing::internal::CaptureStderr();
    pump(*p, 100);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].mute);
    EXPECT_EQ(x.pixel(win, 1418 - 17, 17), note_bg);
    EXPECT_EQ(x.pixel(win, 1418 - 15, 17), grey);
    // A frame drawn under the note leaves it in front.
    frame.fill_rect({650, 0, 59, 40}, blue);
    p->present(frame);
    pump(*p, 50);
    EXPECT_EQ(x.pixel(win, 1418 - 17, 17), note_bg);
    EXPECT_TRUE(pump_until(*p, 1500, [&] { return x.pixel(win, 1418 - 17, 17) == blue; }));

    push_key(SDLK_MINUS);
    push_key(SDLK_EQUALS);
    push_key(SDLK_EQUALS);
    EXPECT_TRUE(pump(*p, 60).empty());  // the backend's keys, not the game's
    ASSERT_EQ(told.size(), 4u);
    EXPECT_EQ(told[1].effects_volume, 70);
    EXPECT_EQ(told[1].music_volume, 90);
    EXPECT_EQ(told[3].effects_volume, 90);
    EXPECT_EQ(told[3].music_volume, 100);
    EXPECT_EQ(x.pixel(win, 1418 - 17, 17), note_bg);

    // While the name is typed, - is a character of it.
    p->start_text_input({10, 10, 100, 20});
    push_key(SDLK_MINUS);
    const auto got = pump(*p, 30);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, base::InputEvent::Type::KeyDown);
    EXPECT_EQ(told.size(), 4u);
    p->stop_text_input();
    p.reset();
  }
}

// A window the server does not know is an X error on the picture's own
// connection: the set-up says no (SDL's surface is used) and the game goes on.
TEST_F(SdlWindow, AWindowTheServerRefusesLeavesThePictureToSdl) {
  open();
  const unsigned long gone = 0x3FFFFFF;  // no client's id
  EXPECT_EQ(platform::XPresent::open(DisplayString(x.d), gone, 709, 562), nullptr);
  // The game's own picture is still shown by the server.
  frame.fill_rect({0, 0, 10, 10}, blue);
  p->present(frame);
  pump(*p, 50);
  EXPECT_TRUE(p->video().server_scaled());
  EXPECT_EQ(x.pixel(win, 5, 5), blue);
}

TEST_F(SdlWindow, AScaleThatDoesNotFitSaysSoWithTheScaleChosen) {
  SdlOptions o;
  o.scale = 8;
  testing::internal::CaptureStderr();
  open(o);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "seirei: a scale of 8 does not fit the screen: the window opens at 2\n");
  EXPECT_EQ(x.geometry(win).width, 1418);
}

// On a handheld's 1280 × 800 screen (the sdl_window_1280 test): the whole
// scale is 1, a quarter of the screen; fit fills its width.
class Handheld : public SdlWindow {
 protected:
  void SetUp() override {
    SdlWindow::SetUp();
    if (IsSkipped()) return;
    const Screen* s = DefaultScreenOfDisplay(x.d);
    if (s->width != 1280 || s->height != 800) GTEST_SKIP() << "not a 1280 × 800 screen";
  }
  void open_fit(bool fullscreen) {
    p = std::make_unique<SdlPlatform>("seirei", [&] {
      SdlOptions o;
      o.scaling = platform::Scaling::fit;
      o.fullscreen = fullscreen;
      return o;
    }());
    p->set_client_height(380);
    frame = test_frame();
    p->present(frame);
    win = x_window();
    ASSERT_NE(win, 0u);
    pump(*p, 150);
  }
  // The picture's 709 × 380 at 1280 wide is 686 high.
  static constexpr int h = 686;
};

TEST_F(Handheld, FitFillsTheWidthFullscreenAndWindowed) {
  for (bool fullscreen : {true, false}) {
    SCOPED_TRACE(fullscreen ? "fullscreen" : "window");
    open_fit(fullscreen);
    const auto g = x.geometry(win);
    EXPECT_EQ(g.width, 1280);
    const int top = (g.height - h) / 2;
    EXPECT_EQ(g.height, fullscreen ? 800 : h);
    EXPECT_EQ(x.pixel(win, 0, top + 5), grey);  // edge to edge
    EXPECT_EQ(x.pixel(win, 1279, top + h - 1), grey);
    if (fullscreen) {
      EXPECT_EQ(x.pixel(win, 640, top - 1), base::colors::black);  // the bars above and below
      EXPECT_EQ(x.pixel(win, 640, top + h), base::colors::black);
    }
    // The red square (100, 50)-(110, 60) lies at 180.5-198.6 × 90.3-108.3: its
    // inside stays pure, its edge is mixed over one pixel only.
    EXPECT_EQ(x.pixel(win, 182, top + 92), red);
    EXPECT_EQ(x.pixel(win, 197, top + 105), red);
    EXPECT_EQ(x.pixel(win, 178, top + 100), grey);
    EXPECT_EQ(x.pixel(win, 200, top + 100), grey);
    const base::Color edge = x.pixel(win, 180, top + 100);
    EXPECT_TRUE(edge != red && edge != grey) << int(edge.r) << "," << int(edge.g);

    // The mouse maps back through the same picture.
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 190;
    e.button.y = top + 100;
    SDL_PushEvent(&e);
    auto got = pump(*p, 30);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].x, 105);
    EXPECT_EQ(got[0].y, 55);
    p.reset();
  }
}

TEST_F(Handheld, AResizedWindowKeepsThePicturesShape) {
  open_fit(false);
  SDL_Window* w = SDL_GetWindowFromID(1);
  for (Uint32 id = 1; !w && id < 100; ++id) w = SDL_GetWindowFromID(id);
  ASSERT_NE(w, nullptr);
  SDL_SetWindowSize(w, 709, 600);  // taller than the picture: bars above and below
  pump(*p, 150);
  ASSERT_EQ(x.geometry(win).height, 600);
  const int top = (600 - 380) / 2;
  EXPECT_EQ(x.pixel(win, 300, top - 1), base::colors::black);
  EXPECT_EQ(x.pixel(win, 300, top), grey);
  EXPECT_EQ(x.pixel(win, 105, top + 55), red);  // exactly the design: sharp
  EXPECT_EQ(x.pixel(win, 110, top + 55), grey);
}

// ---------------------------------------------------------------- sound

// How often SDL's audio thread has woken so far; -1 when there is none.
long audio_thread_wakeups() {
  for (auto& t : fs::directory_iterator("/proc/self/task")) {
    std::ifstream comm(t.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name.rfind("SDLAudio", 0) != 0) continue;
    std::ifstream status(t.path() / "status");
    std::string line;
    long n = 0;
    while (std::getline(status, line)) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
          line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        n += std::stol(line.substr(line.find(':') + 1));
    }
    return n;
  }
  return -1;
}

class SdlSound : public SdlWindow {
 protected:
  void SetUp() override {
    SdlWindow::SetUp();
    if (IsSkipped()) return;
    open(options);
    if (audio_thread_wakeups() < 0) GTEST_SKIP() << "no audio device";
  }
  // Whether the audio thread runs, watched over a while.
  bool audio_runs(int ms = 200) {
    pump(*p, 120);  // the buffer under way, and the wait for the lock that parks it
    const long before = audio_thread_wakeups();
    pump(*p, ms);
    return audio_thread_wakeups() != before;
  }
  bool audio_starts(int ms) {
    return pump_until(*p, ms, [&] { return audio_runs(100); });
  }
  SdlOptions options;
};

TEST_F(SdlSound, AudioThreadSleepsWhileNothingPlays) {
  EXPECT_FALSE(audio_runs());
  p->wave_play(0, game_dir / "dat" / "walk.wav");  // 1.25 s
  EXPECT_TRUE(audio_runs());
  pump(*p, 1400);
  EXPECT_FALSE(audio_runs());

  // A wave that cannot be read plays nothing, however often it is asked for.
  const fs::path bad =
      fs::temp_directory_path() / ("seirei_bad_" + std::to_string(getpid()) + ".wav");
  std::ofstream(bad) << "RIFF\x10\0\0\0WAVEfmt not a wave at all";
  for (int i = 0; i < 3; ++i) {
    p->wave_play(0, game_dir / "dat" / "no such.wav");
    p->wave_play(1, bad);
  }
  EXPECT_FALSE(audio_runs());
  fs::remove(bad);
}

// Special files where the sounds should be: refused at once, never opened
// for the mixer or the synthesiser (a FIFO blocked the game, /dev/zero grew
// without end), and the window still closes.
TEST_F(SdlSound, AFifoOrADeviceAsAWaveOrMusicPlaysNothingAndNeverBlocks) {
  const fs::path fifo =
      fs::temp_directory_path() / ("seirei_fifo_" + std::to_string(getpid()) + ".wav");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto start = std::chrono::steady_clock::now();
  for (const fs::path& f : {fifo, fs::path("/dev/zero")}) {
    p->wave_play(0, f);
    p->music_play(f);
    pump(*p, 300);
    EXPECT_FALSE(audio_runs()) << f;
    p->music_stop();
  }
  p.reset();  // the render thread is not stuck on a read
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  fs::remove(fifo);
}

TEST_F(SdlSound, MusicPlaysOnceRenderedUntilStoppedOrMuted) {
  p->music_play(game_dir / "dat" / "claping.mid");
  EXPECT_TRUE(audio_starts(10000)) << "the music never started";
  push_key(SDLK_m, KMOD_LCTRL);  // muted: nothing plays
  EXPECT_FALSE(audio_runs());
  p->wave_play(0, game_dir / "dat" / "walk.wav");
  EXPECT_FALSE(audio_runs());
  push_key(SDLK_m, KMOD_RCTRL);  // and back
  EXPECT_TRUE(audio_runs());
  p->music_stop();
  EXPECT_FALSE(audio_runs());
  // Asked for again, the piece is already rendered: it plays at once.
  p->music_play(game_dir / "dat" / "claping.mid");
  EXPECT_TRUE(audio_runs(100));
}

class SdlMuted : public SdlSound {
 protected:
  void SetUp() override {
    options.mute = true;
    SdlSound::SetUp();
  }
};

TEST_F(SdlMuted, StartsMutedWhenAsked) {
  p->wave_play(0, game_dir / "dat" / "walk.wav");
  p->music_play(game_dir / "dat" / "claping.mid");
  pump(*p, 1500);  // rendered by now
  EXPECT_FALSE(audio_runs());
  push_key(SDLK_m, KMOD_LCTRL);
  EXPECT_TRUE(audio_starts(8000));
}

TEST_F(SdlSound, WithoutSoundfontTheMusicIsSilentAndSaysSoOnce) {
  p.reset();
  setenv("SDL_SOUNDFONTS", "/nonexistent/none.sf2", 1);
  testing::internal::CaptureStderr();
  open();
  p->music_play(game_dir / "dat" / "claping.mid");
  pump(*p, 300);
  p->music_play(game_dir / "dat" / "rise4.mid");
  pump(*p, 300);
  EXPECT_FALSE(audio_runs());
  p->wave_play(0, game_dir / "dat" / "walk.wav");  // the waves still play
  EXPECT_TRUE(audio_runs());
  p.reset();
  unsetenv("SDL_SOUNDFONTS");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "seirei: no soundfont found (set SDL_SOUNDFONTS): the music is silent\n");
}

}  // namespace

namespace {

// A piece of three frames whose ending rings two frames on.
std::shared_ptr<platform::RenderedPiece> short_piece(std::vector<int> body, std::vector<int> tail) {
  auto p = std::make_shared<platform::RenderedPiece>();
  p->blocks.emplace_back(2 * platform::RenderedPiece::block_frames, std::int16_t{0});
  p->body = body.size(), p->tail = tail.size();
  for (std::size_t i = 0; i < body.size() + tail.size(); ++i) {
    const int v = i < body.size() ? body[i] : tail[i - body.size()];
    p->at(i)[0] = static_cast<std::int16_t>(v);
    p->at(i)[1] = static_cast<std::int16_t>(-v);
  }
  return p;
}

std::vector<int> mix(platform::MusicVoice& v, int frames) {
  std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * v.channels);
  platform::mix_music_voice(&v, reinterpret_cast<std::uint8_t*>(out.data()),
                            static_cast<int>(out.size() * sizeof(std::int16_t)));
  return {out.begin(), out.end()};
}

// Starts a program with the environment given (and nothing else); its stderr
// goes to err_file. The child's pid.
pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            const fs::path& err_file, int keep_fd = -1) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (FILE* f = std::fopen(err_file.c_str(), "w")) ::dup2(fileno(f), 2);
  for (int fd = 3; fd < 256; ++fd)
    if (fd != keep_fd) ::close(fd);
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  ::execve(argv[0], argv.data(), envp.data());
  ::_exit(127);
}

// The game's window on a display of its own: the one top-level window shown
// at the design's width or more.
Window game_window(Display* d) {
  Window root_back, parent, *kids = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (XQueryTree(d, DefaultRootWindow(d), &root_back, &parent, &kids, &n)) {
    for (unsigned i = 0; i < n && !found; ++i) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(d, kids[i], &a) && a.map_state == IsViewable &&
          a.width >= base::design_width)
        found = kids[i];
    }
    XFree(kids);
  }
  return found;
}

// Kills and reaps what a test started, however the test ends.
struct Reaper {
  std::vector<pid_t> pids;
  ~Reaper() {
    for (pid_t p : pids)
      if (::kill(p, SIGKILL) == 0) ::waitpid(p, nullptr, 0);
  }
};

// The display server gone under a game in play (a logout, a crash of the X
// server): the game saves and ends at once, with no box to wait on.
TEST(LostDisplay, AGameInPlaySavesWhenItsXServerIsKilled) {
  if (system("command -v Xvfb >/dev/null") != 0) GTEST_SKIP() << "Xvfb is not installed";
  const fs::path tmp = fs::temp_directory_path() / ("seirei_lost_" + std::to_string(getpid()));
  fs::remove_all(tmp);
  fs::create_directories(tmp / "save");
  // A short save loads: the hero to continue with.
  std::ofstream(tmp / "save" / "my.dat", std::ios::binary) << "hero\r\nspirit\r\n";
  int shown[2];
  ASSERT_EQ(::pipe(shown), 0);
  const pid_t xvfb = spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(shown[1]), "-screen", "0",
                            "1024x768x24", "-nolisten", "tcp"},
                           {}, tmp / "xvfb.log", shown[1]);
  Reaper reaper{{xvfb}};
  ::close(shown[1]);
  char number[16] = {};
  ASSERT_GT(::read(shown[0], number, sizeof number - 1), 0) << "Xvfb did not start";
  ::close(shown[0]);
  const std::string display = ":" + std::string(number, std::strcspn(number, "\n"));
  const pid_t game = spawn({(game_dir / "seirei").string(), "--save-dir", (tmp / "save").string(),
                            "--scale", "1", "--mute"},
                           {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                            "HOME=" + tmp.string()},
                           tmp / "game.log");
  reaper.pids.push_back(game);
  Display* d = XOpenDisplay(display.c_str());
  ASSERT_NE(d, nullptr);
  Window win = 0;
  for (int i = 0; i < 600 && !win; ++i, std::this_thread::sleep_for(std::chrono::milliseconds(50)))
    win = game_window(d);
  ASSERT_NE(win, 0u) << "the game's window did not open";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // コンティニュー at (252, 184), 200 × 33: the pointer over it, then a click.
  XWarpPointer(d, 0, win, 0, 0, 0, 0, 352, 200);
  XSync(d, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (int type : {ButtonPress, ButtonRelease}) {
    XEvent e{};
    e.xbutton.type = type;
    e.xbutton.display = d;
    e.xbutton.window = win;
    e.xbutton.root = DefaultRootWindow(d);
    e.xbutton.x = 352;
    e.xbutton.y = 200;
    e.xbutton.button = Button1;
    e.xbutton.same_screen = True;
    e.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
    XSendEvent(d, win, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
    XSync(d, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // the map shows
  XCloseDisplay(d);
  ::kill(xvfb, SIGKILL);
  ::waitpid(xvfb, nullptr, 0);
  reaper.pids.erase(reaper.pids.begin());  // reaped: its pid is no longer ours
  // The game must end by itself, soon.
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 100 && !ended; ++i) {
    ended = ::waitpid(game, &status, WNOHANG) == game;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (ended) reaper.pids.clear();
  std::ifstream log(tmp / "game.log");
  const std::string said((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(ended) << "the game hung without its display\n" << said;
  std::ifstream in(tmp / "save" / "my.dat", std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 2185) << "a whole save\n" << said;
  EXPECT_EQ(saved.rfind("hero\r\n", 0), 0u);
  EXPECT_NE(said.find("saved"), std::string::npos) << said;
  fs::remove_all(tmp);
}

TEST(MusicVoice, LoopsForeverWithTheEndingRingingIntoEachLaterPass) {
  platform::MusicVoice v{short_piece({10, 20, 30}, {1, 2}), 0, false, 2};
  EXPECT_EQ(mix(v, 5), (std::vector<int>{10, -10, 20, -20, 30, -30, 11, -11, 22, -22}));
  EXPECT_EQ(mix(v, 4), (std::vector<int>{30, -30, 11, -11, 22, -22, 30, -30}));

  // Loud parts that meet the ending stay within 16 bits.
  platform::MusicVoice loud{short_piece({32000, 5}, {1000}), 0, true, 2};
  EXPECT_EQ(mix(loud, 1), (std::vector<int>{32767, -32768}));

  // One output channel hears both sides.
  auto p = short_piece({10}, {});
  p->at(0)[1] = 30;
  platform::MusicVoice mono{p, 0, false, 1};
  EXPECT_EQ(mix(mono, 2), (std::vector<int>{20, 20}));
}

}  // namespace

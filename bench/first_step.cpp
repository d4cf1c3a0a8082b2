// A new hero's first step: starts the game under the X server in DISPLAY with
// a saved hero, continues, enters the first dungeon, then clicks すすむ
// through the X test extension and times how long until the scene picture
// first changes and until it stops changing, over several runs, each in a
// fresh process (the first click of each).
//
//   bench_first_step [OPTIONS] -- GAME [GAME-ARGS...]   (bench/first_step.sh runs it on Xvfb)
//
// Points are in the window's design pixels (709 x 380); the window's scale is
// its width over 709. The picture is read straight from the X server (shared
// memory when it offers it) every --poll microseconds.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "x_game.h"

#if __has_include(<X11/extensions/XTest.h>)
#include <X11/extensions/XTest.h>
#else
// libXtst without its header (libxtst-dev): the two calls used here.
extern "C" {
int XTestFakeMotionEvent(Display*, int, int, int, unsigned long);
int XTestFakeButtonEvent(Display*, unsigned int, Bool, unsigned long);
}
#endif

namespace {

using bench::now_ms;

constexpr int design_width = 709;

struct Point {
  int x, y;
};
struct Area {
  int x, y, w, h;
};

struct Settings {
  int runs = 10;
  Point go_on{352, 200};  // コンティニュー
  Point dest{408, 76};    // the first dungeon on the map
  Point step{454, 90};    // すすむ
  Area scene{157, 4, 200, 200};
  int poll_us = 250;
  int quiet_ms = 1000;     // no change this long: the step's animation is over
  int give_up_ms = 15000;  // for each stage of a run
  std::string fresh_from;  // copied over fresh_to before each run (the new hero's save)
  std::string fresh_to;
  std::vector<char*> game;  // the command line
};

// One rectangle of the root window, read again and again.
class Grab {
 public:
  Grab(Display* d, Area a) : d_(d), a_(a) {
    int major = 0, minor = 0;
    Bool pixmaps = False;
    if (XShmQueryVersion(d, &major, &minor, &pixmaps)) {
      img_ = XShmCreateImage(d, DefaultVisual(d, DefaultScreen(d)),
                             DefaultDepth(d, DefaultScreen(d)), ZPixmap, nullptr, &shm_, a.w, a.h);
      if (img_) {
        shm_.shmid = shmget(IPC_PRIVATE, img_->bytes_per_line * img_->height, IPC_CREAT | 0600);
        shm_.shmaddr = img_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
        shm_.readOnly = False;
        shm_ok_ = shm_.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(d, &shm_);
        XSync(d, False);
        shmctl(shm_.shmid, IPC_RMID, nullptr);  // gone once both sides detach
        if (!shm_ok_) {
          img_->data = nullptr;
          XDestroyImage(img_);
          img_ = nullptr;
        }
      }
    }
  }
  ~Grab() {
    if (shm_ok_) {
      XShmDetach(d_, &shm_);
      XSync(d_, False);
      shmdt(shm_.shmaddr);
      img_->data = nullptr;
    }
    if (img_) XDestroyImage(img_);
  }
  Grab(const Grab&) = delete;
  Grab& operator=(const Grab&) = delete;

  // Reads the rectangle into pixels(); false when the server refused.
  bool take() {
    const Window root = DefaultRootWindow(d_);
    if (shm_ok_) {
      if (!XShmGetImage(d_, root, img_, a_.x, a_.y, AllPlanes)) return false;
    } else {
      if (img_) XDestroyImage(img_);
      img_ = XGetImage(d_, root, a_.x, a_.y, a_.w, a_.h, AllPlanes, ZPixmap);
      if (!img_) return false;
    }
    const char* p = img_->data;
    pixels_.assign(p, p + static_cast<std::size_t>(img_->bytes_per_line) * img_->height);
    return true;
  }
  const std::vector<char>& pixels() const { return pixels_; }
  // The top part of the rectangle, rows 0 .. h * part, all of one colour.
  bool all(unsigned long colour, double part) const {
    for (int y = 0; y < a_.h * part; ++y)
      for (int x = 0; x < a_.w; ++x)
        if ((XGetPixel(img_, x, y) & 0xffffff) != colour) return false;
    return true;
  }
  unsigned long at(int x, int y) const { return XGetPixel(img_, x, y) & 0xffffff; }
  bool shared() const { return shm_ok_; }

 private:
  Display* d_;
  Area a_;
  XImage* img_ = nullptr;
  XShmSegmentInfo shm_{};
  bool shm_ok_ = false;
  std::vector<char> pixels_;
};

struct GameWindow {
  Window id = 0;
  int x = 0, y = 0, scale = 1;
  Point at(Point p) const { return {x + p.x * scale + scale / 2, y + p.y * scale + scale / 2}; }
  Area at(Area a) const { return {x + a.x * scale, y + a.y * scale, a.w * scale, a.h * scale}; }
};

// On a failed run, the window as it was, for a look at what went wrong.
void dump_window(Display* d, const GameWindow& w, const char* path) {
  XWindowAttributes a{};
  if (!path || !*path || !XGetWindowAttributes(d, w.id, &a)) return;
  XImage* img = XGetImage(d, DefaultRootWindow(d), w.x, w.y, a.width, a.height, AllPlanes, ZPixmap);
  if (!img) return;
  if (FILE* f = std::fopen(path, "wb")) {
    std::fprintf(f, "P6\n%d %d\n255\n", a.width, a.height);
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) {
        const unsigned long p = XGetPixel(img, x, y);
        const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16),
                                      static_cast<unsigned char>(p >> 8),
                                      static_cast<unsigned char>(p)};
        std::fwrite(rgb, 1, 3, f);
      }
    std::fclose(f);
    std::fprintf(stderr, "the window is in %s\n", path);
  }
  XDestroyImage(img);
}

void move_to(Display* d, Point p) {
  XTestFakeMotionEvent(d, -1, p.x, p.y, 0);
  XSync(d, False);
}

void press_release(Display* d) {
  XTestFakeButtonEvent(d, 1, True, 0);
  XTestFakeButtonEvent(d, 1, False, 0);
  XSync(d, False);
}

// Waits until the grab has not changed for quiet_ms and satisfies ok (when
// given); false when give_up_ms passed first.
template <class Ok>
bool settle(Grab& g, const Settings& s, int quiet_ms, Ok ok) {
  const double start = now_ms();
  std::vector<char> last;
  double since = now_ms();
  while (now_ms() - start < s.give_up_ms) {
    if (g.take()) {
      if (g.pixels() != last) {
        last = g.pixels();
        since = now_ms();
      } else if (now_ms() - since >= quiet_ms && ok(g)) {
        return true;
      }
    }
    usleep(2000);
  }
  return false;
}

// What the step's roll gave: nothing, a sight (its colour flashes in the
// middle of the scene before its button shows) or an encounter.
enum Outcome { nothing, sight, encounter, outcomes };
constexpr const char* outcome_names[] = {"nothing there", "something found", "an encounter"};

bool flash_colour(unsigned long c) {
  // white, red, yellow and blue; the corridor is maroon in black
  return c == 0xffffff || c == 0xff0000 || c == 0xffff00 || c == 0x0000ff;
}

struct Step {
  double first = -1, end = -1;
  int frames = 0;  // distinct pictures seen after the click
  Outcome outcome = nothing;
};

struct Run {
  Step step, again;
  bool walked_again = false;
  bool shared = false;  // the picture came through shared memory
};

// The dungeon's name and distance lie over the foot of the scene.
bool black_top(const Grab& g) {
  return g.all(0, 0.6);
}

// Clicks すすむ and watches the scene until it has been still for quiet_ms.
bool click_step(Display* d, const Settings& s, const GameWindow& w, Grab& scene, Step& step,
                std::string& why) {
  // The pointer rests on すすむ first, as a player's would before clicking.
  move_to(d, w.at(s.step));
  usleep(200000);
  scene.take();
  std::vector<char> last = scene.pixels();
  const double t0 = now_ms();
  press_release(d);
  double changed = -1;
  while (true) {
    const double t = now_ms();
    if (t - t0 > s.give_up_ms) {
      why = step.first < 0 ? "the scene did not change after すすむ"
                           : "the scene did not stop changing after すすむ";
      return false;
    }
    if (changed >= 0 && t - changed >= s.quiet_ms) break;
    if (scene.take() && scene.pixels() != last) {
      const double at = now_ms() - t0;
      if (step.first < 0) step.first = at;
      changed = now_ms();
      step.end = at;
      ++step.frames;
      last = scene.pixels();
      if (flash_colour(scene.at(s.scene.w * w.scale / 2, s.scene.h * w.scale / 2)))
        step.outcome = sight;
    }
    usleep(s.poll_us);
  }
  // A plain step (or one that finds something) leaves the corridor black; an
  // encounter leaves its enemies in the picture.
  if (!black_top(scene)) step.outcome = encounter;
  return true;
}

pid_t start_game(const Settings& s) {
  const pid_t pid = fork();
  if (pid == 0) {
    execv(s.game[0], s.game.data());
    _exit(127);
  }
  return pid;
}

void end_game(pid_t pid) {
  // The walk would ask its goodbye box on a polite end; the save is put back
  // before the next run anyway.
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
}

bool one_run(Display* d, const Settings& s, Run& run, std::string& why) {
  if (!s.fresh_from.empty()) {
    std::error_code ec;
    std::filesystem::copy_file(s.fresh_from, s.fresh_to,
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
      why = "cannot copy the save to " + s.fresh_to + ": " + ec.message();
      return false;
    }
  }
  bench::watch_new_windows(d);
  const double start = now_ms();
  const pid_t pid = start_game(s);
  struct Ender {
    pid_t pid;
    ~Ender() { end_game(pid); }
  } ender{pid};

  // The window, mapped and showing the start screen's face.
  bench::ShownWindow shown;
  if (!bench::wait_start_screen(d, start, s.give_up_ms, 1000, shown)) {
    why = "the start screen did not show";
    return false;
  }
  GameWindow w;
  w.id = shown.id, w.x = shown.x, w.y = shown.y;
  w.scale = std::max(1, shown.width / design_width);
  Grab scene(d, w.at(s.scene));
  run.shared = scene.shared();
  const auto any = [](const Grab&) { return true; };
  // The start screen at rest (the save read, コンティニュー enabled).
  settle(scene, s, 300, any);
  const std::vector<char> before_map = scene.pixels();

  move_to(d, w.at(s.go_on));
  press_release(d);
  const char* dump = std::getenv("FIRST_STEP_DUMP");
  if (!settle(scene, s, 300, [&](const Grab& g) { return g.pixels() != before_map; })) {
    why = "the map did not show after コンティニュー";
    dump_window(d, w, dump);
    return false;
  }
  move_to(d, w.at(s.dest));
  press_release(d);
  if (!settle(scene, s, 300, black_top)) {
    why = "the walk did not show after the first dungeon's button";
    dump_window(d, w, dump);
    return false;
  }

  if (!click_step(d, s, w, scene, run.step, why)) {
    dump_window(d, w, dump);
    return false;
  }
  // A second step in the same process, to tell a cost of the first click from
  // the step's own. Only after a step with nothing there: an encounter ends
  // the walk, and after a trap is found すすむ springs it instead.
  if (run.step.outcome == nothing) {
    if (!click_step(d, s, w, scene, run.again, why)) {
      dump_window(d, w, dump);
      return false;
    }
    run.walked_again = true;
  }
  return true;
}

double median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void line(const char* what, const std::vector<double>& v) {
  if (v.empty()) return;
  std::printf("  %-34s median %7.1f ms, best %7.1f ms (%zu runs)\n", what, median(v),
              *std::min_element(v.begin(), v.end()), v.size());
}

bool parse_point(const char* text, Point& p) {
  return std::sscanf(text, "%d,%d", &p.x, &p.y) == 2;
}

bool parse_area(const char* text, Area& a) {
  return std::sscanf(text, "%d,%d,%d,%d", &a.x, &a.y, &a.w, &a.h) == 4 && a.w > 0 && a.h > 0;
}

int usage(const char* me) {
  std::fprintf(stderr,
               "usage: %s [--runs N] [--continue X,Y] [--dest X,Y] [--step X,Y]\n"
               "          [--scene X,Y,W,H] [--poll US] [--quiet MS] [--fresh SAVE COPY]\n"
               "          -- GAME [GAME-ARGS...]\n",
               me);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--") {
      ++i;
      break;
    } else if (a == "--runs" && more) {
      s.runs = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--continue" && more && parse_point(argv[i + 1], s.go_on)) {
      ++i;
    } else if (a == "--dest" && more && parse_point(argv[i + 1], s.dest)) {
      ++i;
    } else if (a == "--step" && more && parse_point(argv[i + 1], s.step)) {
      ++i;
    } else if (a == "--scene" && more && parse_area(argv[i + 1], s.scene)) {
      ++i;
    } else if (a == "--poll" && more) {
      s.poll_us = std::max(0, std::atoi(argv[++i]));
    } else if (a == "--quiet" && more) {
      s.quiet_ms = std::max(50, std::atoi(argv[++i]));
    } else if (a == "--fresh" && i + 2 < argc) {
      s.fresh_from = argv[++i];
      s.fresh_to = argv[++i];
    } else {
      return usage(argv[0]);
    }
  }
  if (i >= argc) return usage(argv[0]);
  s.game.assign(argv + i, argv + argc);
  s.game.push_back(nullptr);

  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "no X display (set DISPLAY)\n");
    return 1;
  }
  int opcode = 0, ev = 0, err = 0;
  if (!XQueryExtension(d, "XTEST", &opcode, &ev, &err)) {
    std::fprintf(stderr, "the X server has no test extension (XTEST)\n");
    return 1;
  }

  std::vector<double> first, end_all, end_by[outcomes], frames;
  std::vector<double> again_first, again_end;  // second steps with nothing there
  bool shared = false;
  for (int r = 0; r < s.runs; ++r) {
    Run run;
    std::string why;
    if (!one_run(d, s, run, why)) {
      std::fprintf(stderr, "run %d: %s\n", r + 1, why.c_str());
      return 1;
    }
    const Step& st = run.step;
    std::printf("run %2d: first change %6.1f ms, still after %6.1f ms, %3d pictures (%s)", r + 1,
                st.first, st.end, st.frames, outcome_names[st.outcome]);
    if (run.walked_again)
      std::printf("; second step %.1f / %.1f ms (%s)", run.again.first, run.again.end,
                  outcome_names[run.again.outcome]);
    std::printf("\n");
    std::fflush(stdout);
    first.push_back(st.first);
    end_all.push_back(st.end);
    end_by[st.outcome].push_back(st.end);
    frames.push_back(st.frames);
    shared = run.shared;
    if (run.walked_again && run.again.outcome == nothing) {
      again_first.push_back(run.again.first);
      again_end.push_back(run.again.end);
    }
    usleep(200000);  // let the last run's exit settle
  }
  std::printf("first click on すすむ (picture read every %d µs%s):\n", s.poll_us,
              shared ? ", shared memory" : "");
  line("click -> first change of the scene", first);
  line("click -> scene still (any step)", end_all);
  for (int o = 0; o < outcomes; ++o) {
    if (end_by[o].size() == end_all.size()) break;  // one kind only: the line above
    line(("  ... " + std::string(outcome_names[o])).c_str(), end_by[o]);
  }
  std::printf("  pictures seen per first step: median %.0f\n", median(frames));
  if (again_first.empty()) {
    std::printf("no second step with nothing there to compare\n");
  } else {
    std::printf("a second step in the same process, nothing there:\n");
    line("click -> first change of the scene", again_first);
    line("click -> scene still", again_end);
  }
  XCloseDisplay(d);
  return 0;
}

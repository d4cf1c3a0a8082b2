// What the benchmarks' X clients share: the clock, the wait for a newly
// started game's window to show its start screen, and a player's clicks and
// keys through the X test extension.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <time.h>
#include <unistd.h>

#if __has_include(<X11/extensions/XTest.h>)
#include <X11/extensions/XTest.h>
#else
// libXtst without its header (libxtst-dev): the calls used here.
extern "C" {
int XTestFakeMotionEvent(Display*, int, int, int, unsigned long);
int XTestFakeButtonEvent(Display*, unsigned int, Bool, unsigned long);
int XTestFakeKeyEvent(Display*, unsigned int, Bool, unsigned long);
}
#endif

namespace bench {

inline double now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The start screen's face: the classic button face (212, 208, 200).
constexpr unsigned long start_face = (212ul << 16) | (208ul << 8) | 200ul;

struct ShownWindow {
  Window id = 0;
  int x = 0, y = 0, width = 0, height = 0;  // on the root
  double mapped = -1, shown = -1;           // ms after the start
};

// Call just before starting the game: from here on a new top-level window is seen.
inline void watch_new_windows(Display* d) {
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XSync(d, True);  // forget what came before
}

// Waits for the first top-level window mapped since watch_new_windows() to
// show the start screen's face, looking every poll_us, and stops watching.
// False when give_up_ms after `start` passed first.
inline bool wait_start_screen(Display* d, double start, double give_up_ms, int poll_us,
                              ShownWindow& w) {
  const Window root = DefaultRootWindow(d);
  while (now_ms() - start < give_up_ms) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == MapNotify && !e.xmap.override_redirect && !w.id) {
        w.id = e.xmap.window;
        w.mapped = now_ms() - start;
      }
    }
    if (w.id) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(d, w.id, &a) && a.map_state == IsViewable) {
        // A point on the start screen's face, wherever the window lies.
        const int x = a.x + a.width / 10, y = a.y + a.height * 4 / 10;
        if (XImage* img = XGetImage(d, root, x, y, 1, 1, AllPlanes, ZPixmap)) {
          const bool face = (XGetPixel(img, 0, 0) & 0xffffff) == start_face;
          XDestroyImage(img);
          if (face) {
            w.shown = now_ms() - start;
            Window child;
            XTranslateCoordinates(d, w.id, root, 0, 0, &w.x, &w.y, &child);
            w.width = a.width, w.height = a.height;
            break;
          }
        }
      }
    }
    usleep(poll_us);
  }
  XSelectInput(d, root, NoEventMask);
  return w.shown >= 0;
}

// The window's whole scale: its width over the design's 709 pixels.
inline int window_scale(const ShownWindow& w) {
  return w.width / 709 > 0 ? w.width / 709 : 1;
}

// A click at the centre of design pixel (x, y), held as a player's is.
inline void click_design(Display* d, const ShownWindow& w, int x, int y) {
  const int s = window_scale(w);
  XTestFakeMotionEvent(d, -1, w.x + x * s + s / 2, w.y + y * s + s / 2, 0);
  XSync(d, False);
  usleep(40 * 1000);
  XTestFakeButtonEvent(d, 1, True, 0);
  XSync(d, False);
  usleep(60 * 1000);
  XTestFakeButtonEvent(d, 1, False, 0);
  XSync(d, False);
}

// A key pressed and let go, by its X keysym name; false when there is no such key.
inline bool press_key(Display* d, const char* name) {
  const KeySym sym = XStringToKeysym(name);
  const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
  if (!code) return false;
  XTestFakeKeyEvent(d, code, True, 0);
  XSync(d, False);
  usleep(30 * 1000);
  XTestFakeKeyEvent(d, code, False, 0);
  XSync(d, False);
  return true;
}

}  // namespace bench

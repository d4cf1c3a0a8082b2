/* Clicks the game's window at a point of its design (709 x 380 pixels),
   through the X server's test extension, as a player's mouse would:
     xclick X Y
   The window is the largest one mapped on the root (no window manager), its
   scale its width over 709. idle_cpu.sh uses it to open the map. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#if __has_include(<X11/extensions/XTest.h>)
#include <X11/extensions/XTest.h>
#else
/* libXtst without its header (libxtst-dev): the two calls used here. */
extern int XTestFakeMotionEvent(Display *, int, int, int, unsigned long);
extern int XTestFakeButtonEvent(Display *, unsigned int, Bool, unsigned long);
#endif

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: xclick X Y\n");
    return 2;
  }
  Display *d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "xclick: no X display\n");
    return 1;
  }
  Window root = DefaultRootWindow(d), parent, *kids = NULL, best = 0;
  unsigned int n = 0, best_area = 0;
  XQueryTree(d, root, &root, &parent, &kids, &n);
  for (unsigned int i = 0; i < n; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, kids[i], &a) || a.map_state != IsViewable) continue;
    if ((unsigned int)(a.width * a.height) > best_area) {
      best_area = (unsigned int)(a.width * a.height);
      best = kids[i];
    }
  }
  if (kids) XFree(kids);
  if (!best) {
    fprintf(stderr, "xclick: no window shown\n");
    return 1;
  }
  XWindowAttributes a;
  XGetWindowAttributes(d, best, &a);
  int wx, wy;
  Window child;
  XTranslateCoordinates(d, best, root, 0, 0, &wx, &wy, &child);
  const int scale = a.width / 709 > 0 ? a.width / 709 : 1;
  const int x = wx + atoi(argv[1]) * scale + scale / 2, y = wy + atoi(argv[2]) * scale + scale / 2;
  XTestFakeMotionEvent(d, -1, x, y, 0);
  XSync(d, False);
  usleep(50 * 1000);
  XTestFakeButtonEvent(d, 1, True, 0);
  XSync(d, False);
  usleep(50 * 1000);
  XTestFakeButtonEvent(d, 1, False, 0);
  XSync(d, False);
  XCloseDisplay(d);
  return 0;
}

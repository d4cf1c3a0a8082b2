// Clicks the game's window at a point of its design (709 x 380 pixels),
// through the X server's test extension, as a player's mouse would:
//   xclick X Y
// The window is the largest one mapped on the root (no window manager), its
// scale its width over 709. idle_cpu.sh uses it to open the opening and the map.
#include <cstdio>
#include <cstdlib>

#include "x_game.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: xclick X Y\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "xclick: no X display\n");
    return 1;
  }
  Window root = DefaultRootWindow(d), parent, *kids = nullptr;
  unsigned int n = 0;
  bench::ShownWindow best;
  XQueryTree(d, root, &root, &parent, &kids, &n);
  for (unsigned int i = 0; i < n; ++i) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, kids[i], &a) || a.map_state != IsViewable) continue;
    if (a.width * a.height > best.width * best.height) {
      best.id = kids[i];
      best.width = a.width, best.height = a.height;
    }
  }
  if (kids) XFree(kids);
  if (!best.id) {
    std::fprintf(stderr, "xclick: no window shown\n");
    return 1;
  }
  Window child;
  XTranslateCoordinates(d, best.id, root, 0, 0, &best.x, &best.y, &child);
  bench::click_design(d, best, std::atoi(argv[1]), std::atoi(argv[2]));
  XCloseDisplay(d);
  return 0;
}

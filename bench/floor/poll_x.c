/* The floor of an idle X client: a window mapped, then nothing but waiting
   on the X connection with a 10 ms timeout, as a loop with 10 ms timers
   would. idle_cpu.sh measures the game against it. */
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>

static volatile sig_atomic_t stop;
static void on_term(int sig) {
  (void)sig;
  stop = 1;
}

int main(void) {
  Display *d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "floor_poll_x: no X display\n");
    return 1;
  }
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 709, 380, 0, 0, 0xC0C0C0);
  XSelectInput(d, w, ExposureMask | ButtonPressMask | KeyPressMask);
  XMapWindow(d, w);
  XFlush(d);
  signal(SIGTERM, on_term);
  struct pollfd fd = {ConnectionNumber(d), POLLIN, 0};
  while (!stop) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
    }
    poll(&fd, 1, 10);
  }
  XCloseDisplay(d);
  return 0;
}

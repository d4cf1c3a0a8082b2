/* The floor of a window that types a message: every 20 ms, as a 60 Hz
   display's pace gives, one character more drawn into a message line and
   that line's rows sent to the window through shared memory, between waits
   on the X connection of WAKE_MS (10: the poll floor's loop, drawing at every
   second wake-up, as a message's 10 ms steps wake the game; 20: waking only
   for the frames). It lays out no text and draws nothing else: what any
   client pays to show a line typing at that pace. battle_typing.sh measures
   the game against it.

     floor_draw_x WIDTH HEIGHT WAKE_MS   the line in window pixels; WAKE_MS 10 or 20 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ipc.h>
#include <sys/shm.h>

static volatile sig_atomic_t stop;
static void on_term(int sig) {
  (void)sig;
  stop = 1;
}

int main(int argc, char **argv) {
  const int line_w = argc > 3 ? atoi(argv[1]) : 0, line_h = argc > 3 ? atoi(argv[2]) : 0;
  const int wake_ms = argc > 3 ? atoi(argv[3]) : 0;
  if (line_w <= 0 || line_h <= 0 || line_w > 4096 || line_h > 1024 || line_w < line_h ||
      (wake_ms != 10 && wake_ms != 20)) {
    fprintf(stderr, "usage: floor_draw_x WIDTH HEIGHT 10|20\n");
    return 2;
  }
  Display *d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "floor_draw_x: no X display\n");
    return 1;
  }
  const int screen = DefaultScreen(d);
  // The two floors side by side, not over each other.
  const int x = wake_ms == 10 ? 0 : line_w + 24;
  Window w = XCreateSimpleWindow(d, RootWindow(d, screen), x, 0, (unsigned)line_w + 16,
                                 (unsigned)line_h + 16, 0, 0, 0xC0C0C0);
  XSelectInput(d, w, ExposureMask | ButtonPressMask | KeyPressMask);
  XMapWindow(d, w);
  XShmSegmentInfo shm = {0};
  XImage *line = XShmCreateImage(d, DefaultVisual(d, screen), 24, ZPixmap, NULL, &shm,
                                 (unsigned)line_w, (unsigned)line_h);
  if (!line || line->bits_per_pixel != 32) {
    fprintf(stderr, "floor_draw_x: no 32-bit shared image\n");
    return 1;
  }
  shm.shmid = shmget(IPC_PRIVATE, (size_t)line->bytes_per_line * line_h, IPC_CREAT | 0600);
  if (shm.shmid < 0) return 1;
  shm.shmaddr = line->data = shmat(shm.shmid, NULL, 0);
  if (shm.shmaddr == (char *)-1) return 1;
  shm.readOnly = True;
  if (!XShmAttach(d, &shm)) return 1;
  XSync(d, False);
  shmctl(shm.shmid, IPC_RMID, NULL);
  GC gc = XCreateGC(d, w, 0, NULL);
  XFlush(d);
  signal(SIGTERM, on_term);

  struct pollfd fd = {ConnectionNumber(d), POLLIN, 0};
  const int glyph = line_h;  // a square cell stands for a character
  unsigned wakes = 0, typed = 0;
  while (!stop) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
    }
    if (++wakes % (unsigned)(20 / wake_ms) == 0) {
      // The next character's cell inked, in another ink each time along the line.
      const unsigned cells = (unsigned)(line_w / glyph), pass = typed / cells;
      const int at = (int)(typed++ % cells) * glyph;
      for (int y = 0; y < line_h; ++y) {
        unsigned *row = (unsigned *)(line->data + (size_t)y * line->bytes_per_line);
        for (int x = at; x < at + glyph; ++x)
          row[x] = ((unsigned)(x ^ y) ^ pass) & 1 ? 0xFFFFFF : 0;
      }
      XShmPutImage(d, w, gc, line, 0, 0, 8, 8, (unsigned)line_w, (unsigned)line_h, False);
      XFlush(d);
    }
    poll(&fd, 1, wake_ms);
  }
  XShmDetach(d, &shm);
  XCloseDisplay(d);
  shmdt(shm.shmaddr);
  return 0;
}

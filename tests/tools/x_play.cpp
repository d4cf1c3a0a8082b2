// Plays the game in its real window as a player would, through the X test
// extension: starts GAME under the X server in DISPLAY, waits for its start
// screen, then runs the lines of PLAN, and waits for the game to end.
//
//   x_play PLAN -- GAME [GAME-ARGS...]
//
// PLAN's lines, points in the window's design pixels (709 x 380):
//   click X Y      the mouse moves there, presses and lets go
//   key NAME       a key pressed and let go (an X keysym name: Return, y, Tab)
//   sleep MS
//   close          the window's close button (the window manager's delete)
// Exits with the game's status; 1 when the window never showed its start
// screen or the game did not end within 60 s of the plan's end (it is killed).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "../../bench/x_game.h"

namespace {

void pause_ms(int ms) {
  usleep(static_cast<useconds_t>(ms) * 1000);
}

struct Player {
  Display* d;
  bench::ShownWindow w;

  void click(int x, int y) { bench::click_design(d, w, x, y); }
  bool key(const std::string& name) { return bench::press_key(d, name.c_str()); }

  void close() {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w.id;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w.id, False, NoEventMask, &e);
    XSync(d, False);
  }
};

// The game's status once it ended; -1 when it did not end by give_up_ms.
int wait_game(pid_t pid, double give_up_ms) {
  const double start = bench::now_ms();
  while (bench::now_ms() - start < give_up_ms) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    usleep(20 * 1000);
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || std::string(argv[2]) != "--") {
    std::fprintf(stderr, "usage: x_play PLAN -- GAME [GAME-ARGS...]\n");
    return 2;
  }
  std::ifstream plan(argv[1]);
  if (!plan) {
    std::fprintf(stderr, "x_play: cannot read %s\n", argv[1]);
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "x_play: no X display\n");
    return 1;
  }
  bench::watch_new_windows(d);
  const double start = bench::now_ms();
  const pid_t pid = fork();
  if (pid == 0) {
    execv(argv[3], argv + 3);
    std::perror("x_play: exec");
    _exit(127);
  }
  Player p{d, {}};
  if (!bench::wait_start_screen(d, start, 20000, 2000, p.w)) {
    std::fprintf(stderr, "x_play: the start screen never showed\n");
    kill(pid, SIGKILL);
    wait_game(pid, 5000);
    return 1;
  }
  std::string line;
  int number = 0;
  while (std::getline(plan, line)) {
    ++number;
    std::istringstream words(line);
    std::string cmd;
    words >> cmd;
    if (cmd.empty() || cmd[0] == '#') continue;
    int x = 0, y = 0;
    std::string name;
    if (cmd == "click" && words >> x >> y) {
      p.click(x, y);
    } else if (cmd == "key" && words >> name && p.key(name)) {
    } else if (cmd == "sleep" && words >> x) {
      pause_ms(x);
    } else if (cmd == "close") {
      p.close();
    } else {
      std::fprintf(stderr, "x_play: %s:%d: cannot play: %s\n", argv[1], number, line.c_str());
      kill(pid, SIGKILL);
      wait_game(pid, 5000);
      return 1;
    }
  }
  const int status = wait_game(pid, 60000);
  if (status < 0) {
    std::fprintf(stderr, "x_play: the game did not end\n");
    kill(pid, SIGKILL);
    wait_game(pid, 5000);
    return 1;
  }
  XCloseDisplay(d);
  return status;
}

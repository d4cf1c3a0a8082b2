// Exec to first frame: starts the game under the X server in DISPLAY and
// times how long until its window is mapped and until the start screen's
// grey shows under it, over several runs.
//
//   bench_first_frame GAME [RUNS]      (bench/first_frame.sh runs it on Xvfb)
//
// A small X client of its own: it watches the root window for new top-level
// windows and reads the pixel where the start screen's face lies.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "x_game.h"

namespace {

constexpr double give_up_ms = 10000;

struct Run {
  double mapped = -1, grey = -1;
};

Run one_run(Display* d, const char* game) {
  bench::watch_new_windows(d);
  const double start = bench::now_ms();
  const pid_t pid = fork();
  if (pid == 0) {
    execl(game, game, static_cast<char*>(nullptr));
    _exit(127);
  }
  bench::ShownWindow w;
  bench::wait_start_screen(d, start, give_up_ms, 500, w);
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  return {w.mapped, w.shown};
}

double median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s GAME [RUNS]\n", argv[0]);
    return 2;
  }
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "no X display (set DISPLAY)\n");
    return 1;
  }
  std::vector<double> mapped, grey;
  for (int i = 0; i < runs; ++i) {
    const Run r = one_run(d, argv[1]);
    if (r.grey < 0) {
      std::fprintf(stderr, "run %d: the start screen did not show within %.0f s\n", i + 1,
                   give_up_ms / 1000);
      return 1;
    }
    mapped.push_back(r.mapped);
    grey.push_back(r.grey);
    usleep(200000);  // let the last run's exit settle
  }
  std::printf("exec -> window mapped: median %.1f ms, best %.1f ms\n", median(mapped),
              *std::min_element(mapped.begin(), mapped.end()));
  std::printf("exec -> first frame:   median %.1f ms, best %.1f ms (%d runs)\n", median(grey),
              *std::min_element(grey.begin(), grey.end()), runs);
  XCloseDisplay(d);
  return 0;
}

// Plays battle turns in the game's real window through the X test extension
// and measures the game while the message line types (battle_typing.sh runs
// it; read its comment for what is measured and why).
//
//   battle_typing SECS GIVE_UP_S TEXTHOOK PERF_CTL GAME_PID POLL_PID SLEEP_PID DRAW_PID
//                 DRAW_ONLY_PID CONTINUE MAP STEP TECHNIQUE TARGETS LINE SCENE HERO_TURN
//                 TECHNIQUE_NAME
//
// CONTINUE … TECHNIQUE are points "X,Y" of the design (709 × 380):
// コンティニュー, the dungeon on the map, a point on both すすむ and こうげき,
// the first technique; TARGETS the enemies' buttons, "X,Y X,Y …" (the first
// one alive is chosen); LINE the message line and SCENE the scene picture,
// "X,Y,W,H". TEXTHOOK is the file the game's --texthook writes: its last line
// tells the screen (HERO_TURN, the message that asks for the hero's action,
// is a battle waiting), and a turn counts only when TECHNIQUE_NAME was typed
// in it. PERF_CTL is a perf --control FIFO (or -): perf is enabled from each
// target click until that turn is quiet.
//
// Says what each round did on standard error. Prints the typing time and
// the CPU and context switches over it:
//   typing SECONDS TURNS ROUNDS
//   game CPU_NS SWITCHES MAIN_CPU_NS MAIN_SWITCHES
//   poll CPU_NS SWITCHES
//   sleep CPU_NS SWITCHES
//   draw CPU_NS SWITCHES
//   draw_only CPU_NS SWITCHES
// Exits 0; 3 when no battle turn typed (the battle was never reached); 1 on
// another failure (no window, the game gone).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "x_game.h"

namespace {

constexpr int poll_ms = 10;    // how often the message line is looked at
constexpr int gap_ms = 100;    // two changes this close: typing between them
constexpr int quiet_ms = 700;  // a turn is over once the line rests this long
constexpr int longest_ms = 30000;

struct Point {
  int x = 0, y = 0;
};

bool parse_point(const char* s, Point& p) {
  return std::sscanf(s, "%d,%d", &p.x, &p.y) == 2;
}

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  std::vector<char> shown;  // its pixels as last seen
};

bool parse_rect(const char* s, Rect& r) {
  return std::sscanf(s, "%d,%d,%d,%d", &r.x, &r.y, &r.w, &r.h) == 4;
}

// CPU time (ns, from the scheduler) and context switches of one task.
struct Use {
  long long ns = 0, switches = 0;
  Use& operator+=(const Use& o) {
    ns += o.ns, switches += o.switches;
    return *this;
  }
};
Use operator-(const Use& a, const Use& b) {
  return {a.ns - b.ns, a.switches - b.switches};
}

Use task_use(int pid, const std::string& task) {
  Use u;
  const std::string dir = "/proc/" + std::to_string(pid) + "/task/" + task;
  std::ifstream stat(dir + "/schedstat");
  stat >> u.ns;
  std::ifstream status(dir + "/status");
  std::string line;
  while (std::getline(status, line)) {
    long long n = 0;
    if (std::sscanf(line.c_str(), "voluntary_ctxt_switches: %lld", &n) == 1 ||
        std::sscanf(line.c_str(), "nonvoluntary_ctxt_switches: %lld", &n) == 1)
      u.switches += n;
  }
  return u;
}

// A process's use, whole and of its main thread.
struct Sample {
  Use whole, main;
};

Sample sample(int pid) {
  Sample s;
  s.main = task_use(pid, std::to_string(pid));
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') s.whole += task_use(pid, e->d_name);
    closedir(d);
  }
  return s;
}

struct Samples {
  Sample game, poll, sleep, draw, draw_only;
};

struct Totals {
  double ms = 0;
  Use game, game_main, poll, sleep, draw, draw_only;
  void add(const Samples& a, const Samples& b, double span_ms) {
    ms += span_ms;
    game += b.game.whole - a.game.whole;
    game_main += b.game.main - a.game.main;
    poll += b.poll.whole - a.poll.whole;
    sleep += b.sleep.whole - a.sleep.whole;
    draw += b.draw.whole - a.draw.whole;
    draw_only += b.draw_only.whole - a.draw_only.whole;
  }
  Totals& operator+=(const Totals& o) {
    ms += o.ms, game += o.game, game_main += o.game_main, poll += o.poll, sleep += o.sleep,
        draw += o.draw, draw_only += o.draw_only;
    return *this;
  }
};

struct Bench {
  Display* d = nullptr;
  bench::ShownWindow w;
  int game = 0, poll = 0, sleep = 0, draw = 0, draw_only = 0;
  Rect line, scene;
  int perf = -1;

  int scale() const { return bench::window_scale(w); }
  Samples now() const {
    return {sample(game), sample(poll), sample(sleep), sample(draw), sample(draw_only)};
  }

  void click(Point p) { bench::click_design(d, w, p.x, p.y); }
  void key(const char* name) { bench::press_key(d, name); }

  // True when the rectangle shows other pixels than last time.
  bool changed(Rect& r) {
    const int s = scale();
    XImage* img = XGetImage(d, w.id, r.x * s, r.y * s, static_cast<unsigned>(r.w * s),
                            static_cast<unsigned>(r.h * s), AllPlanes, ZPixmap);
    if (!img) return false;
    const std::size_t n = static_cast<std::size_t>(img->bytes_per_line) * img->height;
    const bool other = r.shown.size() != n || std::memcmp(r.shown.data(), img->data, n) != 0;
    if (other) r.shown.assign(img->data, img->data + n);
    XDestroyImage(img);
    return other;
  }

  // Looks at a rectangle (the message line unless told) until it rests
  // quiet after its last change, or shows nothing new within first_ms (and
  // at most longest_ms in all, or until the game is gone). With `into`, the
  // stretches between two changes at most gap_ms apart are added to it.
  // False when nothing changed.
  bool watch(int first_ms, Totals* into = nullptr, Rect* where = nullptr, int quiet = quiet_ms) {
    Rect& r = where ? *where : line;
    changed(r);  // what shows now is the start
    const double start = bench::now_ms();
    double last = -1;
    Samples at_last;
    for (;;) {
      usleep(poll_ms * 1000);
      const double t = bench::now_ms();
      if (changed(r)) {
        if (into) {
          const Samples s = now();
          if (last >= 0 && t - last <= gap_ms) into->add(at_last, s, t - last);
          at_last = s;
        }
        last = t;
      } else if (last < 0 ? t - start > first_ms : t - last > quiet) {
        return last >= 0;
      }
      if (t - start > longest_ms || kill(game, 0) != 0) return last >= 0;
    }
  }

  void perf_ctl(const char* command) {
    if (perf < 0) return;
    const std::string line = std::string(command) + "\n";
    if (write(perf, line.data(), line.size()) < 0) perf = -1;
  }
};

// Everything TEXTHOOK gained since `from`.
std::string typed_since(const char* file, std::streamoff from) {
  std::ifstream in(file, std::ios::binary);
  in.seekg(from);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::streamoff size_of(const char* file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  return in ? static_cast<std::streamoff>(in.tellg()) : 0;
}

// The last message typed: what the screen waits on.
std::string last_typed(const char* file) {
  std::ifstream in(file, std::ios::binary);
  std::string line, last;
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  return last;
}

bool alive(int pid) {
  return kill(pid, 0) == 0;
}

// The largest window mapped on the root (no window manager: the game's,
// when it is started after the floors).
bool find_window(Display* d, bench::ShownWindow& w) {
  Window root = DefaultRootWindow(d), parent, *kids = nullptr;
  unsigned int n = 0;
  long best_area = 0;
  XQueryTree(d, root, &root, &parent, &kids, &n);
  for (unsigned int i = 0; i < n; ++i) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, kids[i], &a) || a.map_state != IsViewable) continue;
    if (static_cast<long>(a.width) * a.height > best_area) {
      best_area = static_cast<long>(a.width) * a.height;
      w.id = kids[i], w.width = a.width, w.height = a.height;
    }
  }
  if (kids) XFree(kids);
  if (!w.id) return false;
  Window child;
  XTranslateCoordinates(d, w.id, root, 0, 0, &w.x, &w.y, &child);
  return true;
}

// The start screen's face at a point of the window.
bool start_screen_shown(Display* d, const bench::ShownWindow& w) {
  XImage* img = XGetImage(d, w.id, w.width / 10, w.height * 4 / 10, 1, 1, AllPlanes, ZPixmap);
  if (!img) return false;
  const bool face = (XGetPixel(img, 0, 0) & 0xffffff) == bench::start_face;
  XDestroyImage(img);
  return face;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 19) {
    std::fprintf(stderr,
                 "usage: battle_typing SECS GIVE_UP_S TEXTHOOK PERF_CTL GAME_PID POLL_PID "
                 "SLEEP_PID DRAW_PID DRAW_ONLY_PID "
                 "CONTINUE MAP STEP TECHNIQUE TARGETS LINE SCENE HERO_TURN TECHNIQUE_NAME\n");
    return 2;
  }
  const double want_ms = std::atof(argv[1]) * 1000, give_up_ms = std::atof(argv[2]) * 1000;
  const char* texthook = argv[3];
  Bench b;
  b.game = std::atoi(argv[5]), b.poll = std::atoi(argv[6]), b.sleep = std::atoi(argv[7]),
  b.draw = std::atoi(argv[8]), b.draw_only = std::atoi(argv[9]);
  Point resume, dungeon, step, technique;
  std::vector<Point> targets;
  std::istringstream target_words(argv[14]);
  for (std::string word; target_words >> word;)
    if (!parse_point(word.c_str(), targets.emplace_back())) {
      targets.clear();
      break;
    }
  if (!parse_point(argv[10], resume) || !parse_point(argv[11], dungeon) ||
      !parse_point(argv[12], step) || !parse_point(argv[13], technique) || targets.empty() ||
      !parse_rect(argv[15], b.line) || !parse_rect(argv[16], b.scene)) {
    std::fprintf(stderr, "battle_typing: a point is not X,Y (or a rectangle X,Y,W,H)\n");
    return 2;
  }
  const std::string hero_turn = argv[17], technique_name = argv[18];
  b.d = XOpenDisplay(nullptr);
  if (!b.d) {
    std::fprintf(stderr, "battle_typing: no X display\n");
    return 1;
  }
  if (std::strcmp(argv[4], "-") != 0) {
    // Not blocking: a perf that never started must not hold the run up.
    for (int i = 0; i < 50 && b.perf < 0; ++i) {
      b.perf = open(argv[4], O_WRONLY | O_NONBLOCK);
      if (b.perf < 0) usleep(100 * 1000);
    }
    if (b.perf < 0) std::fprintf(stderr, "battle_typing: cannot open %s: no profile\n", argv[4]);
  }

  const double start = bench::now_ms();
  while (!(find_window(b.d, b.w) && start_screen_shown(b.d, b.w))) {
    if (bench::now_ms() - start > 20000 || !alive(b.game)) {
      std::fprintf(stderr, "battle_typing: the start screen never showed\n");
      return 1;
    }
    b.w = {};
    usleep(50 * 1000);
  }
  usleep(500 * 1000);
  b.click(resume);
  usleep(2000 * 1000);

  // Round after round, by the last message typed: the hero's turn in a
  // battle is こうげき, the first technique and the enemies in turn until one
  // is taken (a fallen one's button does nothing), the only measured part;
  // the box offering the enemy's spirit is answered N; anything else is a
  // step (すすむ lies where こうげき does), and a step that moves no scene
  // means the walk is over: into the dungeon again from the map.
  Totals all;
  int turns = 0, rounds = 0, still = 2, tries = 0;
  std::streamoff acted_at = -1;  // how far the texthook was when its last line was acted on
  while (all.ms < want_ms && bench::now_ms() - start < give_up_ms) {
    if (!alive(b.game)) {
      std::fprintf(stderr, "battle_typing: the game ended\n");
      return 1;
    }
    ++rounds;
    // A line acted on twice with nothing new typed is stale: the screen
    // moved on without a word (a battle's end, a box answered).
    const std::streamoff typed_to = size_of(texthook);
    tries = typed_to == acted_at ? tries + 1 : 0;
    const std::string last = tries < 2 ? last_typed(texthook) : std::string();
    if (!last.empty()) acted_at = typed_to;
    std::fprintf(stderr, "%6.1f s  round %d: ", (bench::now_ms() - start) / 1000, rounds);
    if (last == hero_turn) {
      b.click(step);
      usleep(300 * 1000);
      b.click(technique);
      usleep(300 * 1000);
      const std::streamoff typed_from = size_of(texthook);
      Totals turn;
      bool typed = false;
      for (std::size_t i = 0; i < targets.size() && !typed; ++i) {
        b.perf_ctl("enable");
        b.click(targets[i]);
        typed = b.watch(600, &turn);
        b.perf_ctl("disable");
      }
      const bool counts =
          typed && typed_since(texthook, typed_from).find(technique_name) != std::string::npos;
      if (counts) {
        all += turn;
        ++turns;
      }
      std::fprintf(stderr, "a turn, %.0f ms of typing%s\n", turn.ms,
                   counts  ? ""
                   : typed ? " (no technique named: not counted)"
                           : " (nothing typed)");
    } else if (last.find("を奪いますか") != std::string::npos) {
      std::fprintf(stderr, "N to the box\n");
      b.key("n");
      b.watch(1000);
    } else if (still >= 2) {
      std::fprintf(stderr, "into the dungeon\n");
      b.click(dungeon);
      b.watch(2500);
      still = 0;
    } else {
      b.click(step);
      // The walk's frames, then the messages of what the step met.
      still = b.watch(600, nullptr, &b.scene, 150) ? 0 : still + 1;
      b.watch(300);
      std::fprintf(stderr, "%s\n", still ? "a step that moved nothing" : "a step");
    }
  }
  XCloseDisplay(b.d);
  if (turns == 0) return 3;
  std::printf("typing %.3f %d %d\n", all.ms / 1000, turns, rounds);
  std::printf("game %lld %lld %lld %lld\n", all.game.ns, all.game.switches, all.game_main.ns,
              all.game_main.switches);
  std::printf("poll %lld %lld\n", all.poll.ns, all.poll.switches);
  std::printf("sleep %lld %lld\n", all.sleep.ns, all.sleep.switches);
  std::printf("draw %lld %lld\n", all.draw.ns, all.draw.switches);
  std::printf("draw_only %lld %lld\n", all.draw_only.ns, all.draw_only.switches);
  return 0;
}

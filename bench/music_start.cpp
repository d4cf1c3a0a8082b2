// Exec to music: starts the game with SDL's disk audio driver and times how
// long until the first sound reaches the file it writes, over several runs,
// each from an empty music cache (cold) or from the one the runs before left
// (warm). Each run goes on until the piece is in the cache (it is written once
// the whole piece is made, after its music has started).
//
//   bench_music_start GAME CACHE_DIR [RUNS]   (bench/music_start.sh runs it on Xvfb)
//
// The disk driver writes one buffer (46 ms of sound) at a time as the device
// would play it, so what is timed is the moment the first buffer holding music
// is handed to the device.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
constexpr double give_up_ms = 10000;

double now_ms() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Whether the file holds a sample that is not silence, past `from` bytes.
bool sounds(const std::string& file, off_t& from) {
  const int fd = ::open(file.c_str(), O_RDONLY);
  if (fd < 0) return false;
  char buf[1 << 16];
  bool found = false;
  ssize_t n;
  while (!found && (n = ::pread(fd, buf, sizeof buf, from)) > 0) {
    for (ssize_t i = 0; i < n && !found; ++i) found = buf[i] != 0;
    from += n;
  }
  ::close(fd);
  return found;
}

// Whether the music cache holds a piece.
bool cached(const fs::path& cache) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(cache, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".pcm") return true;
  return false;
}

double one_run(const char* game, const std::string& audio, const fs::path& cache) {
  fs::remove(audio);
  const double start = now_ms();
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", audio.c_str(), 1);
    if (int null = ::open("/dev/null", O_WRONLY); null >= 0) dup2(null, 2);  // the driver's notes
    execl(game, game, static_cast<char*>(nullptr));
    _exit(127);
  }
  double heard = -1;
  off_t from = 0;
  while (now_ms() - start < give_up_ms) {
    if (sounds(audio, from)) {
      heard = now_ms() - start;
      break;
    }
    usleep(500);
  }
  // The piece plays while it still renders and is kept once whole: the game
  // runs on until it is in the cache, for the warm runs.
  while (heard >= 0 && !cached(cache) && now_ms() - start < give_up_ms) usleep(10000);
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  return heard;
}

// The runs sorted, at a fraction of the way from the fastest to the slowest.
double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(q * (v.size() - 1) + 0.5)];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s GAME CACHE_DIR [RUNS]\n", argv[0]);
    return 2;
  }
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 10;
  const fs::path cache = argv[2];
  const std::string audio = (fs::temp_directory_path() / "seirei-music-start.raw").string();
  setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  for (const bool warm : {false, true}) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
      if (!warm) fs::remove_all(cache);
      const double t = one_run(argv[1], audio, cache);
      if (t < 0) {
        std::fprintf(stderr, "run %d: no music within %.0f s\n", i + 1, give_up_ms / 1000);
        return 1;
      }
      times.push_back(t);
    }
    std::printf(
        "exec -> music (%s cache): median %.1f ms, quartiles %.1f-%.1f, best %.1f, worst %.1f "
        "(%d runs)\n",
        warm ? "warm" : "cold", quantile(times, 0.5), quantile(times, 0.25), quantile(times, 0.75),
        quantile(times, 0), quantile(times, 1), runs);
  }
  fs::remove(audio);
  return 0;
}

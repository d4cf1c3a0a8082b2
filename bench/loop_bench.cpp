// The loop between handlers on the real window: one idle second on the
// start screen and on the map (timers skipped or all run), and a repaint of
// an unchanged window.
#include <benchmark/benchmark.h>

#include "app/headless_game.h"
#include "ui/start_screen.h"

namespace seirei {
namespace {

HeadlessOptions with_content() {
  HeadlessOptions o;
  o.copy_from = HeadlessGame::built_game_dir();
  return o;
}

// A new hero on the map, as after the name entry.
void to_map(HeadlessGame& h) {
  new_game_values(h.g);
  h.g.my.name = sj("ミオ");
  h.g.c("start_box").visible = false;
  h.g.c("map_box").visible = true;
  h.wait(100);
}

// One second of the window's own loop on the virtual clock. Arguments: 0
// start screen / 1 map, then 1 skipping / 0 every tick run.
void BM_IdleSecond(benchmark::State& state) {
  HeadlessGame h(with_content());
  if (state.range(0) == 1) to_map(h);
  h.g.loop.skip_idle_runs = state.range(1) == 1;
  auto idle = [&h] {
    const std::uint64_t until = h.now() + 1000;
    h.g.loop.run_until([&] { return h.now() >= until; });
  };
  idle();
  const auto before = h.g.loop.stats();
  for (auto _ : state) idle();
  const auto& after = h.g.loop.stats();
  const double n = static_cast<double>(state.iterations());
  state.counters["runs_per_s"] = static_cast<double>(after.runs - before.runs) / n;
  state.counters["waits_per_s"] = static_cast<double>(after.waits - before.waits) / n;
}
BENCHMARK(BM_IdleSecond)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->ArgNames({"map", "skip"})
    ->Unit(benchmark::kMicrosecond);

// The layout pass and the signature of the map when nothing changed.
void BM_RepaintUnchangedMap(benchmark::State& state) {
  HeadlessGame h(with_content());
  h.sys.set_wants_frames(true);
  to_map(h);
  h.g.repaint();
  const auto renders = h.g.loop.renders();
  for (auto _ : state) h.g.repaint();
  if (h.g.loop.renders() != renders) state.SkipWithError("an unchanged window was drawn again");
}
BENCHMARK(BM_RepaintUnchangedMap)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace seirei

BENCHMARK_MAIN();

// Loading the save and every table of the built game folder.
#include <benchmark/benchmark.h>

#include "app/headless_game.h"
#include "core/save_file.h"

namespace {

void BM_data_load(benchmark::State& state) {
  seirei::HeadlessOptions o;
  o.copy_from = seirei::HeadlessGame::built_game_dir();
  seirei::HeadlessGame h(o);
  seirei::data_save(h.g);  // a full 2185-line save beside the tables
  for (auto _ : state) {
    seirei::data_load(h.g);
    benchmark::DoNotOptimize(h.g.tab.item[0].name.data());
  }
}
BENCHMARK(BM_data_load)->Unit(benchmark::kMicrosecond);

void BM_data_save(benchmark::State& state) {
  seirei::HeadlessGame h;
  for (auto _ : state) seirei::data_save(h.g);
}
BENCHMARK(BM_data_save)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

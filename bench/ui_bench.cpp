// The status refresh (100 passes a second) and the message line's steps.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "app/headless_game.h"
#include "ui/message_line.h"
#include "ui/status_panel.h"

namespace {
std::atomic<long long> allocations{0};
}  // namespace

// Counts every allocation of the process, so a pass can show it made none.
// (GCC takes the replaced pair for a mismatch of new and free.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
#pragma GCC diagnostic pop

namespace seirei {
namespace {

// Every label filled: a hero in a battle against four enemies, a technique
// pointed at in the menu, a class and a destination.
void fill(Game& g) {
  tmy& my = g.my;
  my.name = sj("天馬ひとみ");
  my.seirei_name = sj("天命");
  my.max_hp = 999, my.hp = 512, my.max_mp = 300, my.mp = 120;
  my.seirei = 123456, my.money = 98765, my.lv = 321, my.exp = 55, my.star = 42;
  my.max_jumyou = 150, my.jumyou = 140, my.luck = 50, my.atk = 60, my.mag = 70, my.def = 80;
  my.max_def = 999, my.z_sun = 10, my.z_water = 20, my.z_ma = 30, my.z_ten = 40;
  my.point = 12345678, my.combo = 12, my.job = 3, my.job_lv[3] = 2, my.job_exp[3] = 17;
  my.escape = 5, my.speed = 0;
  for (int t : {1, 2, 3, 4, 5, 6, 7, 8, 9}) my.flag[2 * t] = 5;
  for (int e = 291; e <= 299; ++e) my.give(e);
  for (int k = 1; k <= 4; ++k) {
    tenemy& e = g.enemy[k];
    e.name = sj("スライム") + std::to_string(k);
    e.seirei_name = sj("ﾐﾆ精霊");
    e.lv = 10 * k, e.max_hp = e.hp = 300, e.max_mp = e.mp = 40, e.zokusei = k % 5;
    e.job = k, e.seirei = 77, e.state = k;
    g.tab.e_job[static_cast<std::size_t>(k)] = sj("剣士");
  }
  for (int l = 0; l < 10; ++l) g.tab.magic[20 + l].name = sj("弓矢狼の技");
  g.tab.magic_n[3] = sj("弓矢狼");
  g.tab.magic[20].about = sj("遠くから射る");
  g.w.waza_no = 3;
  g.d.name = sj("木星収容所"), g.d.distance = 30, g.d.pos = 12;
}

void BM_StateRefreshUnchanged(benchmark::State& state) {
  HeadlessGame h;
  fill(h.g);
  state_refresh(h.g);  // first pass builds every caption
  const long long before = allocations.load();
  for (auto _ : state) state_refresh(h.g);
  state.counters["allocs_per_pass"] = benchmark::Counter(
      static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_StateRefreshUnchanged);

// The hero's Hp and an enemy's change every pass: two captions rebuilt.
void BM_StateRefreshHpChanging(benchmark::State& state) {
  HeadlessGame h;
  fill(h.g);
  state_refresh(h.g);
  int i = 0;
  for (auto _ : state) {
    h.g.my.hp = 500 + (++i & 7);
    h.g.enemy[2].hp = 290 + (i & 7);
    state_refresh(h.g);
  }
}
BENCHMARK(BM_StateRefreshHpChanging);

// Every caption of the panel rebuilt in each pass: the worst case.
void BM_StateRefreshAllChanged(benchmark::State& state) {
  HeadlessGame h;
  fill(h.g);
  state_refresh(h.g);
  tmy& my = h.g.my;
  const long long before = allocations.load();
  int i = 0;
  for (auto _ : state) {
    const int k = ++i & 7;
    my.hp = 500 + k, my.money = 98000 + k, my.point = 12345600 + k, my.combo = 10 + k;
    my.star = 40 + (k & 1), my.z_sun = k, my.state = k, my.die = k, my.speed = k;
    my.flag[2 * 3 + 1] = static_cast<byte>(k), my.job_exp[3] = static_cast<byte>(k);
    for (int s = 1; s <= 4; ++s) h.g.enemy[s].hp = 290 + k;
    h.g.d.pos = k;
    state_refresh(h.g);
  }
  state.counters["allocs_per_pass"] = benchmark::Counter(
      static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_StateRefreshAllChanged);

// One message of 16 (one line), 40, 400 or 4000 bytes with the window drawn
// at each of its steps (the headless clock makes the 10 ms waits free): time
// per step, which should not grow with the length, and the frame rows each
// step sends to a window that keeps its own copy (the rows of the line
// being typed; none once the text runs on below the message line). The
// second argument: 0, the same message typed again and again, as a battle's
// are; 1, a message not typed before each time (its first characters
// differ), so that the text cache serves none of its steps: what typing
// costs a step by itself.
void BM_MessageStepRendered(benchmark::State& state) {
  HeadlessGame h;
  h.sys.set_wants_frames(true);
  h.sys.set_moves_rows(true);
  h.g.c("start_box").visible = false;
  h.g.my.speed = 0;
  const std::string text = sj("ダンジョンの中では時々白く光る事がある");  // 38 bytes
  std::string message;
  while (message.size() < static_cast<std::size_t>(state.range(0))) message += text + "!!";
  message.resize(static_cast<std::size_t>(state.range(0)));
  const bool each_new = state.range(1) != 0;
  const auto steps = static_cast<long long>(message.size() / 2 + 1);
  msg(h.g, message);  // the first message wipes the line's greeting
  const long rows_before = h.sys.rows_sent;
  unsigned n = 0;
  for (auto _ : state) {
    if (!each_new) {
      msg(h.g, message);
      continue;
    }
    // Four digits for its first two steps: 10 000 messages before one comes
    // again, far more than the cache keeps steps of.
    char head[5];
    std::snprintf(head, sizeof head, "%04u", (n++ * 7919u) % 10000u);
    msg(h.g, head + message.substr(4));
  }
  state.SetItemsProcessed(state.iterations() * steps);
  state.counters["rows_per_step"] =
      static_cast<double>(h.sys.rows_sent - rows_before) /
      (static_cast<double>(state.iterations()) * static_cast<double>(steps));
  state.counters["us_per_step"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(steps),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
}
BENCHMARK(BM_MessageStepRendered)
    ->ArgsProduct({{16, 40, 400, 4000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace seirei

BENCHMARK_MAIN();

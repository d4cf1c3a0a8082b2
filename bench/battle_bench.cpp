// A bot that plays battles on the headless game with the virtual clock:
// random encounters, bosses and Extra enemies, random legal choices in the
// menus, random answers to the spirit offer. It measures battles per second
// and plays a long run of battle turns that must end without a crash.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/headless_game.h"
#include "battle/battle_end.h"
#include "battle/encounter_setup.h"
#include "core/game.h"

namespace {

using seirei::Game;
using seirei::HeadlessGame;
using seirei::HeadlessOptions;

HeadlessOptions options() {
  HeadlessOptions o;
  std::filesystem::path built = HeadlessGame::built_game_dir();
  if (!built.empty() && std::filesystem::exists(built / "dat" / "item.dat")) o.copy_from = built;
  return o;  // blank tables when the game folder is not built
}

class Bot {
 public:
  explicit Bot(unsigned seed) : pick_(seed) {
    h_.g.rng.seed(seed);
    h_.trace.on = false;  // no trace lines to keep over a long run
    new_hero();
  }

  struct Totals {
    long long battles = 0, turns = 0, deaths = 0, wins = 0, enemy_actions = 0;
  };
  Totals totals;

  // One battle from the encounter to its end.
  void battle() {
    Game& g = h_.g;
    start();
    for (int turn = 0; turn < 400 && in_battle(); ++turn) {
      act();
      ++totals.turns;
      h_.wait(10);  // the status refresh and the other timers
    }
    if (in_battle()) seirei::battle_end(g);  // a stalemate: close it as the debug button would
    ++totals.battles;
    totals.deaths = g.settle.deaths;
    totals.wins = g.settle.victories;
    totals.enemy_actions = g.settle.enemy_actions;
    if (g.my.lv >= 60 || g.my.die > 150) new_hero();
  }

 private:
  HeadlessGame h_{options()};
  std::mt19937 pick_;

  int roll(int n) { return static_cast<int>(pick_() % static_cast<unsigned>(n)); }
  bool showing(const char* name) {
    vcl::Control* c = h_.g.form.find(name);
    return c && vcl::Form::showing(*c);
  }
  bool in_battle() { return showing("battle_box") || showing("e_who_box"); }

  void new_hero() {
    Game& g = h_.g;
    seirei::tmy& my = g.my;
    my = seirei::tmy{};
    my.name = seirei::sj("ぼっと");
    my.seirei_name = seirei::sj("こだま");
    my.lv = 1 + roll(30);
    my.max_hp = my.hp = 30 + 8 * my.lv;
    my.max_mp = my.mp = 10 + 2 * my.lv;
    my.seirei = 10 + roll(300);
    my.max_jumyou = my.jumyou = 500;
    my.max_def = 100;
    my.luck = roll(40);
    my.atk = roll(10);
    my.def = roll(10);
    my.speed = 250;
    my.job = static_cast<seirei::byte>(roll(7));
    // Some techniques learned, at random levels.
    for (int t :
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 20, 21, 22, 23, 24, 30, 31, 32, 33})
      if (t == 1 || roll(3) == 0) my.flag[2 * t] = static_cast<seirei::byte>(1 + roll(10));
    // A pet and some figures now and then.
    if (roll(2) == 0) {
      my.give(seirei::pet_bond);
      my.pet_name = seirei::sj("ぽち");
      my.pet_str = 1 + roll(20);
      my.pet_wis = roll(11);
      my.pet_life = 5 + roll(30);
      my.pet_love = roll(31);
    }
    for (int b = 1; b <= 10; ++b)
      if (roll(3) == 0) my.give(34 + b);
  }

  void start() {
    Game& g = h_.g;
    for (const char* box : {"danjyon_box", "map_box", "end_box", "d_state", "start_box"})
      if (vcl::Control* c = g.form.find(box)) c->visible = false;
    seirei::td& d = g.d;
    d.dest = 2 + roll(19);
    d.rank = roll(5);
    d.distance = 100;
    d.pos = roll(100);
    g.w.boss_fight = 0;
    g.w.extra_fight = 0;
    g.w.enemy_turn = 0;
    int kind = roll(10);
    if (kind == 0) {
      d.boss_name = seirei::sj("ぼす");
      d.boss_seirei_name = seirei::sj("ほむら");
      d.boss_lv = g.my.lv + roll(5);
      d.boss_max_hp = 40 + 10 * d.boss_lv;
      d.boss_max_mp = 30;
      d.boss_job = roll(34);
      d.boss_zokusei = roll(5);
      d.boss_seirei = 20 + roll(200);
      g.w.boss_fight = 1;
      seirei::boss_make(g);
    } else if (kind == 1) {
      d.ex_name = seirei::sj("えくすとら");
      d.ex_seirei_name = seirei::sj("いかずち");
      d.ex_lv = g.my.lv + roll(5);
      d.ex_max_hp = 40 + 10 * d.ex_lv;
      d.ex_max_mp = 30;
      d.ex_job = roll(36);
      d.ex_zokusei = roll(5);
      d.ex_seirei = 20 + roll(200);
      g.w.extra_fight = 1;
      seirei::extra_make(g);
    } else {
      seirei::enemy_make(g);
    }
  }

  void answer_ahead() {
    while (h_.modal.answers.size() < 8) h_.answer(roll(2) == 0);
  }

  void click(const std::string& name) {
    answer_ahead();
    h_.click(name);
  }

  std::vector<std::string> visible_buttons(const char* box) {
    std::vector<std::string> out;
    for (const vcl::Control* c : h_.g.c(box).children)
      if (c->visible && c->on_click) out.push_back(c->name);
    return out;
  }

  // One choice at the prompt: a menu, a technique, a target; now and then an escape.
  void act() {
    if (showing("e_who_box")) {
      choose_target();
      return;
    }
    if (roll(25) == 0) {
      click("Button50");
      return;
    }
    std::vector<std::string> menus;
    for (const char* m : {"w1_b", "w2_b", "w3_b"})
      if (showing(m)) menus.push_back(m);
    if (menus.empty()) {
      click("Button50");
      return;
    }
    std::string menu = menus[roll(static_cast<int>(menus.size()))];
    click(menu);
    const char* box = menu == "w1_b" ? "w_box" : menu == "w2_b" ? "m_box" : "t_box";
    std::vector<std::string> techniques = visible_buttons(box);
    if (techniques.empty()) return;  // nothing learned there: choose again next turn
    std::string t = techniques[roll(static_cast<int>(techniques.size()))];
    h_.move(t);
    click(t);
    if (showing("e_who_box")) choose_target();
  }

  void choose_target() {
    std::vector<std::string> targets;
    for (const char* e : {"e1", "e2", "e3", "e4"})
      if (showing(e)) targets.push_back(e);
    if (targets.empty() || roll(30) == 0) {
      click("Button8");
      return;
    }
    click(targets[roll(static_cast<int>(targets.size()))]);
  }
};

void report(benchmark::State& state, const Bot& bot) {
  state.counters["battles"] = static_cast<double>(bot.totals.battles);
  state.counters["turns"] = static_cast<double>(bot.totals.turns);
  state.counters["wins"] = static_cast<double>(bot.totals.wins);
  state.counters["deaths"] = static_cast<double>(bot.totals.deaths);
  state.counters["enemy_actions"] = static_cast<double>(bot.totals.enemy_actions);
  state.counters["battles_per_s"] =
      benchmark::Counter(static_cast<double>(bot.totals.battles), benchmark::Counter::kIsRate);
  state.counters["turns_per_s"] =
      benchmark::Counter(static_cast<double>(bot.totals.turns), benchmark::Counter::kIsRate);
}

// Battles per second of wall time.
void BM_battles(benchmark::State& state) {
  Bot bot(7);
  for (auto _ : state) bot.battle();
  state.SetItemsProcessed(bot.totals.battles);
  report(state, bot);
}
BENCHMARK(BM_battles)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The long run: battles until 100 000 turns have been played.
void BM_long_run(benchmark::State& state) {
  for (auto _ : state) {
    Bot bot(2024);
    while (bot.totals.turns < 100000) bot.battle();
    report(state, bot);
  }
}
BENCHMARK(BM_long_run)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

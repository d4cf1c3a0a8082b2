// Playing the first dungeon to its boss on the headless game, one step of
// the player at a time, for the suites that play whole runs.
#pragma once

#include "app/headless_game.h"

namespace seirei::testing_play {

inline bool showing(HeadlessGame& h, const char* name) {
  vcl::Control* c = h.g.form.find(name);
  return c && vcl::Form::showing(*c) && c->enabled;
}

struct Run {
  int steps = 0, battles = 0;
  bool met_boss = false;
};

// Runs `step` (one action of the player) 20 ms apart until the first boss
// is beaten (flag 203), at most 20 000 times.
template <class Step>
Run play_to_first_boss(HeadlessGame& h, Step step) {
  Run r;
  for (; r.steps < 20000 && h.g.my.flag[203] != 1; ++r.steps) {
    const bool in_battle = showing(h, "battle_box");
    step();
    if (!in_battle && showing(h, "battle_box")) ++r.battles;
    r.met_boss = r.met_boss || h.g.w.boss_fight == 1;
    h.wait(20);
  }
  return r;
}

}  // namespace seirei::testing_play

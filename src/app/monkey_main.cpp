// seirei-monkey: random legal input on the headless game (see app/monkey.h).
//   seirei-monkey [--seed N] [--events N] [--game DIR] [--log] [--replay]
// Exits 0 when every event played without a fault, 1 at the first fault.
// With --replay each session that closed with a save is also recorded and
// played again by seirei-script's runner, which must leave the same save.
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "app/headless_game.h"
#include "app/monkey.h"
#include "app/script.h"

int main(int argc, char** argv) {
  seirei::MonkeyOptions o;
  bool replay = false;
  o.game_dir = seirei::HeadlessGame::built_game_dir();
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--seed" && has_value) {
      o.seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--events" && has_value) {
      o.events = std::strtol(argv[++i], nullptr, 10);
    } else if (arg == "--game" && has_value) {
      o.game_dir = argv[++i];
    } else if (arg == "--log") {
      o.log = &std::cout;
    } else if (arg == "--replay") {
      replay = true;
    } else {
      std::cerr << "usage: seirei-monkey [--seed N] [--events N] [--game DIR] [--log] [--replay]\n";
      return 2;
    }
  }
  long replayed = 0;
  std::string replay_failure;
  if (replay)
    o.on_session = [&](const std::string& recording, const std::string& start,
                       const std::string& end) {
      if (!replay_failure.empty()) return;
      ++replayed;
      const std::string why = seirei::replay_session(o.game_dir, recording, start, end);
      if (!why.empty())
        replay_failure = "session " + std::to_string(replayed) + ": " + why + "\n" + recording;
    };
  const seirei::MonkeyResult r = seirei::run_monkey(o);
  std::cout << "monkey: seed " << o.seed << ", " << r.events << " events in " << r.seconds << " s ("
            << static_cast<long>(r.events / (r.seconds > 0 ? r.seconds : 1)) << " a second), "
            << r.game_ms / 1000 << " s of game time: " << r.clicks << " clicks, " << r.moves
            << " moves, " << r.drags << " drags, " << r.texts << " texts, " << r.keys << " keys, "
            << r.waits << " waits, " << r.closes << " closes, " << r.saves << " saves checked\n";
  if (replay) std::cout << "monkey: " << replayed << " sessions replayed\n";
  if (!replay_failure.empty()) {
    std::cout << "monkey: a replay FAILED at " << replay_failure << "\n";
    return 1;
  }
  if (!r.ok) {
    std::cout << "monkey: FAILED at " << r.failure << "\n";
    return 1;
  }
  std::cout << "monkey: ok\n";
  return 0;
}

// seirei-monkey: random legal input on the headless game (see app/monkey.h).
//   seirei-monkey [--seed N] [--events N] [--game DIR] [--log]
// Exits 0 when every event played without a fault, 1 at the first fault.
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "app/headless_game.h"
#include "app/monkey.h"

int main(int argc, char** argv) {
  seirei::MonkeyOptions o;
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
    } else {
      std::cerr << "usage: seirei-monkey [--seed N] [--events N] [--game DIR] [--log]\n";
      return 2;
    }
  }
  const seirei::MonkeyResult r = seirei::run_monkey(o);
  std::cout << "monkey: seed " << o.seed << ", " << r.events << " events in " << r.seconds << " s ("
            << static_cast<long>(r.events / (r.seconds > 0 ? r.seconds : 1)) << " a second), "
            << r.game_ms / 1000 << " s of game time: " << r.clicks << " clicks, " << r.moves
            << " moves, " << r.drags << " drags, " << r.texts << " texts, " << r.keys << " keys, "
            << r.waits << " waits, " << r.closes << " closes, " << r.saves << " saves checked\n";
  if (!r.ok) {
    std::cout << "monkey: FAILED at " << r.failure << "\n";
    return 1;
  }
  std::cout << "monkey: ok\n";
  return 0;
}

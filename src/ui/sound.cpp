#include "ui/sound.h"

#include "core/game.h"

namespace seirei {

namespace {
// Sound never stops the game: a missing file or a silent device is ignored.
void play_on(Game& g, int channel, std::string_view name) {
  try {
    g.sys.wave_play(channel, g.dat_path(name));
  } catch (...) {
  }
}
}  // namespace

void se_play(Game& g, std::string_view name) {
  play_on(g, 0, name);
}

void se_play2(Game& g, std::string_view name) {
  play_on(g, 1, name);
}

void bgm_play(Game& g, std::string_view name) {
  try {
    if (name == "not")
      g.sys.music_stop();
    else if (!name.empty())
      g.sys.music_play(g.dat_path(name));  // replaces a piece already playing; loops
  } catch (...) {
  }
}

}  // namespace seirei

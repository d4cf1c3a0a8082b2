// Sound effects on the two wave channels and the looping MIDI music.
#pragma once

#include <string_view>

namespace seirei {
class Game;

void se_play(Game& g, std::string_view name);   // channel 0: clicks, success, refusal
void se_play2(Game& g, std::string_view name);  // channel 1: the score chime
void bgm_play(Game& g, std::string_view name);  // "not" stops; empty does nothing

}  // namespace seirei

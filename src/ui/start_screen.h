// The start screen: continue, a new game with its name entry, abandoning it.
#pragma once

#include <string>

namespace seirei {
class Game;

void build_start_screen(Game& g);  // contents of start_box and name_box

void Button39Click(Game& g);  // コンティニュー
void Button1Click(Game& g);   // 初期化して最初からプレイ
void Button63Click(Game& g);  // OK
void Button64Click(Game& g);  // NAME AUTO
void Button65Click(Game& g);  // NAME DEFAULT
void Button82Click(Game& g);  // 初期化を中断する

// A random name (CP932) from name.dat, or now and then one built of syllables.
std::string make_name(Game& g);
// The new-game values of the record.
void new_game_values(Game& g);

}  // namespace seirei

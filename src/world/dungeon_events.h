// What a step of the walk may reveal: a trap, a trap box, something to
// search and a sign; and the trap and the trap box springing when the hero
// walks on past them.
#pragma once

namespace seirei {
class Game;

void wana_bClick(Game& g);    // "ワナ解除": disarm the trap
void d_wana_bClick(Game& g);  // "ﾄﾗｯﾌﾟ箱": open the trap box
void sira_bClick(Game& g);    // "調べる": search
void sira2_bClick(Game& g);   // "見る": read the sign
void wana_spring(Game& g);    // "すすむ" with the trap still there
void d_wana_spring(Game& g);  // "すすむ" with the trap box still there

// A findable item row (0..255, no card) or a rare one (512..767), drawn as
// the events draw them: owned rows are redrawn up to 253 times, then kept.
// -1 when the table holds no row the draw can accept, or when none came up
// in 4096 draws: the event then finds nothing.
int findable_item(Game& g);
int rare_item(Game& g);

}  // namespace seirei

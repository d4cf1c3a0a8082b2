// The item box: the list of what the hero holds, picking a line, the use
// button. The sword and card counters are this box with the list filtered.
#pragma once

namespace seirei {
class Game;

void build_items(Game& g);
void item_list_refresh(Game& g);  // refills the list; nothing selected afterwards

void BitBtn1Click(Game& g);        // "アイテム": opens the box
void Button17Click(Game& g);       // "Cancel": closes it (and a counter, back to the hall)
void item_listMouseDown(Game& g);  // a press or release on the list: resolves the line
void item_useClick(Game& g);       // the use button

}  // namespace seirei

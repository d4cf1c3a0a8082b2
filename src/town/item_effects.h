// What using an item does: the fee and confirmation of the sword and card
// counters, the effect of each kind of item, then what the use costs.
#pragma once

#include <string>

namespace seirei {
class Game;

// Types 100..110 are swords, taken only at the sword counter.
bool is_sword_type(int type);

// Uses item row i (the use button has already checked the counter it is at).
void item_effect(Game& g, int i);

// The effect alone, as the use reports it: keep means the row stays and no
// fee is taken; otherwise text is the result the closing shows.
struct ItemOutcome {
  bool keep = false;
  std::string text;  // CP932
};
// r3 is the 1..3 drawn before the counter's question (types 20 and 21).
ItemOutcome item_effect_apply(Game& g, int i, int r3);

}  // namespace seirei

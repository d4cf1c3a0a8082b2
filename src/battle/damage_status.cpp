/*
 * Turns raw attack values into Hp losses, applies one combatant's status rule per turn, and
 * animates both on the shared picture cg. Damage is summed in 64 bits, adjusted by attribute and
 * stats, saturated with sat32, then shown by a flash, a status refresh and a message. The effects
 * draw straight onto cg and copy the same area back from cg_bak, so cg_bak has to hold the current
 * scene before an effect runs. Callers set target, enemy_turn and waza_no first, because slots,
 * colours and bonuses are read from them. Nothing here settles a defeat or starts a phase; the
 * results tell the caller.
 */
#include "battle/damage_status.h"

#include <algorithm>
#include <string>

#include "core/control_names.h"
#include "core/game.h"
#include "ui/message_line.h"
#include "ui/status_panel.h"
#include "vcl/render.h"

namespace seirei {

namespace {
namespace col = vcl::colors;

vcl::Bitmap& cg(Game& g) {
  return g.c(names::cg).picture;
}

// Every step of an effect ends by putting the clean picture back where it drew.
void restore(Game& g, vcl::Rect r) {
  // Clips to the 200 x 200 picture, since moving bars and text start or end outside it. A text
  // strip at y 188 with height 30 is cut to rows 188..199, and one at y 200 has no rows left and
  // returns early.
  const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  const int x1 = std::min(r.x + r.w, 200), y1 = std::min(r.y + r.h, 200);
  if (x1 <= x0 || y1 <= y0) return;
  const vcl::Rect area{x0, y0, x1 - x0, y1 - y0};
  vcl::Bitmap& pic = cg(g);
  const vcl::Bitmap& clean = g.c(names::cg_bak).picture;
  if (!pic.empty() && !clean.empty()) pic.copy_rect(area, clean, area);
}

void fill(Game& g, vcl::Rect r, vcl::Color c) {
  vcl::Bitmap& pic = cg(g);
  if (!pic.empty()) pic.fill_rect(r, c);
}

// One frame of a sweep or a shrinking square: draw, show, wait, clean up.
void frame(Game& g, vcl::Rect r, vcl::Color c, int ms) {
  fill(g, r, c);
  // With ms 0 there is no wait, so the repaint has to show the frame before restore wipes it from
  // the picture.
  if (ms > 0)
    g.sleep_ms(ms);
  else
    g.repaint();
  restore(g, r);
}

// A bar of height h rising from the bottom of area r to its top, 26 steps,
// never leaving the area (a quadrant's bar stays out of its neighbour's).
void rising_bar(Game& g, vcl::Rect r, int h, vcl::Color c, int ms) {
  for (int i = 0; i <= 25; ++i) {
    // The travel is r.h - h, which keeps the whole bar inside r. In quadrant 3 (y 100, height 100)
    // a bar of 12 starts at 100 + 88 = 188 and ends at 100.
    const int y = r.y + ((r.h - h) * (25 - i)) / 25;
    frame(g, {r.x, y, r.w, h}, c, ms);
  }
  // The last restore changed the picture after its frame was shown; without this repaint the final
  // bar would stay visible.
  g.repaint();
}

// A square shrinking from area r toward its centre, 26 steps.
void shrinking_square(Game& g, vcl::Rect r, vcl::Color c) {
  for (int i = 0; i <= 25; ++i) {
    // The inset comes from the width and serves both axes, so r has to be square. For a quadrant
    // it is 2 * i: at i = 10 the square is 60 wide, at i = 25 it has shrunk to 0.
    const int inset = (r.w / 2 * i) / 25;
    frame(g, {r.x + inset, r.y + inset, r.w - 2 * inset, r.h - 2 * inset}, c, 1);
  }
  g.repaint();
}

// The colour of a hit by the technique in use; none for 25..29 and 100 on.
bool hit_color(int waza, vcl::Color& c) {
  // On false, c is left unset, so a caller has to test the result before using it. Numbers up to
  // 7, 15..19, 30..32 and 34..99 end up red.
  if ((waza >= 25 && waza <= 29) || waza >= 100) return false;
  if ((waza >= 8 && waza <= 14) || waza == 33)
    c = col::white;
  else if (waza >= 20 && waza <= 24)
    c = col::fuchsia;
  else
    c = col::red;
  return true;
}

// A slot outside 1..4 means the whole picture, where the bar is 25 high instead of 12.
void heal_bar(Game& g, int slot) {
  if (slot >= 1 && slot <= 4)
    rising_bar(g, quadrant(slot), 12, col::blue, 1);
  else
    rising_bar(g, quadrant(0), 25, col::blue, 1);
}

void rage_bar(Game& g, int slot) {
  rising_bar(g, quadrant(slot), 12, col::red, 1);
}

}  // namespace

// --- damage ---

tenemy& target_enemy(Game& g) {
  // Element 0 lies outside the battle slots 1..4 that defeat_check walks, so a hit with no valid
  // target changes a record that is not settled.
  const int k = g.w.target;
  return g.enemy[k >= 1 && k <= 4 ? k : 0];
}

void enemy_damage(Game& g, int a) {
  tenemy& e = target_enemy(g);
  // For a = 10 against attribute 1 with z_water 3, technique 4 and atk 5, the sum is 10 + 6 + 10 =
  // 26. The 64-bit total lets the doubled bonuses add up before sat32 brings them back to int
  // range.
  long long v = a;
  switch (e.zokusei) {
    case 1:
      v += 2LL * g.my.z_water;
      break;
    case 2:
      v += 2LL * g.my.z_sun;
      break;
    case 3:
      v += 2LL * g.my.z_ten;
      break;
    case 4:
      v += 2LL * g.my.z_ma;
      break;
    default:
      break;
  }
  // Techniques 1..8 add attack and 9..16 add magic; other numbers get the attribute bonus alone.
  if (g.w.waza_no >= 1 && g.w.waza_no <= 8)
    v += 2LL * g.my.atk;
  else if (g.w.waza_no >= 9 && g.w.waza_no <= 16)
    v += 2LL * g.my.mag;
  const int amount = sat32(v);
  hit_flash(g, g.w.target);
  // Hp may drop below 0 here. The slot stays unsettled until defeat_check runs, which recognises
  // it by hp <= 0 and a state other than dead.
  e.hp = sat32(static_cast<long long>(e.hp) - amount);
  state_refresh(g);
  msg(g, std::to_string(amount) + sj("ダメージ与えた"));
}

void my_damage(Game& g, int a) {
  // For a = 10 and dest 2 the start is 14; an attribute 1 attacker against z_sun 3 leaves 11, and
  // def 4 leaves 7. Defences count once, while the bonuses in enemy_damage count twice, and the
  // attribute pairs differ between the two functions.
  long long v = static_cast<long long>(a) + 2LL * g.d.dest;
  if (g.w.enemy_turn >= 1 && g.w.enemy_turn <= 4) {
    switch (g.enemy[g.w.enemy_turn].zokusei) {
      case 1:
        v -= g.my.z_sun;
        break;
      case 2:
        v -= g.my.z_water;
        break;
      case 3:
        v -= g.my.z_ma;
        break;
      case 4:
        v -= g.my.z_ten;
        break;
      default:
        break;
    }
  }
  v -= g.my.def;
  // A defence larger than the blow would give 0 or a negative value, which would heal the hero;
  // such results become 1.
  if (v < 2) v = 1;
  const int amount = sat32(v);
  g.my.hp = sat32(static_cast<long long>(g.my.hp) - amount);
  shock_flash(g);
  state_refresh(g);
  msg(g, std::to_string(amount) + sj("のダメージを受けた"));
}

int random_enemy(Game& g) {
  int k = g.Random(4) + 1;
  int tries = 0;
  // Redrawing gives each living slot the same chance without counting them first. The cap on tries
  // ends the loop when no slot has Hp left, and the caller then gets 0.
  while (g.enemy[k].hp <= 0 && tries < 150) {
    k = g.Random(4) + 1;
    ++tries;
  }
  return tries < 150 ? k : 0;
}

// --- status rules ---

StatusTurn my_state_turn(Game& g) {
  tmy& my = g.my;
  const std::string& name = my.name;
  switch (my.state) {
    case status::sleep:
      // Sleep holds on two draws in three. A hero who wakes gets go_on and acts in this same
      // phase.
      if (g.Random(3) != 0) {
        msg(g, name + sj("は眠っている････"));
        return StatusTurn::lose_turn;
      }
      msg(g, name + sj("は目を覚ました！"));
      my.state = status::none;
      return StatusTurn::go_on;
    case status::poison: {  // never below 1 Hp
      // With max_hp 110 the loss is 10 plus 0..3. At the floor Hp is set to 1 and p to 0, so the
      // message reports no damage.
      int p = sat32(static_cast<long long>(g.Random(4)) + my.max_hp / 11);
      my.hp = sat32(static_cast<long long>(my.hp) - p);
      shock_flash(g);
      if (my.hp < 1) {
        my.hp = 1;
        p = 0;
      }
      msg(g, name + sj("は毒に苦しんでいる････") + "\r" + sj("＞") + std::to_string(p) +
                 sj("のダメージ"));
      return StatusTurn::go_on;
    }
    case status::stone:
      if (g.Random(4) != 0) {
        msg(g, name + sj("は石化して動けない････"));
        return StatusTurn::lose_turn;
      }
      msg(g, name + sj("は石化から復活した"));
      my.state = status::none;
      return StatusTurn::go_on;
    case status::healing: {
      // With max_hp 90 the gain is 10 plus 0..3. A gain that reaches the maximum is cut there and
      // reported as 0.
      int h = sat32(static_cast<long long>(g.Random(4)) + my.max_hp / 9);
      my.hp = sat32(static_cast<long long>(my.hp) + h);
      if (my.hp >= my.max_hp) {
        my.hp = my.max_hp;
        h = 0;
      }
      heal_bar(g, 0);
      msg(g, name + sj("は癒された････") + "\r" + sj("＞") + std::to_string(h) + sj("の回復"));
      return StatusTurn::go_on;
    }
    case status::berserk: {
      // For 45 spirits the rise is 4 + 1 plus 0..3, so 5..8. It is added before the draw that may
      // calm the hero, so the turn that ends the rage still keeps its gain.
      const int up = sat32(static_cast<long long>(g.Random(4)) + my.seirei / 10 + 1);
      my.seirei = sat32(static_cast<long long>(my.seirei) + up);
      if (g.Random(4) != 0) {
        my_rage_effect(g);
        msg(g, name + sj("は凶暴化している････") + "\r" + sj("＞") + name + sj("の精霊が") +
                   std::to_string(up) + sj("上昇"));
      } else {
        msg(g, name + sj("は冷静に戻った"));
        my.state = status::none;
      }
      return StatusTurn::go_on;
    }
    case status::attack_seal:
      // A seal lifts on one draw in seven. While it holds there is no message, because the caller
      // goes straight to the prompt.
      if (g.Random(7) != 0) return StatusTurn::sealed;
      msg(g, name + sj("は攻撃技が使えるようになった"));
      my.state = status::none;
      return StatusTurn::go_on;
    case status::magic_seal:
      if (g.Random(7) != 0) return StatusTurn::sealed;
      msg(g, name + sj("は魔法が使えるようになった"));
      my.state = status::none;
      return StatusTurn::go_on;
    case status::confusion:
      if (g.Random(3) == 0) {
        msg(g, name + sj("は正気を取り戻した！"));
        my.state = status::none;
        return StatusTurn::go_on;
      }
      msg(g, name + sj("は混乱している････"));
      switch (g.Random(3)) {
        case 0:
          msg(g, sj("何もしなかった"));
          break;
        case 1: {  // no floor: the hero may fall to 0 Hp here
          // Integer division makes this 0 below 20 spirits; 100 spirits cost 5 Hp.
          const int s = my.seirei / 20;
          msg(g, sj("自分を攻撃した\r\r") + std::to_string(s) + sj("ダメージ受けた"));
          shock_flash(g);
          my.hp = sat32(static_cast<long long>(my.hp) - s);
          break;
        }
        default: {  // never fells the enemy: it is left at 1 Hp
          // This overwrites target, so later effects that read it see the slot drawn here. With no
          // living enemy it becomes 0 and the blow goes to element 0.
          g.w.target = random_enemy(g);
          tenemy& e = g.enemy[g.w.target];
          int s = my.seirei;
          // An enemy with 30 Hp facing 50 spirits takes 29 and keeps 1, so this branch leaves
          // nothing for defeat_check to settle.
          if (static_cast<long long>(e.hp) - s < 1) s = sat32(static_cast<long long>(e.hp) - 1);
          msg(g,
              e.name + sj("を攻撃した") + "\r" + "\r" + std::to_string(s) + sj("ダメージ与えた"));
          hit_flash(g, g.w.target);
          e.hp = sat32(static_cast<long long>(e.hp) - s);
          break;
        }
      }
      // The three confused outcomes cost the turn alike; a hero who recovered has already returned
      // go_on above.
      return StatusTurn::lose_turn;
    default:
      return StatusTurn::go_on;
  }
}

bool enemy_state_turn(Game& g, int k) {
  // The clamp protects the array index alone. The effects below still receive the raw k, and
  // quadrant treats a value outside 1..4 as the whole picture.
  tenemy& e = g.enemy[std::clamp(k, 0, 4)];
  switch (e.state) {
    case status::sleep:  // wakes on a draw of exactly 1
      if (g.Random(4) == 1) {
        msg(g, e.name + sj("は目を覚ました！"));
        e.state = status::none;
        return true;
      }
      msg(g, e.name + sj("は眠っている････"));
      return false;
    case status::poison: {  // never below 1 Hp
      hit_flash(g, k);
      // The same sum as the hero's poison, taken from the enemy's own maximum: 220 gives 20 plus
      // 0..3.
      int p = sat32(static_cast<long long>(g.Random(4)) + e.max_hp / 11);
      e.hp = sat32(static_cast<long long>(e.hp) - p);
      if (e.hp <= 0) {
        e.hp = 1;
        p = 0;
      }
      msg(g, e.name + sj("は毒に苦しんでいる････") + "\r" + sj("＞") + std::to_string(p) +
                 sj("のダメージ"));
      return true;
    }
    case status::stone:
      // Petrification is harder to shake off here than for the hero: one draw in six instead of
      // one in four.
      if (g.Random(6) != 0) {
        msg(g, e.name + sj("は石化して動けない････"));
        return false;
      }
      msg(g, e.name + sj("は石化から復活した"));
      e.state = status::none;
      return true;
    case status::healing: {
      int h = sat32(static_cast<long long>(g.Random(4)) + e.max_hp / 9);
      e.hp = sat32(static_cast<long long>(e.hp) + h);
      if (e.hp >= e.max_hp) {
        e.hp = e.max_hp;
        h = 0;
      }
      heal_bar(g, k);
      msg(g, e.name + sj("は癒された････") + "\r" + sj("＞") + std::to_string(h) + sj("の回復"));
      return true;
    }
    case status::berserk: {
      // As with the hero, the rise is kept even on the turn the rage ends. 30 spirits gain 4..7.
      const int up = sat32(static_cast<long long>(g.Random(4)) + e.seirei / 10 + 1);
      e.seirei = sat32(static_cast<long long>(e.seirei) + up);
      if (g.Random(4) != 0) {
        rage_bar(g, k);
        msg(g, e.name + sj("は凶暴化している････") + "\r" + sj("＞") + e.name + sj("の精霊が") +
                   std::to_string(up) + sj("上昇"));
      } else {
        msg(g, e.name + sj("は冷静に戻った"));
        e.state = status::none;
      }
      return true;
    }
    case status::confusion:
      if (g.Random(5) == 0) {
        msg(g, e.name + sj("は正気を取り戻した！"));
        e.state = status::none;
        return true;
      }
      msg(g, e.name + sj("は混乱している･･･"));
      switch (g.Random(3)) {
        case 0:
          msg(g, sj("何もしなかった"));
          break;
        case 1: {  // never below 1 Hp
          int s = e.seirei / 10;
          // With 80 spirits the blow is 8; an enemy at 5 Hp takes 4 instead and stays at 1.
          if (static_cast<long long>(e.hp) - s <= 0) s = sat32(static_cast<long long>(e.hp) - 1);
          msg(g, sj("自分を攻撃した"));
          hit_flash(g, k);
          e.hp = sat32(static_cast<long long>(e.hp) - s);
          msg(g, std::to_string(s) + sj("ダメージ与えた"));
          break;
        }
        default: {  // leaves the hero at 1 Hp (even one already at 0)
          int s = e.seirei / 4;
          // With 80 spirits the blow is 20; a hero at 15 Hp loses 14. Confusion therefore cannot
          // kill, and enemy_act can skip the death check after a lost turn.
          if (g.my.hp <= s) s = sat32(static_cast<long long>(g.my.hp) - 1);
          msg(g, g.my.name + sj("を攻撃した") + "\r" + "\r" + std::to_string(s) +
                     sj("ダメージ与えた"));
          shock_flash(g);
          g.my.hp = sat32(static_cast<long long>(g.my.hp) - s);
          break;
        }
      }
      return false;
    // Seals and the reflecting wall have no rule here, so an enemy in such a state acts normally
    // and the state does not wear off in this function.
    default:
      return true;
  }
}

// --- screen effects ---

void hit_flash(Game& g, int k) {
  vcl::Color c;
  // The test order matters: c gets its colour inside hit_color, and a false result leaves before c
  // is read. Four blinks of 40 ms take at least 160 ms.
  if (k < 1 || k > 4 || !hit_color(g.w.waza_no, c)) return;
  const vcl::Rect q = quadrant(k);
  for (int i = 0; i < 4; ++i) {
    fill(g, q, c);
    g.sleep_ms(20);
    restore(g, q);  // the slot's picture again
    g.sleep_ms(20);
  }
}

void shock_flash(Game& g) {
  // Either control may be missing; paint then skips it while the waits still run.
  vcl::Control* line = g.form.find("moji_l");
  vcl::Control* status = g.form.find("state_l");
  auto paint = [&](vcl::Color a, vcl::Color b) {
    if (line) line->color = a;
    if (status) status->color = b;
  };
  for (int i = 0; i < 9; ++i) {
    paint(col::red, col::red);
    g.sleep_ms(5);
    // Each round ends on white and black, so after nine rounds the two lines are left in these
    // colours.
    paint(col::white, col::black);
    g.sleep_ms(5);
  }
}

void effect_up(Game& g) {
  // The bar starts at y 200, just below the picture, and climbs 8 rows a step to y 0.
  for (int i = 0; i <= 25; ++i) frame(g, {0, 200 - 8 * i, 200, 25}, col::white, 1);
  g.repaint();
}

void effect_down(Game& g) {
  // The mirror of effect_up: the last step lies at y 200, outside the picture.
  for (int i = 0; i <= 25; ++i) frame(g, {0, 8 * i, 200, 25}, col::white, 1);
  g.repaint();
}

void cast_flash(Game& g) {
  const int k = g.w.enemy_turn;
  // Without an acting enemy there is no blink, where quadrant(0) would have flashed the whole
  // picture.
  if (k < 1 || k > 4) return;
  for (int i = 0; i < 4; ++i) {
    fill(g, quadrant(k), col::white);
    g.sleep_ms(10);
    restore(g, quadrant(k));
    g.sleep_ms(10);
  }
}

void heal_effect(Game& g) {
  heal_bar(g, g.w.target);
}

void drain_effect(Game& g) {
  shrinking_square(g, quadrant(g.w.target), col::red);
}

void summon_effect(Game& g) {
  shrinking_square(g, quadrant(g.w.target), col::green);
}

void rage_effect(Game& g) {
  rage_bar(g, g.w.enemy_turn);
}

void my_rage_effect(Game& g) {
  rising_bar(g, quadrant(0), 12, col::red, 0);
}

void name_rise(Game& g, std::string_view text) {
  const vcl::Font font{vcl::Face::PGothic, 18, true, col::white};
  // Each step lifts the text 4 rows: y is 200 at i = 0, 100 at i = 25 and 0 at i = 50. The
  // restored strip is 30 rows high, so a larger font could leave traces behind.
  auto step = [&](int i, int ms) {
    vcl::Bitmap& pic = cg(g);
    vcl::text_out(pic, 0, 200 - 4 * i, text, font);
    g.sleep_ms(ms);
    restore(g, {0, 200 - 4 * i, 200, 30});
  };
  for (int i = 0; i <= 25; ++i) step(i, 2);
  // Repeating step 25 with a long wait holds the name at y 100; technique 9 skips the hold.
  if (g.w.waza_no != 9) step(25, 400);  // the name holds still a moment
  for (int i = 26; i <= 50; ++i) step(i, 2);
  g.repaint();
}

}  // namespace seirei

/*
 * Carries out the hero's moves numbered 8 to 14, 20 to 24 and 33. magic_special_act picks one
 * helper by number, and the helper applies the result straight to the shared battle state: g.my
 * for the hero, g.enemy[1..4] for the enemies and g.w.target for the slot being acted on. The
 * target has to be set before target_enemy or enemy_damage is called, because neither takes a
 * slot. An enemy's hp may be left at 0 or below; the helpers don't handle the defeat themselves.
 * The bool that comes back tells the caller whether the turn has already gone to the enemies.
 */
#include "battle/magic_tokushu.h"

#include <algorithm>
#include <string>
#include <utility>

#include "battle/damage_status.h"
#include "battle/encounter_setup.h"
#include "battle/player_actions.h"
#include "core/game.h"
#include "ui/message_line.h"
#include "ui/status_panel.h"

namespace seirei {

namespace {

// Adds to a count of the record; a huge sum saturates instead of wrapping.
void add(int& field, long long v) {
  // v is long long, so the addition is done in 64 bits before sat32 narrows it. Callers subtract
  // by passing a negative amount, widened before the minus sign is applied.
  field = sat32(field + v);
}

// --- magic ---

void majutsu(Game& g, int L, int S) {  // 8 まじゅつ
  tmy& my = g.my;
  // The division drops the remainder, and the +1 keeps the second part at L even when S is under
  // 20. With max_hp 300, S 45 and L 3 this is 20 + (2 + 1) * 3 = 29.
  const int h = sat32(my.max_hp / 15 + (S / 20 + 1LL) * L);
  add(my.hp, h);
  heal_effect(g);  // over the slot in target, as every heal_effect
  state_refresh(g);
  msg(g, my.name + sj("は") + std::to_string(h) + sj("回復した"));
  // The old state is tested before the next line clears it; the other way round the message would
  // never appear.
  if (my.state != status::none) msg(g, sj("ステータス状態が戻った"));
  my.state = status::none;
}

void astrology(Game& g, int L, int S) {  // 9 占星術
  // A named local, so it lives until the last star has fallen.
  SpeedFor pace(g, 150);
  // Random(n) gives 0 to n - 1, so L 5 draws from 0 to 2 and yields 2 to 4 stars. Even the lowest
  // L gets two.
  const int stars = g.Random(L / 2 + 1) + 2;
  const long long u = static_cast<long long>(S / 20) * L;
  for (int i = 0; i < stars; ++i) {
    name_rise(g, sj("☆"));
    // Each star draws its own target, so one enemy can be hit several times. The reference e is
    // taken only after the slot is set.
    g.w.target = random_enemy(g);
    hit_flash(g, g.w.target);
    tenemy& e = target_enemy(g);
    // An enemy of zokusei 1 takes a flat third with no draw; the others take u plus 0 to 4. With S
    // 65 and L 4, u is 3 * 4 = 12, giving 4 against 12 to 16.
    const int d = sat32(e.zokusei == 1 ? u / 3 : g.Random(5) + u);
    e.hp = sat32(static_cast<long long>(e.hp) - d);
    state_refresh(g);
    msg(g, sj("星が昇る\r") + e.name + sj("に") + std::to_string(d) + sj("ダメージ"));
  }
}

void dragon_words(Game& g) {  // 10 りゅうげんごまほう: the hero's lost Hp
  // The weaker the hero, the harder the hit: 50 hp left of 200 deals 150, while full hp deals 0.
  const int d = sat32(static_cast<long long>(g.my.max_hp) - g.my.hp);
  hit_flash(g, g.w.target);
  target_enemy(g).hp = sat32(static_cast<long long>(target_enemy(g).hp) - d);
  state_refresh(g);
  msg(g, std::to_string(d) + sj("ダメージ与えた"));
}

struct Cat {
  const char* name;
  const char* line;
};

// 11 猫しょうかん; true when the turn goes to the enemies.
bool cat_summon(Game& g, int L, int S) {
  tmy& my = g.my;
  summon_effect(g);
  // Used only when the summon is absorbed or reflected; the cats have amounts of their own. L 4
  // and S 90 give 4 * (3 + 6) = 36.
  const int t = sat32(static_cast<long long>(L) * (S / 30 + 6));
  tenemy& e = target_enemy(g);
  // Zokusei 3 and 4 are settled before the draw, so no cat appears and the function returns true.
  // From the draw onwards it returns false.
  if (e.zokusei == 3) {
    msg(g, e.name + sj("は【猫召還】を吸収した"));
    add(e.hp, t);
    state_refresh(g);
    msg(g, e.name + sj("は") + std::to_string(t) + sj("回復した"));
    return true;
  }
  if (e.zokusei == 4) {
    msg(g, e.name + sj("は【猫召還】を反射した"));
    shock_flash(g);
    add(my.hp, -static_cast<long long>(t));
    state_refresh(g);
    msg(g, my.name + sj("は") + std::to_string(t) + sj("ダメージ受けた"));
    return true;
  }
  // Indexed by the same draw as the switch below, so the order here must match the case numbers
  // and the size must match Random(12). Entry 10 is null because nobody comes on that draw.
  static constexpr Cat cats[12] = {
      {"ｶﾞﾆｭﾒｰﾄ", "ｶﾞﾆｭﾒｰﾄが現れた。\r「････牢ジカケを味わうがいい」"},
      {"アリラン", "アリランが現れた。\r「････オレ、手助けスル」"},
      {"ミルテ", "ミルテが現れた。\r「････あなたに癒しあれ」"},
      {"ジル", "ジルが現れた。\r「････俺の剣、うけてみよ」"},
      {"ｼｭｰﾃｨﾝｸﾞ･ﾌﾗﾜｰ", "ｼｭｰﾃｨﾝｸﾞ･ﾌﾗﾜｰが現れた。\r「････ボクは争いを好まない」"},
      {"スターダスト", "スターダストが現れた。\r「････冒険という名の闇へ」"},
      {"ビクトリー", "ビクトリーが現れた。\r「････にゃーーーん」"},
      {"シルヴィア", "シルヴィアが現れた。\r「････力がほしいの？」"},
      {"カオス", "カオスが現れた。\r「････真言に耐えられるかな？！」"},
      {"ライジン", "ライジンが現れた。\r「････でこぴんに勝てるのはでこぴんだけだ！」"},
      {nullptr, nullptr},
      {"グーグー", "グーグーが現れた。\r「････夢見る？」"},
  };
  const int draw = g.Random(12);
  // Keeps the null entry away from sj and name_rise.
  if (cats[draw].name) {
    name_rise(g, sj(cats[draw].name));
    msg(g, sj(cats[draw].line));
  }
  switch (draw) {
    case 0:
      e.state = status::stone;
      msg(g, e.name + sj("は石化した"));
      break;
    case 1:
      e.state = status::poison;
      msg(g, e.name + sj("は毒を浴びた"));
      break;
    case 2:
      my.state = status::healing;
      msg(g, my.name + sj("は癒し状態になった"));
      break;
    case 3: {
      msg(g, sj("ジルの攻撃"));
      hit_flash(g, g.w.target);
      const int d = sat32(20LL * my.lv);
      add(e.hp, -static_cast<long long>(d));
      msg(g, e.name + sj("に") + std::to_string(d) + sj("ダメージ与えた"));
      break;
    }
    case 4: {
      const int h = sat32(20LL * my.lv);
      add(e.hp, h);
      add(my.hp, h);
      msg(g, e.name + sj("は") + std::to_string(h) + sj("回復した") + "\r" + my.name + sj("は") +
                 std::to_string(h) + sj("回復した"));
      break;
    }
    case 5:
      msg(g, sj("スターダンスの攻撃"));
      hit_flash(g, g.w.target);
      e.hp = 1;
      msg(g, e.name + sj("のHpが1になった。"));
      my.hp /= 2;
      msg(g, my.name + sj("のHpが1/2になった。"));
      break;
    case 6:
      msg(g, sj("ビクトリーの攻撃"));
      hit_flash(g, g.w.target);
      // One draw in four succeeds. It sets hp to 0 whatever it was; the 9999 exists only in the
      // message.
      if (g.Random(4) != 0) {
        msg(g, sj("0ダメージ与えた"));
      } else {
        e.hp = 0;
        msg(g, sj("9999ダメージ与えた"));
      }
      break;
    case 7: {
      // Rounds down, so a hero at level 1 gains 0 and one at level 9 gains 4.
      const int up = my.lv / 2;
      add(my.seirei, up);
      msg(g, my.name + sj("の精霊が") + std::to_string(up) + sj("上昇した"));
      break;
    }
    case 8:
      e.state = status::confusion;
      msg(g, e.name + sj("を混乱させた！"));
      break;
    case 9:
      my.state = status::reflect;
      msg(g, my.name + sj("は魔法の壁に包まれた！"));
      break;
    case 10:
      msg(g, sj("誰も召喚されなかった"));
      break;
    default:
      e.state = status::sleep;
      msg(g, e.name + sj("を眠らせた！"));
      break;
  }
  return false;
}

void m_method(Game& g, int L) {  // 12 Ｍ法: halves each enemy, level permitting
  msg(g, sj("成功確率") + std::to_string(success_pct(L)) + sj("％") + sj("\r↓\r↓\r↓"));
  for (int k = 1; k <= 4; ++k) {
    tenemy& e = g.enemy[k];
    if (e.hp <= 0) continue;
    g.w.target = k;
    // Rolled separately for each living enemy, and only a draw of 0 succeeds: L 7 gives 1 chance
    // in 5, L 11 is certain. The range is positive only while L stays below 12.
    if (g.Random(12 - L) != 0) {
      msg(g, sj("↓\r↓\r") + e.name + sj("＞失敗した"));
    } else {
      hit_flash(g, k);
      // Integer halving, so an enemy with 1 hp drops to 0.
      e.hp /= 2;
      state_refresh(g);
      msg(g, sj("↓\r↓\r") + e.name + sj("のHpを1/2にした！"));
    }
  }
}

void fairy(Game& g, int L, int S) {  // 13 ようせい術: costs half the spirits
  tmy& my = g.my;
  msg(g, sj("精霊【") + my.seirei_name + sj("】達の妖精力が爆発する"));
  // Fixed before the loop, so all living enemies are struck with the same base value: S 40 and L 3
  // give 55.
  const int b = sat32(static_cast<long long>(S) + 5LL * L);
  for (int k = 1; k <= 4; ++k) {
    if (g.enemy[k].hp < 1) continue;
    g.w.target = k;
    enemy_damage(g, b);
  }
  const int before = my.seirei;
  my.seirei /= 2;
  // Taken as a difference so that the message is right for odd counts: 7 spirits become 3, and 4
  // are reported lost.
  const int lost = before - my.seirei;
  state_refresh(g);
  msg(g, my.name + sj("の精霊が") + std::to_string(lost) + sj("減少した"));
}

void dance(Game& g, int L) {  // 14 ダンス
  tmy& my = g.my;
  // Slot 0 is none of the four enemies; outcomes that need an enemy set the target again
  // themselves.
  g.w.target = 0;
  summon_effect(g);
  // L opens up further outcomes, since the draw runs from 0 to L + 4. L 1 reaches cases 0 to 5,
  // and the default needs L 10 or more.
  switch (g.Random(L + 5)) {
    case 0:
      add(my.exp, 30);
      msg(g, my.name + sj("の経験値が30上昇した"));
      g.sleep_ms(300);
      break;
    case 1:
      msg(g, sj("なにも起こらなかった････"));
      break;
    case 2: {
      g.w.target = random_enemy(g);
      tenemy& e = target_enemy(g);
      msg(g, sj("精霊達が") + e.name + sj("に味方した"));
      g.sleep_ms(100);
      add(e.seirei, 100);
      e.seirei_name = sj("精霊神");
      msg(g, e.name + sj("の精霊が100増えた"));
      g.sleep_ms(300);
      break;
    }
    case 3:
      shock_flash(g);
      shock_flash(g);
      msg(g, sj("大地震が起きた！"));
      // Living enemies keep a tenth, rounded down, so one with 9 hp or less falls to 0.
      for (int k = 1; k <= 4; ++k)
        if (g.enemy[k].hp > 0) g.enemy[k].hp /= 10;
      // Set to half of the maximum rather than halved, so a badly hurt hero gains: 30 of 200
      // becomes 100.
      my.hp = my.max_hp / 2;
      msg(g, my.name + sj("と敵達は傷を負った"));
      g.sleep_ms(150);
      break;
    case 4:
      // Swapping in pairs loses no points, and drawing this outcome a second time puts the values
      // back.
      std::swap(my.z_sun, my.z_water);
      std::swap(my.z_ma, my.z_ten);
      msg(g, sj("地球と太陽の位置が逆転する"));
      msg(g, my.name + sj("の属性<太陽>と<水>、<魔>と<天使>がそれぞれ入れ替わった"));
      g.sleep_ms(200);
      break;
    case 5:
      add(my.atk, 1);
      msg(g, my.name + sj("の【攻撃力】が1上昇した") + sj("\r↓\r↓\r↓\r") +
                 sj("Mpが０になってしまった"));
      my.mp = 0;
      g.sleep_ms(300);
      break;
    case 6:
      add(my.def, 1);
      msg(g, my.name + sj("の【防御力】が1上昇した") + sj("\r↓\r↓\r↓\r") +
                 sj("Mpが０になってしまった"));
      my.mp = 0;
      g.sleep_ms(300);
      break;
    case 7:
      msg(g, my.name + sj("に眠る過去の記憶が呼び覚まされた"));
      msg(g, sj("【過去】が1上昇した"));
      g.sleep_ms(100);
      msg(g, sj("【裏切り】が1上昇した"));
      g.sleep_ms(100);
      break;
    case 8: {
      const int k = random_enemy(g);
      g.w.target = k;
      hit_flash(g, k);
      hit_flash(g, k);
      msg(g, sj("イナヅマが落ちた"));
      target_enemy(g).hp = 1;
      msg(g, target_enemy(g).name + sj("のHpを1にした"));
      g.sleep_ms(300);
      break;
    }
    case 9:
      add(my.mp, 30);
      msg(g, my.name + sj("のMpが30回復した"));
      g.sleep_ms(300);
      break;
    case 10: {
      msg(g, my.name + sj("の魔力が解放する！"));
      shock_flash(g);
      // Must be worked out before mp is cleared below. 30 mp deals the full 300 to each living
      // enemy, not a share of it.
      const int d = sat32(10LL * my.mp);
      for (int k = 1; k <= 4; ++k) {
        tenemy& e = g.enemy[k];
        if (e.hp <= 0) continue;
        add(e.hp, -static_cast<long long>(d));
        msg(g, e.name + sj("に") + std::to_string(d) + sj("ダメージ与えた"));
        g.sleep_ms(100);
      }
      my.mp = 0;
      msg(g, sj("Mpが0になった"));
      break;
    }
    case 11:
      msg(g, sj("魔人が現れた・・・・"));
      shock_flash(g);
      for (int k = 1; k <= 4; ++k)
        if (g.enemy[k].hp > 0) add(g.enemy[k].hp, -10LL * L);
      msg(g, sj("敵全員に") + std::to_string(10 * L) + sj("ダメージ与えた"));
      g.sleep_ms(200);
      break;
    case 12:
      msg(g, sj("女神が現れた・・・・"));
      g.w.target = 0;
      summon_effect(g);
      // The hero gains once per living enemy, and the full amount even if that enemy had less hp
      // left. With L 8 and three alive, each loses 40 and the hero gains 120.
      for (int k = 1; k <= 4; ++k) {
        if (g.enemy[k].hp <= 0) continue;
        add(g.enemy[k].hp, -5LL * L);
        add(my.hp, 5LL * L);
      }
      msg(g, sj("敵全員からHpを") + std::to_string(5 * L) + sj("ずつ吸い取った"));
      g.sleep_ms(300);
      break;
    case 13:
      msg(g, sj("道化師が現れた・・・・"));
      for (int k = 1; k <= 4; ++k) {
        tenemy& e = g.enemy[k];
        if (e.hp >= 1 || e.name.empty()) continue;
        add(e.hp, e.hp / 5 + 1);
        e.state = status::none;
        enemy_zoom(g, k, enemy_pic(g, k));
        state_refresh(g);
        msg(g, e.name + sj("が生き返った"));
        g.sleep_ms(100);
      }
      break;
    default:
      msg(g, sj("？？？？？？？？？？？？？？？？？？？？？？"));
      msg(g, sj("「あなたにLv×100のお金を上げましょう」"));
      g.sleep_ms(300);
      add(my.money, 100LL * my.lv);
      break;
  }
}

void vampire(Game& g, int L, int S) {  // 33 ｳﾞｧﾝﾊﾟｲｱ･ﾌﾞﾗｯﾃﾞｨｰ
  // The same formula as in majutsu. The enemy loses n and the hero gains n, without regard to how
  // much hp the enemy had.
  const int n = sat32(g.my.max_hp / 15 + (S / 20 + 1LL) * L);
  drain_effect(g);
  add(target_enemy(g).hp, -static_cast<long long>(n));
  add(g.my.hp, n);
  state_refresh(g);
  msg(g, std::to_string(n) + sj("のダメージを吸い取った"));
}

// --- specials ---

void steal(Game& g) {  // 20 盗む
  tmy& my = g.my;
  msg(g, sj("＞コッソリと\r↓\r↓\r↓"));
  tenemy& e = target_enemy(g);
  // Draws 1 and 5 both try for an item, so that is twice as likely as any other result. The
  // default is draw 4.
  switch (g.Random(6)) {
    case 0:
      msg(g, sj("↓\r↓\r↓\r失敗した！"));
      break;
    case 1:
    case 5: {
      const int i = random_item(g);
      // The sign test comes first so that owns never sees a negative index. An item already held
      // counts as a failure, so nothing is given twice.
      if (i >= 0 && !g.my.owns(i)) {
        my.give(i);
        msg(g, sj("↓\r↓\r↓\r【") + g.tab.item[i].name + sj("】を盗んだ"));
      } else {
        msg(g, sj("↓\r↓\r↓\r失敗した！"));
      }
      break;
    }
    case 2: {
      const int m = g.Random(200);
      msg(g, sj("金塊") + std::to_string(m) + sj("円を盗んだ"));
      add(my.money, m);
      break;
    }
    case 3:
      msg(g, e.name + sj("のハートを盗んだ！"));
      e.state = status::confusion;
      msg(g, e.name + sj("を混乱させた！"));
      break;
    default: {
      // Capped at e.mp so the theft can't take more than the enemy has. With max_mp 20 the draw
      // gives 2 to 31, but an enemy holding 12 mp loses 12 at most.
      const int h = std::min(sat32(g.Random(sat32((e.max_mp / 2) * 3LL)) + 2LL), e.mp);
      msg(g, sj("Ｍｐを") + std::to_string(h) + sj("盗んだ！"));
      add(my.mp, h);
      add(e.mp, -static_cast<long long>(h));
      break;
    }
  }
}

// 21 泣く; true when the turn goes to the enemies.
bool cry(Game& g, int L) {
  tmy& my = g.my;
  msg(g, my.name + sj("は泣いた"));
  msg(g, sj("「えーんえーん」"));
  // Checked before any target or outcome is drawn; returning true hands the turn over at once.
  if (g.w.boss_fight == 1) {
    msg(g, sj("泣く＞ボス戦では効果無効"));
    return true;
  }
  // Replaces whatever slot was in target: the enemy that reacts is picked at random.
  g.w.target = random_enemy(g);
  tenemy& e = target_enemy(g);
  // The draw runs from 0 to L, so higher L adds replies. Getting angry needs L 9 and putting
  // everyone to sleep needs L 10.
  switch (g.Random(L + 1)) {
    case 0:
    case 1:
      if (g.Random(3) != 0) {
        msg(g, sj("敵は無視した"));
      } else {
        msg(g, sj("泣いたらすっきりした"));
        my.state = status::healing;
        msg(g, sj("【癒し】状態になった"));
      }
      break;
    case 2:
    case 4:
      msg(g, e.name + sj("「もっと強くなるんだよ」"));
      msg(g, sj("精霊を") + std::to_string(my.lv / 6) + sj("増やしてくれた"));
      add(my.seirei, my.lv / 6);
      break;
    case 3:
    case 8:
      msg(g, e.name + sj("「イタイのイタイのとんでけー」"));
      msg(g, sj("傷をなおしてくれた"));
      add(my.hp, my.max_hp / 10);
      break;
    case 5:
    case 7:
      msg(g, sj("敵が同情して100円くれた"));
      add(my.money, 100);
      break;
    case 6:
      msg(g, e.name + sj("「よしよしもう泣かないで？"));
      msg(g, sj("敵は降伏した"));
      e.hp = 0;  // defeated with full rewards by the defeat check
      break;
    case 9:
      msg(g, e.name + sj("「泣くなっうるさい！」") + "\r\r" + e.name + sj("を怒らせた！"));
      e.state = status::berserk;
      break;
    default:
      msg(g, e.name + sj("「なんてうるさい！！耳が！！」"));
      for (int k = 1; k <= 4; ++k)
        if (g.enemy[k].hp > 0) g.enemy[k].state = status::sleep;
      msg(g, sj("敵全員を眠らせた！"));
      break;
  }
  return false;
}

void card(Game& g, int L) {  // 22 カード化
  tmy& my = g.my;
  // Unlike cry, this refusal and the one in eat come back as false from magic_special_act.
  if (g.w.boss_fight == 1) {
    msg(g, sj("カード化＞ボス戦では効果無効"));
    g.sleep_ms(200);
    return;
  }
  msg(g, sj("成功確率") + std::to_string(success_pct(L)) + sj("％") + sj("\r↓\r↓\r↓"));
  // The same odds as in m_method: only a 0 succeeds, so L 8 gives 1 chance in 4.
  if (g.Random(12 - L) != 0) {
    msg(g, sj("↓\r↓\r失敗した！"));
    return;
  }
  hit_flash(g, g.w.target);
  tenemy& e = target_enemy(g);
  // Cards occupy item numbers 256 to 290, one per job. The clamp keeps an odd job inside that
  // block: 40 becomes 34 and yields card 290.
  const int c = 256 + std::clamp(e.job, 0, 34);
  // A duplicate restores the hero to full hp instead, and the enemy stays in the fight.
  if (g.my.owns(c)) {
    msg(g, sj("↓\r↓\rこのカードはもう持っている\r↓\r↓\r↓\rHp回復"));
    my.hp = my.max_hp;
    return;
  }
  my.give(c);
  e.hp = 0;  // defeated with full rewards by the defeat check
  state_refresh(g);
  msg(g, sj("↓\r↓\r") + e.name + sj("をカードに変えた！"));
  msg(g, sj("「") + g.tab.item[c].name + sj("」を入手した!"));
}

void eat(Game& g, int L) {  // 23 食べる
  tmy& my = g.my;
  if (g.w.boss_fight == 1) {
    msg(g, sj("食べる＞ボス戦では効果無効"));
    g.sleep_ms(200);
    return;
  }
  tenemy& e = target_enemy(g);
  msg(g, my.name + sj("は") + e.name + sj("の体を食べた！") + "\r\r" + sj("失敗確率：") +
             std::to_string(100 / (L + 1)) + sj("％"));
  g.sleep_ms(100);
  // A 0 out of L + 1 values misses, which matches the percentage just shown: L 4 fails 1 time in
  // 5, or 20%. At L 0 it always misses.
  if (g.Random(L + 1) == 0) {
    msg(g, sj("食べ損ねた！"));
    return;
  }
  // The bite lands before the effect on the hero is drawn. Its base is a third of the enemy's
  // current hp less one, so 90 hp gives 29.
  enemy_damage(g, e.hp / 3 - 1);
  // Takes the stat by reference, so one helper serves all the outcomes that show two lines and
  // then shift a single value.
  auto taste = [&](const char* said, const char* result, int& field, int change) {
    msg(g, sj(said));
    msg(g, sj(result));
    add(field, change);
    g.sleep_ms(400);
  };
  switch (g.Random(11)) {
    case 0:
      msg(g, my.name + sj("のＨＰが完全回復した"));
      my.hp = my.max_hp;
      break;
    case 1:
      msg(g, sj("｢まずいっ！｣"));
      msg(g, sj("HPが半減した"));
      my.hp /= 2;
      g.sleep_ms(400);
      break;
    case 2:
      msg(g, sj("｢ガフガフ｣"));
      msg(g, sj("MPが完全回復した"));
      my.mp = my.max_mp;
      g.sleep_ms(400);
      break;
    case 3:
      taste("｢いけるっ！｣", "【攻撃力】が1上がった", my.atk, 1);
      break;
    case 4:
      taste("｢おいしいっ！｣", "【防御力】が1上がった", my.def, 1);
      break;
    case 5:
      taste("｢美味っ！｣", "【魔力】が1上がった", my.mag, 1);
      break;
    case 6:
      taste("｢げえええっ！｣", "【攻撃力】が1下がった", my.atk, -1);
      break;
    case 7:
      taste("｢・・・♪｣", "【運】が1上がった", my.luck, 1);
      break;
    case 9:
      taste("｢いい味！｣", "属性<太陽>が1上がった", my.z_sun, 1);
      break;
    default:  // 8, 10: the spirits double, but never past what a count can hold
      msg(g, sj("｢んっ？｣"));
      msg(g, sj("精霊に獣の魂が宿った！\r↓\r↓\r↓\r精霊値×2"));
      g.sleep_ms(400);
      // Doubling 1,050,000,000 gives 2,100,000,000, which still fits an int. Above that the gain
      // is a flat 10000, and add stops it at the limit.
      if (my.seirei > 1050000000)
        add(my.seirei, 10000);
      else
        my.seirei = sat32(2LL * my.seirei);
      my.seirei_name = sj("獣神ｲﾘｭｰｶﾞ");
      break;
  }
}

void stargaze(Game& g, int L, int S) {  // 24 星を見上げる
  tmy& my = g.my;
  msg(g, my.name + sj("「星が奇麗だな・・・・」"));
  switch (g.Random(4)) {
    case 1: {
      // Gives 1 to L stars, so L has to be at least 1 for the draw to have a range.
      const int v = g.Random(L) + 1;
      msg(g, my.name + sj("「わあ、星がたくさん」"));
      add(my.star, v);
      state_refresh(g);
      msg(g, sj("星を") + std::to_string(v) + sj("コ手に入れた"));
      break;
    }
    case 2:
      msg(g, my.name + sj("「今日は曇ってて星がミエナイ・・・」"));
      break;
    case 3: {
      msg(g, my.name + sj("「星よ、歌え！」"));
      // One base value for all living enemies: S 40 and L 3 give (8 + 1) * 3 + 3 = 30.
      const int u = sat32((S / 5 + 1LL) * L + 3);
      for (int k = 1; k <= 4; ++k) {
        if (g.enemy[k].hp <= 0) continue;
        g.w.target = k;
        enemy_damage(g, u);
      }
      break;
    }
    // Draw 0. Nine times in ten it gives a single star; the tenth goes on to the nova.
    default:
      if (g.Random(10) != 0) {
        msg(g, my.name + sj("「一番星みっけ」"));
        add(my.star, 1);
        state_refresh(g);
        msg(g, sj("星を1コ手に入れた"));
        // Leaves the whole switch, not just the if, so the nova below is skipped.
        break;
      }
      msg(g, sj("＞「超新星爆発ノヴァ」"));
      shock_flash(g);
      // Draws slots until it meets a living enemy. The limit makes the loop end even when nobody
      // is alive, and the failure line is reached only after all 101 draws miss.
      for (int draws = 0; draws < 101; ++draws) {
        const int k = g.Random(4) + 1;
        if (g.enemy[k].hp > 0) {
          g.w.target = k;
          enemy_damage(g, 99999);
          return;
        }
      }
      msg(g, sj("・・・・失敗"));
      break;
  }
}

}  // namespace

// Only cat_summon and cry can yield true, so their results are passed on; the rest are followed by
// a plain false. A number not listed changes nothing and also returns false.
bool magic_special_act(Game& g, int t, int L, int S) {
  switch (t) {
    case 8:
      majutsu(g, L, S);
      return false;
    case 9:
      astrology(g, L, S);
      return false;
    case 10:
      dragon_words(g);
      return false;
    case 11:
      return cat_summon(g, L, S);
    case 12:
      m_method(g, L);
      return false;
    case 13:
      fairy(g, L, S);
      return false;
    case 14:
      dance(g, L);
      return false;
    case 33:
      vampire(g, L, S);
      return false;
    case 20:
      steal(g);
      return false;
    case 21:
      return cry(g, L);
    case 22:
      card(g, L);
      return false;
    case 23:
      eat(g, L);
      return false;
    case 24:
      stargaze(g, L, S);
      return false;
    default:
      return false;
  }
}

}  // namespace seirei

#include "town/item_effects.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <tuple>

#include "battle/damage_status.h"
#include "core/game.h"
#include "town/items.h"
#include "ui/message_line.h"
#include "ui/sound.h"
#include "ui/status_panel.h"
#include "world/dungeon_walk.h"
#include "world/world_map.h"

namespace seirei {

namespace {

constexpr int item_rows = static_cast<int>(std::tuple_size_v<decltype(Tables::item)>);

std::string num(long long v) {
  return std::to_string(v);
}

void moji_back(Game& g, vcl::Color c) {
  g.c("moji_l").color = c;
}

// A refusal inside an effect: the item stays and nothing changes. The line
// keeps the yellow of the effect (the pet's items) ...
ItemOutcome refuse(Game& g, std::string_view utf8) {
  se_play(g, "off1.wav");
  msg(g, sj(utf8));
  return {true, {}};
}
// ... except for the battle-only and dungeon-only items, which put it back to
// white first.
ItemOutcome refuse_white(Game& g, std::string_view utf8) {
  se_play(g, "off1.wav");
  moji_back(g, vcl::colors::white);
  msg(g, sj(utf8));
  return {true, {}};
}

// An item that only speaks and stays (text in CP932).
ItemOutcome keep(Game& g, std::string_view text) {
  msg(g, text);
  return {true, {}};
}

ItemOutcome consume(std::string text = {}) {
  return {false, std::move(text)};
}

// ------------------------------------------------------------ ordinary items

// The items that raise one value of the record: by N times a step, by one,
// or by the 1..3 drawn first. The text is [name] + head + [amount] + tail.
enum class By { N, One, R3, Nothing };
struct Gain {
  int type;
  int tmy::*field;
  By by;
  int step;    // for By::N
  bool named;  // the text starts with the hero's name
  bool shown;  // the amount stands between head and tail
  const char* head;
  const char* tail;
};

constexpr Gain gains[] = {
    {0, &tmy::hp, By::N, 10, true, true, "のＨｐが", "回復した。"},
    {1, &tmy::hp, By::N, 20, true, true, "Ｈｐが", "回復した。"},  // no "の", as it always was
    {2, &tmy::mp, By::N, 5, true, true, "のＭｐが", "回復した。"},
    {3, &tmy::mp, By::N, 10, true, true, "のＭｐが", "回復した。"},
    {4, &tmy::seirei, By::N, 5, true, true, "の精霊を", "引き出した。"},
    {5, &tmy::seirei, By::N, 10, true, true, "の精霊を", "引き出した。"},
    {6, &tmy::money, By::N, 100, false, true, "お金を", "円手に入れた。"},
    {7, &tmy::star, By::N, 1, false, true, "星を", "個に入れた。"},
    {9, &tmy::luck, By::One, 0, false, false, "【運】が1上がった。", ""},
    {10, &tmy::atk, By::One, 0, false, false, "【攻撃力】が1上がった。", ""},
    {11, &tmy::mag, By::One, 0, false, false, "【魔力】が1上がった。", ""},
    {12, &tmy::def, By::One, 0, false, false, "【防御力】が1上がった。", ""},
    {13, &tmy::z_sun, By::One, 0, false, false, "<太陽>の属性が1上がった。", ""},
    {14, &tmy::z_water, By::One, 0, false, false, "<水>の属性が1上がった。", ""},
    {15, &tmy::z_ma, By::One, 0, false, false, "<魔>の属性が1上がった。", ""},
    {16, &tmy::z_ten, By::One, 0, false, false, "<天使>の属性が1上がった。", ""},
    {17, nullptr, By::Nothing, 0, false, false, "何も起こらなかった", ""},
    {18, &tmy::jumyou, By::N, 20, true, true, "の【寿命】が", "増えた!!"},
    {20, &tmy::max_hp, By::R3, 0, true, true, "の【最大Ｈｐ】が", "上がった!!"},
    {21, &tmy::max_mp, By::R3, 0, true, true, "の【最大Ｍｐ】が", "上がった!!"},
};

ItemOutcome apply_gain(Game& g, const Gain& r, int n, int r3) {
  long long amount = 0;
  switch (r.by) {
    case By::N:
      amount = sat32(static_cast<long long>(n) * r.step);
      break;
    case By::One:
      amount = 1;
      break;
    case By::R3:
      amount = r3;
      break;
    case By::Nothing:
      break;
  }
  if (r.field) sat_add(g.my.*r.field, amount);
  std::string text = r.named ? g.my.name : std::string();
  text += sj(r.head);
  if (r.shown) text += num(amount);
  text += sj(r.tail);
  return consume(std::move(text));
}

// The pet's four values; items 26..29 need a pet.
struct PetGain {
  int tmy::*field;
  int amount;
  const char* raised;  // after the pet's name
  const char* label;   // before the new value
};
constexpr PetGain pet_gains[] = {
    {&tmy::pet_str, 1, "の【強さ】が1上がった", "強さ："},
    {&tmy::pet_wis, 1, "の【賢さ】が1上がった", "賢さ："},
    {&tmy::pet_life, 2, "の【生命】が2上がった", "生命："},
    {&tmy::pet_love, 1, "の【友情】が1上がった", "友情："},
};

// The music box's dreams: its messages, then what the dream leaves.
struct Dream {
  const char* first;
  const char* second;  // null: one message only
  int tmy::*gain;      // null: nothing stored
};
constexpr Dream dreams[12] = {
    {"星が1つ降ってきた。\r星を1個手にいれた", nullptr, &tmy::star},
    {"恐い夢をみた････", "属性<魔>が1上がった", &tmy::z_ma},
    {"懐かしい夢をみた････", "属性<水>が1上がった", &tmy::z_water},
    {"暖かい夢をみた････", "【防御力】が1上がった", &tmy::def},
    {"夢を見たけど忘れてしまった", nullptr, nullptr},
    {"へびの夢をみた････", "【運】が1上がった", &tmy::luck},
    {"夏の夢をみた････", "属性<太陽>が1上がった", &tmy::z_sun},
    {"あの子の夢をみた････", "属性<天使>が1上がった", &tmy::z_ten},
    {"強い風の吹くの夢をみた････", "【攻撃力】が1上がった", &tmy::atk},
    {"おいしいご飯の夢をみた････", "【運】が1上がった", &tmy::luck},
    {"血の夢をみた････", "【魔力】が1上がった", &tmy::mag},
    {"人を殺す夢を見た・・・・", "【裏切り】が1上がった", nullptr},
};

ItemOutcome music_box(Game& g, int i, int n) {
  tmy& my = g.my;
  if (n == 77) {
    if (my.extra[2] != 0) return keep(g, sj("なにも起きなかった。"));
    msg(g, sj("どこからともなく声が聞こえる・・・・"));
    msg(g, sj("ﾅｲﾄ･ﾌｸﾗ「我が思いを聞き入れよ・・・・・！」"));
    msg(g, sj("称号【ピアノマスター】を受諾した！！！」"));
    my.extra[2] = 1;
    point_add(g, 1000, sj("ExtraCode!"));
    return consume();
  }
  msg(g, sj("ﾋﾟｱﾆｽﾄ･ﾅｲﾄ･ﾌｸﾗの演奏がどこからともなく聞こえる････\r") + g.tab.item[i].name +
             sj("の曲だ････"));
  msg(g, sj("眠ってしまった・・・・"));
  const Dream& d = dreams[g.Random(12)];
  msg(g, sj(d.first));
  if (d.second) msg(g, sj(d.second));
  if (d.gain) sat_add(my.*d.gain, 1);
  return consume();
}

bool in_battle(Game& g) {
  for (const char* n : {"e_state", "e_state2", "e_state3", "e_state4"})
    if (g.c(n).visible) return true;
  return false;
}

// Used in battle it changes the hero alone: no enemy acts because of it.
ItemOutcome battle_item(Game& g, int i, int n) {
  if (!in_battle(g)) return refuse_white(g, "このアイテムは戦闘中のみ使用可能です");
  if (n < 0 || n > 3) return consume();
  msg(g, g.tab.item[i].name + sj("を使用した。"));
  switch (n) {
    case 0:
      g.c("w34").visible = true;
      return consume(sj("【奥儀ビンタ・キングダム】が使えるようになった！"));
    case 1:
      g.my.state = 0;
      return consume(sj("ステータスが初期状態に戻った"));
    case 2:
      g.my.state = 4;
      return consume(sj("【癒し】状態になった！"));
    default:
      g.my.state = 10;
      return consume(sj("魔法の壁を作り出した！"));
  }
}

// The warps stop one kilometre short of the boss.
ItemOutcome dungeon_item(Game& g, int i, int n) {
  if (!g.c("d_state").visible)
    return refuse_white(g, "このアイテムはダンジョン内を移動中のみ使用可能です");
  if (n < 0 || n > 4) return consume();
  msg(g, g.tab.item[i].name + sj("を使用した。"));
  td& d = g.d;
  switch (n) {
    case 0:
    case 1:
    case 2: {
      const int km = 10 * (n + 1);
      sat_add(d.pos, km);
      d.pos = std::min(d.pos, sat32(static_cast<long long>(d.distance) - 1));
      return consume(sj("ダンジョンをワープして") + num(km) + sj("Km進んだ！"));
    }
    case 3:
      g.w.extra_rate = 1;
      return consume(sj("Extraエネミー遭遇率が一時的に上昇した！"));
    default:
      danjyon_out(g);
      return consume(sj("ダンジョンを脱出した！"));
  }
}

// Seven sayings, one for each parameter 0..6.
constexpr const char* quotations[7] = {
    "「急がば回れと言うけれど、回りすぎると日が暮れる。」",
    "「星は数えるものではない。見上げるものだ。」",
    "「今日の一歩が小さくても、明日の地図は少しだけ広くなる。」",
    "「負けた日の夕飯ほど、よく噛んで食べなさい。」",
    "「精霊は、名を呼んでくれた者にだけ力を貸す。」",
    "「扉が重いのは、向こうに大事なものがあるからだ。」",
    "「迷ったら笑え。道のほうから近づいてくる。」",
};

ItemOutcome ordinary(Game& g, int i, int type, int n, int r3) {
  tmy& my = g.my;
  for (const Gain& r : gains)
    if (r.type == type) return apply_gain(g, r, n, r3);
  switch (type) {
    case 8:
      return keep(g,
                  g.tab.item[i].name +
                      sj("のフィギュアだ････いざと言うときにこの人形が助けに来てくれればいいね"));
    case 19:
      my.hp = my.max_hp;
      my.mp = my.max_mp;
      my.state = 0;
      return consume(my.name + sj("は完全回復した"));
    case 22:
      sat_add(my.max_hp, 5);
      sat_add(my.max_mp, 3);
      msg(g, sj("【最大Hp】が5上がった"));
      msg(g, sj("【最大Mp】が3上がった"));
      return consume(my.name + sj("は【スペシャリスト】の能力を引き継いだ！"));
    case 23:
      return keep(g, sj("何も起きなかった････"));
    case 24:
      return music_box(g, i, n);
    case 25:
      return keep(g, sj("これはアナタのペットとの絆です"));
    case 26:
    case 27:
    case 28:
    case 29: {
      if (!g.my.owns(pet_bond)) return refuse(g, "ペットがいないので使えません");
      const PetGain& p = pet_gains[type - 26];
      const int now = sat_add(my.*p.field, p.amount);
      return consume(my.pet_name + sj(p.raised) + "\r" + sj(p.label) + num(now));
    }
    case 30:
      sat_add(my.atk, 1);
      sat_add(my.mag, 1);
      sat_add(my.def, 1);
      msg(g, sj("以前のペットの力の一部を継承した"));
      return consume(sj("【攻撃】が1上がった\r【魔力】が1上がった\r【防御】が1上がった"));
    case 31:
      sat_add(my.plant, 1);
      return consume(sj("おうちの【植物】が喜んだ"));
    case 32:
      return battle_item(g, i, n);
    case 33:
      my.job = 6;
      state_refresh(g);
      return consume(sj("なんとクラス【グーグー】になってしまった！"));
    case 34:
      if (n >= 0 && n < 7) msg(g, sj(quotations[n]));
      return {true, {}};
    case 35:
      return dungeon_item(g, i, n);
    default:
      return consume();  // 36..99 and below 0: nothing
  }
}

// ------------------------------------------------------------ swords

std::string attack_up(Game& g, int n) {
  sat_add(g.my.atk, n);
  return sj("攻撃力が") + num(n) + sj("上がった････");
}

// A technique 2..16 is freed or raised half the time; otherwise, or when it
// is already at its highest level, attack rises by N.
std::string sword_technique(Game& g, int n) {
  const int t = g.Random(15) + 2;
  if (g.Random(2) != 0) return attack_up(g, n);
  byte& lv = g.my.flag[2 * t];
  const std::string& name = g.tab.magic_n[t];
  if (lv == 0) {
    lv = 1;
    point_add(g, 1000);
    return sj("【技】の１つが解放された！\r【") + name + sj("】を修得した！");
  }
  if (lv < 10) {
    ++lv;
    point_add(g, 100);
    return sj("【") + name + sj("】のLvが1あがった！");
  }
  return attack_up(g, n);
}

ItemOutcome sword(Game& g, int i, int type, int n) {
  tmy& my = g.my;
  switch (type) {
    case 100:
      return consume(sword_technique(g, n));
    case 101:
      return consume(g.tab.item[i].name + sj("は音も無く崩れ去った････") + "\r" +
                     sj("ｿｰﾄﾞﾏｽﾀｰ｢ご、ごめん、壊れちゃったみたい････｣"));
    case 102:
      my.seirei_name = sj("パイプ");
      my.seirei = sat32(static_cast<long long>(my.lv) * 2 + 99);
      state_refresh(g);
      return consume(sj("精霊【パイプ】が出現した。"));
    case 103:
      sat_add(my.mag, 1);
      return consume(sj("魔力が1上がった････"));
    case 104:
      if (my.seirei > 1400000000) {
        sat_add(my.seirei, 10000);
        return consume(sj("精霊が10000増えた"));
      }
      my.seirei = sat32(static_cast<long long>(my.seirei) * 3 / 2);
      return consume(my.name + sj("の精霊が１．５倍になった!"));
    case 105: {
      const int v = g.Random(2000);
      sat_add(my.money, v);
      return consume(sj("ｿｰﾄﾞﾏｽﾀｰ｢この剣は貴重品だよ。") + num(v) + sj("円で買い取らせもらうね。"));
    }
    case 106:
      msg(g, sj("ついに見つけたか！おぬしに【ソードマスター】の称号を授ける！"));
      if (my.extra[1] == 0) {
        point_add(g, 1000, sj("ExtraCode!"));
        my.extra[1] = 1;
      }
      return {true, {}};
    default:
      return consume();  // 107..110
  }
}

// ------------------------------------------------------------ cards

// The cards that raise (or lower) one value by a fixed amount. The text is
// head + [the hero's name + tail].
struct CardGain {
  int n;
  int tmy::*field;  // null: nothing stored
  int amount;
  const char* head;
  const char* tail;  // null: the hero's name is not in the text
};
constexpr CardGain card_gains[] = {
    {0, &tmy::jumyou, 10, "まあまあのカードかな。寿命を10増やしてあげるよ", nullptr},
    {1, &tmy::jumyou, 20, "結構いいカードかな。寿命を20増やしてあげるよ", nullptr},
    {2, &tmy::money, 300, "結構マニア受けするカードだね。お金300円上げるよ", nullptr},
    {3, &tmy::star, 1, "うーん。マニア受けするけど、大したことはないカードかな。星を1個あげるよ。",
     nullptr},
    {4, &tmy::money, 1, "ははは。ヘボカードだよ、これ。お金1円だけあげる。くすくす。", nullptr},
    {6, &tmy::z_sun, 1, "特殊なカードだね、<太陽>の属性を1上げよう。", nullptr},
    {7, &tmy::z_water, 1, "特殊なカードだね、<水>の属性を1上げよう。", nullptr},
    {8, &tmy::z_ma, 1, "特殊なカードだね、<魔>の属性を1上げよう。", nullptr},
    {9, &tmy::z_ten, 1, "特殊なカードだね、<天使>の属性を1上げよう。", nullptr},
    {10, &tmy::def, 1, "雰囲気のいいカードだ。【防御力】を1上げよう。", nullptr},
    {11, &tmy::mag, 1, "雰囲気のいいカードだ。【魔力】を1上げよう。", nullptr},
    {12, &tmy::atk, 1, "雰囲気のいいカードだ。【攻撃力】を1上げよう。", nullptr},
    {13, &tmy::luck, 1, "雰囲気のいいカードだ。【運】を1上げよう。", nullptr},
    {14, nullptr, 0, "不思議なカードだ、【過去】を1上げよう。", nullptr},
    {15, nullptr, 0, "不思議なカードだ、【裏切り】を1上げよう。", nullptr},
    {16, &tmy::lv, 1, "なかなかいいカードだね。", "君の【レベル】を1上げてあげよう"},
    // Whatever the level, even 1: the refresh puts a bound on it afterwards.
    {17, &tmy::lv, -1, "なんて汚いカードだっ。", "君の【レベル】を1下げさせてもらうよ"},
    {23, &tmy::max_jumyou, 10, "これこそ幸運のカードだ！", "君の【寿命の最大値】を10上げよう！"},
    {24, &tmy::money, 70, "・・・・普通のカードだね。お金70円で交換だな。", nullptr},
    {26, &tmy::star, 10, "まさしく幻のレアカード！星を10個あげるよ", nullptr},
};

// The strange cards 28..31: a pet value with a pet, an attribute without.
struct OddCard {
  int tmy::*pet_field;
  int pet_amount;
  const char* pet_text;  // before the new value
  int tmy::*attr;
  int attr_amount;
  const char* attr_text;
};
constexpr OddCard odd_cards[] = {
    {&tmy::pet_str, 1, "変ったカードだ。君のペットの【強さ】を1上げてあげよう\r強さ：", &tmy::z_sun,
     2, "変ったカードだ。<太陽>の属性を2上げよう。"},
    {&tmy::pet_wis, 1, "変ったカードだ。君のペットの【賢さ】を1上げてあげよう\r賢さ：", &tmy::z_ten,
     2, "変ったカードだ。<天使>の属性を2上げよう。"},
    {&tmy::pet_life, 3, "変ったカードだ。君のペットの【生命】を3増やしてあげよう\r生命：",
     &tmy::z_sun, 3, "変ったカードだ。<太陽>の属性を3上げよう。"},
    {&tmy::pet_love, 1, "変ったカードだ。君のペットとの【友情】を1増やしてあげよう\r友情：",
     &tmy::z_water, 3, "変ったカードだ。<水>の属性を3上げよう。"},
};

// Cards 20, 21 and 25 trade for a drawn row, marked owned whatever it holds;
// a row already owned (the card's own row counts) gives the consolation.
// Only the beautiful card (25) also gives it for a row without a name. The
// draws stay inside the table, so no row beyond it is read.
struct Trade {
  bool needs_name;
  int tmy::*consolation;
  int amount;
  const char* consolation_text;
  const char* head;  // before the row's name
  const char* tail;  // after it
};
constexpr Trade trades[] = {
    // cards 20, 21, 25
    {false, &tmy::money, 700, "珍しいカードだ。700円あげよう", "珍しいカードだ！「",
     "」と交換してあげるよ。"},
    {false, &tmy::star, 5, "希なカードだね。星を5個あげよう", "希なカードだね。「",
     "」と交換しよう。"},
    {true, &tmy::star, 5, "美しいカードだ。星を5個あげよう", "美しいカードだ。「",
     "」と交換しよう。"},
};

ItemOutcome trade(Game& g, const Trade& t, int k) {
  tmy& my = g.my;
  if (k < 0 || k >= item_rows || g.my.owns(k) || (t.needs_name && g.tab.item[k].name.empty())) {
    sat_add(my.*t.consolation, t.amount);
    return consume(sj(t.consolation_text));
  }
  my.give(k);
  return consume(sj(t.head) + g.tab.item[k].name + sj(t.tail));
}

ItemOutcome card(Game& g, int n) {
  tmy& my = g.my;
  const int r2 = g.Random(2) + 1;
  for (const CardGain& c : card_gains) {
    if (c.n != n) continue;
    if (c.field) sat_add(my.*c.field, c.amount);
    std::string text = sj(c.head);
    if (c.tail) text += my.name + sj(c.tail);
    return consume(std::move(text));
  }
  switch (n) {
    case 5:
      my.jumyou = 1;
      sat_add(my.max_hp, 10);
      return consume(sj("なんて恐ろしい！こ､これは呪いのカードだ････､") + my.name +
                     sj("君の寿命が1になり【最大Hp】が10上がった!"));
    case 18:
      sat_add(my.max_hp, 2 * r2);
      return consume(sj("こういうカード好きだな。") + my.name + sj("君の【最大ＨＰ】を") +
                     num(2 * r2) + sj("上げてあげよう"));
    case 19:
      sat_add(my.max_mp, r2);
      return consume(sj("うん、このカード好きだな。") + my.name + sj("君の【最大ＭＰ】を") +
                     num(r2) + sj("上げてあげよう"));
    case 20:
      return trade(g, trades[0], 51 + g.Random(18));
    case 21:
      return trade(g, trades[1], g.Random(51));
    case 22: {
      const int v = my.seirei / 10 + 3;
      sat_add(my.seirei, v);
      return consume(sj("・・・・よくあるカードだな。精霊を") + num(v) +
                     sj("引き出して上げよう。"));
    }
    case 25:
      return trade(g, trades[2], 512 + g.Random(256));
    case 27:
      msg(g, sj("うーん？？････どうしてだろう、僕も知らないカードだ････。"
                "これは君がもっていた方がいい。"));
      item_list_refresh(g);
      g.c("card_l").caption.clear();
      g.c("card_l2").caption = sj("交換料金 0円");
      return {true, {}};
    case 28:
    case 29:
    case 30:
    case 31: {
      const OddCard& c = odd_cards[n - 28];
      if (g.my.owns(pet_bond)) {
        const int now = sat_add(my.*c.pet_field, c.pet_amount);
        return consume(sj(c.pet_text) + num(now));
      }
      sat_add(my.*c.attr, c.attr_amount);
      return consume(sj(c.attr_text));
    }
    case 32:
      msg(g, sj("お・・・恐ろしい！！！ああああ！！！！！"));
      my.flag[221] = 1;
      return {true, {}};
    case 33:
      msg(g, sj("とうとう見つけたんだね、このカードを。・・・【カードマスター】の称号を君に授けよう"
                "。"));
      if (my.extra[0] == 0) {
        my.extra[0] = 1;
        point_add(g, 1000, sj("ExtraCode!"));
      }
      return {true, {}};
    default:
      return consume();  // 34 and above, and numbers below 0: no card of that kind
  }
}

long long sword_fee(int n) {
  return static_cast<long long>(n) * 100;
}

// The counters' fee check and question; false when the use stops there.
bool counter_agrees(Game& g, int type, int n) {
  const bool is_sword = is_sword_type(type);
  if (!is_sword && type != 111) return true;
  const long long fee = is_sword ? sword_fee(n) : 10;
  se_play(g, "off1.wav");  // before the refusal and before the question alike
  if (g.my.money < fee) {
    msg(g, sj(is_sword ? "ｿｰﾄﾞﾏｽﾀｰ｢お金が足りないよ？」" : "ｶｰﾄﾞﾏｽﾀｰ｢お金が足りないよ？」"));
    return false;
  }
  return g.modal.confirm(
      sj(is_sword ? "この剣を解放してもらいますか？" : "このカードを交換してもらいますか？"));
}

}  // namespace

bool is_sword_type(int type) {
  return type >= 100 && type <= 110;
}

ItemOutcome item_effect_apply(Game& g, int i, int r3) {
  const titem& it = g.tab.item[i];
  const int type = it.type, n = it.param;
  if (type >= 0 && type < 100) return ordinary(g, i, type, n, r3);
  if (is_sword_type(type)) return sword(g, i, type, n);
  if (type == 111) return card(g, n);
  return consume();  // above 111 (the closing consumes nothing) or below 0
}

void item_effect(Game& g, int i) {
  if (i < 0 || i >= item_rows) return;
  const titem& it = g.tab.item[i];
  const int type = it.type, n = it.param;
  const int r3 = g.Random(3) + 1;
  if (!counter_agrees(g, type, n)) return;

  se_play(g, "item.wav");
  moji_back(g, vcl::colors::yellow);
  ItemOutcome out = item_effect_apply(g, i, r3);
  if (out.keep) return;

  tmy& my = g.my;
  std::string& text = out.text;
  if (type < 100) {
    my.take(i);
  } else if (type <= 110) {
    text = sj("＞") + it.name + "\r\r" + text;
    my.take(i);
    my.money = sat32(my.money - sword_fee(n));
    g.c("ken_l").caption.clear();
    g.c("ken_l2").caption = sj("解放料金 0円");
  } else if (type == 111) {
    text = sj("＞") + it.name + "\r\r" + text;
    my.take(i);
    sat_add(my.money, -10);
    g.c("card_l").caption.clear();
    g.c("card_l2").caption = sj("交換料金 0円");
  }
  msg_quick(g, text);
  item_list_refresh(g);
}

}  // namespace seirei

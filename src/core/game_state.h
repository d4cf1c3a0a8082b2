// The game's state: the player record, the destination record, the enemy
// slots, the content tables and the world globals. Plain records and fixed
// arrays; every screen reads and writes them directly, and the status
// refresh pulls values back into range.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <string>

namespace seirei {

// Sums on the record are done in 64 bits and brought back to 32 bits here, so
// a huge spirit count, Hp or sum of money saturates instead of wrapping.
constexpr int sat32(long long v) {
  return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

// Raises (or lowers, with a negative step) a value of the record in place,
// saturating; the status refresh applies the game's own caps afterwards.
constexpr int sat_add(int& field, long long by) {
  field = sat32(field + by);
  return field;
}

// Status codes, shared by the hero (my.state) and the enemies (enemy[k].state),
// with their tags "<眠>" … "<反射>". Plain ints in the records, as in the save.
namespace status {
enum : int {
  none = 0,
  sleep = 1,        // <眠>
  poison = 2,       // <毒>
  stone = 3,        // <石>
  healing = 4,      // <癒>
  berserk = 5,      // <凶暴>
  attack_seal = 6,  // <攻封>
  magic_seal = 7,   // <魔封>
  confusion = 8,    // <混乱>
  dead = 9,         // <死亡>: a slot that has fallen (or was never filled)
  reflect = 10,     // <反射>
};
}  // namespace status

using byte = std::uint8_t;

// The three ranges of my.flag, by their first index: technique t's level at
// [2t] and its experience at [2t+1]; the world progress flags [200 … 299],
// named by their own index as the walk, the battle end and the map know them;
// item i owned at [300 + i], through tmy::owns and tmy::give.
inline constexpr int flag_waza = 0;
inline constexpr int flag_progress = 200;
inline constexpr int flag_items = 300;
// The item row that means the hero has a pet.
inline constexpr int pet_bond = 300;

// The player record, saved to dat/my.dat (all but `state`).
struct tmy {
  std::string name;         // hero
  std::string seirei_name;  // the hero's spirit
  int hp = 0, mp = 0, max_hp = 0, max_mp = 0;
  int seirei = 0;  // spirits: stamina and attack multiplier
  int money = 0;
  int lv = 0;
  int exp = 0;
  int star = 0;
  int jumyou = 0;  // lifespan
  int luck = 0;
  // [2t] technique t's level, [2t+1] its experience; [200..299] world
  // progress; [300+i] item i owned (the ranges above).
  std::array<byte, 1069> flag{};
  int z_sun = 0, z_water = 0, z_ma = 0, z_ten = 0;
  int atk = 0, mag = 0, def = 0;
  int max_def = 0, max_jumyou = 0;
  std::array<byte, 100> item_flag{};  // SR figures 0..9, boss figures 10..15, paintings 20..25
  std::string pet_name;
  int pet_str = 0, pet_wis = 0, pet_life = 0, pet_love = 0;
  int plant = 0;
  std::array<byte, 769> item_got{};
  int speed = 0;  // reading time after each message, ms
  int escape = 0;
  int die = 0;
  byte bgm_on = 0;
  int play_time = 0;  // ticks of 70 s
  int point = 0;      // score
  int dekopin = 0;
  byte job = 0;
  std::array<byte, 100> job_lv{};   // class rank
  std::array<byte, 100> job_exp{};  // class exp
  std::array<byte, 10> extra{};     // titles
  int combo = 0;
  int state = 0;  // status ailment; not saved

  // Item `row` (of item.dat) is owned: its byte is 1, as every flag is read.
  bool owns(int row) const { return flag[flag_items + row] == 1; }
  void give(int row) { flag[flag_items + row] = 1; }
  void take(int row) { flag[flag_items + row] = 0; }

  bool operator==(const tmy&) const = default;
};

// The expedition in progress; filled on each entry, never saved.
struct td {
  std::string name;
  std::string boss_line;
  int distance = 0;
  int pos = 0;
  int rank = 0;
  std::string boss_name;
  std::string boss_seirei_name;
  int dest = 0;
  int boss_lv = 0, boss_max_hp = 0, boss_max_mp = 0, boss_zokusei = 0, boss_job = 0,
      boss_seirei = 0;
  std::string ex_line;
  std::string ex_name;
  std::string ex_seirei_name;
  int ex_lv = 0, ex_max_hp = 0, ex_max_mp = 0, ex_zokusei = 0, ex_job = 0, ex_seirei = 0;
};

// One enemy slot; a battle uses slots 1..4.
struct tenemy {
  std::string name;  // empty = empty slot
  std::string seirei_name;
  int lv = 0, hp = 0, mp = 0, max_hp = 0, max_mp = 0;
  int zokusei = 0;  // attribute 0..4
  int job = 0;      // kind
  int seirei = 0;
  int state = 0;
};

struct tmagic {
  std::string name;
  std::string about;  // "0" = none
  int power = 0;      // shown only; 999 "non", 888 "???", 777 "my.lv"
  int mp = 0;
};

struct titem {
  std::string name;  // empty = no item in this row
  std::string about;
  int type = 0;
  int param = 0;
};

// The content tables of dat/, indexed as their files are.
struct Tables {
  std::array<std::string, 301> names;
  std::array<std::string, 100> e_job;
  std::array<tmagic, 513> magic;
  std::array<std::string, 100> magic_n;  // rows 1..99; 0 unused
  std::array<std::string, 256> aiko;
  std::array<titem, 769> item;
  std::array<std::string, 100> f_text;
  std::array<std::string, 256> open_text;
};

// Unsaved globals of the world and the battle.
struct World {
  int msg_pos = 0;     // typewriter position of the message line, in steps of two bytes
  int point_show = 0;  // countdown of the points label, ticks of 10 ms
  int extra_rate = 30;
  int open_tick = 0;
  int open_line = 0;
  int param_points = 5;  // bonus points still to allocate

  // battle
  byte waza_no = 0;  // technique under the mouse / chosen
  int target = 0;    // enemy slot of the current action; 0 = all or none
  int enemy_turn = 0;
  byte boss_fight = 0;
  byte extra_fight = 0;
  int item_sel = -1;  // item picked in the list
};

}  // namespace seirei

// The player record field by field, each once: its name, its place in
// my.dat and its bounds. The save walk, the script tool's set and dump and
// the save fuzzer all read this one list, so a new field of tmy is one row
// here (the count below refuses to build until it has one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "core/game_state.h"
#include "core/tables.h"

namespace seirei {

// What the game can write into the save's texts, and so what a save may
// hold: the name box takes 10 bytes; the spirit's and the pet's names come
// from fixed names or from table lines, which are at most
// max_table_text_bytes. A longer text in a save is cut to its bound (at a
// whole character) when it loads.
inline constexpr std::size_t max_name_bytes = 10;
inline constexpr std::size_t max_saved_text_bytes = max_table_text_bytes;

// One field of a record: a text, a number, a small number (one byte, 0 to
// 255) or an array of small numbers.
using RecordRef = std::variant<std::string*, int*, byte*, std::span<byte>>;

enum class Saved : std::uint8_t {
  yes,    // one line a value (an array, one line an element), in the row's place
  woven,  // element by element with the next row: a[0], b[0], a[1], b[1], …
  no,     // kept in the record only
};

struct RecordField {
  const char* name;  // the script tool's: my.NAME, my.NAME[i] for an array
  RecordRef (*at)(tmy&);
  std::size_t max_bytes = 0;  // a text's longest in a save
  Saved saved = Saved::yes;
};

// In the order of my.dat.
inline constexpr RecordField record_fields[] = {
    {"name", [](tmy& m) -> RecordRef { return &m.name; }, max_name_bytes},
    {"seirei_name", [](tmy& m) -> RecordRef { return &m.seirei_name; }, max_saved_text_bytes},
    {"hp", [](tmy& m) -> RecordRef { return &m.hp; }},
    {"mp", [](tmy& m) -> RecordRef { return &m.mp; }},
    {"max_hp", [](tmy& m) -> RecordRef { return &m.max_hp; }},
    {"max_mp", [](tmy& m) -> RecordRef { return &m.max_mp; }},
    {"seirei", [](tmy& m) -> RecordRef { return &m.seirei; }},
    {"money", [](tmy& m) -> RecordRef { return &m.money; }},
    {"lv", [](tmy& m) -> RecordRef { return &m.lv; }},
    {"exp", [](tmy& m) -> RecordRef { return &m.exp; }},
    {"star", [](tmy& m) -> RecordRef { return &m.star; }},
    {"jumyou", [](tmy& m) -> RecordRef { return &m.jumyou; }},
    {"luck", [](tmy& m) -> RecordRef { return &m.luck; }},
    {"flag", [](tmy& m) -> RecordRef { return std::span<byte>(m.flag); }},
    {"z_sun", [](tmy& m) -> RecordRef { return &m.z_sun; }},
    {"z_water", [](tmy& m) -> RecordRef { return &m.z_water; }},
    {"z_ma", [](tmy& m) -> RecordRef { return &m.z_ma; }},
    {"z_ten", [](tmy& m) -> RecordRef { return &m.z_ten; }},
    {"atk", [](tmy& m) -> RecordRef { return &m.atk; }},
    {"mag", [](tmy& m) -> RecordRef { return &m.mag; }},
    {"def", [](tmy& m) -> RecordRef { return &m.def; }},
    {"max_def", [](tmy& m) -> RecordRef { return &m.max_def; }},
    {"max_jumyou", [](tmy& m) -> RecordRef { return &m.max_jumyou; }},
    {"item_flag", [](tmy& m) -> RecordRef { return std::span<byte>(m.item_flag); }},
    {"pet_name", [](tmy& m) -> RecordRef { return &m.pet_name; }, max_saved_text_bytes},
    {"pet_str", [](tmy& m) -> RecordRef { return &m.pet_str; }},
    {"pet_wis", [](tmy& m) -> RecordRef { return &m.pet_wis; }},
    {"pet_life", [](tmy& m) -> RecordRef { return &m.pet_life; }},
    {"pet_love", [](tmy& m) -> RecordRef { return &m.pet_love; }},
    {"plant", [](tmy& m) -> RecordRef { return &m.plant; }},
    {"item_got", [](tmy& m) -> RecordRef { return std::span<byte>(m.item_got); }},
    {"speed", [](tmy& m) -> RecordRef { return &m.speed; }},
    {"escape", [](tmy& m) -> RecordRef { return &m.escape; }},
    {"die", [](tmy& m) -> RecordRef { return &m.die; }},
    {"bgm_on", [](tmy& m) -> RecordRef { return &m.bgm_on; }},
    {"play_time", [](tmy& m) -> RecordRef { return &m.play_time; }},
    {"dekopin", [](tmy& m) -> RecordRef { return &m.dekopin; }},  // the file keeps it before point
    {"point", [](tmy& m) -> RecordRef { return &m.point; }},
    {"job", [](tmy& m) -> RecordRef { return &m.job; }},
    // Each class's rank, then its exp.
    {"job_lv", [](tmy& m) -> RecordRef { return std::span<byte>(m.job_lv); }, 0, Saved::woven},
    {"job_exp", [](tmy& m) -> RecordRef { return std::span<byte>(m.job_exp); }},
    {"extra", [](tmy& m) -> RecordRef { return std::span<byte>(m.extra); }},
    {"combo", [](tmy& m) -> RecordRef { return &m.combo; }},
    {"state", [](tmy& m) -> RecordRef { return &m.state; }, 0, Saved::no},
};

// Counts an aggregate's fields: the most initializers its braces take.
namespace record_detail {
struct AnyField {
  template <class T>
  operator T() const;
};
template <class T, class... A>
constexpr std::size_t field_count() {
  if constexpr (requires { T{A{}..., AnyField{}}; })
    return field_count<T, A..., AnyField>();
  else
    return sizeof...(A);
}
}  // namespace record_detail

static_assert(record_detail::field_count<tmy>() == std::size(record_fields),
              "a field of tmy has no row in record_fields (or a row no field)");

}  // namespace seirei

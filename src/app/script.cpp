/*
 * Runs a scenario, a text with one command a line, against a headless game, and reads or sets the
 * game's state by field name. run_script feeds the lines to one Runner, which gathers the settings
 * the game starts from, builds the game at the first line that needs it and writes out its trace
 * as it goes. Inputs with a time are queued, and played through the loop when a line of another
 * kind (answer and seed excepted) or the end of the text comes. Tables of names lead to the
 * addresses of fields: set_field writes through them and dump_json prints through them, with text
 * in Shift-JIS inside the game and UTF-8 outside. replay_session wraps such a run in a temporary
 * folder and compares the save it leaves.
 */
#include "app/script.h"

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <sstream>
#include <variant>

#include "app/headless_game.h"
#include "app/main_window.h"
#include "app/recording.h"
#include "app/session.h"
#include "base/file_read.h"
#include "core/record_fields.h"
#include "core/save_file.h"
#include "debug/debug_panel.h"
#include "vcl/render.h"

namespace seirei {

namespace {

using FieldRef = std::variant<std::monostate, int*, byte*, std::string*>;

// The index must be a number to its last character and inside the array. "20x" stops the parse
// before the end, "-1" does not parse as unsigned, and an index equal to the size is one too far;
// all three give the empty FieldRef, which callers read as "no such field".
FieldRef element(std::span<byte> a, std::string_view index) {
  std::size_t i = 0;
  auto [p, err] = std::from_chars(index.data(), index.data() + index.size(), i);
  if (err != std::errc() || p != index.data() + index.size() || i >= a.size()) return {};
  return &a[i];
}

// Splits "flag[203]" into "flag" and "203".
bool split_index(std::string_view s, std::string_view& base, std::string_view& index) {
  std::size_t open = s.find('['), close = s.find(']');
  // The closing bracket must be the last character, so "flag[2]x" is refused. A missing one is
  // refused by the same test, since npos never equals size() - 1 once a '[' was found.
  if (open == std::string_view::npos || close != s.size() - 1) return false;
  base = s.substr(0, open);
  index = s.substr(open + 1, close - open - 1);
  return true;
}

// A single value of the record (no array: those are set an element at a time).
FieldRef single(const RecordRef& r) {
  // An array matches none of the three and falls through to the empty FieldRef. set_field
  // therefore refuses an array named without an index, and json_my tells arrays from single values
  // this way.
  if (auto* s = std::get_if<std::string*>(&r)) return *s;
  if (auto* i = std::get_if<int*>(&r)) return *i;
  if (auto* b = std::get_if<byte*>(&r)) return *b;
  return {};
}

// Gives a pointer into record_fields itself, or null for an unknown name. The match is exact, case
// included.
const RecordField* record_field(std::string_view name) {
  for (const RecordField& f : record_fields)
    if (name == f.name) return &f;
  return nullptr;
}

// A row pairs a name with a function that finds the field in whatever record it is handed. The
// addresses are worked out at each use, so the table holds no pointer into a particular game.
struct DField {
  const char* name;
  FieldRef (*get)(td&);
};
// One row serves both ways: it makes "d.NAME" settable and puts NAME in the dump. The order of the
// rows is the order in the dump, so moving a row changes the dump's text.
const DField d_fields[] = {
    {"name", [](td& d) -> FieldRef { return &d.name; }},
    {"boss_line", [](td& d) -> FieldRef { return &d.boss_line; }},
    {"distance", [](td& d) -> FieldRef { return &d.distance; }},
    {"pos", [](td& d) -> FieldRef { return &d.pos; }},
    {"rank", [](td& d) -> FieldRef { return &d.rank; }},
    {"boss_name", [](td& d) -> FieldRef { return &d.boss_name; }},
    {"boss_seirei_name", [](td& d) -> FieldRef { return &d.boss_seirei_name; }},
    {"dest", [](td& d) -> FieldRef { return &d.dest; }},
    {"boss_lv", [](td& d) -> FieldRef { return &d.boss_lv; }},
    {"boss_max_hp", [](td& d) -> FieldRef { return &d.boss_max_hp; }},
    {"boss_max_mp", [](td& d) -> FieldRef { return &d.boss_max_mp; }},
    {"boss_zokusei", [](td& d) -> FieldRef { return &d.boss_zokusei; }},
    {"boss_job", [](td& d) -> FieldRef { return &d.boss_job; }},
    {"boss_seirei", [](td& d) -> FieldRef { return &d.boss_seirei; }},
    {"ex_line", [](td& d) -> FieldRef { return &d.ex_line; }},
    {"ex_name", [](td& d) -> FieldRef { return &d.ex_name; }},
    {"ex_seirei_name", [](td& d) -> FieldRef { return &d.ex_seirei_name; }},
    {"ex_lv", [](td& d) -> FieldRef { return &d.ex_lv; }},
    {"ex_max_hp", [](td& d) -> FieldRef { return &d.ex_max_hp; }},
    {"ex_max_mp", [](td& d) -> FieldRef { return &d.ex_max_mp; }},
    {"ex_zokusei", [](td& d) -> FieldRef { return &d.ex_zokusei; }},
    {"ex_job", [](td& d) -> FieldRef { return &d.ex_job; }},
    {"ex_seirei", [](td& d) -> FieldRef { return &d.ex_seirei; }},
};

// The same pairing for one enemy slot; which slot is decided by the caller, who passes the element
// of g.enemy.
struct EField {
  const char* name;
  FieldRef (*get)(tenemy&);
};
// Reached as "enemy[N].NAME" in find_field, and written for the slots the dump lists.
const EField enemy_fields[] = {
    {"name", [](tenemy& e) -> FieldRef { return &e.name; }},
    {"seirei_name", [](tenemy& e) -> FieldRef { return &e.seirei_name; }},
    {"lv", [](tenemy& e) -> FieldRef { return &e.lv; }},
    {"hp", [](tenemy& e) -> FieldRef { return &e.hp; }},
    {"mp", [](tenemy& e) -> FieldRef { return &e.mp; }},
    {"max_hp", [](tenemy& e) -> FieldRef { return &e.max_hp; }},
    {"max_mp", [](tenemy& e) -> FieldRef { return &e.max_mp; }},
    {"zokusei", [](tenemy& e) -> FieldRef { return &e.zokusei; }},
    {"job", [](tenemy& e) -> FieldRef { return &e.job; }},
    {"seirei", [](tenemy& e) -> FieldRef { return &e.seirei; }},
    {"state", [](tenemy& e) -> FieldRef { return &e.state; }},
};

// The same pairing for the loose values of World, reached as "w.NAME".
struct WField {
  const char* name;
  FieldRef (*get)(World&);
};
// A value of World without a row here can be neither set by a scenario nor seen in a dump.
const WField w_fields[] = {
    {"msg_pos", [](World& w) -> FieldRef { return &w.msg_pos; }},
    {"point_show", [](World& w) -> FieldRef { return &w.point_show; }},
    {"extra_rate", [](World& w) -> FieldRef { return &w.extra_rate; }},
    {"param_points", [](World& w) -> FieldRef { return &w.param_points; }},
    {"waza_no", [](World& w) -> FieldRef { return &w.waza_no; }},
    {"target", [](World& w) -> FieldRef { return &w.target; }},
    {"enemy_turn", [](World& w) -> FieldRef { return &w.enemy_turn; }},
    {"boss_fight", [](World& w) -> FieldRef { return &w.boss_fight; }},
    {"extra_fight", [](World& w) -> FieldRef { return &w.extra_fight; }},
    {"item_sel", [](World& w) -> FieldRef { return &w.item_sel; }},
};

// Works for the d, enemy and w tables alike, since their rows all have name and get. The pointer
// in the result leads into rec and is good only as long as rec lives.
template <class Table, class Rec>
FieldRef lookup(const Table& table, Rec& rec, std::string_view name) {
  for (const auto& f : table)
    if (name == f.name) return f.get(rec);
  return {};
}

// The prefix picks the record: "my." goes through record_fields, the others through the tables
// above. Anything that does not lead to one int, byte or string comes back empty, and nothing is
// changed here.
FieldRef find_field(Game& g, std::string_view field) {
  std::string_view base, index;
  if (field.rfind("my.", 0) == 0) {
    std::string_view f = field.substr(3);
    const bool indexed = split_index(f, base, index);
    // The name is looked up without its index: "my.flag[203]" looks for "flag" and keeps "203" for
    // element().
    const RecordField* row = record_field(indexed ? base : f);
    if (!row) return {};
    const RecordRef at = row->at(g.my);
    if (!indexed) return single(at);
    auto* a = std::get_if<std::span<byte>>(&at);
    // An index on a field that is not an array gives the empty FieldRef, just as an array without
    // an index does above.
    return a ? element(*a, index) : FieldRef{};
  }
  if (field.rfind("d.", 0) == 0) return lookup(d_fields, g.d, field.substr(2));
  if (field.rfind("w.", 0) == 0) return lookup(w_fields, g.w, field.substr(2));
  if (field.rfind("enemy[", 0) == 0) {
    std::size_t close = field.find("].");
    if (close == std::string_view::npos) return {};
    // For "enemy[3].hp" the "]." is found at 7, so the number is the one character from 6, "3",
    // and the field's name starts at 9, "hp".
    std::string_view num = field.substr(6, close - 6);
    int slot = -1;
    auto [p, err] = std::from_chars(num.data(), num.data() + num.size(), slot);
    // Slots 0 to 99 can be set, although the dump shows just 1 to 4.
    if (err != std::errc() || slot < 0 || slot > 99) return {};
    return lookup(enemy_fields, g.enemy[slot], field.substr(close + 2));
  }
  return {};
}

// Writes a quoted JSON string. Line breaks are escaped too, which keeps a dump on one line. Bytes
// of 0x80 and above pass through unchanged, so the input must already be UTF-8.
void json_string(std::ostream& o, std::string_view utf8) {
  o << '"';
  // Unsigned, because a UTF-8 byte held in a signed char would be negative and would pass the test
  // for control characters below.
  for (unsigned char ch : utf8) {
    switch (ch) {
      case '"':
        o << "\\\"";
        break;
      case '\\':
        o << "\\\\";
        break;
      case '\r':
        o << "\\r";
        break;
      case '\n':
        o << "\\n";
        break;
      case '\t':
        o << "\\t";
        break;
      default:
        if (ch < 0x20) {
          static const char hex[] = "0123456789abcdef";
          o << "\\u00" << hex[ch >> 4] << hex[ch & 15];
        } else {
          o << static_cast<char>(ch);
        }
    }
  }
  o << '"';
}

// Writes nothing for an empty FieldRef, which would leave a name without a value in the JSON.
// Callers must pass a field that exists.
void json_value(std::ostream& o, const FieldRef& f) {
  if (auto* i = std::get_if<int*>(&f)) o << **i;
  // Cast to int so that the stream writes the number and not a character with that code.
  if (auto* b = std::get_if<byte*>(&f)) o << static_cast<int>(**b);
  if (auto* s = std::get_if<std::string*>(&f)) json_string(o, vcl::sjis_to_utf8(**s));
}

// Writes the opening brace and the members but leaves the closing brace to the caller; dump_json
// adds it together with what follows.
template <class Table, class Rec>
void json_record(std::ostream& o, const Table& table, Rec& rec) {
  o << '{';
  bool first = true;
  for (const auto& f : table) {
    if (!first) o << ',';
    first = false;
    json_string(o, f.name);
    o << ':';
    json_value(o, f.get(rec));
  }
}

// Where a field lies in the record, to list the fields as tmy declares them.
const void* place(const RecordRef& r) {
  // The order of these tests does not matter, as a RecordRef holds one alternative. The last line
  // takes what is left to be a byte*, and std::get throws if a new alternative is added without a
  // case here.
  if (auto* a = std::get_if<std::span<byte>>(&r)) return a->data();
  if (auto* s = std::get_if<std::string*>(&r)) return *s;
  if (auto* i = std::get_if<int*>(&r)) return *i;
  return std::get<byte*>(r);
}

// The record as tmy declares it, single values first, then the arrays (the
// file's order differs: dekopin before point, job_lv woven with job_exp).
void json_my(std::ostream& o, tmy& my) {
  // Pointers to the rows are sorted, so record_fields itself keeps the file's order.
  std::vector<const RecordField*> rows;
  for (const RecordField& f : record_fields) rows.push_back(&f);
  std::sort(rows.begin(), rows.end(), [&](const RecordField* a, const RecordField* b) {
    // std::less gives a total order over pointers, which the sort needs; the built-in < does not
    // promise one for pointers to separate objects.
    return std::less<const void*>()(place(a->at(my)), place(b->at(my)));
  });
  o << '{';
  bool first = true;
  for (const RecordField* f : rows) {
    FieldRef v = single(f->at(my));
    // Arrays are left for the second pass below.
    if (std::holds_alternative<std::monostate>(v)) continue;
    if (!first) o << ',';
    first = false;
    json_string(o, f->name);
    o << ':';
    json_value(o, v);
  }
  for (const RecordField* f : rows) {
    const RecordRef r = f->at(my);
    auto* a = std::get_if<std::span<byte>>(&r);
    if (!a) continue;
    // The comma is written without a test, which relies on the first pass having written at least
    // one single value. The name goes out unescaped, so it must hold no quote or backslash. As in
    // json_record, the closing brace is the caller's.
    o << ",\"" << f->name << "\":[";
    for (std::size_t i = 0; i < a->size(); ++i) o << (i ? "," : "") << static_cast<int>((*a)[i]);
    o << ']';
  }
}

}  // namespace

// Builds one JSON object on a single line. The helpers for my, d, w and the enemies leave their
// objects open, so the "}" at the start of the pieces between them closes the object before; take
// care to keep the two in step.
std::string dump_json(Game& g) {
  std::ostringstream o;
  o << "{\"my\":";
  json_my(o, g.my);
  o << "},\"d\":";
  json_record(o, d_fields, g.d);
  o << "},\"w\":";
  json_record(o, w_fields, g.w);
  o << "},\"enemy\":[";
  for (int i = 1; i <= 4; ++i) {
    if (i > 1) o << ',';
    json_record(o, enemy_fields, g.enemy[i]);
    o << '}';
  }
  o << "],\"controls\":[";
  bool first = true;
  for (const auto& c : g.form.all()) {
    // Controls that are not showing are left out, so the list depends on the game's current screen
    // and not just on which controls exist.
    if (!vcl::Form::showing(*c)) continue;
    if (!first) o << ',';
    first = false;
    o << "{\"name\":";
    json_string(o, c->name);
    o << ",\"caption\":";
    json_string(o, vcl::sjis_to_utf8(c->caption));
    o << '}';
  }
  o << "],\"focus\":";
  if (const vcl::Control* f = g.form.focus()) {
    json_string(o, f->name);
  } else {
    o << "null";
  }
  o << '}';
  return o.str();
}

// The field's type decides how the value is read: text is converted to Shift-JIS, a number must be
// the whole value and fit. On false nothing has been written, since every test comes before the
// assignment.
bool set_field(Game& g, const std::string& field, const std::string& value) {
  FieldRef f = find_field(g, field);
  if (std::holds_alternative<std::monostate>(f)) return false;
  if (auto* s = std::get_if<std::string*>(&f)) {
    // Text that the conversion cannot give in Shift-JIS is refused whole, and the field keeps its
    // old value.
    std::optional<std::string> sjis = vcl::utf8_to_sjis(value);
    if (!sjis) return false;
    **s = *sjis;
    return true;
  }
  // Read into a type wider than either target, so that the range can be tested before the value is
  // narrowed: 256 for a byte is refused and does not wrap to 0.
  long long v = 0;
  auto [p, err] = std::from_chars(value.data(), value.data() + value.size(), v);
  if (err != std::errc() || p != value.data() + value.size()) return false;
  if (auto* i = std::get_if<int*>(&f)) {
    if (v < INT32_MIN || v > INT32_MAX) return false;
    **i = static_cast<int>(v);
  }
  if (auto* b = std::get_if<byte*>(&f)) {
    if (v < 0 || v > 255) return false;
    **b = static_cast<byte>(v);
  }
  return true;
}

namespace {

// Carries just what is wrong; run_script puts the scenario's name and the line number in front.
struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The whole word must be a number that fits an int: "12a", "" and "+5" throw. "-5" is read, so
// callers with a lower limit test it themselves.
int parse_int(const std::string& s) {
  int v = 0;
  auto [p, err] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (err != std::errc() || p != s.data() + s.size() || s.empty())
    throw ScriptError("not a number: " + s);
  return v;
}

// The keys `key` presses, by the names a script writes (any case).
constexpr struct {
  // In lower case, because key_event lowers the script's word before it compares.
  const char* name;
  vcl::Key key;
} key_names[] = {
    {"tab", vcl::Key::Tab},
    {"space", vcl::Key::Space},
    {"return", vcl::Key::Enter},
    {"enter", vcl::Key::Enter},
    {"escape", vcl::Key::Escape},
    {"esc", vcl::Key::Escape},
    {"y", vcl::Key::Y},
    {"n", vcl::Key::N},
    {"up", vcl::Key::Up},
    {"down", vcl::Key::Down},
    {"left", vcl::Key::Left},
    {"right", vcl::Key::Right},
    {"backspace", vcl::Key::Backspace},
    {"home", vcl::Key::Home},
    {"end", vcl::Key::End},
    {"f11", vcl::Key::F11},
};

// std::tolower is undefined for negative values other than EOF, hence the step through unsigned
// char for bytes of non-ASCII text.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A `key` argument: a key's name, shift+ before it for Shift held.
vcl::InputEvent key_event(const std::string& word) {
  // "Shift+Tab" becomes "shift+tab"; the first six characters turn into the shift flag and "tab"
  // is looked up. The error at the end quotes the word as it was written.
  std::string name = lower(word);
  vcl::InputEvent ev;
  ev.type = vcl::InputEvent::Type::KeyDown;
  if (name.starts_with("shift+")) {
    ev.shift = true;
    name = name.substr(6);
  }
  // The table comes before the rule for F-keys, so "f11" gets its own key while "f5" falls through
  // to Key::Other.
  for (const auto& k : key_names) {
    if (name == k.name) {
      ev.key = k.key;
      return ev;
    }
  }
  // Other F-keys reach the game as keys it does not know, as on the window.
  if (name.size() >= 2 && name[0] == 'f' &&
      name.find_first_not_of("0123456789", 1) == std::string::npos) {
    ev.key = vcl::Key::Other;
    return ev;
  }
  throw ScriptError("unknown key: " + word);
}

// The pad's counterpart of key_event; pad_named ignores case, so nothing is lowered here.
vcl::InputEvent pad_event(const std::string& word) {
  if (const std::optional<vcl::Pad> p = pad_named(word)) {
    vcl::InputEvent ev;
    ev.type = vcl::InputEvent::Type::PadButton;
    ev.pad = *p;
    return ev;
  }
  throw ScriptError("unknown pad button: " + word +
                    " (a b x y back start up down left right lb rb)");
}

// A seed: any 32-bit value, as the clock gives them.
std::uint32_t parse_seed(const std::string& s) {
  // Parsed as unsigned, since parse_int would refuse the upper half of the range. "-1" and
  // 4294967296 throw.
  std::uint32_t v = 0;
  auto [p, err] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (err != std::errc() || p != s.data() + s.size() || s.empty())
    throw ScriptError("not a seed (0 to 4294967295): " + s);
  return v;
}

// Holds one scenario's state from its first line to its last. The header lines only fill in
// settings; game() uses them once, when it builds the game, so they must come before the first
// line that calls it.
class Runner {
 public:
  Runner(std::ostream& out, std::filesystem::path folder = {})
      : out_(out), folder_(std::move(folder)) {}
  // The game goes first, as it may be running in the folder that is removed next. The error code
  // keeps remove_all from throwing out of a destructor.
  ~Runner() {
    h_.reset();
    std::error_code ec;
    if (!replay_dir_.empty()) std::filesystem::remove_all(replay_dir_, ec);
  }

  // Handles one line and throws on the first thing wrong with it. The order of the tests matters:
  // game, the recording's header and seed must work without a game, and everything after them
  // builds one.
  void run_line(const std::string& line) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    if (cmd.empty() || cmd[0] == '#') return;
    // rest keeps the line's own spacing for commands that take a text, while args holds the same
    // part cut into words.
    std::string rest;
    std::getline(in, rest);
    std::size_t start = rest.find_first_not_of(" \t");
    rest = start == std::string::npos ? "" : rest.substr(start);
    std::vector<std::string> args;
    {
      std::istringstream a(rest);
      for (std::string w; a >> w;) args.push_back(w);
    }
    auto need = [&](std::size_t n) {
      if (args.size() != n) throw ScriptError(cmd + " takes " + std::to_string(n) + " argument(s)");
    };

    if (cmd == "game") {
      if (h_) throw ScriptError("game must come before the first action");
      need(1);
      std::error_code ec;
      // With the error code a path that cannot be looked at counts as no folder and gets the
      // script's own message.
      if (!std::filesystem::is_directory(args[0], ec))
        throw ScriptError("game: no such folder: " + args[0]);
      game_dir_ = args[0];
      return;
    }
    // Offered here before the other commands, because replay_line also plays the queued inputs
    // when the line is of another kind. Moving this down would let a command act before the inputs
    // written above it.
    if (replay_line(cmd, args, rest)) return;
    if (cmd == "seed") {
      need(1);
      seed_ = parse_seed(args[0]);
      // Before the game exists the seed is kept for game() to apply; afterwards the running
      // generator is seeded again at once.
      if (h_) h_->g.rng.seed(*seed_);
      return;
    }
    Game& g = game();
    // dump stays allowed after closing, so that a scenario can look at the state the game ended
    // in.
    if (h_->closed && cmd != "dump") throw ScriptError(cmd + ": the window is closed");
    if (cmd == "random") {
      if (args.empty()) throw ScriptError("random takes at least one number");
      for (const auto& a : args) g.rng.queue(parse_int(a));
    } else if (cmd == "click") {
      need(1);
      h_->click(args[0]);
    } else if (cmd == "move" || cmd == "down" || cmd == "up") {
      need(1);
      // At the control's centre, where the hit test looks.
      vcl::Control* c = g.form.find(args[0]);
      // The position is relative to the control: one 81 wide and 20 high gets 40,10. A name the
      // form does not find gives 0,0 and is still passed on.
      const int x = c ? c->width / 2 : 0, y = c ? c->height / 2 : 0;
      if (cmd == "move") h_->move(args[0], x, y);
      if (cmd == "down") h_->down(args[0], x, y);
      if (cmd == "up") h_->up(args[0], x, y);
    } else if (cmd == "key" || cmd == "pad") {
      if (args.empty())
        throw ScriptError(cmd + " takes at least one " + (cmd == "key" ? "key" : "button"));
      // All are checked before any is pressed.
      std::vector<vcl::InputEvent> events;
      for (const auto& a : args) events.push_back(cmd == "key" ? key_event(a) : pad_event(a));
      for (const auto& ev : events) {
        h_->input(ev);
        // A key may close the window; the rest of the line's inputs then have no game to go to.
        if (h_->closed) break;
      }
    } else if (cmd == "pick") {
      if (args.size() < 2) throw ScriptError("pick takes a list box and the text of a line");
      // Cut from rest and not joined from args, so that runs of spaces inside the line's text
      // survive. With two or more words there is a non-blank after the first, so the search below
      // finds one.
      std::string text = rest.substr(rest.find(args[0]) + args[0].size());
      h_->pick(args[0], text.substr(text.find_first_not_of(" \t")));
    } else if (cmd == "controls") {
      need(0);
      // Run before the listing so that labels filled by the first status refresh are not shown
      // empty.
      first_refresh();
      flush();
      print_controls(g);
    } else if (cmd == "repeat") {
      if (args.size() < 2) throw ScriptError("repeat takes a count and a command");
      const int n = parse_int(args[0]);
      if (n < 0 || n > max_repeat)
        throw ScriptError("repeat takes a count from 0 to " + std::to_string(max_repeat));
      // For "repeat 3 key down" rest is "3 key down": what follows the count, without its leading
      // blanks, is the command "key down".
      std::string command = rest.substr(rest.find(args[0]) + args[0].size());
      command = command.substr(command.find_first_not_of(" \t"));
      // One level only: a repeat of repeats would run for ever to no purpose.
      if (command.starts_with("repeat ")) throw ScriptError("repeat cannot repeat a repeat");
      for (int i = 0; i < n; ++i) {
        // Goes through run_line like a line of its own, so a failing pass throws and ends the
        // repeat. The trace is written after each pass and does not pile up until the last.
        run_line(command);
        flush();
      }
    } else if (cmd == "type") {
      if (args.empty()) throw ScriptError("type takes a control and a text");
      std::string text = rest.substr(rest.find(args[0]) + args[0].size());
      // A control without a text is allowed and types the empty string.
      std::size_t s = text.find_first_not_of(" \t");
      h_->type(args[0], s == std::string::npos ? "" : text.substr(s));
    } else if (cmd == "answer") {
      if (args.empty()) throw ScriptError("answer takes yes or no");
      for (const auto& a : args) {
        if (a != "yes" && a != "no") throw ScriptError("answer takes yes or no, not " + a);
        h_->answer(a == "yes");
      }
    } else if (cmd == "wait") {
      need(1);
      int ms = parse_int(args[0]);
      if (ms < 0) throw ScriptError("wait takes milliseconds >= 0");
      h_->wait(ms);
    } else if (cmd == "set") {
      if (args.size() < 2) throw ScriptError("set takes a field and a value");
      std::string value = rest.substr(rest.find(args[0]) + args[0].size());
      value = value.substr(value.find_first_not_of(" \t"));
      if (!set_field(g, args[0], value))
        throw ScriptError("cannot set " + args[0] + " to " + value);
    } else if (cmd == "dump") {
      need(0);
      // Writes the trace of what came before first, so that the dump stands at its place in the
      // output.
      flush();
      out_ << "dump: " << dump_json(g) << '\n';
    } else if (cmd == "close") {
      need(0);
      h_->close();
    } else {
      throw ScriptError("unknown command: " + cmd);
    }
  }

  // One line a showing control, in the order they were built: name,
  // caption and place in the window, and what lies over its centre if
  // anything does.
  void print_controls(Game& g) {
    for (const auto& c : g.form.all()) {
      if (!vcl::Form::showing(*c)) continue;
      const vcl::Rect r = vcl::Form::screen_rect(*c);
      std::string caption = vcl::sjis_to_utf8(c->caption);
      // Keeps a caption of several lines on the control's one line.
      for (char& ch : caption)
        if (ch == '\r' || ch == '\n') ch = ' ';
      out_ << c->name << "  " << caption << "  " << r.x << ',' << r.y << ' ' << r.w << "×" << r.h;
      // What the mouse meets at its centre when that is not the control or
      // one inside it: click, move, down and up would be refused.
      vcl::Control* hit = g.form.hit_test(r.x + r.w / 2, r.y + r.h / 2);
      bool inside = false;
      for (const vcl::Control* p = hit; p && !inside; p = p->parent) inside = p == c.get();
      if (!inside && c.get() != &g.form.root()) out_ << "  (under " << hit->name << ')';
      out_ << '\n';
    }
  }

  // The highest count for one repeat line; 0 is allowed and runs nothing.
  static constexpr int max_repeat = 1000000;

  // The lines of a recording: its header (before the first action) and its
  // timed inputs, queued until a line of another kind or the end of the
  // scenario plays them as the window's loop took them.
  bool replay_line(const std::string& cmd, const std::vector<std::string>& args,
                   const std::string& rest) {
    auto need = [&](std::size_t lo, std::size_t hi) {
      if (args.size() < lo || args.size() > hi)
        throw ScriptError(cmd + " takes " + std::to_string(lo) + " argument(s)");
    };
    // game() reads these settings once, so a header line after the start would change nothing; it
    // is refused instead.
    auto before_start = [&] {
      if (h_) throw ScriptError(cmd + " must come before the first action");
    };
    if (cmd == "recording") {
      before_start();
      need(1, 1);
      clock_seed_ = parse_seed(args[0]);
      window_boxes_ = true;
      return true;
    }
    if (cmd == "content") {
      before_start();
      need(1, 1);
      // Hashes the folder chosen so far, so a game line has to stand before this one to be the
      // folder that is checked.
      const std::string here = content_hash(source_dir());
      if (here != args[0])
        throw ScriptError("the game's content is not the recording's (" + here + " here, " +
                          args[0] + " recorded): not played");
      return true;
    }
    if (cmd == "save") {
      before_start();
      need(1, 2);
      // With a second word the save is the copy beside the scenario; without it, the my.dat of the
      // game's folder.
      std::filesystem::path file =
          args.size() == 2 ? folder_ / args[1] : source_dir() / "dat" / "my.dat";
      if (args.size() == 1 && game_dir_.empty()) file.clear();  // a fresh copy has no save
      const std::string here = file.empty() ? "none" : file_hash(file);
      if (here != args[0])
        throw ScriptError("the save is not the recording's (" + here + " here, " + args[0] +
                          " recorded): not played");
      // Used by game() when no game line was given; with one, the game runs in that folder on the
      // save lying there.
      if (args.size() == 2) save_from_ = file;
      return true;
    }
    if (cmd == "debug" || cmd == "shot") {
      // Both commands concern the game as the recorded inputs left it, so those are played first.
      play_queued();
      Game& g = game();
      if (cmd == "debug") {
        need(0, 0);
        debug_mode(g);  // the developers' panel, as seirei --debug shows it
        return true;
      }
      if (args.empty()) throw ScriptError("shot takes a file");
      first_refresh();
      // The picture the window shows now: the headless frame, unscaled.
      vcl::Bitmap frame;
      // Done by hand because no window draws here; render needs the controls' places to be
      // current.
      g.form.apply_layout();
      vcl::render(g.form, frame);
      if (frame.height() != g.form.view_height) frame.resize(frame.width(), g.form.view_height);
      // The whole rest is the file's name, so it may contain spaces.
      if (!frame.save_png(rest)) throw ScriptError("shot: cannot write " + rest);
      return true;
    }
    if (cmd == "at") {
      if (args.size() < 2) throw ScriptError("at takes a time and an input");
      // Starts the game if need be, which makes h_ usable below and ends the time for header
      // lines.
      game();
      if (h_->closed) throw ScriptError("at: the window is closed");
      const std::uint64_t at = static_cast<std::uint64_t>(parse_int(args[0]));
      // For "at 100 text  a b" rest is "100 text  a b". The search starts at 3, behind the time,
      // so the time's own characters cannot match, and finds "text" at 4.
      std::string what = rest.substr(rest.find(args[1], args[0].size()));
      std::string text = what.substr(args[1].size());
      // Takes off one separator and no more: of "  a b" the text " a b" is left, so a text that
      // begins with a space comes back whole.
      if (!text.empty()) text.erase(0, 1);
      // This changes just the quit handler; the word still goes to parse_event below and is queued
      // for its time like the others.
      if (args[1] == "end") {
        // A signal's quit: the save without the farewell box, as the window makes it.
        h_->g.loop.on_quit = [this] { return save_at_session_end(h_->g, said_); };
      }
      // Queues the input without running the loop; play_queued takes it later, together with its
      // neighbours.
      h_->sys.queue_input(at, parse_event(args[1], {args.begin() + 2, args.end()}, text));
      return true;
    }
    // An answer among the timed inputs must not play them yet: it is handed to the game first, and
    // is there when a queued input opens a box.
    if (cmd != "answer" && cmd != "game" && cmd != "seed") play_queued();
    return false;
  }

  // The status labels read empty until the first status refresh, 10 ms in;
  // the window has run it before the player sees its first frame, so what
  // the player sees is shown after it: the loop runs to it, a millisecond at
  // a time.
  void first_refresh() {
    // form_size is 0 until that refresh has run, so a game already past it waits for nothing. The
    // limit of 100 ms ends the loop if the refresh does not come.
    for (int ms = 0; ms < 100 && h_->g.ui.panel.form_size == 0 && !h_->closed; ++ms) h_->wait(1);
  }

  // The window's loop, turn by turn, until the queued input is taken, with
  // the saves it makes at quiet points.
  void play_queued() {
    // Nothing can be queued without a game, and a closed one is not to be turned again.
    if (!h_ || h_->closed) return;
    Game& g = h_->g;
    // A box waits inside a turn, so the loop's condition below is not tested while it is open.
    // Throwing from the wait is the way out when no input is left to answer the box.
    h_->sys.on_dry_wait = [] {
      throw ScriptError("the input ends while the game waits for it in a box");
    };
    // Input the loop has taken but not yet dealt with counts as well as what is still queued;
    // stopping at an empty queue would leave it undone.
    while (!g.loop.quitting() && (h_->sys.input_queued() || g.loop.holds_input())) {
      g.loop.turn(1000);
      // Between turns, where QuietSave expects to be called. The null stream means that a failed
      // save is not reported.
      quiet_.after_turn(g, nullptr);
    }
    h_->sys.on_dry_wait = nullptr;
    // A quit ends the loop above but does not mark the game closed. Setting closed here makes
    // later commands fail and keeps FormDestroy from running twice.
    if (g.loop.quitting() && !h_->closed) {
      FormDestroy(g);
      h_->closed = true;
    }
  }

  // printed_ remembers how far the trace has been written, so calling this again writes just the
  // new lines.
  void flush() {
    if (!h_) return;
    auto& lines = h_->trace.lines;
    for (; printed_ < lines.size(); ++printed_) out_ << lines[printed_] << '\n';
  }

 private:
  // The folder the hashes are taken from: the one of the game line, or the built game when there
  // was none.
  std::filesystem::path source_dir() const {
    return game_dir_.empty() ? HeadlessGame::built_game_dir() : std::filesystem::path(game_dir_);
  }

  // Builds the game on the first call and returns the same one afterwards. A folder from a game
  // line is used in place, a recording's save gets a folder of its own, and otherwise the game is
  // told to copy the built one.
  Game& game() {
    if (!h_) {
      HeadlessOptions o;
      o.clock_seed = clock_seed_;
      o.window_boxes = window_boxes_;
      if (!game_dir_.empty()) {
        o.use_dir = game_dir_;
      } else if (!save_from_.empty()) {
        // The recording's save goes into a copy of the game folder of our own.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "seirei-replay-XXXXXX").string();
        // mkdtemp writes the name it chose over the X's in pattern, so pattern is the real path
        // afterwards.
        if (!::mkdtemp(pattern.data())) throw ScriptError("cannot make a temporary folder");
        // Set before anything is copied, so the destructor removes the folder even if a copy
        // throws.
        replay_dir_ = pattern;
        copy_game_files(HeadlessGame::built_game_dir(), replay_dir_);
        // copy_file refuses an existing target by default, so this relies on copy_game_files not
        // bringing a my.dat along.
        std::filesystem::copy_file(save_from_, replay_dir_ / "dat" / "my.dat");
        o.use_dir = replay_dir_;
      } else {
        o.copy_from = HeadlessGame::built_game_dir();
      }
      h_ = std::make_unique<HeadlessGame>(o);
      // After construction, so that the scenario's seed replaces whatever state the start-up left
      // in the generator.
      if (seed_) h_->g.rng.seed(*seed_);
    }
    return h_->g;
  }

  std::ostream& out_;
  // Null until the first line that needs a game; the tests for "before the first action" look at
  // this.
  std::unique_ptr<HeadlessGame> h_;
  std::string game_dir_;
  // From a seed line: it seeds the game's generator directly, unlike clock_seed_, which is handed
  // over as the clock's seed.
  std::optional<std::uint32_t> seed_;
  std::size_t printed_ = 0;
  std::filesystem::path folder_;  // the scenario's folder: a recording's save lies beside it
  std::uint32_t clock_seed_ = 1;
  bool window_boxes_ = false;
  // The save to start from, and the temporary folder made for it; replay_dir_ is empty when there
  // is nothing to remove.
  std::filesystem::path save_from_, replay_dir_;
  // Lives as long as the Runner, so the time since the last quiet save carries over from one batch
  // of queued inputs to the next.
  QuietSave quiet_;
  std::ostringstream said_;  // what the session's end says on standard error
};

}  // namespace

// Returns 0 when all lines ran and 2 at the first error, after which no further line is read. The
// game's trace goes to out, the error with its line number to err.
int run_script(std::istream& in, const std::string& script_name, std::ostream& out,
               std::ostream& err) {
  // For "plays/a.txt" the folder is "plays". Standard input has none, so a recording's save is
  // then looked for from the current folder.
  Runner r(out, script_name == "<stdin>" ? std::filesystem::path()
                                         : std::filesystem::path(script_name).parent_path());
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);  // a UTF-8 mark
    // Accepts lines ended by CR LF, whose CR would otherwise become part of the last argument.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    try {
      r.run_line(line);
      r.flush();
    } catch (const std::exception& e) {
      // What the game did before the error is written first, including the part of the failing
      // line that ran.
      r.flush();
      err << script_name << ":" << number << ": " << e.what() << '\n';
      return 2;
    }
  }
  try {
    // Inside its own try because playing can throw as well; such an error carries the number of
    // the last line read.
    r.play_queued();  // inputs of a recording still queued at the end
    r.flush();
  } catch (const std::exception& e) {
    r.flush();
    err << script_name << ":" << number << ": " << e.what() << '\n';
    return 2;
  }
  return 0;
}

// Plays a recording on a copy of the game in a temporary folder. Returns "" when the save left
// behind equals end_save byte for byte, and otherwise a text saying what went wrong.
std::string replay_session(const std::filesystem::path& game_dir, const std::string& recording,
                           const std::string& start_save, const std::string& end_save) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "seirei-replay-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return "cannot make a temporary folder";
  const fs::path dir = pattern;
  // Removes the folder on every way out from here on, an exception included, and without throwing
  // itself.
  struct Gone {
    fs::path dir;
    ~Gone() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } gone{dir};
  copy_game_files(game_dir, dir);
  const fs::path save = dir / "dat" / "my.dat";
  // The unnamed stream closes at the end of the statement, so the save is complete on disk before
  // the game reads it. An empty start_save means that no file is written.
  if (!start_save.empty()) std::ofstream(save, std::ios::binary) << start_save;
  // The game line comes first, so the recording's header is checked against this copy and the game
  // saves into it.
  std::istringstream in("game " + dir.string() + "\n" + recording);
  std::ostringstream out, err;
  if (run_script(in, "recording", out, err) != 0) return "the replay stopped: " + err.str();
  // A missing save reads as empty, so an empty end_save asks for a session that leaves none.
  const std::string left =
      fs::exists(save) ? base::read_regular_file(save, max_save_bytes).bytes : "";
  if (left != end_save) return "the replay left another save";
  return "";
}

}  // namespace seirei

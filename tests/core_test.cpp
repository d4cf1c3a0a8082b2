// The save file, the tables' line rules, the start screen and the window's
// start-up, on the headless game.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>

#include "app/headless_game.h"
#include "app/main_window.h"
#include "app/script.h"
#include "app/user_dirs.h"
#include "core/record_fields.h"
#include "core/save_file.h"
#include "core/tables.h"
#include "test_files.h"
#include "ui/start_screen.h"

namespace seirei {
namespace {

namespace fs = std::filesystem;

using testing_files::read_file;
using testing_files::write_file;

// Counts CR LF pairs, so a lone CR or LF is not counted, nor is a last line without an ending. The
// bound is i + 1 < size() rather than i < size() - 1 because the size is unsigned: on an empty
// text the subtraction would wrap to a huge number.
int count_lines(const std::string& text) {
  int n = 0;
  for (std::size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '\r' && text[i + 1] == '\n') ++n;
  return n;
}

// A record with a distinct value in every saved field.
tmy sample_record() {
  tmy my;
  my.name = sj("天馬ひとみ");
  my.seirei_name = sj("ｾｶﾝﾄﾞ精霊");
  // The loop adds 1001 before each store, so hp gets 994, mp 1995, max_hp 2996 and so on. Since no
  // two ints are equal, two fields that trade places in the file change the text.
  int v = -7;
  for (int* f : {&my.hp,      &my.mp,         &my.max_hp,  &my.max_mp,  &my.seirei,    &my.money,
                 &my.lv,      &my.exp,        &my.star,    &my.jumyou,  &my.luck,      &my.z_sun,
                 &my.z_water, &my.z_ma,       &my.z_ten,   &my.atk,     &my.mag,       &my.def,
                 &my.max_def, &my.max_jumyou, &my.pet_str, &my.pet_wis, &my.pet_life,  &my.pet_love,
                 &my.plant,   &my.speed,      &my.escape,  &my.die,     &my.play_time, &my.point,
                 &my.dekopin, &my.combo})
    *f = v += 1001;
  // These two replace what the loop stored, so a nearly full int and the smallest one also go
  // through the text form. The smallest is spelled as a difference because 2147483648 does not fit
  // an int before the minus sign is applied.
  my.money = 2000000000;
  my.point = -2147483647 - 1;
  // The cast keeps the low eight bits, so the pattern wraps: flag[37] is 259 and is stored as 3.
  // Neighbouring entries still differ, which shows a shift by one place.
  for (std::size_t i = 0; i < my.flag.size(); ++i) my.flag[i] = static_cast<byte>(i * 7);
  for (std::size_t i = 0; i < my.item_flag.size(); ++i) my.item_flag[i] = static_cast<byte>(i + 3);
  for (std::size_t i = 0; i < my.item_got.size(); ++i) my.item_got[i] = static_cast<byte>(i * 3);
  for (int c = 0; c < 100; ++c) {
    // The two arrays run in opposite directions, 1 and 254 at c = 1, and are unequal at every
    // index. Swapping them or weaving them in the wrong order therefore changes the saved text.
    my.job_lv[c] = static_cast<byte>(c);
    my.job_exp[c] = static_cast<byte>(255 - c);
  }
  for (int i = 0; i < 10; ++i) my.extra[i] = static_cast<byte>(i % 2);
  my.pet_name = sj("ジャウ");
  my.bgm_on = 1;
  my.job = 6;
  // Must not be 0: the tests set the loaded record's state to 0 and check it afterwards, which
  // proves something only when the saved record held another value.
  my.state = 3;
  return my;
}

TEST(SaveFile, RoundTripKeepsEveryFieldButTheStatus) {
  tmy saved = sample_record();
  std::string text = save_text(saved);
  EXPECT_EQ(count_lines(text), save_file_lines);
  tmy loaded;
  loaded.state = 0;
  // The text of the loaded record is compared first, then the record itself. The text alone could
  // not show a field that the writer and the reader both leave out; the comparison of the records
  // below does.
  load_save_text(loaded, text);
  EXPECT_EQ(save_text(loaded), text);
  EXPECT_EQ(loaded.state, 0);  // not in the file
  EXPECT_EQ(loaded.name, saved.name);
  EXPECT_EQ(loaded.money, 2000000000);
  // The loaded record has state 0 and the sample has 3, so the states are levelled before the
  // whole records are compared.
  saved.state = 0;
  EXPECT_TRUE(loaded == saved);
}

// Each field of the record has one row of its own: no two rows reach the
// same bytes (a row copied for a new field and not renamed), no two share a
// name (set could never reach the second), every text has its bound, and a
// woven pair is two arrays of one length.
TEST(RecordFields, EachFieldHasOneRowOfItsOwn) {
  tmy my;
  // The bytes one row reaches, half open: end is one past the last byte, so two fields that touch
  // have end equal to the next begin and do not overlap.
  struct Span {
    const char* begin;
    const char* end;
    const char* name;
  };
  std::vector<Span> spans;
  std::set<std::string_view> names;
  for (std::size_t k = 0; k < std::size(record_fields); ++k) {
    const RecordField& f = record_fields[k];
    SCOPED_TRACE(f.name);
    // insert returns false in second when the name is already in the set, which is how a repeated
    // name is caught.
    EXPECT_TRUE(names.insert(f.name).second) << "named twice";
    // Gives a pointer or a span into this very record, in a variant of four kinds. The branches
    // below turn each kind into a start address and a byte count, so that all rows can be compared
    // on one scale.
    const RecordRef at = f.at(my);
    const char* p = nullptr;
    std::size_t n = 0;
    if (auto* t = std::get_if<std::string*>(&at)) {
      // A text counts as its std::string object inside the record, not as its characters, which
      // may live on the heap outside it.
      p = reinterpret_cast<const char*>(*t), n = sizeof(std::string);
      EXPECT_GT(f.max_bytes, 0u) << "a text with no bound";
    } else if (auto* v = std::get_if<int*>(&at)) {
      p = reinterpret_cast<const char*>(*v), n = sizeof(int);
    } else if (auto* b = std::get_if<byte*>(&at)) {
      p = reinterpret_cast<const char*>(*b), n = 1;
    } else {
      // std::get throws if the variant holds something else, so a fifth kind of field could not
      // pass through here unnoticed.
      const auto a = std::get<std::span<byte>>(at);
      p = reinterpret_cast<const char*>(a.data()), n = a.size();
    }
    EXPECT_TRUE(p >= reinterpret_cast<const char*>(&my) &&
                p + n <= reinterpret_cast<const char*>(&my + 1))
        << "outside the record";
    spans.push_back({p, p + n, f.name});
    // A woven row takes the row right after it as its partner. The assertions stop the test before
    // the next row is read past the table's end or a span is taken from a variant that holds none.
    if (f.saved == Saved::woven) {
      ASSERT_LT(k + 1, std::size(record_fields));
      const RecordRef next = record_fields[k + 1].at(my);
      ASSERT_TRUE(std::holds_alternative<std::span<byte>>(at));
      ASSERT_TRUE(std::holds_alternative<std::span<byte>>(next));
      EXPECT_EQ(std::get<std::span<byte>>(at).size(), std::get<std::span<byte>>(next).size());
      // The partner must be a plain saved row. If it were woven too, it would claim the row after
      // it as its own partner.
      EXPECT_EQ(record_fields[k + 1].saved, Saved::yes);
    }
  }
  // std::less gives pointers a total order even where the built-in < promises none. Once the spans
  // are sorted by start, comparing neighbours is enough: if each one ends before the next begins,
  // no two anywhere overlap.
  std::sort(spans.begin(), spans.end(),
            [](const Span& a, const Span& b) { return std::less<>()(a.begin, b.begin); });
  for (std::size_t i = 1; i < spans.size(); ++i)
    EXPECT_LE(spans[i - 1].end, spans[i].begin) << spans[i - 1].name << " and " << spans[i].name;
}

// The whole file the writer makes from the sample record, pinned byte for
// byte: a load and a save through one walk agree with each other even when
// two fields trade places, the committed file does not. A deliberate change
// of the format re-blesses it with SEIREI_UPDATE_GOLDEN=1.
TEST(SaveFile, TheSampleRecordWritesTheGoldenFileAndLoadsBackFromIt) {
  const fs::path golden = fs::path(SEIREI_SOURCE_DIR) / "tests" / "golden" / "my.dat";
  const tmy want = sample_record();
  const std::string text = save_text(want);
  const char* update = std::getenv("SEIREI_UPDATE_GOLDEN");
  // The write comes before the read, so a run that updates the file compares the text with what it
  // has just written. Only a value that starts with 1 triggers it; unset, empty or 0 leaves the
  // file alone.
  if (update && *update == '1') write_file(golden, text);
  const std::string pinned = read_file(golden);
  // A missing file must stop the test here, or the load below would run on an empty text and
  // report a second, misleading failure.
  ASSERT_FALSE(pinned.empty()) << golden << " is missing: run with SEIREI_UPDATE_GOLDEN=1";
  EXPECT_EQ(text, pinned);
  tmy loaded;
  load_save_text(loaded, pinned);
  tmy unsaved = want;
  unsaved.state = 0;  // the status is not in the file
  EXPECT_TRUE(loaded == unsaved) << "the file loads into another record";
}

TEST(SaveFile, LinesAreInTheFileOrder) {
  tmy my;
  my.name = "A";
  my.dekopin = 11;
  my.point = 22;
  my.combo = 33;
  my.flag[300] = 1;
  std::istringstream lines(save_text(my));
  std::vector<std::string> v;
  // getline cuts at the LF and leaves the CR on the end of each line, so the last character is
  // dropped.
  for (std::string l; std::getline(lines, l);) v.push_back(l.substr(0, l.size() - 1));
  // An assertion rather than an expectation, because the fixed indices below would read past the
  // vector if lines were missing.
  ASSERT_EQ(v.size(), 2185u);
  EXPECT_EQ(v[0], "A");
  EXPECT_EQ(v[313], "1");    // line 314: flag[300]
  EXPECT_EQ(v[1971], "11");  // line 1972: dekopin before point
  EXPECT_EQ(v[1972], "22");
  EXPECT_EQ(v[2184], "33");  // line 2185: combo
}

TEST(SaveFile, ALineBreakInATextCannotShiftTheLines) {
  tmy my = sample_record();
  // Written as they stand, these breaks would add lines to the file, and every field after the
  // name would be read from the wrong line. The writer drops the CR and LF characters and keeps
  // the rest.
  my.name = "A\r\nB";
  my.pet_name = "\nC\r";
  std::string text = save_text(my);
  EXPECT_EQ(count_lines(text), save_file_lines);
  tmy back;
  load_save_text(back, text);
  EXPECT_EQ(back.name, "AB");
  EXPECT_EQ(back.pet_name, "C");
  // combo is on the last line, so it comes back right only if nothing before it has moved.
  EXPECT_EQ(back.combo, my.combo);
}

TEST(SaveFile, ByteFieldKeepsTheLowEightBits) {
  std::string text = save_text(tmy{});
  // Line 14 is flag[0].
  std::size_t at = 0;
  for (int i = 0; i < 13; ++i) at = text.find("\r\n", at) + 2;
  text.replace(at, text.find("\r\n", at) - at, "300");
  tmy my;
  load_save_text(my, text);
  // 300 is 256 + 44, and only the 44 fits in the byte. The load neither refuses the value nor caps
  // it at 255.
  EXPECT_EQ(my.flag[0], 44);
}

TEST(SaveFile, ShortFileLeavesTheRestEmpty) {
  // The load starts from a filled record, so the empty and zero fields below show that it resets
  // what the file does not reach instead of leaving the old values.
  tmy my = sample_record();
  load_save_text(my, "X\r\n\r\n5\r\n");
  EXPECT_EQ(my.name, "X");
  EXPECT_EQ(my.seirei_name, "");
  EXPECT_EQ(my.hp, 5);
  EXPECT_EQ(my.mp, 0);
  EXPECT_EQ(my.combo, 0);
}

// One text for the reader and what comes out of it. When error is set, the read after the expected
// numbers must throw, and error_line is the line it names, counted from 1 with skipped lines
// included.
struct LineCase {
  const char* name;
  std::string data;
  std::vector<int> expect;  // numbers read in order
  bool error;
  int error_line;
};

TEST(LineReader, NumberRules) {
  const LineCase cases[] = {
      {"plain", "12\r\n-3\r\n", {12, -3}, false, 0},
      {"blank then words", "12 apples\r\n7\r\n", {12, 7}, false, 0},
      {"leading blanks", "   42\r\n", {42}, false, 0},
      {"empty line skipped", "\r\n\r\n9\r\n4\r\n", {9, 4}, false, 0},
      {"end of file gives 0", "5\r\n", {5, 0, 0}, false, 0},
      {"tab ends", "8\tx\r\n", {8}, false, 0},
      {"letters glued", "12abc\r\n", {}, true, 1},
      {"not a number", "1\r\nfoo\r\n", {1}, true, 2},
      {"too large", "99999999999\r\n", {}, true, 1},
      {"lone LF", "3\n4\n", {3, 4}, false, 0},
      {"blank-only line skipped", "  \r\n\t\r\n6\r\n", {6}, false, 0},
      {"plus sign", "+7\r\n", {7}, false, 0},
      {"two signs", "+-7\r\n", {}, true, 1},
      {"a sign alone", "5\r\n\r\n-\r\n", {5}, true, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LineReader r(c.data, "dat/t.dat");
    std::size_t read = 0;
    try {
      // Reads just the expected numbers. An error case then asks for one more, and the failure
      // after it is reached only when that read does not throw.
      for (; read < c.expect.size(); ++read) EXPECT_EQ(r.number(), c.expect[read]);
      if (c.error) {
        r.number();
        ADD_FAILURE() << "no error";
      }
    } catch (const GameFileError& e) {
      // An exception in a case that expects none lands here as well, and this check turns it into
      // a failure that shows the message.
      EXPECT_TRUE(c.error) << e.what();
      std::string what = e.what();
      EXPECT_NE(what.find("dat/t.dat line " + std::to_string(c.error_line)), std::string::npos)
          << what;
      EXPECT_NE(what.find("not a number"), std::string::npos);
    }
  }
}

TEST(LineReader, TextsAreWholeLinesAndEmptyPastTheEnd) {
  // Unlike number(), text() keeps the blanks around a line and returns an empty line as a value
  // instead of skipping it. The last line counts without a line end, and reading past it gives an
  // empty text or 0 rather than an error.
  LineReader r("  a b \r\n\r\nend", "x");
  EXPECT_EQ(r.text(), "  a b ");
  EXPECT_EQ(r.text(), "");
  EXPECT_EQ(r.text(), "end");
  EXPECT_EQ(r.text(), "");
  EXPECT_EQ(r.number(), 0);
}

TEST(Tables, RecordsAndRowsLandWhereTheyBelong) {
  HeadlessGame h;
  fs::path dat = h.dir() / "dat";
  write_file(dat / "magic_n.dat", "first\r\nsecond\r\n");
  // An item takes four lines: two texts, then two numbers. For Tea the first empty line is the
  // second text. The next one stands where a number is due and is skipped, so type reads 5 from "5
  // extra" and param reads 7.
  write_file(dat / "item.dat", "Cake\r\nsweet\r\n3\r\n20\r\nTea\r\n\r\n\r\n5 extra\r\n7\r\n");
  write_file(dat / "magic.dat", "m0\r\n0\r\n999\r\n2\r\n");
  load_tables(h.g.tab, dat);
  EXPECT_EQ(h.g.tab.magic_n[1], "first");  // row 1 is technique 1
  EXPECT_EQ(h.g.tab.magic_n[2], "second");
  EXPECT_EQ(h.g.tab.item[0].name, "Cake");
  EXPECT_EQ(h.g.tab.item[0].param, 20);
  // An empty line where a number is due is skipped: the values shift.
  EXPECT_EQ(h.g.tab.item[1].name, "Tea");
  EXPECT_EQ(h.g.tab.item[1].type, 5);
  EXPECT_EQ(h.g.tab.item[1].param, 7);
  // The file holds two items; a slot beyond them is filled with empty values, and the short file
  // is not an error.
  EXPECT_EQ(h.g.tab.item[768].name, "");
  EXPECT_EQ(h.g.tab.magic[0].power, 999);
}

TEST(Tables, MissingOrBadTableStopsWithTheErrorBox) {
  HeadlessGame h;
  // A marker: if it is replaced by "fresh", name.dat was read before the load failed at aiko.dat.
  // Tables are filled in place and are not rolled back on an error.
  h.g.tab.names[0] = "old";
  fs::remove(h.dir() / "dat" / "aiko.dat");
  write_file(h.dir() / "dat" / "name.dat", "fresh\r\n");
  EXPECT_THROW(data_load(h.g), GameFileError);
  EXPECT_EQ(h.g.tab.names[0], "fresh");  // read before the error stays

  h.trace.lines.clear();
  h.g.c("start_box").visible = true;
  // Continue needs a save to load; without one it answers with a box about the missing save data,
  // and the broken table would not be what is tested.
  write_file(h.dir() / "dat" / "my.dat", save_text(tmy{}));
  h.click("Button39");  // continue: the error box, and the start screen stays
  EXPECT_TRUE(h.g.c("start_box").visible);
  EXPECT_FALSE(h.g.c("map_box").visible);
  EXPECT_NE(h.modal.last_error.find("dat/aiko.dat"), std::string::npos);
}

TEST(Tables, EachUnreadableTableNamesItself) {
  // spoil damages one file of a fresh game folder. For my.dat it puts a directory in the file's
  // place, because a save that is merely absent loads as an empty record and is no error.
  struct Case {
    const char* file;
    std::function<void(const fs::path&)> spoil;
    const char* error;
  };
  const Case cases[] = {
      {"aiko.dat", [](const fs::path& p) { fs::remove(p); }, "dat/aiko.dat: cannot be opened"},
      {"item.dat", [](const fs::path& p) { fs::remove(p), fs::create_directory(p); },
       "dat/item.dat: cannot be opened"},
      {"magic.dat", [](const fs::path& p) { write_file(p, "m\r\nabout\r\n12x\r\n"); },
       "dat/magic.dat line 3: not a number: 12x"},
      {"my.dat", [](const fs::path& p) { fs::create_directory(p); },
       "dat/my.dat: cannot be opened"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // A new game for each case, so that a file spoiled earlier cannot fail the load before it
    // reaches the one under test.
    HeadlessGame h;
    c.spoil(h.dir() / "dat" / c.file);
    try {
      data_load(h.g);
      ADD_FAILURE() << "no error";
    } catch (const GameFileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
}

// --- the lifecycle ---

class Lifecycle : public ::testing::Test {
 protected:
  // Leaves a save on disk and the game with a blank name and no money. A test that later finds 777
  // or ルナ in the record knows that the values came back from the save, not that they were never
  // cleared.
  void SetUp() override {
    tmy saved = sample_record();
    saved.money = 777;
    saved.name = sj("ルナ");
    write_file(h.dir() / "dat" / "my.dat", save_text(saved));
    data_load(h.g);
    h.g.my.name.clear();
    h.g.my.money = 0;
    // Kept as the bytes on disk, so the tests can tell an untouched file from one that was
    // rewritten with other values.
    saved_text = read_file(h.dir() / "dat" / "my.dat");
  }
  HeadlessGame h;
  std::string saved_text;
};

TEST_F(Lifecycle, StartScreenShowsNoNameAndNoMoneyUntilContinue) {
  EXPECT_TRUE(h.g.c("start_box").visible);
  h.click("Button39");
  EXPECT_EQ(h.g.my.money, 777);
  EXPECT_EQ(h.g.my.name, sj("ルナ"));
  EXPECT_FALSE(h.g.c("start_box").visible);
  EXPECT_TRUE(h.g.c("map_box").visible);
  EXPECT_EQ(h.trace.lines.back(), "bgm: stop");
}

TEST_F(Lifecycle, NewGameAsksAndNoKeepsEverything) {
  // The answer is queued before the click, because the box opens and is answered while the click
  // is being handled.
  h.answer(false);
  h.click("Button1");
  EXPECT_FALSE(h.g.c("name_box").visible);
  EXPECT_EQ(h.trace.lines.back(),
            "box: 本当に初期化しますか？\\r（初期化するとこれまでのデータは消えます） -> no");
}

// The new game sets exactly its list; every other field keeps the loaded value.
TEST_F(Lifecycle, NewGameValuesThenConfirmedName) {
  // Given values a new game would not produce, so that a reset or a field left alone can be seen
  // below. The state must stay 3 through the new game.
  h.g.my.state = 3;
  h.g.w.param_points = 0;
  h.g.w.extra_rate = 80;
  // Copied after the load, so each field not set below keeps its loaded value. hp is one of these:
  // it changes only when the name is confirmed.
  tmy want = h.g.my;
  want.max_hp = 60;
  want.max_mp = 5;
  want.luck = want.z_sun = want.z_water = want.z_ma = want.z_ten = 0;
  want.atk = want.mag = want.def = 0;
  want.jumyou = 130;
  want.lv = 1;
  want.seirei = 15;
  want.seirei_name = sj("天命");
  // The pairs 2c and 2c + 1 for c from 1 to 99 cover 2 to 199; flag[0] and flag[1] keep their
  // loaded values. The single flags set to 1 and 10 must be assigned after these loops, or the
  // loops would clear them again.
  for (int i = 2; i <= 199; ++i) want.flag[i] = 0;  // levels and experiences of 1..99
  want.flag[2] = 1;
  for (int i = 200; i <= 1068; ++i) want.flag[i] = 0;
  want.item_got.fill(0);
  want.item_flag.fill(0);
  want.extra.fill(0);
  want.star = 0;
  want.max_def = 999;
  want.max_jumyou = 150;
  want.exp = 0;
  // The random draw queued before the click supplies this amount.
  want.money = 42;
  want.pet_name.clear();
  want.pet_love = 1;
  want.plant = want.play_time = 0;
  want.bgm_on = 0;
  want.point = want.combo = want.dekopin = 0;
  want.speed = 600;
  want.escape = want.die = 0;
  want.flag[68] = want.flag[70] = 10;
  // Starts at 1: entry 0 of both arrays keeps its loaded value.
  for (int c = 1; c <= 99; ++c) want.job_lv[c] = want.job_exp[c] = 0;
  want.job = 0;
  want.name = sj("天馬ひとみ");

  h.answer(true);
  h.g.rng.queue(42);
  h.click("Button1");
  ASSERT_TRUE(h.g.c("name_box").visible);
  // Comparing the saved texts leaves out the state, which is why it has a check of its own on the
  // next line.
  EXPECT_EQ(save_text(h.g.my), save_text(want));  // every saved field, in one comparison
  EXPECT_EQ(h.g.my.state, 3);
  EXPECT_EQ(h.g.w.param_points, 5);
  EXPECT_EQ(h.g.w.extra_rate, 30);
  EXPECT_EQ(h.trace.lines.back(), "se: ch0 1.wav");

  // An empty name is refused.
  h.g.c("name_e").caption.clear();
  h.click("Button63");
  EXPECT_EQ(h.trace.lines.back(), "box: 名前を入力してください -> OK");
  EXPECT_TRUE(h.g.c("name_box").visible);

  h.type("name_e", "ミオ");
  h.g.rng.queue(29);
  // Queued only now, for the box that asks whether the name is right. The refusal of the empty
  // name above was a plain OK box and used up no answer.
  h.answer(true);
  h.click("Button63");
  EXPECT_EQ(h.g.my.name, sj("ミオ"));
  // Confirming the name fills hp up to the new max_hp of 60, and the queued draw of 29 replaces
  // the 130 in jumyou with 129.
  EXPECT_EQ(h.g.my.hp, 60);
  EXPECT_EQ(h.g.my.jumyou, 129);
  EXPECT_TRUE(h.g.c("map_box").visible);
  EXPECT_FALSE(h.g.c("start_box").visible);
  EXPECT_TRUE(h.g.c("first_b").visible);
  // visible is the control's own flag, while showing also depends on the boxes around it. The flag
  // can thus be set long before the control appears.
  EXPECT_FALSE(vcl::Form::showing(h.g.c("first_b")));  // its box stays hidden
}

TEST_F(Lifecycle, AbandoningRestoresEverySavedValue) {
  h.answer(true);
  h.click("Button1");
  h.click("Button82");
  EXPECT_FALSE(h.g.c("name_box").visible);
  EXPECT_TRUE(h.g.c("start_box").visible);
  // The new game had already overwritten the record in memory, and the money was 0 before that.
  // Matching the whole saved text means that nothing of either is left.
  EXPECT_EQ(save_text(h.g.my), saved_text);
  EXPECT_EQ(h.g.my.name, sj("ルナ"));
}

TEST_F(Lifecycle, ClosingFromTheNameBoxLeavesTheSaveUnchanged) {
  h.answer(true);
  h.click("Button1");
  // The record in memory is a half-made new game at this point. Closing must not write it over the
  // save, though closing during play does save.
  h.close();
  EXPECT_TRUE(h.closed);
  EXPECT_EQ(read_file(h.dir() / "dat" / "my.dat"), saved_text);
}

TEST_F(Lifecycle, ClosingWhilePlayingSavesAndSaysGoodbye) {
  h.click("Button39");
  h.g.my.money = 1234;
  h.close();
  EXPECT_TRUE(h.closed);
  EXPECT_EQ(h.trace.lines.back(), "box: ＡＵＴＯセーブ完了\\r\\rまたね★ -> OK");
  tmy back;
  load_save_text(back, read_file(h.dir() / "dat" / "my.dat"));
  EXPECT_EQ(back.money, 1234);
  EXPECT_EQ(count_lines(read_file(h.dir() / "dat" / "my.dat")), 2185);
}

TEST_F(Lifecycle, AFailedSaveKeepsTheOldFileAndTheWindowOpen) {
  h.click("Button39");
  h.g.my.money = 1;
  fs::path dat = h.dir() / "dat";
  // A directory with the new file's name makes creating that file fail for any user, which
  // removing write permission would not do for root.
  fs::create_directory(dat / "my.dat.new");  // the new file cannot be made (as with a full disk)
  h.close();
  // Closing is called off when the save fails, so the player still has the running game and its
  // unsaved progress.
  EXPECT_FALSE(h.closed);
  EXPECT_EQ(read_file(dat / "my.dat"), saved_text);
  EXPECT_NE(h.trace.lines.back().find("error: dat/my.dat"), std::string::npos);
}

TEST(SaveFile, AMissingSaveLoadsAsAnEmptyRecord) {
  HeadlessGame h;
  ASSERT_FALSE(fs::exists(h.dir() / "dat" / "my.dat"));
  EXPECT_NO_THROW(data_load(h.g));
  EXPECT_EQ(h.g.my.hp, 0);
  EXPECT_EQ(h.g.my.name, "");
  EXPECT_TRUE(h.g.c("start_box").visible);
}

TEST(SaveFile, ASaveInTheUsersFolderIsNamedByItsWholePath) {
  HeadlessGame h;
  const fs::path elsewhere = h.dir() / "home" / "seirei" / "my.dat";
  h.g.save_file = elsewhere;
  fs::create_directories(elsewhere.parent_path());
  write_file(elsewhere, "name\r\nspirit\r\nlots\r\n");             // line 3 should be a number
  // A decoy at the usual place. The message must name the other path, which shows that save_file
  // decides what is read.
  write_file(h.dir() / "dat" / "my.dat", std::string(3000, '1'));  // never read
  try {
    data_load(h.g);
    ADD_FAILURE() << "a bad save loaded";
  } catch (const GameFileError& e) {
    // rfind with position 0 tests only the start of the message, so this means "begins with". The
    // path must come first and in full, not as dat/my.dat.
    EXPECT_EQ(std::string(e.what()).rfind(elsewhere.string() + " line ", 0), 0u) << e.what();
  }
  fs::create_directory(elsewhere.string() + ".new");  // the new file cannot be made
  try {
    data_save(h.g);
    ADD_FAILURE() << "a save that cannot be written was reported written";
  } catch (const GameFileError& e) {
    // The error names the path in the way, not the save it stands beside.
    EXPECT_EQ(std::string(e.what()).rfind(elsewhere.string() + ".new: cannot be written", 0), 0u)
        << e.what();
  }
}

TEST(SaveFile, AWriteFailureLeavesTheOldFileWhole) {
  HeadlessGame h;
  fs::path file = h.dir() / "dat" / "my.dat";
  write_file(file, "old");
  fs::create_directory(h.dir() / "dat" / "my.dat.new");  // the new file cannot be made
  EXPECT_THROW(data_save(h.g), GameFileError);
  EXPECT_EQ(read_file(file), "old");
}

// Runs write over and over in a child killed at a random instant, 40 times;
// check looks at what each kill left.
void kill_mid_write(const std::function<void()>& before, const std::function<void()>& write,
                    const std::function<void(int round)>& check) {
  // A fixed seed repeats the sequence of delays from run to run. The point at which the child dies
  // still varies with the machine's load.
  std::mt19937 rnd(7);
  for (int round = 0; round < 40; ++round) {
    // Runs in the parent before the fork, so each round starts from the same files whatever the
    // last kill left behind.
    before();
    pid_t pid = ::fork();
    // Must stop here on failure: fork returns -1, and kill with -1 would send SIGKILL to every
    // process the user may signal.
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child never leaves this loop, so it cannot return into the test runner or run the
      // destructors of objects it shares with the parent by copy. Only files carry its work back;
      // changes to captured variables stay in the child.
      for (;;) write();
    }
    ::usleep(std::uniform_int_distribution<int>(0, 3000)(rnd));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Runs after waitpid has returned, so the child is gone and cannot change a file while it is
    // being examined.
    check(round);
  }
}

// A save killed at any instant leaves the old file or the new one, whole.
TEST(SaveFile, KilledMidWriteLeavesOldOrNew) {
  HeadlessGame h;
  fs::path file = h.dir() / "dat" / "my.dat";
  tmy a = sample_record(), b = sample_record();
  // The new name is shorter than the sample's, so the two texts differ in length, and the size
  // printed on a failure hints at which one was cut.
  b.name = "NEW";
  std::string old_text = save_text(a), new_text = save_text(b);
  kill_mid_write(
      [&] { write_file(file, old_text); }, [&] { write_file_atomically(file, new_text); },
      [&](int round) {
        std::string now = read_file(file);
        EXPECT_TRUE(now == old_text || now == new_text) << "round " << round << ": " << now.size();
      });
}

// The one-time copy of an old save, killed at any instant, leaves no save or
// the whole copy, never a part; the next start then copies it whole.
TEST(SaveFile, KilledMidCopyLeavesNoSaveOrAWholeOne) {
  HeadlessGame h;
  const fs::path old = h.dir() / "dat" / "my.dat";
  const fs::path save = h.dir() / "home" / "seirei" / "my.dat";
  const std::string old_text = save_text(sample_record());
  write_file(old, old_text);
  // Counts the rounds whose kill left a finished copy. The number depends on timing, so it is
  // recorded with the test result and not checked.
  int whole = 0;
  kill_mid_write([&] { fs::remove(save); },
                 [&] {
                   // carry_old_save is there for a first start, so the child removes the save each
                   // time to make the copy happen again.
                   fs::remove(save);
                   std::ostringstream note;
                   carry_old_save(h.dir(), save, note);
                 },
                 [&](int round) {
                   std::error_code ec;
                   if (fs::exists(save, ec)) {
                     EXPECT_EQ(read_file(save), old_text) << "round " << round;
                     ++whole;
                   }
                   EXPECT_EQ(read_file(old), old_text) << "the old save stays as it was";
                   std::ostringstream note;
                   // Must succeed in both cases, with the save absent or already whole, and
                   // despite whatever a killed copy left in the folder.
                   EXPECT_EQ(carry_old_save(h.dir(), save, note), save) << note.str();
                   EXPECT_EQ(read_file(save), old_text) << "round " << round;
                 });
  RecordProperty("whole_copies_at_the_kill", whole);
}

// While a name is entered, the name box lies over the start buttons.
TEST(StartScreen, TheNameBoxCoversTheStartButtonsUntilAbandoned) {
  HeadlessGame h;
  // Asks the form which control is on top at the centre of the button. A button that is visible
  // but lies under another box gives that other control, so this is false.
  auto clickable = [&](const char* name) {
    vcl::Control& b = h.g.c(name);
    vcl::Rect r = vcl::Form::screen_rect(b);
    return h.g.form.hit_test(r.x + r.w / 2, r.y + r.h / 2) == &b;
  };
  EXPECT_TRUE(clickable("Button39"));
  EXPECT_TRUE(clickable("Button1"));
  h.answer(true);
  h.click("Button1");
  EXPECT_FALSE(clickable("Button39"));
  EXPECT_FALSE(clickable("Button1"));
  EXPECT_TRUE(clickable("Button63"));
  h.click("Button82");
  EXPECT_TRUE(clickable("Button39"));
  EXPECT_TRUE(clickable("Button1"));
}

TEST(StartScreen, NameButtons) {
  HeadlessGame h;
  h.answer(true);
  h.click("Button1");
  h.g.tab.names[5] = sj("ネム");
  // The button takes two draws: the first picks the row of the names table, the second decides
  // whether syllables are built instead.
  h.g.rng.queue(5);
  h.g.rng.queue(0);  // not the 1-in-100 draw
  h.click("Button64");
  EXPECT_EQ(h.g.c("name_e").caption, sj("ネム"));
  h.click("Button65");
  EXPECT_EQ(h.g.c("name_e").caption, sj("天馬ひとみ"));
  // A table row longer than a name is cut to the box's 10 bytes, between characters.
  h.g.tab.names[6] = sj("ながいながいなまえ");
  h.g.rng.queue(6);
  h.g.rng.queue(0);
  h.click("Button64");
  // The row is 9 characters of 2 bytes each, 18 bytes; the first 5 characters fill the 10 bytes
  // exactly.
  EXPECT_EQ(h.g.c("name_e").caption, sj("ながいなが"));
}

TEST(StartScreen, MakeNameBuildsSyllablesForAnEmptyRowOrOneInAHundred) {
  HeadlessGame h;
  h.g.tab.names[3] = sj("ネム");
  struct Case {
    std::vector<int> draws;
    const char* expect;
  };
  // The draws are the row, the 1-in-100 draw and then up to four syllables. With 3 and 1 the row
  // is ignored, and 0, 1, 2, 3 spell アイウエ. Row 4 is empty, so syllables are built although the
  // second draw is 0: 91 and 66 give ﾐｰﾁｬ, 95 and 92 nothing.
  const Case cases[] = {
      {{3, 0}, "ネム"},
      {{3, 1, 0, 1, 2, 3}, "アイウエ"},
      {{4, 0, 91, 66, 95, 92}, "ﾐｰﾁｬ"},  // an empty row; 92..95 add nothing
  };
  for (const auto& c : cases) {
    for (int d : c.draws) h.g.rng.queue(d);
    EXPECT_EQ(make_name(h.g), sj(c.expect));
    // An unused draw would mean that fewer numbers were taken than expected, and it would also be
    // the first one drawn in the next case.
    EXPECT_EQ(h.g.rng.queued(), 0u);
  }
}

// --- start-up ---

// A 24-bit BMP, grey 0x80 or with the grey level grey_of_x(x) in column x.
std::string bmp(int w, int h, int (*grey_of_x)(int) = nullptr) {
  // BMP rows are padded to a multiple of 4 bytes: a width of 1 needs 3 bytes and takes 4, a width
  // of 64 needs 192 and takes no padding.
  int row = (w * 3 + 3) & ~3;
  // 54 is the 14-byte file header plus the 40-byte information header; the pixels start right
  // after them.
  int size = 54 + row * h;
  std::string b(static_cast<std::size_t>(size), '\0');
  // Writes the low n bytes of v from offset at, lowest byte first, as the format requires whatever
  // the machine's own byte order.
  auto put = [&](int at, int v, int n) {
    for (int i = 0; i < n; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  b[0] = 'B';
  b[1] = 'M';
  put(2, size, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, w, 4);
  put(22, h, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  // x counts bytes, so x / 3 is the pixel column, and all three colour bytes get the same grey.
  // The padding keeps the zeros the string was made with. Rows are alike, so their bottom-up order
  // does not matter.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * 3; ++x)
      b[54 + y * row + x] = static_cast<char>(grey_of_x ? grey_of_x(x / 3) : 0x80);
  return b;
}

TEST(StartUp, AMissingPictureEndsOnlyItsGroup) {
  // The process id keeps test runs that go on at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("seirei-pictures-" + std::to_string(::getpid()));
  fs::create_directories(dir / "cg");
  write_blank_tables(dir);
  std::vector<std::string> files = {"map.bmp", "unit19.bmp",  "char-1.bmp",
                                    "jau.bmp", "pic_box.bmp", "title.bmp"};
  // Only number 15 is left out. The later pictures are there on purpose: a loader that skipped the
  // gap and carried on would fill controls that must stay empty.
  for (int k = 13; k <= 18; ++k)
    if (k != 15) files.push_back("boss" + std::to_string(k) + ".bmp");
  for (int k = 26; k <= 31; ++k) files.push_back("em" + std::to_string(k) + ".bmp");
  for (const auto& f : files) write_file(dir / "cg" / f, bmp(64, 64));
  // Figure cell k of f.bmp is grey 10 + 20k.
  write_file(dir / "cg" / "f.bmp", bmp(640, 64, [](int x) { return 10 + 20 * (x / 64); }));
  {
    // The braces end this game before the folder is changed and the second one is started from it.
    HeadlessOptions o;
    o.copy_from = dir;
    HeadlessGame h(o);
    for (int k = 1; k <= 12; ++k)
      EXPECT_FALSE(h.g.c("Image" + std::to_string(k)).picture.empty()) << k;
    for (int k = 1; k <= 10; ++k) {
      byte grey = static_cast<byte>(10 + 20 * (k - 1));
      // Reads column 63, the last of a 64-pixel cell, so a cut that is one column too far right
      // shows the next cell's grey. Image1 must give 10 and Image10 190.
      EXPECT_EQ(h.g.c("Image" + std::to_string(k)).picture.pixel(63, 63),
                (vcl::Color{grey, grey, grey}))
          << "Image" << k << " holds figure cell " << k - 1;
    }
    for (const char* n : {"Image13", "Image16", "pic20", "pic25", "memory26", "end_cg"})
      EXPECT_TRUE(h.g.c(n).picture.empty()) << n;
    for (const char* n : {"cg", "cg_bak", "bak4", "bak5", "jau_cg", "bakmap", "f_bak"})
      EXPECT_FALSE(h.g.c(n).picture.empty()) << n;
    EXPECT_EQ(h.g.c("cg_f").picture.width(), 160);
    EXPECT_EQ(h.g.c("cg_f").picture.pixel(5, 5), (vcl::Color{0, 128, 128}));
  }
  {
    // Without char-1.bmp its group stops there: jau_cg stays empty too.
    fs::remove(dir / "cg" / "char-1.bmp");
    HeadlessOptions o;
    o.copy_from = dir;
    HeadlessGame h(o);
    EXPECT_FALSE(h.g.c("bak4").picture.empty());
    EXPECT_TRUE(h.g.c("bak5").picture.empty());
    EXPECT_TRUE(h.g.c("jau_cg").picture.empty());
    EXPECT_FALSE(h.g.c("bakmap").picture.empty());
  }
  fs::remove_all(dir);
}

TEST(StartUp, WindowTimersAndMusic) {
  HeadlessGame h;
  EXPECT_EQ(h.sys.client_height, 380);
  EXPECT_EQ(h.sys.music, "claping.mid");
  EXPECT_EQ(h.g.w.extra_rate, 30);
  struct T {
    const char* name;
    int interval;
    bool enabled;
  };
  for (const T& t :
       {T{"Timer1", 75, true}, T{"Timer2", 10, true}, T{"Timer3", 50, true}, T{"Timer4", 100, true},
        T{"Timer5", 70000, true}, T{"Timer6", 10, false}, T{"Timer7", 10, true}}) {
    EXPECT_EQ(h.g.timer(t.name).interval, t.interval) << t.name;
    EXPECT_EQ(h.g.timer(t.name).enabled, t.enabled) << t.name;
  }
  h.g.my.play_time = 999998;
  // Timer5 fires twice in 140000 ms, at 70000 and 140000. The first tick brings 999998 to 999999
  // and the second must leave it there.
  h.wait(140000);
  EXPECT_EQ(h.g.my.play_time, 999999);  // counted and capped
  // INT_MAX stands for a save with a value far above the cap: adding 1 to it would overflow a
  // signed int, which is undefined, yet the result must be 999999.
  for (auto [before, after] : {std::pair{0, 1}, {999999, 999999}, {INT_MAX, 999999}}) {
    h.g.my.play_time = before;
    Timer5Timer(h.g);
    EXPECT_EQ(h.g.my.play_time, after) << before;
  }
}

TEST(StartUp, ABadSaveSkipsTheRestOfThePreparation) {
  fs::path dir = fs::temp_directory_path() / ("seirei-badsave-" + std::to_string(::getpid()));
  write_blank_tables(dir);
  write_file(dir / "dat" / "my.dat", "name\r\nspirit\r\nlots\r\n");
  HeadlessOptions o;
  o.use_dir = dir;
  // Start-up runs in the constructor, and the bad save does not make it throw. The error goes to
  // the box, and the game object can be examined afterwards.
  HeadlessGame h(o);
  EXPECT_NE(h.modal.last_error.find("dat/my.dat line 3: not a number: lots"), std::string::npos)
      << h.modal.last_error;
  // A start that runs to its end leaves 380 here and has music playing.
  EXPECT_EQ(h.sys.client_height, 562);  // the height step did not run
  EXPECT_EQ(h.sys.music, "");
  EXPECT_EQ(h.g.my.name, "name");  // not cleared
  fs::remove_all(dir);
}

TEST(Screens, EveryScreenStandsAtItsPlace) {
  HeadlessGame h;
  // One expected screen, its rectangle given as left, top, width and height. Several boxes share a
  // place, such as map_box and spacial_box, so which one the player sees depends on the visible
  // flag.
  struct S {
    const char* name;
    vcl::Rect r;
    const char* caption;
    bool visible;
  };
  const S screens[] = {
      {"start_box", {0, 0, 705, 377}, "STARTER", true},
      {"name_box", {144, 152, 425, 217}, "名前入力", false},
      {"open_box", {0, 0, 711, 385}, "", false},
      {"map_box", {360, 52, 189, 153}, "MAP", false},
      {"spacial_box", {360, 52, 189, 153}, "スペシャル・ダンジョン", false},
      {"w_box", {552, 0, 153, 213}, "こうげき", false},
      {"e_who_box", {552, 0, 153, 213}, "ＷＨＯ", false},
      {"about_box", {552, 216, 153, 121}, "じゅくれんど", true},
      {"item_box", {360, 0, 345, 205}, "アイテム", false},
      {"toy_box", {156, 0, 549, 205}, "おもちゃ屋さん", false},
      {"wat_box", {156, 0, 545, 205}, "MARA-WAT", false},
      {"p_box", {0, 0, 153, 357}, "FRIEND JAU", false},
      {"help_box", {0, 0, 705, 377}, "ＡＶＯＵＴ", false},
      {"GroupBox1", {4, 380, 605, 93}, "ｄｅｂｕｇ　ｓｗｉｃｔｈ", false},
  };
  for (const S& s : screens) {
    const vcl::Control& c = h.g.c(s.name);
    EXPECT_EQ(c.bounds(), s.r) << s.name;
    // The table's captions are in the source file's encoding and pass through sj to match the text
    // held by the controls.
    EXPECT_EQ(c.caption, sj(s.caption)) << s.name;
    EXPECT_EQ(c.visible, s.visible) << s.name;
  }
  EXPECT_EQ(h.g.c("cg").bounds(), (vcl::Rect{157, 4, 200, 200}));
  EXPECT_EQ(h.g.c("name_e").max_length, 10);
}

TEST(Screens, FormMouseMoveClearsThePointedTechniqueOrTheMarker) {
  HeadlessGame h;
  vcl::Control& mark = h.g.c("mark");
  vcl::Control& e2 = h.g.c("e_state2");
  // Each effect starts from a value the handler would change, so both what it does and what it
  // leaves alone can be seen.
  h.g.w.waza_no = 5;
  mark.set_bounds(10, 20, mark.width, mark.height);
  e2.transparent = false;
  h.move("Form1");
  EXPECT_EQ(h.g.w.waza_no, 0);
  EXPECT_EQ(mark.left, 10);  // the marker stays while no target is chosen
  EXPECT_FALSE(e2.transparent);

  // start_box spans the area where e_who_box stands and would lie in the way of the pointer.
  h.g.c("start_box").visible = false;  // the target chooser opens in battle
  h.g.c("e_who_box").visible = true;
  h.g.w.waza_no = 5;
  h.move("e_who_box");
  // With the target chooser open, the move puts away the marker and keeps the technique; with it
  // closed, it is the other way round.
  EXPECT_EQ(h.g.w.waza_no, 5);
  // -100 on both axes takes the marker off the window without touching its visible flag.
  EXPECT_EQ(mark.left, -100);
  EXPECT_EQ(mark.top, -100);
  EXPECT_TRUE(e2.transparent);
}

}  // namespace
}  // namespace seirei

// --- seirei-script ---

namespace seirei {
namespace {

// One scenario for run_script, with the exit status and the output it must give. Faults are
// reported as file:line, where comment and blank lines count too.
struct ScriptCase {
  const char* name;
  const char* scenario;
  int status;
  std::vector<std::string> out;  // lines that must be printed, in this order
  const char* err;               // what standard error must hold ("" = nothing)
};

TEST(Script, RunsScenariosAndStopsAtTheFaultyLine) {
  const ScriptCase cases[] = {
      {"a new game",
       "# comment\n\nanswer yes\nclick Button1\ntype name_e ミオ\nrandom 7\nanswer yes\n"
       "click Button63\nset my.flag[203] 1\nset my.name ルナ ミオ\ndump\n",
       0,
       {"bgm: claping.mid",
        "box: 本当に初期化しますか？\\r（初期化するとこれまでのデータは消えます） -> yes",
        "se: ch0 1.wav", "box: 「ミオ」：いいですか？ -> yes", "bgm: stop"},
       ""},
      {"no answer queued",
       "wait 10\nclick Button1\n",
       2,
       {"box: 本当に初期化しますか？\\r（初期化するとこれまでのデータは消えます） -> (no answer)"},
       "t.txt:2: a Yes/No box came with no answer queued"},
      {"unknown command", "wait 10\n\nfrob x\n", 2, {}, "t.txt:3: unknown command: frob"},
      {"a UTF-8 mark and CR LF",
       "\xEF\xBB\xBFwait 10\r\nclick Button39\r\n",
       0,
       {"box: セーブデータがありません -> OK"},
       ""},
      {"unknown control", "click Button999\n", 2, {}, "t.txt:1: no control named Button999"},
      {"hidden control", "click Button63\n", 2, {}, "t.txt:1: Button63 is not showing"},
      {"random at its bound",
       "random 100\nanswer yes\nclick Button1\n",
       2,
       {},
       "t.txt:3: queued random 100 is not below 100"},
      {"unknown field", "set my.nothing 1\n", 2, {}, "t.txt:1: cannot set my.nothing"},
      {"byte out of range", "set my.flag[0] 256\n", 2, {}, "t.txt:1: cannot set my.flag[0]"},
      {"after the window closed",
       "answer yes\nclick Button1\ntype name_e ミオ\nanswer yes\nclick Button63\nclose\ndump\n"
       "click map_box\n",
       2,
       {"box: ＡＵＴＯセーブ完了\\r\\rまたね★ -> OK"},
       "t.txt:8: click: the window is closed"},
      {"no such game folder", "game /nonexistent/seirei\n", 2, {}, "t.txt:1: game: no such folder"},
  };
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.scenario);
    std::ostringstream out, err;
    EXPECT_EQ(run_script(in, "t.txt", out, err), c.status);
    std::string printed = out.str();
    std::size_t at = 0;
    for (const std::string& line : c.out) {
      // Searching from the end of the last match enforces the order, while other lines may stand
      // in between. The added newline makes the expected text reach the end of a printed line.
      std::size_t found = printed.find(line + "\n", at);
      EXPECT_NE(found, std::string::npos) << line << "\n--- printed:\n" << printed;
      // After a miss the position stays where it was, so the remaining lines are still looked for
      // and reported on their own.
      if (found != std::string::npos) at = found + line.size();
    }
    // An empty err is a check too: standard error must then hold nothing at all.
    if (*c.err)
      EXPECT_NE(err.str().find(c.err), std::string::npos) << err.str();
    else
      EXPECT_EQ(err.str(), "");
  }
}

TEST(Script, DumpIsOneObjectWithTheRecordsAndTheShowingControls) {
  std::istringstream in("set my.money 500\nset enemy[2].hp 7\nset my.name ミオ\ndump\n");
  std::ostringstream out, err;
  ASSERT_EQ(run_script(in, "t", out, err), 0) << err.str();
  std::string s = out.str();
  std::size_t at = s.find("dump: {\"my\":{\"name\":\"ミオ\"");
  // Must stop here when the dump is absent, because substr would throw on npos.
  ASSERT_NE(at, std::string::npos) << s;
  std::string dump = s.substr(at);
  EXPECT_NE(dump.find("\"money\":500"), std::string::npos);
  // The record's fields as tmy lists them, not in the file's order.
  EXPECT_LT(dump.find("\"point\":"), dump.find("\"dekopin\":"));
  // The dump shows the state although the save file leaves it out.
  EXPECT_LT(dump.find("\"state\":"), dump.find("\"flag\":["));
  EXPECT_NE(dump.find("\"enemy\":[{"), std::string::npos);
  EXPECT_NE(dump.find("{\"name\":\"Button39\",\"caption\":\"コンティニュー\"}"), std::string::npos);
  EXPECT_EQ(dump.find("\"name\":\"Button63\""), std::string::npos);  // not showing
  // Slot 2 is the second of the four.
  std::size_t e = dump.find("\"enemy\":[");
  // The first "},{" after the start of the list is the border between slots 1 and 2. A match in
  // slot 1 would make the search from e stop before the search from second.
  std::size_t second = dump.find("},{", e);
  EXPECT_EQ(dump.find("\"hp\":7", second), dump.find("\"hp\":7", e));
}

}  // namespace
}  // namespace seirei

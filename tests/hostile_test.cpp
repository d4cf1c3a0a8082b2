// Files a player did not make: pictures whose headers lie, FIFOs and devices
// where a save or table should be, overlong lines, a save with odd
// permissions or a leftover of a killed save.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/headless_game.h"
#include "app/main_window.h"
#include "base/bitmap.h"
#include "core/save_file.h"
#include "core/tables.h"
#include "test_files.h"

namespace seirei {
namespace {

namespace fs = std::filesystem;

using testing_files::read_file;
using testing_files::write_file;

// Writes v as n bytes, lowest byte first, over bytes that must already be there. A negative value
// comes out in two's complement: -4 in four bytes is FC FF FF FF.
void put(std::string& b, std::size_t at, long long v, int n) {
  for (int i = 0; i < n; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A BMP file: the headers as they are given, then data_bytes of pixels.
struct BmpHeader {
  int width = 4, height = 4, bits = 24, compression = 0, info_size = 40, colors_used = 0;
  long long pixels_at = -1;   // -1: right after the headers and the colour table
  long long data_bytes = -1;  // -1: exactly the rows the header claims
};

std::string bmp(const BmpHeader& h) {
  // A table entry takes 4 bytes, and a count of 0 stands for the full table: 1 << 8 entries, or
  // 1024 bytes, at 8 bits. Above 8 bits there is no table.
  const long long table = h.bits <= 8 ? 4LL * (h.colors_used ? h.colors_used : 1 << h.bits) : 0;
  const long long at = h.pixels_at >= 0 ? h.pixels_at : 14 + h.info_size + table;
  // Rows are padded to a multiple of 4 bytes. Width 4 at 24 bits is 96 bits, so (96 + 31) / 32 * 4
  // gives 12 bytes, and four rows take 48.
  const long long stride = (static_cast<long long>(h.width) * h.bits + 31) / 32 * 4;
  // A negative height means rows stored from the top down, so the row count is its absolute value.
  // Widening before the negation keeps even INT_MIN from overflowing.
  const long long rows = h.height < 0 ? -static_cast<long long>(h.height) : h.height;
  // A negative width makes the product negative, and the maximum with 0 keeps the string's size
  // valid for such a header.
  const long long data = h.data_bytes >= 0 ? h.data_bytes : std::max(0LL, stride * rows);
  std::string b(static_cast<std::size_t>(14 + h.info_size + table + data), '\x40');
  b[0] = 'B';
  b[1] = 'M';
  put(b, 2, static_cast<long long>(b.size()), 4);
  put(b, 6, 0, 4);
  put(b, 10, at, 4);
  put(b, 14, h.info_size, 4);
  put(b, 18, h.width, 4);
  put(b, 22, h.height, 4);
  put(b, 26, 1, 2);
  put(b, 28, h.bits, 2);
  put(b, 30, h.compression, 4);
  // Clears four fields at once, the colour count at 46 among them, so that count must be written
  // after the loop. This at hides the pixel offset of the same name, which is already written.
  for (int at = 34; at < 50; at += 4) put(b, at, 0, 4);
  put(b, 46, h.colors_used, 4);
  put(b, 50, 0, 4);
  return b;
}

// The picture of the report: 17 x 419 430 413 pixels at 1 bit, 62 bytes.
std::string huge_claim() {
  // The size comes from 14 + 40 + 2 * 4 = 62 bytes with no pixels behind them. The claimed rows
  // would take 4 bytes each, about 1.7 GB in all.
  BmpHeader h;
  h.width = 17;
  h.height = 419430413;
  h.bits = 1;
  h.colors_used = 2;
  h.data_bytes = 0;
  return bmp(h);
}

TEST(HostilePictures, OnlyHeadersThatTheFileBacksAreLoaded) {
  struct Case {
    const char* what;
    std::string bytes;
    bool loads;
  };
  // Starts from the plain 4 x 4 header and changes only what the case names, so a refusal can be
  // traced to that change.
  auto with = [](std::function<void(BmpHeader&)> f) {
    BmpHeader h;
    f(h);
    return bmp(h);
  };
  // Limits are tried from both sides: a width of 4096 loads and 4097 does not, and 47 bytes of
  // pixels are one short of the 48 that the plain header needs.
  const Case cases[] = {
      {"plain 24 bits", bmp({}), true},
      {"top-down rows", with([](BmpHeader& h) { h.height = -4; }), true},
      {"8 bits with a colour table", with([](BmpHeader& h) { h.bits = 8; }), true},
      {"32 bits", with([](BmpHeader& h) { h.bits = 32; }), true},
      {"a longer info header", with([](BmpHeader& h) { h.info_size = 124; }), true},
      {"the largest side", with([](BmpHeader& h) { h.width = 4096, h.height = 1; }), true},
      {"the report's 62 bytes", huge_claim(), false},
      {"rows missing", with([](BmpHeader& h) { h.data_bytes = 47; }), false},
      {"too wide", with([](BmpHeader& h) { h.width = 4097, h.height = 1; }), false},
      {"too tall upside down", with([](BmpHeader& h) { h.height = -4097, h.width = 1; }), false},
      {"no width", with([](BmpHeader& h) { h.width = 0; }), false},
      {"negative width", with([](BmpHeader& h) { h.width = -4; }), false},
      {"run-length coded", with([](BmpHeader& h) { h.bits = 8, h.compression = 1; }), false},
      {"1 bit", with([](BmpHeader& h) { h.bits = 1; }), false},
      {"16 bits", with([](BmpHeader& h) { h.bits = 16; }), false},
      {"pixels past the end", with([](BmpHeader& h) { h.pixels_at = 1 << 30; }), false},
      {"pixels inside the header", with([](BmpHeader& h) { h.pixels_at = 20; }), false},
      {"colour table too long", with([](BmpHeader& h) { h.bits = 8, h.colors_used = 257; }), false},
      {"cut in the header", bmp({}).substr(0, 40), false},
      {"not a BMP", std::string(200, 'x'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The check alone and the loader must give the same verdict, since the loader is expected to
    // refuse whatever the check refuses.
    EXPECT_EQ(base::bmp_acceptable(c.bytes), c.loads);
    // Begins with a 2 x 2 picture, so that a refused load can be told from one that emptied or
    // replaced it.
    base::Bitmap pic(2, 2);
    EXPECT_EQ(pic.load_bmp_bytes(c.bytes), c.loads);
    if (!c.loads) {
      EXPECT_EQ(pic.width(), 2);  // a refused picture leaves the bitmap as it was
    }
  }
}

// Runs f in a child process: true when it ended (with status 0) within the time.
bool finishes_within(std::chrono::milliseconds limit, const std::function<bool()>& f) {
  // f runs in a child because a blocked read could not be stopped from within the test itself. The
  // child leaves through _exit, which skips the exit handlers and destructors it inherited, so it
  // cannot clean up what the parent still uses.
  pid_t pid = ::fork();
  if (pid == 0) _exit(f() ? 0 : 1);
  const auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  // Asks every 10 ms without blocking, since a plain wait would hang together with the child.
  while (std::chrono::steady_clock::now() < end) {
    if (::waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    ::usleep(10000);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  // The child was killed and then waited for, so neither a running process nor a zombie is left
  // behind.
  return false;
}

TEST(HostilePictures, SpecialFilesAreMissingPictures) {
  HeadlessOptions o;
  o.run_form_create = false;
  HeadlessGame h(o);
  // Opening a FIFO for reading normally blocks until a writer comes, and /dev/zero never reaches
  // an end. A loader that treats them as plain files would hang or read without limit.
  const fs::path fifo = h.dir() / "cg" / "fifo.bmp", zero = h.dir() / "cg" / "zero.bmp";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", zero);
  EXPECT_TRUE(finishes_within(std::chrono::seconds(10), [&] {
    base::Bitmap a, b, c;
    return !a.load_bmp(fifo) && !b.load_bmp(zero) && !c.load_bmp(h.dir() / "cg");
  }));
}

TEST(HostilePictures, TheStartUpTreatsARefusedPictureAsMissing) {
  HeadlessOptions o;
  o.copy_from = HeadlessGame::built_game_dir();
  // The start-up is held back so that the bad pictures are in place before FormCreate loads them.
  o.run_form_create = false;
  HeadlessGame h(o);
  write_file(h.dir() / "cg" / "unit19.bmp", huge_claim());
  ::unlink((h.dir() / "cg" / "title.bmp").c_str());
  // mkfifo fails on a path that exists, so the real title picture is removed first.
  ASSERT_EQ(::mkfifo((h.dir() / "cg" / "title.bmp").c_str(), 0644), 0);
  FormCreate(h.g);
  EXPECT_EQ(h.modal.boxes, 0);          // silently
  EXPECT_EQ(h.sys.client_height, 380);  // the preparation ran to its end
  // unit19.bmp opens its group: the rest of that group stays empty too.
  for (const char* n : {"bak", "bak4", "bak5", "jau_cg", "Image1", "end_cg"})
    EXPECT_TRUE(h.g.c(n).picture.empty()) << n;
  for (const char* n : {"cg", "bakmap", "f_bak", "cg_f"})
    EXPECT_FALSE(h.g.c(n).picture.empty()) << n;
}

TEST(HostilePictures, PicturesFromOneFileAreCopiesOfItsOwn) {
  HeadlessOptions o;
  o.copy_from = HeadlessGame::built_game_dir();
  HeadlessGame h(o);
  base::Bitmap& a = h.g.c("bak").picture;
  base::Bitmap& b = h.g.c("bak2").picture;
  ASSERT_FALSE(a.empty());
  // Both pictures start out alike at this pixel, so the difference after the write can only come
  // from the write.
  ASSERT_EQ(a.pixel(3, 3), b.pixel(3, 3));
  a.set_pixel(3, 3, {1, 2, 3});
  EXPECT_NE(b.pixel(3, 3), (base::Color{1, 2, 3}));
}

// --- saves and tables that are no regular files ---

class HostileFiles : public ::testing::Test {
 protected:
  HostileFiles() : h(options()) {}
  // Static because the constructor calls it while h, the member it configures, does not exist yet.
  static HeadlessOptions options() {
    HeadlessOptions o;
    o.run_form_create = false;
    return o;
  }
  fs::path dat(std::string_view f) { return h.dir() / "dat" / f; }
  // data_load in a child: its error text, or "" when it loaded; "hung" when it did not end.
  std::string load_error() {
    // The child has its own copy of the memory, so the text of its error can reach the test only
    // through a pipe.
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    // Loading in the child also leaves the parent's record and tables untouched, so each call
    // starts from the same game.
    bool ended = finishes_within(std::chrono::seconds(10), [&] {
      ::close(fds[0]);
      std::string what;
      try {
        data_load(h.g);
      } catch (const GameFileError& e) {
        what = e.what();
      }
      // The parent reads only after the child has ended, so the text must fit into the pipe's
      // buffer, which these short messages do.
      return ::write(fds[1], what.data(), what.size()) == static_cast<ssize_t>(what.size());
    });
    ::close(fds[1]);
    std::string out;
    char buf[512];
    // The read ends with 0 once the data is drained, because the parent's own write end was closed
    // above. With that end open it would wait forever.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, n);
    ::close(fds[0]);
    // A child that crashed or ended with another status is also reported as hung, not only one
    // that ran out of time.
    return ended ? out : "hung";
  }
  HeadlessGame h;
};

TEST_F(HostileFiles, AFifoOrADeviceIsRefusedWithoutBlocking) {
  struct Case {
    const char* file;
    std::function<void(const fs::path&)> make;
    const char* error;
  };
  // The old file goes first, because neither a FIFO nor a symlink can be created over an existing
  // name.
  auto fifo = [](const fs::path& p) { ::unlink(p.c_str()), ::mkfifo(p.c_str(), 0644); };
  auto zero = [](const fs::path& p) { ::unlink(p.c_str()), fs::create_symlink("/dev/zero", p); };
  const Case cases[] = {
      {"my.dat", fifo, "dat/my.dat: cannot be opened (not a regular file)"},
      {"my.dat", zero, "dat/my.dat: cannot be opened (not a regular file)"},
      {"item.dat", fifo, "dat/item.dat: cannot be opened (not a regular file)"},
      {"open.dat", zero, "dat/open.dat: cannot be opened (not a regular file)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.error);
    c.make(dat(c.file));
    EXPECT_EQ(load_error(), c.error);
    ::unlink(dat(c.file).c_str());
    // An empty regular file takes the place of the special one, so the next case can fail only
    // through its own file.
    write_file(dat(c.file), "");
  }
}

TEST_F(HostileFiles, FilesLargerThanTheGameWritesAreErrors) {
  // One byte over the limit is enough for a refusal. The size is what the message names, not the
  // content.
  write_file(dat("my.dat"), std::string(max_save_bytes + 1, '1'));
  EXPECT_EQ(load_error(), "dat/my.dat: cannot be read (larger than 16384 bytes)");
  // Emptied again, so that the next error can only come from the table.
  write_file(dat("my.dat"), "");
  write_file(dat("magic.dat"), std::string(max_table_file_bytes + 1, '\n'));
  EXPECT_EQ(load_error(), "dat/magic.dat: cannot be read (larger than 1048576 bytes)");
  write_file(dat("magic.dat"), "");
  // The largest save the game can write loads.
  tmy my;
  my.name.assign(max_name_bytes, 'n');
  my.seirei_name.assign(max_saved_text_bytes, 's');
  my.pet_name.assign(max_saved_text_bytes, 'p');
  // INT_MIN is the longest an int gets in decimal, 11 characters with its sign. Together with
  // texts at their full length and three-digit flags it makes the save as large as these fields
  // allow.
  for (int* v : {&my.hp, &my.money, &my.exp, &my.combo, &my.point, &my.dekopin, &my.play_time})
    *v = INT_MIN;
  my.flag.fill(255);
  my.item_got.fill(255);
  const std::string text = save_text(my);
  EXPECT_LE(text.size(), max_save_bytes);
  write_file(dat("my.dat"), text);
  EXPECT_EQ(load_error(), "");
}

TEST_F(HostileFiles, AnOverlongSaveAtStartUpIsAnErrorBoxNotALoad) {
  // 50 << 20 is 52 428 800 bytes. The file is written before FormCreate, which this fixture holds
  // back for that purpose.
  write_file(dat("my.dat"), std::string(50 << 20, 'x'));
  FormCreate(h.g);
  EXPECT_EQ(h.modal.last_error, "dat/my.dat: cannot be read (larger than 16384 bytes)");
  // The name stays empty, so nothing of the refused file reached the record.
  EXPECT_TRUE(h.g.my.name.empty());
}

TEST(HostileSave, TextsAreCutToWhatTheGameCanWrite) {
  const std::string full = sj("あいうえおか");     // 12 bytes
  // A plain cut at 10 bytes would keep the first half of the last character. The cut steps back to
  // 9 bytes instead: the letter and four full characters.
  const std::string odd = "a" + sj("いうえおか");  // 11 bytes: the 10th is a lead byte
  struct Case {
    const char* what;
    std::string name, seirei_name, pet_name;
    std::string want_name, want_seirei, want_pet;
  };
  // With a limit of 256 bytes, the last byte allowed would be the lead byte of the first
  // full-width character, so only the 255 letters remain. The pet's 300 single-byte letters are
  // cut to exactly 256.
  const std::string long_text = std::string(255, 'x') + sj("精霊");  // 259 bytes
  const Case cases[] = {
      {"fits", sj("天馬ひとみ"), sj("天命"), "", sj("天馬ひとみ"), sj("天命"), ""},
      {"full-width cut", full, "", "", sj("あいうえお"), "", ""},
      {"never half a character", odd, "", "", "a" + sj("いうえお"), "", ""},
      {"long spirit and pet", "", long_text, std::string(300, 'p'), "", std::string(255, 'x'),
       std::string(256, 'p')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tmy my;
    my.name = c.name;
    my.seirei_name = c.seirei_name;
    my.pet_name = c.pet_name;
    my.combo = 12345;
    tmy back;
    // The record goes through a whole save and load, so the test sees what a player would get back
    // and not only how the text was cut.
    load_save_text(back, save_text(my));
    EXPECT_EQ(back.name, c.want_name);
    EXPECT_EQ(back.seirei_name, c.want_seirei);
    EXPECT_EQ(back.pet_name, c.want_pet);
    EXPECT_EQ(back.combo, 12345);  // every later line still in its place
  }
}

TEST(HostileSave, ErrorsQuoteAShortReadableWord) {
  struct Case {
    const char* what;
    std::string data;
    std::string error;
  };
  // Long words are quoted up to a limit and end in an ellipsis, and bytes that form no readable
  // character appear as \x and two hex digits. Some literals are split after such an escape,
  // because C++ would otherwise take the digit that follows into it.
  const Case cases[] = {
      {"a 100 000-digit number", std::string(100000, '7') + "\r\n",
       "dat/t.dat line 1: not a number: " + std::string(40, '7') + sj("…")},
      {"a lone lead byte", "\x81\r\n", "dat/t.dat line 1: not a number: \\x81"},
      {"a lead byte before a digit",
       "\x81"
       "9\r\n",
       "dat/t.dat line 1: not a number: \\x819"},
      {"bytes of no character", "\xfd\xfe\xff\r\n",
       "dat/t.dat line 1: not a number: \\xfd\\xfe\\xff"},
      {"a control character first",
       "\x01"
       "5\r\n",
       "dat/t.dat line 1: not a number: \\x015"},
      {"words kept whole", "12" + sj("精霊") + "\r\n",
       "dat/t.dat line 1: not a number: 12" + sj("精霊")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LineReader r(c.data, "dat/t.dat");
    try {
      r.number();
      // Reached only when nothing was thrown. Without it a line accepted as a number would pass
      // unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const GameFileError& e) {
      EXPECT_EQ(e.what(), c.error);
    }
  }
  // A full-width word is cut between characters, never inside one.
  std::string wide;
  for (int i = 0; i < 30; ++i) wide += sj("精");
  // The digit and 19 characters make 39 bytes, still under 40, so a 20th character goes in whole.
  // The quote then has 41 bytes before the ellipsis.
  EXPECT_EQ(quote_word("1" + wide), "1" + wide.substr(0, 40) + sj("…"));
}

TEST(HostileTables, AnOverlongTextLineNamesItsFileAndLine) {
  LineReader r("ok\r\n" + std::string(max_table_text_bytes, 'a') + "\r\n" +
                   std::string(max_table_text_bytes + 1, 'b') + "\r\n",
               "dat/name.dat");
  EXPECT_EQ(r.text(), "ok");
  EXPECT_EQ(r.text().size(), max_table_text_bytes);
  try {
    r.text();
    ADD_FAILURE() << "no error";
  } catch (const GameFileError& e) {
    // The number is 3 because two lines were read before the failing one. The quote shows 40 of
    // the 257 letters.
    EXPECT_EQ(std::string(e.what()),
              "dat/name.dat line 3: longer than 256 bytes: " + std::string(40, 'b') + sj("…"));
  }
}

// --- saving ---

class HostileSaving : public ::testing::Test {
 protected:
  HeadlessGame h;
  fs::path save() { return h.dir() / "dat" / "my.dat"; }
  // The name a save is written under before it is renamed to my.dat.
  fs::path fresh() { return h.dir() / "dat" / "my.dat.new"; }
  mode_t mode_of(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    // The mask drops the file type and keeps the permission bits, so the result can be compared
    // with a plain octal mode.
    return st.st_mode & 07777;
  }
};

TEST_F(HostileSaving, TheSaveKeepsItsPermissions) {
  // With this mask a file created as 0644 would end up as 0600, so the test notices if the mode is
  // left to the mask. The mask belongs to the whole process and is put back at the end.
  const mode_t old_mask = ::umask(0077);  // a first save is 0644 whatever the mask
  ASSERT_FALSE(fs::exists(save()));
  data_save(h.g);
  EXPECT_EQ(mode_of(save()), 0644);
  for (mode_t m : {0600, 0640, 0604}) {
    ::chmod(save().c_str(), m);
    // Saving again replaces the file, so the mode has to be carried over from the old one: 0600
    // must not become 0644.
    data_save(h.g);
    EXPECT_EQ(mode_of(save()), m) << std::oct << m;
  }
  ::umask(old_mask);
}

TEST_F(HostileSaving, AStaleNewFileIsReplacedAndNeverRead) {
  // What a save killed before its rename leaves: never loaded.
  h.g.my.name = "saved";
  // A complete and valid save, so if the leftover were read it would load without an error and the
  // name would give it away.
  write_file(fresh(), save_text(h.g.my));
  h.g.my.name = "now";
  data_load(h.g);
  EXPECT_EQ(h.g.my.name, "");  // no my.dat: an empty record, not the leftover
  // A leftover of another mode, or a link to a file of the player's, goes
  // before the save writes its own.
  ::chmod(fresh().c_str(), 0666);
  h.g.my.name = "first";
  data_save(h.g);
  EXPECT_FALSE(fs::exists(fresh()));
  // 0644 and not 0666: the leftover was replaced, since writing into it would have kept its mode.
  EXPECT_EQ(mode_of(save()), 0644);
  const fs::path other = h.dir() / "letter.txt";
  write_file(other, "keep me");
  // Opening the new file through this link would overwrite the letter, so the link itself has to
  // be removed before the save is written.
  fs::create_symlink(other, fresh());
  h.g.my.name = "second";
  data_save(h.g);
  EXPECT_EQ(read_file(other), "keep me");
  // symlink_status looks at the link and not at its target, so a link left behind would be noticed
  // even if it pointed nowhere.
  EXPECT_FALSE(fs::exists(fs::symlink_status(fresh())));
  tmy back;
  // Reading the file back shows that the save reached my.dat itself and is complete enough to
  // load.
  load_save_text(back, read_file(save()));
  EXPECT_EQ(back.name, "second");
}

}  // namespace
}  // namespace seirei

// Nothing lost, whatever happens around the save: the one-time copy on a
// full disk, two games on one save, a text hook whose reader went away, a
// save holding a terminal's escape sequence, a save through a link, a
// screenshot on a full disk.
#include "app/session.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ext/stdio_filebuf.h>
#include <functional>
#include <memory>
#include <sstream>

#include "app/headless_game.h"
#include "app/main_window.h"
#include "app/recording.h"
#include "app/texthook.h"
#include "app/user_dirs.h"
#include "base/bitmap.h"
#include "base/modal.h"
#include "core/save_file.h"
#include "test_files.h"

namespace seirei {
namespace {

namespace fs = std::filesystem;
using testing_files::read_file;
using testing_files::write_file;

using testing_files::TempDir;

// Runs body in a child process; its exit status (a signal shows as 128 + n).
int in_child(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs body in a child with a tmpfs of `bytes` at dir, in a mount namespace of
// its own. 77: cannot (not root).
int on_small_disk(const fs::path& dir, std::size_t bytes, const std::function<int()>& body) {
  return in_child([&] {
    if (::unshare(CLONE_NEWNS) != 0) return 77;
    ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    const std::string size = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, size.c_str()) != 0) return 77;
    return body();
  });
}

TEST(OneTimeCopy, AFullDiskLeavesNoPartialSaveAndTheOldOneIsPlayed) {
  TempDir t;
  const fs::path game = t.path / "game", disk = t.path / "disk";
  fs::create_directories(game / "dat");
  fs::create_directories(disk);
  // A save of about 12 KB: every number at its longest.
  tmy my;
  my.name = "hero";
  for (auto& b : my.flag) b = 255;
  for (auto& b : my.item_got) b = 255;
  my.hp = -2000000000;
  const std::string old = save_text(my);
  ASSERT_GT(old.size(), 8000u);
  write_file(game / "dat" / "my.dat", old);
  const int rc = on_small_disk(disk, 8192, [&] {
    // Fill the disk but a page: the copy cannot fit.
    write_file(disk / "filler", std::string(4096, 'x'));
    std::ostringstream note;
    const fs::path save = disk / "seirei" / "my.dat";
    const fs::path used = carry_old_save(game, save, note);
    if (used != game / "dat" / "my.dat") return 1;
    if (fs::exists(save) || fs::exists(save.string() + ".new")) return 2;
    if (note.str().find("could not copy") == std::string::npos) return 3;
    return 0;
  });
  if (rc == 77) GTEST_SKIP() << "a small tmpfs needs root";
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(read_file(game / "dat" / "my.dat"), old);
}

// The tests and seirei-script play on games of their own folder: a game
// that ends, or that cannot be made, leaves nothing in the temporary folder,
// or a test run fills the disk.
TEST(TemporaryGame, ItsFolderGoesWithTheGameAndAFolderItWasGivenStays) {
  TempDir t;
  const fs::path tmp = t.path / "tmp", given = t.path / "given";
  fs::create_directories(tmp);
  write_blank_tables(given);
  const int rc = in_child([&] {
    ::setenv("TMPDIR", tmp.c_str(), 1);
    const auto left = [&] { return std::distance(fs::directory_iterator(tmp), {}); };
    HeadlessOptions blank, copied, in_given;
    copied.copy_from = HeadlessGame::built_game_dir();
    in_given.use_dir = given;
    for (const HeadlessOptions& o : {blank, copied, in_given}) {
      {
        HeadlessGame h(o);
        if (left() != (o.use_dir.empty() ? 1 : 0)) return 1;
      }
      if (left() != 0) return 2;
    }
    if (!fs::exists(given / "dat" / "item.dat")) return 3;
    return 0;
  });
  EXPECT_EQ(rc, 0);
  // The copy of the game's files fails on a full disk: the half-made folder
  // goes too.
  const fs::path disk = t.path / "disk";
  fs::create_directories(disk);
  const int full = on_small_disk(disk, 64 * 1024, [&] {
    ::setenv("TMPDIR", disk.c_str(), 1);
    HeadlessOptions copied;
    copied.copy_from = HeadlessGame::built_game_dir();
    try {
      HeadlessGame h(copied);
      return 1;
    } catch (const std::exception&) {
    }
    return std::distance(fs::directory_iterator(disk), {}) == 0 ? 0 : 2;
  });
  if (full == 77) GTEST_SKIP() << "a small tmpfs needs root";
  EXPECT_EQ(full, 0);
}

TEST(OneTimeCopy, AnOldSaveThatDoesNotLoadIsNotCopied) {
  TempDir t;
  const fs::path game = t.path / "game", save = t.path / "data" / "my.dat";
  fs::create_directories(game / "dat");
  write_file(game / "dat" / "my.dat", "hero\r\nspirit\r\nnot a number\r\n");
  std::ostringstream note;
  EXPECT_EQ(carry_old_save(game, save, note), game / "dat" / "my.dat");
  EXPECT_FALSE(fs::exists(save));
}

TEST(SaveLock, ASecondGameOnTheSameSaveIsTurnedAwayUntilTheFirstEnds) {
  TempDir t;
  const fs::path folder = t.path / "seirei";
  {
    SaveLock first(folder);
    EXPECT_TRUE(first.held());
    SaveLock second(folder);  // another open of the folder: as another process
    EXPECT_FALSE(second.held());
    SaveLock elsewhere(t.path / "other");
    EXPECT_TRUE(elsewhere.held());
  }
  EXPECT_TRUE(SaveLock(folder).held());
  // A game killed while it holds the lock leaves the save free.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    SaveLock held(folder);
    [[maybe_unused]] auto n = ::write(ready[1], "x", 1);
    ::pause();
    ::_exit(0);
  }
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  EXPECT_FALSE(SaveLock(folder).held());
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  EXPECT_TRUE(SaveLock(folder).held());
  ::close(ready[0]);
  ::close(ready[1]);
}

struct NoBoxes : base::Modal {
  void message(std::string_view) override {}
  bool confirm(std::string_view) override { return true; }
  void error(std::string_view) override {}
};

TEST(TextHook, AClosedPipeStopsTheHookNotTheGame) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);  // `| head -1` gone before the second message
  const int rc = in_child([&] {
    ignore_broken_pipes();
    __gnu_cxx::stdio_filebuf<char> buf(fds[1], std::ios::out);
    std::ostream out(&buf);
    std::ostringstream err;
    NoBoxes inner;
    TextHookModal hook(inner, out, err);
    hook.print("first");
    hook.print("second");
    hook.message("third");
    if (!hook.stopped()) return 1;
    // One line on standard error, however many texts follow.
    if (err.str().find("text hook stopped") == std::string::npos ||
        err.str().find('\n') != err.str().size() - 1)
      return 2;
    return 0;
  });
  ::close(fds[1]);
  EXPECT_EQ(rc, 0) << "128 + 13 is SIGPIPE";
}

TEST(TextHook, ControlCharactersAreWrittenOutNeverSent) {
  EXPECT_EQ(texthook_line("\x1b]0;owned\x07"), "\\x1B]0;owned\\x07");
  EXPECT_EQ(texthook_line("a\tb\x7f"), "a\\x09b\\x7F");
  EXPECT_EQ(texthook_line("line\rbreak"), "line break");
}

TEST(SaveLoad, AControlCharacterInASavedTextIsRefusedByFileAndLine) {
  struct Case {
    int line;  // the text line that holds it
    std::string text;
  };
  const Case cases[] = {
      {1, "\x1b]0;title\x07"},
      {2, "spirit\x1b[2J"},
      {1192, "pet\x07"},
  };
  for (const Case& c : cases) {
    tmy my;
    my.name = "hero";
    my.seirei_name = "spirit";
    my.pet_name = "pet";
    std::string text = save_text(my);
    // Put the hostile text on its line.
    std::size_t at = 0;
    for (int l = 1; l < c.line; ++l) at = text.find("\r\n", at) + 2;
    text.replace(at, text.find("\r\n", at) - at, c.text);
    tmy loaded;
    try {
      load_save_text(loaded, text, "my.dat");
      ADD_FAILURE() << "line " << c.line << " loaded";
    } catch (const GameFileError& e) {
      const std::string what = e.what();
      EXPECT_EQ(what.rfind("my.dat line " + std::to_string(c.line) + ": a control character", 0),
                0u)
          << what;
      EXPECT_EQ(what.find('\x1b'), std::string::npos) << "the box quotes it escaped";
    }
  }
}

TEST(SessionEnd, ASignalSavesAtOnceWithoutTheFarewellBox) {
  HeadlessGame h;
  std::ostringstream err;
  // On the start screen nothing is saved, as closing the window saves nothing.
  EXPECT_TRUE(save_at_session_end(h.g, err));
  EXPECT_FALSE(fs::exists(h.g.save_path()));
  h.g.c("start_box").visible = false;
  h.g.my.name = "hero";
  const int boxes = h.modal.boxes;
  EXPECT_TRUE(save_at_session_end(h.g, err));
  EXPECT_EQ(read_file(h.g.save_path()).rfind("hero\r\n", 0), 0u);
  EXPECT_EQ(h.modal.boxes, boxes) << "no one is there to press OK";
  EXPECT_NE(err.str().find("saved"), std::string::npos);
}

TEST(SaveThroughALink, TheLinkStaysAndItsTargetIsReplaced) {
  HeadlessGame h;
  const fs::path real = h.dir() / "elsewhere" / "real.dat";
  fs::create_directories(real.parent_path());
  write_file(real, "old\r\n");
  const fs::path link = h.dir() / "home" / "my.dat";
  fs::create_directories(link.parent_path());
  fs::create_symlink("../elsewhere/real.dat", link);
  h.g.save_file = link;
  h.g.my.name = "hero";
  data_save(h.g);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_file(real).rfind("hero\r\n", 0), 0u);
  EXPECT_FALSE(fs::exists(real.string() + ".new"));
}

TEST(SaveErrors, AnUnwritableFolderSaysPermissionDenied) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  HeadlessGame h;
  const fs::path locked = h.dir() / "locked";
  fs::create_directories(locked);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  h.g.save_file = locked / "seirei" / "my.dat";
  try {
    data_save(h.g);
    ADD_FAILURE() << "saved into a read-only folder";
  } catch (const GameFileError& e) {
    EXPECT_NE(std::string(e.what()).find("Permission denied"), std::string::npos) << e.what();
  }
  fs::permissions(locked, fs::perms::owner_all);
}

TEST(Screenshot, AFullDiskIsAFailureAndLeavesNoFile) {
  TempDir t;
  const fs::path disk = t.path / "disk";
  fs::create_directories(disk);
  const int rc = on_small_disk(disk, 16384, [&] {
    // Noise does not compress: far larger than the disk.
    base::Bitmap noisy(200, 200);
    std::uint32_t x = 1;
    for (int y = 0; y < 200; ++y)
      for (int i = 0; i < 200; ++i) {
        x = x * 1664525u + 1013904223u;
        noisy.set_pixel(
            i, y,
            base::Color{static_cast<std::uint8_t>(x >> 24), static_cast<std::uint8_t>(x >> 16),
                        static_cast<std::uint8_t>(x >> 8)});
      }
    if (noisy.save_png(disk / "shot.png")) return 1;
    for (const auto& entry : fs::directory_iterator(disk)) {
      (void)entry;
      return 2;  // something was left
    }
    return 0;
  });
  if (rc == 77) GTEST_SKIP() << "a small tmpfs needs root";
  EXPECT_EQ(rc, 0);
}

// A game started on a save holding `contents`, its trace on.
std::unique_ptr<HeadlessGame> started_on(const fs::path& save, const std::string& contents) {
  fs::create_directories(save.parent_path());
  write_file(save, contents);
  HeadlessOptions o;
  o.run_form_create = false;
  auto h = std::make_unique<HeadlessGame>(o);
  h->trace.on = true;
  h->g.save_file = save;
  FormCreate(h->g);
  return h;
}

// A new game confirmed with the default name: the map shows.
void play_a_new_game(HeadlessGame& h) {
  h.answer(true);
  h.click("Button1");
  h.click("Button65");  // the default name
  h.answer(true);
  h.click("Button63");
}

// The game's rule holds (an unreadable save stops the start-up with its
// error box, and a new game may still be played over it), but the file the
// new game replaces is kept beside it first, and the box says so.
TEST(UnreadableSave, ANewGameKeepsItAsUnreadableAndSaysSo) {
  TempDir t;
  const fs::path save = t.path / "seirei" / "my.dat";
  const std::string bad = "hero\r\nspirit\r\nnot a number\r\n";
  const auto game = started_on(save, bad);
  HeadlessGame& h = *game;
  EXPECT_NE(h.modal.last_error.find("line 3"), std::string::npos) << h.modal.last_error;
  play_a_new_game(h);
  ASSERT_FALSE(h.g.c("start_box").visible);
  h.trace.lines.clear();
  EXPECT_TRUE(FormClose(h.g));
  const fs::path kept = save.string() + ".unreadable";
  EXPECT_EQ(read_file(kept), bad);
  EXPECT_EQ(read_file(save).rfind(sj("天馬ひとみ") + "\r\n", 0), 0u);
  ASSERT_GE(h.trace.lines.size(), 2u);
  EXPECT_EQ(h.trace.lines[0],
            "box: 読めないセーブデータは\\rmy.dat.unreadable として残しました -> OK");
  EXPECT_EQ(h.trace.lines[1], "box: ＡＵＴＯセーブ完了\\r\\rまたね★ -> OK");

  // A readable save is replaced as always; a second unreadable one never
  // takes the place of the first one kept.
  h.trace.lines.clear();
  EXPECT_TRUE(FormClose(h.g));
  EXPECT_EQ(h.trace.lines.size(), 1u) << "the farewell box alone";
  write_file(save, "\x1b]0;title\x07\r\n");
  std::ostringstream err;
  EXPECT_TRUE(save_at_session_end(h.g, err));
  EXPECT_EQ(read_file(kept), bad);
  EXPECT_EQ(read_file(save.string() + ".unreadable.2"), "\x1b]0;title\x07\r\n");
  EXPECT_NE(err.str().find("my.dat.unreadable.2"), std::string::npos) << err.str();
}

// The quiet save on reaching the map keeps the unreadable file without a
// word; closing later still tells the player where it went.
TEST(UnreadableSave, KeptByAQuietSaveIsToldAtClose) {
  TempDir t;
  const fs::path save = t.path / "seirei" / "my.dat";
  const auto game = started_on(save, "hero\r\nspirit\r\nnot a number\r\n");
  HeadlessGame& h = *game;
  play_a_new_game(h);
  ASSERT_TRUE(h.g.c("map_box").visible);
  QuietSave quiet;
  quiet.after_turn(h.g, nullptr);
  ASSERT_EQ(quiet.saves, 1);
  EXPECT_TRUE(fs::exists(save.string() + ".unreadable"));
  h.trace.lines.clear();
  EXPECT_TRUE(FormClose(h.g));
  ASSERT_EQ(h.trace.lines.size(), 2u);
  EXPECT_EQ(h.trace.lines[0],
            "box: 読めないセーブデータは\\rmy.dat.unreadable として残しました -> OK");
  h.trace.lines.clear();
  EXPECT_TRUE(FormClose(h.g));
  EXPECT_EQ(h.trace.lines.size(), 1u) << "told once";
}

// Every picture of cg/ at the largest size must not cost gigabytes: past the
// total, a picture is refused as a bad file is, and the start-up goes on.
TEST(PictureTotal, PicturesPastTheTotalAreRefused) {
  const std::size_t before = base::pictures_bytes();
  // A BMP of the largest size, 32 bits a pixel, all white.
  const int side = base::max_bmp_side;
  std::string bmp(54 + std::size_t{4} * side * side, '\xff');
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<char>(v >> (8 * i));
  };
  bmp[0] = 'B', bmp[1] = 'M';
  put32(2, static_cast<std::uint32_t>(bmp.size()));
  put32(6, 0);
  put32(10, 54);
  put32(14, 40);
  put32(18, side);
  put32(22, side);
  put32(26, 1 | 32 << 16);  // one plane, 32 bits
  for (std::size_t at = 30; at < 54; at += 4) put32(at, 0);
  const std::size_t one = std::size_t{4} * side * side;
  std::vector<base::Bitmap> held;
  for (std::size_t k = 0; k * one < 2 * base::max_pictures_bytes; ++k) {
    base::Bitmap pic;
    if (!pic.load_bmp_bytes(bmp)) break;
    held.push_back(std::move(pic));
  }
  EXPECT_EQ(held.size(), (base::max_pictures_bytes - before) / one);
  EXPECT_LE(base::pictures_bytes(), base::max_pictures_bytes);
  // A picture taking the place of one held fits again.
  ASSERT_FALSE(held.empty());
  EXPECT_TRUE(held.back().load_bmp_bytes(bmp));
  held.clear();
  EXPECT_EQ(base::pictures_bytes(), before) << "every bitmap gone is counted off";
}

// A user with no HOME and no home in the password database (a service's
// uid): the game names the problem and stops before the window, never
// saving beside the game.
TEST(NoHome, TheGameStopsAndSaysWhereItCannotSave) {
  if (::geteuid() != 0) GTEST_SKIP() << "running as a user without a home needs root";
  const fs::path game = HeadlessGame::built_game_dir();
  const fs::path beside = game / "dat" / "my.dat";
  const bool was_there = fs::exists(beside);
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 2);
    ::close(out[0]);
    if (::setgid(64999) != 0 || ::setuid(64999) != 0) ::_exit(99);  // no entry in /etc/passwd
    const std::string exe = (game / "seirei").string();
    char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
    char* envp[] = {const_cast<char*>("SDL_VIDEODRIVER=offscreen"), nullptr};
    ::execve(exe.c_str(), argv, envp);
    ::_exit(98);
  }
  ::close(out[1]);
  std::string err;
  char buf[512];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) err.append(buf, n);
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << err;
  EXPECT_EQ(err, std::string(no_save_folder_text) + "\n");
  EXPECT_EQ(fs::exists(beside), was_there);
}

}  // namespace
}  // namespace seirei

// The real game's command line, where it keeps the player's files, and the
// text hook.
#include <gtest/gtest.h>
#include <pwd.h>

#include <fstream>
#include <map>
#include <sstream>

#include "app/headless_game.h"
#include "app/options.h"
#include "app/texthook.h"
#include "app/user_dirs.h"
#include "test_files.h"
#include "ui/message_line.h"

namespace seirei {
namespace {

namespace fs = std::filesystem;

// Runs a table of command lines through parse_options and compares the whole error text, so
// rewording a message in the parser means changing it here as well. The arguments come without the
// program's name, which would itself be refused as an unknown option, as 'file.dat' is.
TEST(Options, EachOptionABadValueAndAnUnknownOne) {
  struct Case {
    std::vector<std::string> args;
    std::string error;  // empty: understood
    // Null in the rows that expect an error: the options are then left unchecked, since only the
    // message matters.
    std::function<bool(const Options&)> holds;
  };
  // Valued options are tried both as two arguments and joined with '='. The ranges are tested at
  // their edges: --scale takes 8 but refuses 0 and 9, and its unset value is 0, which cannot be
  // typed. '2x' shows that a number with a tail is refused rather than read as 2, and
  // '--data-dir=' that an empty value counts as a missing one.
  const Case cases[] = {
      {{}, "", [](const Options& o) { return !o.help && o.scale == 0 && o.save_dir.empty(); }},
      {{"--help"}, "", [](const Options& o) { return o.help; }},
      {{"-h"}, "", [](const Options& o) { return o.help; }},
      {{"--version"}, "", [](const Options& o) { return o.version; }},
      {{"--fullscreen"}, "", [](const Options& o) { return o.fullscreen; }},
      {{"--mute"}, "", [](const Options& o) { return o.mute; }},
      {{"--debug"}, "", [](const Options& o) { return o.debug; }},
      {{"--texthook"}, "", [](const Options& o) { return o.texthook; }},
      {{"--scale", "3"}, "", [](const Options& o) { return o.scale == 3; }},
      {{"--scale=8"}, "", [](const Options& o) { return o.scale == 8; }},
      {{"--save-dir", "/tmp/x"}, "", [](const Options& o) { return o.save_dir == "/tmp/x"; }},
      {{"--save-dir=/tmp/y", "--mute"},
       "",
       [](const Options& o) { return o.save_dir == "/tmp/y" && o.mute; }},
      {{"--scale", "0"}, "--scale: '0' is not a number from 1 to 8", nullptr},
      {{"--scale", "9"}, "--scale: '9' is not a number from 1 to 8", nullptr},
      {{"--scale", "2x"}, "--scale: '2x' is not a number from 1 to 8", nullptr},
      {{"--scale"}, "--scale needs a number from 1 to 8", nullptr},
      {{"--data-dir", "/opt/seirei"},
       "",
       [](const Options& o) { return o.data_dir == "/opt/seirei"; }},
      {{"--data-dir=/d", "--save-dir=/s"},
       "",
       [](const Options& o) { return o.data_dir == "/d" && o.save_dir == "/s"; }},
      {{"--save-dir"}, "--save-dir needs a folder", nullptr},
      {{"--data-dir"}, "--data-dir needs a folder", nullptr},
      {{"--data-dir="}, "--data-dir needs a folder", nullptr},
      {{"--mute=yes"}, "option '--mute' takes no value", nullptr},
      {{"--record", "s.txt"}, "", [](const Options& o) { return o.record == "s.txt"; }},
      {{"--replay=s.txt", "--replay-speed", "10"},
       "",
       [](const Options& o) { return o.replay == "s.txt" && o.replay_speed == 10; }},
      {{"--replay-speed", "0"}, "--replay-speed needs a number from 1 to 100", nullptr},
      {{"--replay-speed=101"}, "--replay-speed needs a number from 1 to 100", nullptr},
      {{"--record"}, "--record needs a file", nullptr},
      {{"--record=a", "--replay=b"}, "--record and --replay cannot go together", nullptr},
      {{"--loud"}, "unknown option '--loud'", nullptr},
      {{"file.dat"}, "unknown option 'file.dat'", nullptr},
  };
  for (const Case& c : cases) {
    std::string line;
    // The joined arguments label a failure, as the rows have no names of their own.
    for (const auto& a : c.args) line += a + " ";
    ParsedOptions p = parse_options(c.args);
    EXPECT_EQ(p.error, c.error) << line;
    if (c.holds) {
      EXPECT_TRUE(c.holds(p.options)) << line;
    }
  }
  EXPECT_NE(usage_text().find("--save-dir DIR"), std::string::npos);
  EXPECT_NE(usage_text().find("--data-dir DIR"), std::string::npos);
}

// A fake environment for the folder rules.
std::map<std::string, std::string> fake_env;
// Stands in for getenv: null when the name is unset. The pointer looks into fake_env, so it is
// good only until the map is next assigned.
const char* fake(const char* name) {
  auto it = fake_env.find(name);
  return it == fake_env.end() ? nullptr : it->second.c_str();
}

// Each row sets the whole environment, so no variable leaks from one row into the next. The
// program's own subfolder is added to the XDG folders (/data gives /data/seirei), but a folder
// given as save_dir is used exactly as it stands: /saves stays /saves, even with XDG_DATA_HOME
// set.
TEST(UserDirs, TheSaveFolderAndThePicturesFolder) {
  struct Case {
    std::map<std::string, std::string> env;
    fs::path save_dir, save, pictures;
  };
  const Case cases[] = {
      {{{"HOME", "/home/mio"}}, "", "/home/mio/.local/share/seirei", "/home/mio/Pictures/seirei"},
      {{{"HOME", "/home/mio"}, {"XDG_DATA_HOME", "/data"}, {"XDG_PICTURES_DIR", "/pics"}},
       "",
       "/data/seirei",
       "/pics/seirei"},
      // Relative XDG values are ignored, as the base-directory rules say.
      {{{"HOME", "/home/mio"}, {"XDG_DATA_HOME", "rel"}},
       "",
       "/home/mio/.local/share/seirei",
       "/home/mio/Pictures/seirei"},
      {{{"HOME", "/home/mio"}, {"XDG_DATA_HOME", "/data"}},
       "/saves",
       "/saves",
       "/home/mio/Pictures/seirei"},
  };
  for (const Case& c : cases) {
    // Must come before the calls below, because fake is a plain function and can reach the row's
    // values only through this global.
    fake_env = c.env;
    EXPECT_EQ(save_folder(c.save_dir, fake), c.save);
    EXPECT_EQ(pictures_folder(fake), c.pictures);
  }
  // Without HOME the home comes from the password database, never the game's folder.
  fake_env = {};
  const passwd* pw = ::getpwuid(::getuid());
  // getpwuid gives null for a user without an entry, and pw is dereferenced next, so the test has
  // to stop here.
  ASSERT_NE(pw, nullptr);
  EXPECT_EQ(save_folder("", fake), fs::path(pw->pw_dir) / ".local" / "share" / "seirei");
  EXPECT_EQ(pictures_folder(fake), fs::path(pw->pw_dir) / "Pictures" / "seirei");
}

using testing_files::TempDir;

// Makes the parent folders first, so a test can name a deep path in an empty temporary folder.
void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  testing_files::write_file(p, text);
}

std::string read(const fs::path& p) {
  return testing_files::read_file(p);
}

// With XDG_PICTURES_DIR absent from the environment, the value comes from the file under HOME's
// .config, and its $HOME is replaced by the same fake home: "$HOME/Bilder" becomes Bilder inside
// the temporary folder.
TEST(UserDirs, PicturesFromTheUsersDirsFile) {
  TempDir t;
  write(t.path / ".config" / "user-dirs.dirs",
        "# made by xdg-user-dirs\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
  fake_env = {{"HOME", t.path.string()}};
  EXPECT_EQ(pictures_folder(fake), t.path / "Bilder" / "seirei");
}

// Three calls on the same paths, each building on the files the one before left: no old save, an
// old save to copy, then both present. The returned path is the new save's in all three, so a
// caller need not ask whether a copy was made.
TEST(UserDirs, AnOldSaveIsCopiedOnceAndNeverDeleted) {
  TempDir t;
  const fs::path game = t.path / "game", save = t.path / "data" / "seirei" / "my.dat";
  std::ostringstream note;
  // No old save: nothing to do, nothing made.
  EXPECT_EQ(carry_old_save(game, save, note), save);
  // Looks at the folder, not just the file: a call with nothing to copy must not leave an empty
  // folder behind.
  EXPECT_FALSE(fs::exists(save.parent_path()));
  EXPECT_EQ(note.str(), "");

  write(game / "dat" / "my.dat", "old hero\r\n");
  EXPECT_EQ(carry_old_save(game, save, note), save);
  EXPECT_EQ(read(save), "old hero\r\n");
  EXPECT_EQ(read(game / "dat" / "my.dat"), "old hero\r\n");
  EXPECT_NE(note.str().find("copied from"), std::string::npos);

  // Once only: a newer save in the user's folder is never overwritten.
  write(save, "new hero\r\n");
  // Empties the stream, which still holds the note of the copy; otherwise the check for silence
  // below would fail.
  note.str("");
  EXPECT_EQ(carry_old_save(game, save, note), save);
  EXPECT_EQ(read(save), "new hero\r\n");
  EXPECT_EQ(note.str(), "");
}

// A folder counts as the game's when it has a dat folder inside, and the result is the folder that
// holds dat. The steps depend on their order: folders are created between the searches, so the
// same call gives a different answer later on.
TEST(UserDirs, TheGameFolderBesideTheProgramMovedInstalledOrGiven) {
  TempDir t;
  const fs::path build = t.path / "build", bin = t.path / "prefix" / "bin";
  fs::create_directories(build / "dat");
  fs::create_directories(bin);
  // The install's data folder relative to its programs, as the build set it.
  const fs::path moved = moved_game_folder(bin);
  ASSERT_EQ(moved.filename(), "seirei");
  // Guards the create_directories call on this path further down: if the relative path led out of
  // the temporary folder, the test would write into the real system.
  ASSERT_TRUE(moved.string().starts_with(t.path.string())) << moved;

  EXPECT_EQ(find_game_folder({}, build).dir, build);
  // Searched while the moved folder does not exist yet. The result is kept for the end of the
  // test, where its looked_in list is checked.
  GameFolder none = find_game_folder({}, bin);
  std::error_code ec;  // an install on this machine is found last
  // The error_code overload gives false instead of throwing when the folder cannot be examined, so
  // the test passes on machines with and without an install.
  const bool installed = fs::is_directory(installed_game_folder() / "dat", ec);
  EXPECT_EQ(none.dir, installed ? installed_game_folder() : fs::path());
  fs::create_directories(moved / "dat");
  // Holds even where an installed copy exists, so the moved folder is tried before the compiled-in
  // one.
  EXPECT_EQ(find_game_folder({}, bin).dir, moved);
  // --data-dir wins over a folder that has the data, and is the only place looked in.
  EXPECT_EQ(find_game_folder(t.path / "mine", build).looked_in,
            std::vector<fs::path>{t.path / "mine"});
  // Empty although build has a dat folder: a wrong --data-dir is reported, not quietly replaced by
  // another copy.
  EXPECT_EQ(find_game_folder(t.path / "mine", build).dir, fs::path());
  fs::create_directories(t.path / "mine" / "dat");
  EXPECT_EQ(find_game_folder(t.path / "mine", build).dir, t.path / "mine");

  // Found nowhere: the error names every place, the compiled-in folder last.
  ASSERT_FALSE(none.looked_in.empty());
  // front() and back() are undefined on an empty vector, hence the ASSERT before them.
  EXPECT_EQ(none.looked_in.front(), bin);
  EXPECT_EQ(none.looked_in.back(), installed_game_folder());
  const std::string text = missing_game_folder_text(none);
  for (const fs::path& place : none.looked_in)
    EXPECT_NE(text.find(place.string()), std::string::npos) << text;
  // The moved folder did not exist when none was filled, yet it is named: places are listed
  // because they were tried, not because they were there.
  EXPECT_NE(text.find(moved.string()), std::string::npos) << text;
}

// Messages reach the stream through the game's text_hook, boxes through a modal wrapped around the
// headless one. Both write to the same stream, so the final comparison checks their order too. The
// text goes in as Shift-JIS and must come out as UTF-8, with each carriage return turned into one
// space: "\r\r" gives two, and the message stays on a single line.
TEST(TextHook, MessagesAndBoxesPrintOneUtf8LineEach) {
  HeadlessGame h;
  std::ostringstream out;
  h.g.text_hook = [&out](std::string_view sjis) { out << texthook_line(sjis) << '\n'; };
  h.g.my.speed = 0;
  msg(h.g, sj("ミオの攻撃\r\rスライムに10のダメージ"));
  TextHookModal boxes(h.modal, out);
  boxes.message(sj("ＡＵＴＯセーブ完了\r\rまたね★"));
  // Queued before the question is asked, because the wrapper only prints the text and leaves the
  // reply to h.modal; the true returned by confirm is this answer passed through.
  h.answer(true);
  EXPECT_TRUE(boxes.confirm(sj("この剣を解放してもらいますか？")));
  EXPECT_EQ(out.str(),
            "ミオの攻撃  スライムに10のダメージ\n"
            "ＡＵＴＯセーブ完了  またね★\n"
            "この剣を解放してもらいますか？\n");
}

}  // namespace
}  // namespace seirei

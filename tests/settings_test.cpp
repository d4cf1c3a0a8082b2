// The settings file: read at the start, written when a setting changes in
// play, never in the way of the game starting.
#include "app/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "test_files.h"

namespace seirei {
namespace {

namespace fs = std::filesystem;
using testing_files::read_file;
using testing_files::write_file;

using testing_files::TempDir;

// Every field is set away from its default, so one that the writer or the parser drops comes back
// as the default and the comparison fails.
TEST(Settings, ReadsEveryFieldAndWritesThemBack) {
  Settings s;
  s.scale = 3;
  s.fit = true;
  s.fullscreen = true;
  s.mute = true;
  s.effects_volume = 40;
  s.music_volume = 0;
  std::ostringstream note;
  EXPECT_EQ(parse_settings(settings_text(s), "settings.ini", note), s);
  EXPECT_EQ(note.str(), "");
  // A hand-written file: comments, spaces, other spellings of yes and no.
  const Settings hand = parse_settings(
      "# mine\n[display]\nscaling=fit\n  fullscreen : yes\n[sound]\r\nmusic = 55 ; quiet\n",
      "settings.ini", note);
  // Both parses share one note stream, so an empty note here clears the hand-written file as well
  // as the round trip above.
  EXPECT_EQ(note.str(), "");
  EXPECT_TRUE(hand.fit);
  EXPECT_TRUE(hand.fullscreen);
  EXPECT_EQ(hand.music_volume, 55);
  // The hand-written file names neither effects nor scale; they keep their defaults of 100 and 0.
  EXPECT_EQ(hand.effects_volume, 100);
  EXPECT_EQ(hand.scale, 0);
}

TEST(Settings, ABadFileIsOneLineNamingItsLineAndTheDefaults) {
  struct Case {
    const char* text;
    const char* said;
  } cases[] = {
      {"[display]\nscale = 9\n", "settings.ini:2: scale must be a number from 0"},
      {"[display]\nscale = -1\n", "settings.ini:2: scale must"},
      {"[display]\nscale = 2x\n", "settings.ini:2: scale must"},
      {"[display]\n\nscaling = blurry\n", "settings.ini:3: scaling must be integer or fit"},
      {"[sound]\neffects = 101\n", "settings.ini:2: effects must be a number from 0 to 100"},
      {"[sound]\nmute = maybe\n", "settings.ini:2: mute must be true or false"},
      {"[sound]\nvolume = 3\n", "settings.ini:2: unknown setting 'volume' in [sound]"},
      {"scale = 2\n", "settings.ini:1: unknown setting 'scale'"},
      {"[display\nscale = 2\n", "settings.ini:1: not a 'name = value' line"},
      {"[display]\njust words\nscale = 99\n", "settings.ini:2: not a 'name = value' line"},
      {"[sound]\nmusic = 999999999999999999999\n", "settings.ini:2: music must"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::ostringstream note;
    EXPECT_EQ(parse_settings(c.text, "settings.ini", note), Settings{});
    const std::string said = note.str();
    // rfind from position 0 is a prefix test, so the table may give just the start of a message.
    EXPECT_EQ(said.rfind(std::string("seirei: ") + c.said, 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
  }
  // A NUL inside a line, and a line far longer than the parser's buffer.
  std::ostringstream note;
  // The explicit length carries the text past the NUL. Built from the literal alone, the string
  // would end at "music = 5" and load as a valid setting.
  EXPECT_EQ(parse_settings(std::string("[sound]\nmusic = 5\0 0\n", 20), "s.ini", note), Settings{});
  EXPECT_NE(note.str().find("s.ini:2:"), std::string::npos) << note.str();
  note.str("");
  EXPECT_EQ(parse_settings("[sound]\nmusic = " + std::string(5000, '1') + "\n", "s.ini", note),
            Settings{});
  EXPECT_NE(note.str().find("s.ini:2:"), std::string::npos) << note.str();
}

// A missing file is the normal first start and stays silent; something that exists but cannot be
// used gets a note. In both cases the defaults come back.
TEST(Settings, AFileThatIsNoFileNeverStopsTheStart) {
  TempDir dir;
  std::ostringstream note;
  EXPECT_EQ(load_settings(dir.path / "none.ini", note), Settings{});
  EXPECT_EQ(note.str(), "");  // no file yet: nothing to say

  const fs::path fifo = dir.path / "fifo.ini";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A plain blocking open of a FIFO for reading waits for a writer, and none ever comes here, so a
  // loader that opened it that way would hang the test.
  EXPECT_EQ(load_settings(fifo, note), Settings{});  // returns at once, not blocked
  EXPECT_NE(note.str().find("fifo.ini: not a readable settings file"), std::string::npos);

  note.str("");
  // One mebibyte of semicolons.
  write_file(dir.path / "big.ini", std::string(1 << 20, ';'));
  EXPECT_EQ(load_settings(dir.path / "big.ini", note), Settings{});
  EXPECT_NE(note.str().find("too large"), std::string::npos);

  note.str("");
  EXPECT_EQ(load_settings(dir.path, note), Settings{});  // a folder
  EXPECT_NE(note.str().find("not a readable settings file"), std::string::npos);
}

TEST(Settings, TheFileLivesInTheConfigFolder) {
  struct Case {
    const char* config;
    const char* home;
    const char* file;
  } cases[] = {
      {"/c", "/h", "/c/seirei/settings.ini"},
      {nullptr, "/h", "/h/.config/seirei/settings.ini"},
      {"relative", "/h", "/h/.config/seirei/settings.ini"},
      {"", "/h", "/h/.config/seirei/settings.ini"},
      {nullptr, nullptr, ""},
  };
  // XDG_CONFIG_HOME counts when it is an absolute path; a relative or empty value falls back to
  // .config under HOME. With neither variable set the path is empty.
  for (const Case& c : cases) {
    // The lambda captures nothing, so it cannot reach the loop variable, but it may read a static
    // local. The pointer is assigned on its own line because a static initialiser would run for
    // the first case alone.
    static const Case* now;
    now = &c;
    EnvLookup env = [](const char* name) -> const char* {
      return std::string_view(name) == "XDG_CONFIG_HOME" ? now->config
             : std::string_view(name) == "HOME"          ? now->home
                                                         : nullptr;
    };
    EXPECT_EQ(settings_file(env), fs::path(c.file));
  }
}

// The keeper compares each new state with the last one it saw and carries just the differences
// into the saved settings. Writing the running state whole would make the command line's
// fullscreen and fit permanent.
TEST(Settings, OnlyWhatThePlayerChangesInPlayIsKept) {
  TempDir dir;
  const fs::path file = dir.path / "seirei" / "settings.ini";  // the folder is made
  Settings saved;
  saved.effects_volume = 70;
  Options cli;
  cli.fullscreen = true;  // for this run only
  cli.scaling = "fit";
  const Settings run = settings_for_run(saved, cli);
  EXPECT_TRUE(run.fullscreen);
  EXPECT_TRUE(run.fit);
  EXPECT_EQ(run.effects_volume, 70);

  SettingsKeeper keeper(file, saved, run);
  std::ostringstream note;
  keeper.changed(run, note);  // nothing moved: nothing written
  EXPECT_FALSE(fs::exists(file));

  Settings now = run;
  now.mute = true;  // Ctrl+M
  keeper.changed(now, note);
  std::ostringstream read_note;
  Settings back = load_settings(file, read_note);
  EXPECT_EQ(read_note.str(), "");
  EXPECT_TRUE(back.mute);
  EXPECT_FALSE(back.fullscreen);  // the command line's, not the player's
  EXPECT_FALSE(back.fit);
  EXPECT_EQ(back.effects_volume, 70);

  // The file already says false from the saved settings, so this step alone proves little; turning
  // fullscreen on again below shows that the player's own change does reach the file.
  now.fullscreen = false;  // F11 in play: the player's choice now
  now.music_volume = 30;
  keeper.changed(now, note);
  back = load_settings(file, read_note);
  EXPECT_FALSE(back.fullscreen);
  EXPECT_EQ(back.music_volume, 30);
  now.fullscreen = true;
  keeper.changed(now, note);
  EXPECT_TRUE(load_settings(file, read_note).fullscreen);
  EXPECT_EQ(note.str(), "");
  // No half-written file is left beside the real one.
  EXPECT_FALSE(fs::exists(file.string() + ".new"));
}

TEST(Settings, AFileThatCannotBeWrittenIsSaidAndPlayGoesOn) {
  TempDir dir;
  // A plain file on the folder's path makes creating the folder fail for root too, which a
  // permission bit would not.
  write_file(dir.path / "seirei", "a file where the folder should be");
  SettingsKeeper keeper(dir.path / "seirei" / "settings.ini", Settings{}, Settings{});
  Settings now;
  now.mute = true;
  std::ostringstream note;
  keeper.changed(now, note);
  EXPECT_NE(note.str().find("seirei: the settings were not kept"), std::string::npos) << note.str();
  // The obstacle itself must survive the failed write.
  EXPECT_EQ(read_file(dir.path / "seirei"), "a file where the folder should be");
}

}  // namespace
}  // namespace seirei

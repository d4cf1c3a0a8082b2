// A whole game on the headless backend: a temporary game folder, a virtual
// clock, scripted random numbers and box answers, and a trace of what
// happened. The fixture of the tests and of seirei-script.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "core/game.h"
#include "platform/headless.h"

namespace seirei {

struct HeadlessOptions {
  // Folder whose dat/ and cg/ are copied into the temporary game folder
  // (never its my.dat). Empty: blank tables, no pictures, no sounds.
  std::filesystem::path copy_from;
  // Use this folder itself instead of a temporary one.
  std::filesystem::path use_dir;
  bool run_form_create = true;
};

class HeadlessGame {
 public:
  HeadlessGame() : HeadlessGame(HeadlessOptions{}) {}
  explicit HeadlessGame(const HeadlessOptions& options);
  ~HeadlessGame();
  HeadlessGame(const HeadlessGame&) = delete;
  HeadlessGame& operator=(const HeadlessGame&) = delete;

  // The built game folder of this checkout (tables, pictures, sounds).
  static std::filesystem::path built_game_dir();

  Trace trace;
  platform::HeadlessPlatform sys;
  platform::ScriptModal modal;
  Game g;

  // Player actions on controls by name. Each throws std::runtime_error when
  // the control is unknown, not showing and enabled, or covered at its
  // centre by another control (the error names the one in front): what the
  // real mouse could not reach. x, y are local to the control.
  void click(std::string_view name);  // the mouse passes over it first, as a real one does
  void move(std::string_view name, int x = 1, int y = 1);
  void down(std::string_view name, int x = 1, int y = 1);
  void up(std::string_view name, int x = 1, int y = 1);
  void type(std::string_view name, std::string_view utf8);  // into an edit box, as typed
  // Presses and releases the mouse on the line of a list box whose text
  // (UTF-8) is given, scrolling it into view first.
  void pick(std::string_view list, std::string_view line_utf8);
  // Feeds one input event through the window's routing (keys, text, mouse).
  void input(const vcl::InputEvent& ev) { g.form.dispatch(ev); }
  void key(vcl::Key k, bool shift = false);
  void answer(bool yes) { modal.answers.push_back(yes); }
  void wait(int ms) { g.loop.advance(ms); }  // timers fire as they fall due
  void close();                              // the window's close button
  bool closed = false;

  std::uint64_t now() { return sys.now_ms(); }
  const std::filesystem::path& dir() const { return g.dir; }

 private:
  vcl::Control& clickable(std::string_view name);
  vcl::Control& reachable(std::string_view name);
  bool own_dir_ = false;
  vcl::Control* held_ = nullptr;  // under the button since down()
};

// Copies the files of from_dir's dat/ and cg/ (never its my.dat) into
// to_dir's, making the folders.
void copy_game_files(const std::filesystem::path& from_dir, const std::filesystem::path& to_dir);

// Writes the eight tables as empty files into dir/dat (a game with no content).
void write_blank_tables(const std::filesystem::path& game_dir);

}  // namespace seirei

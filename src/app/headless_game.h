// A whole game on the headless backend: a temporary game folder, a virtual
// clock, scripted random numbers and box answers, and a trace of what
// happened. The fixture of the tests and of seirei-script.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "app/recording.h"
#include "core/game.h"
#include "platform/headless.h"
#include "vcl/window_modal.h"

namespace seirei {

struct HeadlessOptions {
  // Folder whose dat/ and cg/ are copied into the temporary game folder
  // (never its my.dat). Empty: blank tables, no pictures, no sounds.
  std::filesystem::path copy_from;
  // Use this folder itself instead of a temporary one.
  std::filesystem::path use_dir;
  bool run_form_create = true;
  // What the platform's clock gives the random generator at start-up.
  std::uint32_t clock_seed = 1;
  // The window's own boxes, answered by input as on the window (a replay),
  // in place of the queued answers; each box is written to the trace.
  bool window_boxes = false;
  // Writes every input the loop takes, and every queued answer a box takes.
  Recorder* record = nullptr;
  // With the window's boxes: called as each box opens (its text, whether it
  // asks yes or no), so that a test can queue the player's answer as input.
  std::function<void(std::string_view sjis, bool yes_no)> box_shown;
};

// The window's boxes on the headless game, each written to the trace with
// its answer as the script's boxes are.
class TracedBoxes : public base::Modal {
 public:
  explicit TracedBoxes(Trace* trace, std::function<void(std::string_view, bool)> shown = nullptr);
  void message(std::string_view sjis) override;
  bool confirm(std::string_view sjis) override;
  void error(std::string_view sjis) override;
  vcl::WindowModal window;

 private:
  Trace* trace_;
  std::function<void(std::string_view, bool)> shown_;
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

 private:
  std::unique_ptr<InputTap> tap_;       // in front of sys when recording
  std::unique_ptr<TracedBoxes> boxes_;  // in place of modal with window boxes
  // The temporary game folder this game made, removed after the game is
  // gone (declared before g, so set before g is built and outlives it).
  struct OwnedDir {
    std::filesystem::path path;
    ~OwnedDir();
  } owned_dir_;

 public:
  Game g;

  // Player actions. Each queues its input events on the headless platform
  // at the virtual time now and lets the loop take them (EventLoop::turn),
  // one turn each, as the real window's loop takes the mouse and the
  // keyboard: the hit test, the pressed control, the focus and the
  // held-click rule all apply, and timers due run before each event.
  //
  // On controls by name, each throws std::runtime_error when the control is
  // unknown, not showing and enabled, or covered at its centre by another
  // control, or at the point x, y (local to the control) by another one
  // (the error names the one in front): what the real mouse could not
  // reach. The control the button went down on takes the mouse anywhere.
  //
  // A click is a move over the centre, the button down, the button up; the
  // control's on_click runs when the button is released over the control it
  // went down on.
  void click(std::string_view name);
  void move(std::string_view name, int x = 1, int y = 1);
  void down(std::string_view name, int x = 1, int y = 1);
  void up(std::string_view name, int x = 1, int y = 1);
  void type(std::string_view name, std::string_view utf8);  // into an edit box, as typed
  // Presses and releases the mouse on the line of a list box whose text
  // (UTF-8) is given, scrolling it into view first.
  void pick(std::string_view list, std::string_view line_utf8);
  // Queues one input event at the virtual time now and lets the loop take it
  // (keys, text, mouse in window coordinates, a quit).
  void input(const vcl::InputEvent& ev);
  void key(vcl::Key k, bool shift = false);
  void answer(bool yes) { modal.answers.push_back(yes); }
  void wait(int ms) { g.loop.advance(ms); }  // timers fire as they fall due
  // The loop's turns after the last action, without input: the timers due
  // run (again, while their runs move the clock), as the window runs them
  // before the player can do anything more. A test that writes the record
  // for the next action calls it first, so that no timer due from before
  // sees its writes.
  void settle();
  void close();  // the window's close button: a quit event, FormClose decides
  bool closed = false;

  std::uint64_t now() { return sys.now_ms(); }
  const std::filesystem::path& dir() const { return g.dir; }

 private:
  vcl::Control& clickable(std::string_view name);
  vcl::Control& reachable(std::string_view name);  // at its centre
  // Where the mouse goes for x, y of c, in window coordinates; throws when
  // the event would go to another control.
  struct Point {
    int x, y;
  };
  Point reachable_at(vcl::Control& c, int x, int y);
  void mouse(vcl::InputEvent::Type type, std::string_view name, int x, int y);
};

// Copies the files of from_dir's dat/ and cg/ (never its my.dat) into
// to_dir's, making the folders.
void copy_game_files(const std::filesystem::path& from_dir, const std::filesystem::path& to_dir);

// Writes the eight tables as empty files into dir/dat (a game with no content).
void write_blank_tables(const std::filesystem::path& game_dir);

}  // namespace seirei

// The window's control tree: owns every control and timer, finds them by
// designer name, hit-tests by z-order and routes mouse and keyboard input.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/input.h"
#include "vcl/control.h"

namespace vcl {

// Thrown by a handler to end it with the window's error box (a game file
// that cannot be read or written). The text is CP932.
struct HandlerError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Timer {
  std::string name;
  int interval = 1000;  // ms
  bool enabled = true;
  std::function<void()> on_timer;
  // Set instead of on_timer on a quiet timer: a handler that reads only the
  // game's state (no clock, no input) and says whether its run changed
  // anything. After a run that changed nothing the loop sleeps through its
  // runs until something else runs or the form is touched.
  std::function<bool()> on_quiet_timer;
  // For an on_timer or on_drawing_timer timer: true while what the handler changes shows nowhere
  // and nothing else reads it (a marker blinking out of sight): the loop does
  // not wake up for it and runs the ticks it slept through when it next has
  // something to do.
  std::function<bool()> unseen;
  // Set instead of on_timer on a timer that mostly changes only what the
  // window shows (the opening's scroll drawing on its picture, the marker's
  // blink): its handler says whether its run changed anything else, that a
  // quiet timer could read. A run that only drew leaves them asleep.
  std::function<bool()> on_drawing_timer;

  bool bound() const { return on_timer || on_quiet_timer || on_drawing_timer; }

  // Kept by the event loop.
  std::uint64_t next_due = 0;
  bool running = false;  // counting since it was seen enabled
  bool firing = false;   // its handler is running
  // Quiet: its last run changed nothing, and the form's touches() then.
  std::optional<std::uint64_t> quiet_since;
  std::uint64_t owed = 0;  // unseen ticks slept through, still to run
};

class Form {
 public:
  static constexpr int design_width = base::design_width;
  static constexpr int design_height = base::design_height;

  Form();

  Control& root() { return *root_; }
  const Control& root() const { return *root_; }

  // Adds a control under parent (empty parent = the window). Names are unique;
  // a duplicate aborts, since it is a fault of the screen tables.
  Control& add(Kind kind, std::string_view name, std::string_view parent, Rect bounds,
               std::string_view caption_sjis = {});

  // The control of that name; an unknown name is a programming error and aborts
  // with the name printed. find() returns nullptr instead.
  Control& operator[](std::string_view name);
  Control* find(std::string_view name);
  const std::vector<std::unique_ptr<Control>>& all() const { return controls_; }

  Timer& add_timer(std::string_view name, int interval_ms, bool enabled);
  Timer& timer(std::string_view name);
  std::vector<Timer>& timers() { return timers_; }

  // Visible itself and every parent visible.
  static bool showing(const Control& c);
  // Nothing of c can show, whatever its own visible says: a parent is hidden,
  // or it lies wholly outside its parents or the rows the window shows.
  bool out_of_view(const Control& c) const;
  // Position of c in window coordinates.
  static Rect screen_rect(const Control& c);

  // Topmost showing, enabled control under the window point (root if none).
  Control* hit_test(int x, int y);

  // Routes one input event: mouse move/down/up/click by hit testing,
  // keyboard and text to the focused edit box. Runs the bound handlers.
  void dispatch(const InputEvent& ev);

  // Runs a handler; a HandlerError ends it and goes to on_handler_error.
  // The form counts as touched before and after it.
  void invoke(const std::function<void()>& handler);
  // Runs a quiet timer's handler: the form counts as touched only when it
  // says it changed something (or ends with an error). Returns that.
  bool invoke_quiet(const std::function<bool()>& handler);
  // Runs a drawing timer's handler: the form counts as touched only when it
  // says it changed more than pictures; otherwise drawings() counts the run.
  void invoke_drawing(const std::function<bool()>& handler);
  // Runs that only drew on pictures: the window shows them, nothing else reads them.
  std::uint64_t drawings() const { return drawings_; }
  // Counts the times the game's state may have changed: handlers run, events
  // routed, layout moved and touch()es. A quiet timer that changed nothing
  // sleeps while it stays the same.
  std::uint64_t touches() const { return touches_; }
  int handlers_running() const { return handlers_running_; }
  // Code outside any handler changed the tree or the records.
  void touch() { ++touches_; }
  std::function<void(const HandlerError&)> on_handler_error;

  // Clicks a control as the player would: runs its on_click when it is showing
  // and enabled. False when it is not clickable.
  bool click(Control& c);

  // The in-window modal box in front of everything while it waits: input goes
  // to its controls only. Null when none is open.
  Control* modal_root = nullptr;

  // The control with the keyboard focus: an edit box or a button (null: none).
  // An edit box that loses it first commits the input method's open
  // composition, as a Windows edit box does; anything else is not focusable
  // and clears the focus.
  Control* focus() const { return focus_; }
  void set_focus(Control* c);
  static bool focusable(const Control& c);
  // Called when the focused edit box changes (the platform turns text input
  // on/off): with the edit box, or null when no edit box has the focus.
  std::function<void(Control*)> on_focus_change;
  // The dotted rectangle of the focused button shows once the keyboard has
  // been used, as on Windows.
  bool focus_cues() const { return focus_cues_; }
  // Tab order: the showing, enabled, focusable controls (inside the open box
  // when one is open, and not lying under another screen) in the order they
  // were built.
  void move_focus(bool backwards);
  // The controls Tab goes through, in its order.
  std::vector<Control*> focus_order();
  // The keyboard or the controller moved the focus onto c: as the mouse
  // would have on its way to press it, c's mouse-move handler runs (at its
  // middle), so what a click uses is set.
  void focus_by_keys(Control* c);
  // A controller's button (vcl/pad_focus.cpp).
  void dispatch_pad(Pad button);
  // The control a controller's Start clicks (the help screen's button).
  std::string start_control;

  // Sizes auto-size labels to their text, scrolls list boxes to their
  // selection and drops the focus of an edit box that is no longer showing.
  // The event loop runs it before every repaint and every input event.
  void apply_layout();

  // Rows of the window the player sees (the window shows the top of the
  // design); changes below them do not call for a repaint.
  int view_height = design_height;

  // A number that changes whenever anything the renderer draws for c itself
  // (not its children) may have changed, with c at window rectangle at; the
  // picture's pixels count only with with_picture (the repaint finds an
  // image's changed rows by their numbers instead).
  // The caption counts only with with_caption.
  std::uint64_t look(const Control& c, Rect at, bool with_picture, bool with_caption = true) const;

 private:
  std::unique_ptr<Control> root_holder_;
  Control* root_;
  std::vector<std::unique_ptr<Control>> controls_;
  // The labels and list boxes, in the order added: the ones apply_layout
  // looks at, without walking every control each repaint.
  std::vector<Control*> laid_out_;
  std::unordered_map<std::string, Control*> by_name_;
  std::vector<Timer> timers_;
  Control* focus_ = nullptr;
  bool focus_cues_ = false;
  std::string late_commit_;      // a composition committed at focus loss (UTF-8)
  Control* pressed_ = nullptr;   // control under the last mouse-down
  bool list_scrolling_ = false;  // that mouse-down was on a list's scroll bar
  std::uint64_t touches_ = 0;
  std::uint64_t drawings_ = 0;
  int handlers_running_ = 0;

 public:
  // The control the left button went down on, while it is held (pressed look).
  Control* pressed() const { return pressed_; }
  // Where the mouse last was, in window coordinates (pressed look follows it).
  int mouse_x = -1, mouse_y = -1;
};

}  // namespace vcl

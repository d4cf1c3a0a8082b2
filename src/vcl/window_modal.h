// The window's own modal boxes, drawn inside the game window in front of
// everything: the message box (OK), the Yes/No box and the error box, each
// captioned with the application title. While one waits, a nested loop keeps
// the timers running and only the box takes input: Enter presses the default
// button (OK, Yes), Esc answers OK or No.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/event_loop.h"
#include "vcl/form.h"
#include "base/modal.h"

namespace vcl {

class WindowModal : public Modal {
 public:
  // caption_sjis: the application title every box carries in its title bar.
  explicit WindowModal(std::string caption_sjis);
  WindowModal(Form& form, EventLoop& loop, std::string caption_sjis);
  ~WindowModal() override;
  WindowModal(const WindowModal&) = delete;
  WindowModal& operator=(const WindowModal&) = delete;
  // The game holds the box before its window exists: attach it once both are built.
  void attach(Form& form, EventLoop& loop);

  void message(std::string_view sjis) override;
  bool confirm(std::string_view sjis) override;
  void error(std::string_view sjis) override;

  // The box centres itself in the visible rows of the window.
  void set_visible_height(int h) { visible_height_ = h; }
  // A box closed by a quit while it waits (or opened while one is pending,
  // or with no window attached) answers OK, and No to a question.

 private:
  enum class Buttons { Ok, YesNo };
  struct Box;  // the controls of one open box
  int run_box(std::string_view sjis, Buttons buttons, bool error_icon);
  Box& box_at(int depth);

  Form* form_ = nullptr;
  EventLoop* loop_ = nullptr;
  std::vector<std::unique_ptr<Box>> boxes_;  // one per nesting level, made on first use
  std::string caption_;
  int depth_ = 0;
  int visible_height_ = 380;
};

}  // namespace vcl

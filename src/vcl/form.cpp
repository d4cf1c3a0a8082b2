#include "vcl/form.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/text.h"
#include "vcl/fonts.h"
#include "vcl/pad_focus.h"
#include "vcl/render.h"

namespace vcl {
namespace {

// A running 64-bit hash of what the renderer draws (the repaint signature)
// and of what an auto-size label was measured with.
class Hash {
 public:
  void mix(std::uint64_t v) { h_ = (h_ ^ v) * 0x100000001B3ULL ^ (h_ >> 29); }
  // Eight bytes a value; the length goes in with the tail, so "a" + "" and "" + "a" differ.
  void mix(std::string_view s) {
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
      std::uint64_t v;
      std::memcpy(&v, s.data() + i, 8);
      mix(v);
    }
    std::uint64_t tail = s.size();
    for (; i < s.size(); ++i) tail = (tail << 8) | static_cast<unsigned char>(s[i]);
    mix(tail);
  }
  void mix(Color c) { mix((std::uint64_t{c.r} << 16) | (c.g << 8) | c.b); }
  void mix(const Font& f) {
    mix((static_cast<std::uint64_t>(f.face) << 56) | (std::uint64_t(f.size & 0xFFFF) << 40) |
        (std::uint64_t{f.bold} << 32) | (std::uint64_t{f.color.r} << 16) | (f.color.g << 8) |
        f.color.b);
  }
  // Two 32-bit values as one.
  void mix2(int a, int b) { mix((std::uint64_t(std::uint32_t(a)) << 32) | std::uint32_t(b)); }
  std::uint64_t value() const { return h_; }

 private:
  std::uint64_t h_ = 1469598103934665603ULL;
};

bool contains(Rect r, int x, int y) {
  return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h;
}

bool is_inside(const Control* c, const Control* ancestor) {
  for (; c; c = c->parent)
    if (c == ancestor) return true;
  return false;
}

// Topmost showing, enabled control under (x, y) among c's descendants; x, y
// relative to c. Children are clipped by their parent, as on the window.
Control* hit_in(Control& c, int x, int y, const Control* skip) {
  for (auto it = c.children.rbegin(); it != c.children.rend(); ++it) {
    Control* child = *it;
    if (child == skip || !child->visible || !child->enabled) continue;
    if (!contains(child->bounds(), x, y)) continue;
    if (Control* inner = hit_in(*child, x - child->left, y - child->top, skip)) return inner;
    return child;
  }
  return nullptr;
}

constexpr int list_scroll_width = 16;

// Bytes of the last whole character of CP932 text (0 when empty).
std::size_t last_char_bytes(std::string_view s) {
  std::size_t i = 0, last = 0;
  while (i < s.size()) {
    last = (is_lead_byte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) ? 2 : 1;
    i += last;
  }
  return last;
}

// Appends text the player committed (UTF-8) to an edit box character by
// character, as typing them one by one would: a character CP932 cannot hold
// and a control character (NUL, TAB, CR, ESC, DEL ...) are refused, and
// what no longer fits in the byte limit is cut off. True when anything was
// added.
bool append_committed(Control& edit, std::string_view utf8) {
  const auto limit = static_cast<std::size_t>(edit.max_length);
  bool added = false;
  std::size_t i = 0;
  while (i < utf8.size()) {
    auto b = static_cast<unsigned char>(utf8[i]);
    std::size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    len = std::min(len, utf8.size() - i);
    if (b < 0x20 || b == 0x7F) {
      i += len;
      continue;
    }
    auto sjis = utf8_to_sjis(utf8.substr(i, len));
    i += len;
    if (!sjis || sjis->empty()) continue;
    if (edit.max_length > 0 && edit.caption.size() + sjis->size() > limit) break;
    edit.caption += *sjis;
    added = true;
  }
  return added;
}

}  // namespace

Form::Form() : root_holder_(std::make_unique<Control>()), root_(root_holder_.get()) {
  root_->name = "Form1";
  root_->kind = Kind::Form;
  root_->set_bounds(0, 0, design_width, design_height);
  root_->color = colors::window_bg;
}

Control& Form::add(Kind kind, std::string_view name, std::string_view parent, Rect bounds,
                   std::string_view caption_sjis) {
  std::string key(name);
  if (by_name_.count(key) || key == root_->name) {
    std::fprintf(stderr, "seirei: control %s added twice\n", key.c_str());
    std::abort();
  }
  Control* p = parent.empty() ? root_ : &(*this)[parent];
  auto owned = std::make_unique<Control>();
  Control& c = *owned;
  c.name = key;
  c.kind = kind;
  c.parent = p;
  c.set_bounds(bounds.x, bounds.y, bounds.w, bounds.h);
  c.caption = std::string(caption_sjis);
  c.font = p->font;
  if (kind == Kind::Label) c.color = p->color;
  if (kind == Kind::Edit || kind == Kind::ListBox || kind == Kind::Gauge) c.color = colors::white;
  if (kind == Kind::Gauge) c.fore_color = colors::black;

  // Drawn-on-parent controls go below every box-like sibling (see is_windowed).
  auto& kids = p->children;
  auto at = kids.end();
  if (!is_windowed(kind))
    at = std::find_if(kids.begin(), kids.end(), [](Control* k) { return is_windowed(k->kind); });
  kids.insert(at, &c);
  by_name_.emplace(key, &c);
  if (kind == Kind::Label || kind == Kind::ListBox) laid_out_.push_back(&c);
  controls_.push_back(std::move(owned));
  return c;
}

Control& Form::operator[](std::string_view name) {
  Control* c = find(name);
  if (!c) {
    std::fprintf(stderr, "seirei: no control named %.*s\n", static_cast<int>(name.size()),
                 name.data());
    std::abort();
  }
  return *c;
}

Control* Form::find(std::string_view name) {
  if (name == root_->name) return root_;
  auto it = by_name_.find(std::string(name));
  return it == by_name_.end() ? nullptr : it->second;
}

Timer& Form::add_timer(std::string_view name, int interval_ms, bool enabled) {
  for (auto& t : timers_) {
    if (t.name == name) {
      std::fprintf(stderr, "seirei: timer %s added twice\n", t.name.c_str());
      std::abort();
    }
  }
  Timer t;
  t.name = std::string(name);
  t.interval = interval_ms;
  t.enabled = enabled;
  timers_.push_back(std::move(t));
  return timers_.back();
}

Timer& Form::timer(std::string_view name) {
  for (auto& t : timers_)
    if (t.name == name) return t;
  std::fprintf(stderr, "seirei: no timer named %.*s\n", static_cast<int>(name.size()), name.data());
  std::abort();
}

bool Form::showing(const Control& c) {
  for (const Control* p = &c; p; p = p->parent)
    if (!p->visible) return false;
  return true;
}

Rect Form::screen_rect(const Control& c) {
  Rect r = c.bounds();
  for (const Control* p = c.parent; p && p->kind != Kind::Form; p = p->parent) {
    r.x += p->left;
    r.y += p->top;
  }
  return r;
}

Control* Form::hit_test(int x, int y) {
  if (modal_root) {
    if (!modal_root->visible) return modal_root;
    Rect r = screen_rect(*modal_root);
    if (!contains(r, x, y)) return modal_root;
    Control* c = hit_in(*modal_root, x - r.x, y - r.y, nullptr);
    return c ? c : modal_root;
  }
  Control* c = hit_in(*root_, x, y, nullptr);
  return c ? c : root_;
}

void Form::invoke(const std::function<void()>& handler) {
  if (!handler) return;
  // Touched after it too: a handler goes on changing things after a box it
  // opened (whose loop ran the timers) has closed.
  ++touches_;
  ++handlers_running_;
  struct Done {  // counted down however the handler ends
    Form& f;
    ~Done() {
      --f.handlers_running_;
      ++f.touches_;
    }
  } done{*this};
  try {
    handler();
  } catch (const HandlerError& e) {
    if (on_handler_error) on_handler_error(e);
  }
}

bool Form::invoke_quiet(const std::function<bool()>& handler) {
  if (!handler) return false;
  ++handlers_running_;
  struct Done {
    int& n;
    ~Done() { --n; }
  } done{handlers_running_};
  bool changed = true;
  try {
    changed = handler();
  } catch (const HandlerError& e) {
    if (on_handler_error) on_handler_error(e);
  }
  if (changed) ++touches_;
  return changed;
}

void Form::invoke_drawing(const std::function<bool()>& handler) {
  if (handler && !invoke_quiet(handler)) ++drawings_;
}

bool Form::click(Control& c) {
  for (const Control* p = &c; p; p = p->parent)
    if (!p->visible || !p->enabled) return false;
  if (modal_root && !is_inside(&c, modal_root)) return false;
  // A click takes the focus first: the edit box it leaves commits its text.
  if (focusable(c)) set_focus(&c);
  invoke(c.on_click);
  return true;
}

bool Form::focusable(const Control& c) {
  return c.kind == Kind::Edit || c.kind == Kind::Button || c.kind == Kind::BitBtn ||
         c.kind == Kind::ListBox;
}

void Form::set_focus(Control* c) {
  if (c && !focusable(*c)) c = nullptr;
  if (c == focus_) return;
  Control* left = focus_;
  focus_ = c;
  if (left && left->kind == Kind::Edit && !left->composition.empty()) {
    // The input method's open text belongs to the box it was typed in. The
    // input method may still send it once more after text input stops:
    // that repeat is dropped.
    late_commit_ = left->composition;
    left->composition.clear();
    if (append_committed(*left, late_commit_)) invoke(left->on_change);
  }
  const bool edit_was = left && left->kind == Kind::Edit;
  const bool edit_is = focus_ && focus_->kind == Kind::Edit;
  if ((edit_was || edit_is) && on_focus_change) on_focus_change(edit_is ? focus_ : nullptr);
}

std::vector<Control*> Form::focus_order() {
  std::vector<Control*> order;
  for (const auto& owned : controls_) {
    Control& c = *owned;
    if (!focusable(c) || !c.enabled || !showing(c)) continue;
    if (modal_root && !is_inside(&c, modal_root)) continue;
    bool under_disabled = false;
    for (const Control* p = c.parent; p; p = p->parent) under_disabled |= !p->enabled;
    // A button a screen lies over is out of the player's sight: passed over.
    const Rect r = screen_rect(c);
    const Control* hit = hit_test(r.x + r.w / 2, r.y + r.h / 2);
    if (!under_disabled && is_inside(hit, &c)) order.push_back(&c);
  }
  return order;
}

void Form::move_focus(bool backwards) {
  const std::vector<Control*> order = focus_order();
  if (order.empty()) return;
  auto at = std::find(order.begin(), order.end(), focus_);
  std::size_t i;
  if (at == order.end()) {
    i = backwards ? order.size() - 1 : 0;
  } else {
    const std::size_t n = order.size(), k = static_cast<std::size_t>(at - order.begin());
    i = backwards ? (k + n - 1) % n : (k + 1) % n;
  }
  focus_by_keys(order[i]);
}

void Form::focus_by_keys(Control* c) {
  const bool moved = c && c != focus_;
  set_focus(c);
  if (!moved || focus_ != c || !c->on_mouse_move) return;
  auto handler = c->on_mouse_move;
  invoke([&] { handler(c->width / 2, c->height / 2); });
}

void Form::apply_layout() {
  bool changed = false;  // a size or a scroll moved: the quiet timers must look again
  for (Control* each : laid_out_) {
    Control& c = *each;
    if (c.kind == Kind::Label && c.auto_size && c.visible) {
      // Measuring means looking the text up in the font cache: an unchanged
      // label that still has the size it was given is left alone.
      Hash key;
      key.mix(c.caption);
      key.mix(c.font);
      key.mix2(c.word_wrap ? c.width : -1, static_cast<int>(c.alignment));
      const std::uint64_t k = key.value();
      Control::LayoutMemo& m = c.layout_memo;
      if (m.key == k && m.w == c.width && m.h == c.height) continue;
      TextBlock b = fonts().block(c.caption, c.font, c.word_wrap ? c.width : 0, c.alignment);
      int w = c.word_wrap ? c.width : std::max(b.w, 1);
      int h = std::max(b.h, fonts().line_height(c.font));
      if (c.alignment == Align::Right) c.left += c.width - w;
      c.width = w;
      c.height = h;
      // The key holds the width only for a wrapped label, whose width it keeps.
      m = {k, w, h};
      changed = true;
    } else if (c.kind == Kind::ListBox) {
      const int n = static_cast<int>(c.items.size());
      const int index = c.item_index, top = c.top_index;
      if (n == 0 && index < 0 && top == 0) continue;  // empty: nothing to keep in view
      const int rows = list_row_count(c);
      if (c.item_index >= n) c.item_index = n - 1;
      if (c.item_index >= 0) {
        if (c.item_index < c.top_index) c.top_index = c.item_index;
        if (c.item_index >= c.top_index + rows) c.top_index = c.item_index - rows + 1;
      }
      c.top_index = std::clamp(c.top_index, 0, std::max(0, n - rows));
      changed = changed || index != c.item_index || top != c.top_index;
    }
  }
  if (focus_ && (!showing(*focus_) || !focus_->enabled)) {
    set_focus(nullptr);
    changed = true;
  }
  if (changed) ++touches_;
}

bool Form::out_of_view(const Control& c) const {
  // The chain from the window down to c, each clipping the next.
  Rect clip{0, 0, design_width, std::clamp(view_height, 0, design_height)};
  const Control* chain[64];
  int n = 0;
  for (const Control* p = &c; p && p->kind != Kind::Form && n < 64; p = p->parent) chain[n++] = p;
  int ox = 0, oy = 0;
  for (int i = n - 1; i >= 0; --i) {
    const Control& k = *chain[i];
    if (i > 0 && !k.visible) return true;
    const Rect r{ox + k.left, oy + k.top, k.width, k.height};
    clip = intersect(r, clip);
    if (clip.w == 0 || clip.h == 0) return true;
    ox = r.x, oy = r.y;
  }
  return false;
}

namespace {

// The list line under a local y, or -1.
int list_line_at(const Control& c, int y) {
  int lh = fonts().line_height(c.font);
  if (lh <= 0 || y < 2) return -1;
  int line = c.top_index + (y - 2) / lh;
  return line < static_cast<int>(c.items.size()) ? line : -1;
}

bool list_scrolls(const Control& c) {
  return static_cast<int>(c.items.size()) > list_row_count(c);
}

void track_to(Form& form, Control& c, int local_x) {
  const int span = std::max(c.width - 16, 1);
  int pos = c.min;
  if (c.max > c.min) {
    long long range = static_cast<long long>(c.max) - c.min;
    long long v = ((static_cast<long long>(local_x) - 8) * range + span / 2) / span;
    pos = static_cast<int>(std::clamp<long long>(c.min + v, c.min, c.max));
  }
  if (pos != c.position) {
    c.position = pos;
    form.invoke(c.on_change);
  }
}

}  // namespace

void Form::dispatch(const InputEvent& ev) {
  using T = InputEvent::Type;
  ++touches_;  // routing alone moves the mouse, the focus and the pressed look
  // A box that opened in front takes the mouse from whatever was pressed behind it.
  if (modal_root && pressed_ && !is_inside(pressed_, modal_root)) pressed_ = nullptr;
  switch (ev.type) {
    case T::MouseMove: {
      mouse_x = ev.x, mouse_y = ev.y;
      if (pressed_ && pressed_->kind == Kind::TrackBar) {
        track_to(*this, *pressed_, ev.x - screen_rect(*pressed_).x);
      }
      // Dragging with the button held moves a list's selection with the mouse,
      // so the line under the mouse is the one picked when it is released.
      if (pressed_ && pressed_->kind == Kind::ListBox && !list_scrolling_) {
        Control& list = *pressed_;
        const int lh = fonts().line_height(list.font);
        const int ly = std::clamp(ev.y - screen_rect(list).y, 2, 2 + list_row_count(list) * lh - 1);
        int line = list_line_at(list, ly);
        if (line >= 0 && line != list.item_index) {
          list.item_index = line;
          invoke(list.on_click);
        }
      }
      // While the button is held the pressed control keeps the mouse, as on Windows.
      Control* c = pressed_ ? pressed_ : hit_test(ev.x, ev.y);
      Rect r = c == root_ ? Rect{} : screen_rect(*c);
      if (c->on_mouse_move) {
        auto handler = c->on_mouse_move;
        invoke([&] { handler(ev.x - r.x, ev.y - r.y); });
      }
      break;
    }
    case T::MouseDown: {
      mouse_x = ev.x, mouse_y = ev.y;
      if (ev.button != 1) break;
      Control* c = hit_test(ev.x, ev.y);
      pressed_ = c;
      list_scrolling_ = false;
      set_focus(focusable(*c) ? c : nullptr);
      Rect r = c == root_ ? Rect{} : screen_rect(*c);
      const int lx = ev.x - r.x, ly = ev.y - r.y;
      if (c->kind == Kind::TrackBar) track_to(*this, *c, lx);
      if (c->kind == Kind::ListBox) {
        if (list_scrolls(*c) && lx >= c->width - list_scroll_width) {
          list_scrolling_ = true;                       // a press on the scroll bar picks no line
          c->top_index += ly < c->height / 2 ? -1 : 1;  // the scroll bar's arrows
          apply_layout();
          break;
        }
        int line = list_line_at(*c, ly);
        if (line >= 0 && line != c->item_index) {
          c->item_index = line;
          invoke(c->on_click);  // the selection changed
        }
      }
      if (c->on_mouse_down) {
        auto handler = c->on_mouse_down;
        invoke([&] { handler(lx, ly); });
      }
      break;
    }
    case T::MouseUp: {
      mouse_x = ev.x, mouse_y = ev.y;
      if (ev.button != 1) break;
      Control* down = pressed_;
      pressed_ = nullptr;
      if (!down) break;
      Control* over = hit_test(ev.x, ev.y);
      Rect r = down == root_ ? Rect{} : screen_rect(*down);
      if (down->on_mouse_up) {
        auto handler = down->on_mouse_up;
        invoke([&] { handler(ev.x - r.x, ev.y - r.y); });
      }
      // A list box reports its click when the selection changes, at the press.
      if (over == down && down->kind != Kind::ListBox && down->kind != Kind::TrackBar &&
          showing(*down) && down->enabled) {
        invoke(down->on_click);
      }
      break;
    }
    case T::MouseWheel: {
      Control* c = hit_test(ev.x, ev.y);
      if (c->kind == Kind::ListBox) {
        c->top_index -= 3 * ev.wheel;
        const int n = static_cast<int>(c->items.size());
        c->top_index = std::clamp(c->top_index, 0, std::max(0, n - list_row_count(*c)));
      }
      break;
    }
    case T::KeyDown: {
      // While the input method composes, its keys edit the composition only.
      if (!modal_root && focus_ && !focus_->composition.empty() && ev.key != Key::Other &&
          ev.key != Key::F11)
        break;
      if (ev.key == Key::Tab) {
        focus_cues_ = true;
        move_focus(ev.shift);
        break;
      }
      const bool arrow =
          ev.key == Key::Up || ev.key == Key::Down || ev.key == Key::Left || ev.key == Key::Right;
      if (arrow && !(focus_ && focus_->kind == Kind::Edit)) {
        focus_cues_ = true;
        const bool vertical = ev.key == Key::Up || ev.key == Key::Down;
        // Up and down move a focused list's selection; otherwise the focus
        // goes to the nearest control that way.
        if (vertical && focus_ && focus_->kind == Kind::ListBox) {
          step_list(*this, *focus_, ev.key == Key::Up ? -1 : 1);
        } else {
          const std::vector<Control*> order = focus_order();
          const int dx = ev.key == Key::Left ? -1 : ev.key == Key::Right ? 1 : 0;
          const int dy = ev.key == Key::Up ? -1 : ev.key == Key::Down ? 1 : 0;
          const bool here = focus_ && std::find(order.begin(), order.end(), focus_) != order.end();
          if (!here) {
            if (!order.empty()) focus_by_keys(order.front());
          } else if (Control* next = nearest_toward(order, *focus_, dx, dy)) {
            focus_by_keys(next);
          }
        }
        break;
      }
      // Space or Enter presses the focused button.
      if ((ev.key == Key::Space || ev.key == Key::Enter) && focus_ && focus_->kind != Kind::Edit &&
          focus_->kind != Kind::ListBox && (!modal_root || is_inside(focus_, modal_root))) {
        focus_cues_ = true;
        click(*focus_);
        break;
      }
      // Esc clicks the cancel button of the screen when no box is open.
      if (ev.key == Key::Escape && !modal_root) {
        if (Control* c = cancel_button(focus_order())) {
          focus_cues_ = true;
          click(*c);
          break;
        }
      }
      if (modal_root) {
        if (modal_root->on_key_down) {
          auto handler = modal_root->on_key_down;
          invoke([&] { handler(ev.key); });
        }
        break;
      }
      if (focus_ && focus_->kind == Kind::Edit && ev.key == Key::Backspace) {
        if (std::size_t n = last_char_bytes(focus_->caption)) {
          focus_->caption.resize(focus_->caption.size() - n);
          invoke(focus_->on_change);
        }
        break;
      }
      if (root_->on_key_down) {
        auto handler = root_->on_key_down;
        invoke([&] { handler(ev.key); });
      }
      break;
    }
    case T::TextInput: {
      // The input method repeating what the box committed when it lost the focus.
      const bool repeat = !late_commit_.empty() && ev.text == late_commit_;
      late_commit_.clear();
      if (repeat || !focus_ || focus_->kind != Kind::Edit || modal_root) break;
      focus_->composition.clear();
      if (append_committed(*focus_, ev.text)) invoke(focus_->on_change);
      break;
    }
    case T::TextEditing:
      if (!ev.text.empty()) late_commit_.clear();
      if (focus_ && focus_->kind == Kind::Edit && !modal_root) focus_->composition = ev.text;
      break;
    case T::PadButton:
      dispatch_pad(ev.pad);
      break;
    case T::Quit:
    case T::None:
      break;
  }
}

std::uint64_t Form::look(const Control& c, Rect at, bool with_picture, bool with_caption) const {
  Hash s;
  s.mix((static_cast<std::uint64_t>(c.kind) << 8) | c.enabled | (c.transparent << 1) |
        (c.word_wrap << 2) | (c.stretch << 3) | (c.show_text << 4) |
        (static_cast<std::uint64_t>(c.alignment) << 5));
  s.mix2(at.x, at.y);
  s.mix2(at.w, at.h);
  if (with_caption) s.mix(c.caption);
  s.mix(c.font);
  s.mix(c.color);
  s.mix2(c.picture.width(), c.picture.height());
  if (with_picture) s.mix(c.picture.generation());
  switch (c.kind) {
    case Kind::Gauge:
    case Kind::TrackBar:
      s.mix2(c.min, c.max);
      s.mix2(c.progress, c.position);
      s.mix(c.fore_color);
      break;
    case Kind::ListBox:
      s.mix(c.items.size());
      for (const auto& item : c.items) s.mix(item);
      s.mix2(c.item_index, c.top_index);
      break;
    case Kind::Edit:
      s.mix(c.composition);
      break;
    default:
      break;
  }
  // The focus shows on an edit box (the caret) and on a button once the
  // keyboard has been used; the pressed look while the mouse stays over it.
  const bool focused = focus_ == &c && (c.kind == Kind::Edit || focus_cues_);
  const bool pressed = pressed_ == &c && pressed_ != root_ && contains(at, mouse_x, mouse_y);
  s.mix(focused | (pressed << 1));
  return s.value();
}

}  // namespace vcl

/*
 * Builds modal boxes out of ordinary form controls and waits for their answers in a nested event
 * loop. The public calls all go through run_box, which takes the box for the current depth from
 * box_at, lays it out, makes its panel the form's modal root and runs the loop until a handler
 * sets an answer or a quit is pending. Boxes are kept and reused, so run_box sets text, layout,
 * button kind and answer afresh each time. A form and a loop must be attached before anything can
 * be shown.
 */
#include "vcl/window_modal.h"

#include <algorithm>
#include <cstdio>

#include "vcl/fonts.h"
#include "vcl/render.h"
#include "base/text.h"

namespace vcl {
namespace {

constexpr int title_h = 18;
constexpr int margin = 12;
constexpr int button_w = 75, button_h = 23, button_gap = 8;
constexpr int icon_size = 32;
constexpr int wrap_at = 520;  // longer lines wrap, as the platform's boxes do

Font text_font() {
  return Font{Face::PGothic, 12, false, colors::black};
}

// A red disc with a white cross, the error box's sign.
Bitmap error_icon(Color back) {
  Bitmap b(icon_size, icon_size);
  b.fill_rect({0, 0, icon_size, icon_size}, back);
  // Centre 15.5 and radius 15 make the disc span pixels 1 to 30, leaving a one-pixel rim of back.
  const double c = (icon_size - 1) / 2.0, r = icon_size / 2.0 - 1;
  for (int y = 0; y < icon_size; ++y) {
    for (int x = 0; x < icon_size; ++x) {
      double dx = x - c, dy = y - c;
      if (dx * dx + dy * dy <= r * r) b.set_pixel(x, y, colors::red);
      // The cross fills the 14 x 14 square from 9 to 22, also centred on 15.5. Each arm is three
      // pixels wide, and it is set after the red so that it wins.
      int ax = x - 9, ay = y - 9;
      if (ax >= 0 && ax < 14 && ay >= 0 && ay < 14 &&
          (std::abs(ax - ay) <= 1 || std::abs(ax + ay - 13) <= 1))
        b.set_pixel(x, y, colors::white);
    }
  }
  return b;
}

}  // namespace

struct WindowModal::Box {
  Control* panel = nullptr;
  Control* bar = nullptr;    // the navy title bar
  Control* title = nullptr;  // the application title on it
  Control* icon = nullptr;
  Control* text = nullptr;
  Control* ok = nullptr;
  Control* yes = nullptr;
  Control* no = nullptr;
  int answer = -1;  // -1 waiting, 0 No, 1 OK or Yes
  // Kept here because the key handler is made once, while the box may serve either kind later.
  Buttons buttons = Buttons::Ok;
};

WindowModal::WindowModal(std::string caption_sjis) : caption_(std::move(caption_sjis)) {}
WindowModal::WindowModal(Form& form, EventLoop& loop, std::string caption_sjis)
    : caption_(std::move(caption_sjis)) {
  attach(form, loop);
}
WindowModal::~WindowModal() = default;

// Only the pointers are stored, so form and loop must outlive every box call.
void WindowModal::attach(Form& form, EventLoop& loop) {
  form_ = &form;
  loop_ = &loop;
}

WindowModal::Box& WindowModal::box_at(int depth) {
  while (static_cast<int>(boxes_.size()) <= depth) {
    // Made when first needed, after the game's screens, so they lie on top.
    const std::string n = "vcl_box" + std::to_string(boxes_.size());
    // Each Box has its own allocation: the handlers below hold a reference to it, which must
    // survive boxes_ growing.
    auto box = std::make_unique<Box>();
    Box& b = *box;
    b.panel = &form_->add(Kind::Panel, n, "", {0, 0, 200, 100});
    b.panel->color = colors::btn_face;
    b.panel->visible = false;
    b.bar = &form_->add(Kind::Label, n + "_bar", n, {3, 3, 194, title_h});
    b.bar->color = colors::navy;
    b.title = &form_->add(Kind::Label, n + "_title", n, {7, 3, 190, title_h}, caption_);
    b.title->transparent = true;
    b.title->font = Font{Face::PGothic, 12, true, colors::white};
    // Most bounds given in this function are placeholders for run_box to replace, but the icon's
    // position is final.
    b.icon =
        &form_->add(Kind::Image, n + "_icon", n, {margin, title_h + margin, icon_size, icon_size});
    b.icon->picture = error_icon(colors::btn_face);
    b.text = &form_->add(Kind::Label, n + "_text", n, {0, 0, 10, 10});
    b.text->transparent = true;
    b.text->font = text_font();
    auto make_button = [&](const char* suffix, std::string_view caption, int answer) {
      Control& c = form_->add(Kind::Button, n + suffix, n, {0, 0, button_w, button_h}, caption);
      c.font = text_font();
      c.on_click = [&b, answer] { b.answer = answer; };
      return &c;
    };
    b.ok = make_button("_ok", "OK", 1);
    b.yes = make_button("_yes", sj("はい"), 1);
    b.no = make_button("_no", sj("いいえ"), 0);
    b.panel->on_key_down = [&b](Key k) {
      if (k == Key::Enter) b.answer = 1;
      if (k == Key::Escape) b.answer = b.buttons == Buttons::Ok ? 1 : 0;
    };
    boxes_.push_back(std::move(box));
  }
  return *boxes_[depth];
}

int WindowModal::run_box(std::string_view sjis, Buttons buttons, bool error_sign) {
  if (!form_ || !loop_) {
    std::fprintf(stderr, "seirei: %s\n", sjis_to_utf8(sjis).c_str());
    return buttons == Buttons::Ok ? 1 : 0;
  }
  if (loop_->quitting() || loop_->quit_pending()) return buttons == Buttons::Ok ? 1 : 0;
  Box& b = box_at(depth_);
  b.buttons = buttons;
  // A reused box still holds its last answer, which would end the wait at once.
  b.answer = -1;

  // Size the box around its text and buttons, centred in the visible rows.
  b.text->caption = std::string(sjis);
  // Measured unwrapped first; only text wider than wrap_at is measured again, for its wrapped
  // width and height.
  TextBlock t = fonts().block(sjis, b.text->font);
  b.text->word_wrap = t.w > wrap_at;
  if (b.text->word_wrap) t = fonts().block(sjis, b.text->font, wrap_at);
  const int text_x = margin + (error_sign ? icon_size + margin : 0);
  const int text_h = std::max(t.h, error_sign ? icon_size : 0);
  const int n_buttons = buttons == Buttons::Ok ? 1 : 2;
  const int buttons_w = n_buttons * button_w + (n_buttons - 1) * button_gap;
  const int title_w = measure_text(b.title->caption, b.title->font).w + 40;
  // A short question under a short title: the buttons take 2 * 75 + 8 = 158, plus 30 for the edges
  // gives w = 188, above the minimum of 180. The buttons then start at x = 15 and x = 98.
  const int w =
      std::min(Form::design_width - 8,
               std::max({text_x + t.w + margin + 6, buttons_w + 2 * margin + 6, title_w, 180}));
  const int h = title_h + 3 + margin + text_h + margin + button_h + margin;
  // A box taller than the visible rows starts at 0, so its title bar stays in view.
  b.panel->set_bounds((Form::design_width - w) / 2, std::max(0, (visible_height_ - h) / 2), w, h);
  b.bar->set_bounds(3, 3, w - 6, title_h);
  b.title->set_bounds(7, 3 + (title_h - b.title->height) / 2, w - 10, b.title->height);
  b.icon->visible = error_sign;
  b.text->set_bounds(text_x, title_h + 3 + margin + (text_h - t.h) / 2,
                     b.text->word_wrap ? wrap_at : t.w, t.h);
  const int by = h - margin - button_h;
  int bx = (w - buttons_w) / 2;
  b.ok->visible = buttons == Buttons::Ok;
  b.yes->visible = b.no->visible = buttons == Buttons::YesNo;
  for (Control* c : {b.ok, b.yes, b.no}) {
    if (!c->visible) continue;
    c->set_bounds(bx, by, button_w, button_h);
    bx += button_w + button_gap;
  }

  Control* outer = form_->modal_root;
  b.panel->visible = true;
  form_->modal_root = b.panel;
  // Raised before the loop runs, so a box opened from inside it takes the next entry and leaves
  // this one's controls and answer alone. On the way out the outer modal root gets the input back.
  ++depth_;
  loop_->run_until([&] { return b.answer >= 0 || loop_->quit_pending(); });
  --depth_;
  b.panel->visible = false;
  form_->modal_root = outer;
  loop_->repaint();
  if (b.answer < 0) return buttons == Buttons::Ok ? 1 : 0;  // closed by a quit
  return b.answer;
}

void WindowModal::message(std::string_view sjis) {
  run_box(sjis, Buttons::Ok, false);
}

bool WindowModal::confirm(std::string_view sjis) {
  return run_box(sjis, Buttons::YesNo, false) == 1;
}

void WindowModal::error(std::string_view sjis) {
  run_box(sjis, Buttons::Ok, true);
}

}  // namespace vcl

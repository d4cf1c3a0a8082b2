#include "vcl/render.h"

#include <SDL.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/pixels.h"
#include "vcl/fonts.h"

namespace vcl {
namespace {

// The classic 3D colours.
constexpr Color hilight{255, 255, 255};
constexpr Color light = colors::btn_face;
constexpr Color shadow{128, 128, 128};
constexpr Color dark{64, 64, 64};
constexpr Color grey_text{128, 128, 128};

}  // namespace

// Calls f (until it returns false) with the parts of r that no rectangle
// of cuts overlaps, each once; false when f stopped it.
template <class F>
bool each_uncut(Rect r, std::span<const Rect> cuts, F&& f) {
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    const Rect k = intersect(r, cuts[i]);
    if (k.w <= 0 || k.h <= 0) continue;
    const auto rest = cuts.subspan(i + 1);
    const int r1 = r.x + r.w, k1 = k.x + k.w, rb = r.y + r.h, kb = k.y + k.h;
    // Above and below k across r, then beside it.
    return (k.y <= r.y || each_uncut({r.x, r.y, r.w, k.y - r.y}, rest, f)) &&
           (kb >= rb || each_uncut({r.x, kb, r.w, rb - kb}, rest, f)) &&
           (k.x <= r.x || each_uncut({r.x, k.y, k.x - r.x, k.h}, rest, f)) &&
           (k1 >= r1 || each_uncut({k1, k.y, r1 - k1, k.h}, rest, f));
  }
  return f(r);
}

bool inside(Rect outer, Rect inner) {
  return outer.x <= inner.x && outer.y <= inner.y && outer.x + outer.w >= inner.x + inner.w &&
         outer.y + outer.h >= inner.y + inner.h;
}

// Draws on the frame's surface, inside its clip rectangle. Pixels under
// the cuts (where controls drawn later paint every pixel) may be left as
// they are: fills skip them, texts and pictures that lie wholly under one
// are not drawn.
class Painter {
 public:
  explicit Painter(SDL_Surface* s) : s_(s) {}

  void clip(Rect r) {
    SDL_Rect c{r.x, r.y, r.w, r.h};
    SDL_SetClipRect(s_, &c);
  }
  void unclip() { SDL_SetClipRect(s_, nullptr); }
  void cut(std::span<const Rect> cuts) { cuts_ = cuts; }

  void fill(Rect r, Color c) {
    const SDL_Rect& sc = s_->clip_rect;
    r = intersect(r, {sc.x, sc.y, sc.w, sc.h});
    if (r.w <= 0 || r.h <= 0) return;
    const Uint32 value = SDL_MapRGB(s_->format, c.r, c.g, c.b);
    each_uncut(r, cuts_, [&](Rect part) {
      base::fill_pixels(s_, {part.x, part.y, part.w, part.h}, value);
      return true;
    });
  }
  void frame(Rect r, Color c) { edge(r, c, c); }
  // One-pixel edge: top and left in tl, bottom and right in br.
  void edge(Rect r, Color tl, Color br) {
    if (r.w <= 0 || r.h <= 0) return;
    fill({r.x, r.y, r.w, 1}, tl);
    fill({r.x, r.y, 1, r.h}, tl);
    fill({r.x, r.y + r.h - 1, r.w, 1}, br);
    fill({r.x + r.w - 1, r.y, 1, r.h}, br);
  }
  void raised(Rect r) {
    edge(r, hilight, dark);
    edge(shrink(r, 1), light, shadow);
  }
  void sunken(Rect r) {
    edge(r, shadow, hilight);
    edge(shrink(r, 1), dark, light);
  }
  void text(const TextBlock& b, int x, int y) {
    if (!b.surface) return;
    around_cuts({x, y, b.surface->w, b.surface->h}, [&] { draw_block(s_, b, x, y); });
  }
  void blit(const Bitmap& pic, Rect dst, bool stretch) {
    if (pic.empty()) return;
    SDL_Rect d{dst.x, dst.y, stretch ? dst.w : pic.width(), stretch ? dst.h : pic.height()};
    if (stretch) {
      // Clipped otherwise, a scaled copy could take its pixels from other
      // places of the picture: it is drawn whole unless a cut hides it.
      if (!hidden({d.x, d.y, d.w, d.h})) SDL_BlitScaled(pic.surface(), nullptr, s_, &d);
      return;
    }
    around_cuts({d.x, d.y, d.w, d.h}, [&] {
      SDL_Rect at = d;
      SDL_BlitSurface(pic.surface(), nullptr, s_, &at);
    });
  }
  static Rect shrink(Rect r, int n) { return {r.x + n, r.y + n, r.w - 2 * n, r.h - 2 * n}; }

 private:
  // Calls draw for each part of r inside the clip that no cut lies over,
  // clipped to that part (a copy or a blend gives each pixel alone).
  template <class F>
  void around_cuts(Rect r, F&& draw) {
    const SDL_Rect was = s_->clip_rect;
    r = intersect(r, {was.x, was.y, was.w, was.h});
    if (r.w <= 0 || r.h <= 0) return;
    bool clipped = false;
    each_uncut(r, cuts_, [&](Rect part) {
      if (part != r) clip(part), clipped = true;
      draw();
      return true;
    });
    if (clipped) SDL_SetClipRect(s_, &was);
  }
  // The part of r inside the clip lies under one cut.
  bool hidden(Rect r) const {
    const SDL_Rect& sc = s_->clip_rect;
    r = intersect(r, {sc.x, sc.y, sc.w, sc.h});
    if (r.w <= 0 || r.h <= 0) return true;
    return std::any_of(cuts_.begin(), cuts_.end(), [r](Rect k) { return inside(k, r); });
  }

  SDL_Surface* s_;
  std::span<const Rect> cuts_;
};

namespace {

Font with_color(Font f, Color c) {
  f.color = c;
  return f;
}

// Caption text centred in r; greyed and embossed when disabled.
void centred_caption(Painter& p, const Control& c, Rect r, int shift) {
  if (c.caption.empty()) return;
  TextBlock b = fonts().block(c.caption, c.font, 0, Align::Center);
  int x = r.x + (r.w - b.w) / 2 + shift, y = r.y + (r.h - b.h) / 2 + shift;
  if (c.enabled) {
    p.text(b, x, y);
  } else {
    p.text(fonts().block(c.caption, with_color(c.font, hilight), 0, Align::Center), x + 1, y + 1);
    p.text(fonts().block(c.caption, with_color(c.font, grey_text), 0, Align::Center), x, y);
  }
}

void draw_button(Painter& p, const Form& form, const Control& c, Rect r) {
  p.fill(r, c.color);
  const Control* down = form.pressed();
  bool pressed = down == &c && form.mouse_x >= r.x && form.mouse_y >= r.y &&
                 form.mouse_x < r.x + r.w && form.mouse_y < r.y + r.h;
  if (pressed) {
    p.frame(r, dark);
    p.frame(Painter::shrink(r, 1), shadow);
  } else {
    p.raised(r);
  }
  Rect inner = Painter::shrink(r, 2);
  if (form.focus() == &c && form.focus_cues()) {
    // The focused button's dotted rectangle, every other pixel.
    Rect f = Painter::shrink(r, 4);
    for (int x = f.x; x < f.x + f.w; x += 2) {
      p.fill({x, f.y, 1, 1}, colors::black);
      p.fill({x, f.y + f.h - 1, 1, 1}, colors::black);
    }
    for (int y = f.y; y < f.y + f.h; y += 2) {
      p.fill({f.x, y, 1, 1}, colors::black);
      p.fill({f.x + f.w - 1, y, 1, 1}, colors::black);
    }
  }
  if (c.kind == Kind::BitBtn && !c.picture.empty()) {
    // Glyph and caption side by side, centred together.
    TextBlock b = fonts().block(c.caption, c.font);
    int gap = b.w > 0 ? 4 : 0;
    int total = c.picture.width() + gap + b.w;
    int x = inner.x + (inner.w - total) / 2 + (pressed ? 1 : 0);
    int gy = inner.y + (inner.h - c.picture.height()) / 2 + (pressed ? 1 : 0);
    p.blit(c.picture, {x, gy, 0, 0}, false);
    Rect text_r{x + c.picture.width() + gap, inner.y, b.w, inner.h};
    centred_caption(p, c, text_r, pressed ? 1 : 0);
    return;
  }
  centred_caption(p, c, inner, pressed ? 1 : 0);
}

void draw_group(Painter& p, const Control& c, Rect r) {
  p.fill(r, c.color);
  const int lh = fonts().line_height(c.font);
  const int top = c.caption.empty() ? 0 : lh / 2;
  Rect f{r.x, r.y + top, r.w, r.h - top};
  // Etched: a grey line with a white one beside it.
  p.frame({f.x + 1, f.y + 1, f.w - 1, f.h - 1}, hilight);
  p.frame({f.x, f.y, f.w - 1, f.h - 1}, shadow);
  if (!c.caption.empty()) {
    TextBlock b = fonts().block(c.caption, c.font);
    p.fill({r.x + 6, r.y, b.w + 4, lh}, c.color);
    p.text(b, r.x + 8, r.y);
  }
}

// A label's text as drawn at r. Lines below the label do not show: they
// are laid out, never drawn (a right-aligned label keeps them all, its
// margin reads the whole text).
TextBlock label_block(const Control& c, Rect r) {
  Font font = c.enabled ? c.font : with_color(c.font, grey_text);
  const int shown = c.alignment == Align::Right ? 0 : r.h;
  return fonts().block(c.caption, font, c.word_wrap ? c.width : 0, c.alignment, shown);
}

// A label whose text may be typed into: its changed rows are found from the text.
bool typed_label(const Control& c) {
  return c.kind == Kind::Label && c.word_wrap && c.alignment != Align::Right;
}

void draw_label(Painter& p, const Control& c, Rect r) {
  if (!c.transparent) p.fill(r, c.color);
  if (c.caption.empty()) return;
  TextBlock b = label_block(c, r);
  // Right-aligned text ends one clear column inside the label, as the
  // Windows faces' glyphs do: ink on the last column reads as cut at a
  // panel's edge and touches the label beside it.
  const int margin = b.right_bearing > 0 ? 0 : 1;
  int x = c.alignment == Align::Left    ? r.x
          : c.alignment == Align::Right ? r.x + r.w - b.w - margin
                                        : r.x + (r.w - b.w) / 2;
  p.text(b, x, r.y);
}

void draw_gauge(Painter& p, const Control& c, Rect r, Rect clip) {
  p.sunken(r);
  Rect in = Painter::shrink(r, 2);
  p.fill(in, c.color);
  long long range = static_cast<long long>(c.max) - c.min;
  long long done =
      std::clamp(static_cast<long long>(c.progress) - c.min, 0LL, std::max(range, 0LL));
  int bar = range > 0 ? static_cast<int>(done * in.w / range) : 0;
  p.fill({in.x, in.y, bar, in.h}, c.fore_color);
  if (!c.show_text) return;
  // The percentage reads in the bar's colour over the empty part and in the
  // background colour over the bar.
  int pct = range > 0 ? static_cast<int>(done * 100 / range) : 0;
  std::string t = std::to_string(pct) + "%";
  TextBlock over_empty = fonts().block(t, with_color(c.font, c.fore_color));
  TextBlock over_bar = fonts().block(t, with_color(c.font, c.color));
  int x = in.x + (in.w - over_empty.w) / 2, y = in.y + (in.h - over_empty.h) / 2;
  p.clip(intersect(clip, {in.x + bar, in.y, in.w - bar, in.h}));
  p.text(over_empty, x, y);
  p.clip(intersect(clip, {in.x, in.y, bar, in.h}));
  p.text(over_bar, x, y);
  p.clip(clip);
}

void draw_trackbar(Painter& p, const Control& c, Rect r) {
  p.fill(r, c.color);
  const int span = std::max(r.w - 16, 1);
  const int mid = r.y + r.h / 2 - 4;
  p.sunken({r.x + 6, mid - 2, r.w - 12, 4});
  long long range = static_cast<long long>(c.max) - c.min;
  if (range > 0 && range <= 100) {
    for (long long i = 0; i <= range; ++i) {
      int x = r.x + 8 + static_cast<int>(i * span / range);
      p.fill({x, mid + 10, 1, 3}, colors::black);
    }
  }
  long long at =
      range > 0 ? (std::clamp<long long>(c.position - static_cast<long long>(c.min), 0, range) *
                   span / range)
                : 0;
  int tx = r.x + 8 + static_cast<int>(at) - 5;
  Rect thumb{tx, mid - 8, 11, 18};
  p.fill(thumb, c.color);
  p.raised(thumb);
}

void draw_list(Painter& p, const Control& c, Rect r, Rect clip) {
  p.fill(r, c.color);
  p.sunken(r);
  const int lh = fonts().line_height(c.font);
  const int rows = list_row_count(c);
  const int n = static_cast<int>(c.items.size());
  const bool scrolls = n > rows;
  const int text_w = r.w - 4 - (scrolls ? 16 : 0);
  p.clip(intersect(clip, {r.x + 2, r.y + 2, text_w, r.h - 4}));
  for (int i = c.top_index, row = 0; i < n && row <= rows; ++i, ++row) {
    int y = r.y + 2 + row * lh;
    bool selected = i == c.item_index;
    if (selected) p.fill({r.x + 2, y, text_w, lh}, colors::navy);
    Font f = selected ? with_color(c.font, colors::white) : c.font;
    p.text(fonts().block(c.items[i], f), r.x + 4, y);
  }
  if (scrolls) {
    Rect bar{r.x + r.w - 18, r.y + 2, 16, r.h - 4};
    p.clip(intersect(clip, bar));
    p.fill(bar, {224, 224, 224});
    Rect up{bar.x, bar.y, 16, 16}, down{bar.x, bar.y + bar.h - 16, 16, 16};
    for (Rect a : {up, down}) {
      p.fill(a, light);
      p.raised(a);
    }
    for (int i = 0; i < 4; ++i) {  // arrow heads
      p.fill({up.x + 8 - i, up.y + 6 + i, 2 * i + 1, 1}, colors::black);
      p.fill({down.x + 8 - i, down.y + 9 - i, 2 * i + 1, 1}, colors::black);
    }
    int track = bar.h - 32;
    int thumb_h = std::max(8, track * rows / n);
    int thumb_y = bar.y + 16 + (n - rows > 0 ? (track - thumb_h) * c.top_index / (n - rows) : 0);
    Rect thumb{bar.x, thumb_y, 16, thumb_h};
    p.fill(thumb, light);
    p.raised(thumb);
  }
}

void draw_edit(Painter& p, const Form& form, const Control& c, Rect r) {
  p.fill(r, c.color);
  p.sunken(r);
  const int lh = fonts().line_height(c.font);
  int x = r.x + 4, y = r.y + (r.h - lh) / 2;
  Font font = c.enabled ? c.font : with_color(c.font, grey_text);
  TextBlock b = fonts().block(c.caption, font);
  p.text(b, x, y);
  x += b.w;
  if (!c.composition.empty()) {
    // In the box's own font, underlined a row below the glyphs: a line on
    // their last row would thicken them.
    TextBlock comp = fonts().block_utf8(c.composition, font);
    p.text(comp, x, y);
    p.fill({x, std::min(y + lh + 1, r.y + r.h - 3), comp.w, 1}, font.color);
    x += comp.w;
  }
  if (form.focus() == &c) p.fill({x, y, 1, lh}, colors::black);
}

void draw_control(Painter& p, const Form& form, const Control& c, Rect r, Rect clip) {
  switch (c.kind) {
    case Kind::Form:
      p.fill(r, c.color);
      break;
    case Kind::GroupBox:
      draw_group(p, c, r);
      break;
    case Kind::Button:
    case Kind::BitBtn:
      draw_button(p, form, c, r);
      break;
    case Kind::Label:
      draw_label(p, c, r);
      break;
    case Kind::Image:
      p.blit(c.picture, r, c.stretch);
      break;
    case Kind::Shape:
      p.frame(r, c.font.color);
      break;
    case Kind::Gauge:
      draw_gauge(p, c, r, clip);
      break;
    case Kind::TrackBar:
      draw_trackbar(p, c, r);
      break;
    case Kind::ListBox:
      draw_list(p, c, r, clip);
      break;
    case Kind::Edit:
      draw_edit(p, form, c, r);
      break;
    case Kind::Panel:
      p.fill(r, c.color);
      p.edge(r, light, dark);
      p.edge(Painter::shrink(r, 1), hilight, shadow);
      break;
  }
}

}  // namespace

int list_row_count(const Control& list) {
  const int lh = fonts().line_height(list.font);
  return lh > 0 ? std::max(1, (list.height - 4) / lh) : 1;
}

namespace {

bool fits(const Bitmap& frame) {
  return frame.width() == Form::design_width && frame.height() == Form::design_height;
}

bool unstretched_image(const Control& c) {
  return c.kind == Kind::Image && !c.stretch && !c.picture.empty();
}

// Every pixel of its rectangle is painted over by the control itself.
bool opaque(const Control& c) {
  switch (c.kind) {
    case Kind::Label:
      return !c.transparent;
    case Kind::Shape:
      return false;
    case Kind::Image:
      return !c.picture.empty() &&
             (c.stretch || (c.picture.width() >= c.width && c.picture.height() >= c.height));
    default:
      return true;
  }
}

// Damage lists longer than this become one rectangle around them all.
constexpr std::size_t max_damage = 24;

// Drawn into clip, c paints every pixel of it. A scaled picture cut by the
// clip can leave some unpainted (SDL rounds the part of the picture it
// copies), so only a whole one counts.
bool paints_all(const Control& c, Rect at, Rect clip) {
  return opaque(c) && (c.kind != Kind::Image || !c.stretch || clip == at);
}

// The smallest rectangle holding both (a is empty at first).
Rect around(Rect a, Rect b) {
  if (a.w <= 0 || a.h <= 0) return b;
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

// The rectangle two make together, when they make one (side by side or
// one above the other, edge to edge or overlapping).
std::optional<Rect> joined(Rect a, Rect b) {
  if (a.x == b.x && a.w == b.w && a.y <= b.y + b.h && b.y <= a.y + a.h) {
    const int y0 = std::min(a.y, b.y);
    return Rect{a.x, y0, a.w, std::max(a.y + a.h, b.y + b.h) - y0};
  }
  if (a.y == b.y && a.h == b.h && a.x <= b.x + b.w && b.x <= a.x + a.w) {
    const int x0 = std::min(a.x, b.x);
    return Rect{x0, a.y, std::max(a.x + a.w, b.x + b.w) - x0, a.h};
  }
  return std::nullopt;
}

// Adds r to the rectangles painted over later: one inside another is
// dropped, two that make one rectangle become it (a column of buttons is
// one cut of the panel's fill, not one per button).
void add_cover(std::vector<Rect>& covers, Rect r) {
  for (std::size_t i = 0; i < covers.size();) {
    const Rect k = covers[i];
    if (inside(k, r)) return;
    const auto both = inside(r, k) ? r : joined(k, r);
    if (!both) {
      ++i;
      continue;
    }
    // k goes into r (the order of the covers does not matter).
    covers[i] = covers.back();
    covers.pop_back();
    if (*both != r) r = *both, i = 0;
  }
  covers.push_back(r);
}

// Draws the controls of list (in drawing order, each clipped as in the
// tree) inside d. Going from the last one back, each opaque control covers
// its part of d; a control wholly under those drawn after it is left out,
// and the others draw around them.
template <class Placed>
void draw_culled(Painter& p, const Form& form, const std::vector<Placed>& list, Rect d,
                 DrawScratch& scratch) {
  std::vector<Rect>& covers = scratch.covers;
  std::vector<Rect>& cuts = scratch.cuts;
  auto& jobs = scratch.jobs;
  covers.clear(), cuts.clear(), jobs.clear();
  for (std::size_t i = list.size(); i-- > 0;) {
    const Rect clip = intersect(list[i].shown, d);
    if (clip.w <= 0 || clip.h <= 0) continue;
    const std::size_t begin = cuts.size();
    bool hidden = false;
    for (Rect k : covers) {
      const Rect over = intersect(k, clip);
      if (over.w <= 0 || over.h <= 0) continue;
      if (over == clip) {
        hidden = true;
        break;
      }
      cuts.push_back(over);
    }
    const std::span<const Rect> mine(cuts.data() + begin, cuts.size() - begin);
    if (!hidden && mine.size() > 1) hidden = each_uncut(clip, mine, [](Rect) { return false; });
    if (hidden) {
      cuts.resize(begin);
      continue;
    }
    jobs.push_back({i, begin, cuts.size(), clip});
    if (paints_all(*list[i].c, list[i].at, clip)) add_cover(covers, clip);
  }
  for (std::size_t j = jobs.size(); j-- > 0;) {
    const DrawScratch::Job& job = jobs[j];
    const Placed& s = list[job.entry];
    p.clip(job.clip);
    p.cut({cuts.data() + job.cut_begin, job.cut_end - job.cut_begin});
    draw_control(p, form, *s.c, s.at, job.clip);
  }
  p.cut({});
  p.unclip();
}

// The showing controls of c's tree at window position (x, y) inside clip,
// in drawing order.
void place(const Form& form, const Control& c, int x, int y, Rect clip,
           std::vector<DrawScratch::Placed>& out) {
  const Rect at{x, y, c.width, c.height};
  const Rect shown = intersect(at, clip);
  if (shown.w <= 0 || shown.h <= 0) return;
  out.push_back({&c, at, shown});
  for (const Control* child : c.children) {
    if (!child->visible || child == form.modal_root) continue;
    place(form, *child, x + child->left, y + child->top, shown, out);
  }
}

}  // namespace

void render(const Form& form, Bitmap& frame) {
  if (!fits(frame)) frame = Bitmap(Form::design_width, Form::design_height);
  const Rect all{0, 0, Form::design_width, Form::design_height};
  DrawScratch scratch;
  scratch.placed.reserve(form.all().size() + 1);
  scratch.jobs.reserve(form.all().size() + 1);
  place(form, form.root(), 0, 0, all, scratch.placed);
  if (form.modal_root && form.modal_root->visible)
    place(form, *form.modal_root, Form::screen_rect(*form.modal_root).x,
          Form::screen_rect(*form.modal_root).y, all, scratch.placed);
  Painter p(frame.surface());
  draw_culled(p, form, scratch.placed, all, scratch);
  frame.touch();
}

void Repainter::walk(const Form& form, const Control& c, int x, int y, Rect clip) {
  const Rect at{x, y, c.width, c.height};
  const Rect shown = intersect(at, clip);
  if (shown.w <= 0 || shown.h <= 0) return;
  const bool rows = unstretched_image(c);
  const bool typed = typed_label(c);
  now_.push_back({&c, form.look(c, at, !rows, !typed), at, shown, rows ? c.picture.generation() : 0,
                  typed ? std::hash<std::string_view>{}(c.caption) : 0});
  // A screen wholly under the topmost opaque one cannot show: it is left
  // out, as if hidden (the opening's screen over the window's others). The
  // screens are the window's own children; deeper down it would cost more
  // looking than it saves.
  Rect cover{};
  std::size_t covering = 0;  // the children before it may be under it
  for (std::size_t i = &c == &form.root() ? c.children.size() : 0; i-- > 0;) {
    const Control& k = *c.children[i];
    if (!k.visible || &k == form.modal_root) continue;
    const Rect k_at{x + k.left, y + k.top, k.width, k.height};
    const Rect k_shown = intersect(k_at, shown);
    if (k_shown.w > 0 && k_shown.h > 0 && paints_all(k, k_at, k_shown)) {
      cover = k_shown, covering = i;
      break;
    }
  }
  for (std::size_t i = 0; i < c.children.size(); ++i) {
    const Control& child = *c.children[i];
    if (!child.visible || &child == form.modal_root) continue;
    const Rect child_at{x + child.left, y + child.top, child.width, child.height};
    if (i < covering && inside(cover, intersect(child_at, shown))) continue;
    walk(form, child, child_at.x, child_at.y, shown);
  }
}

void Repainter::mark(Rect r) {
  r = intersect(r, {0, 0, Form::design_width, Form::design_height});
  if (r.w <= 0 || r.h <= 0) return;
  // Overlapping rectangles become one, so no pixel is drawn twice.
  for (std::size_t i = 0; i < damage_.size(); ++i) {
    const Rect d = damage_[i];
    if (intersect(d, r).w <= 0 || intersect(d, r).h <= 0) continue;
    const int x0 = std::min(d.x, r.x), y0 = std::min(d.y, r.y);
    const int x1 = std::max(d.x + d.w, r.x + r.w), y1 = std::max(d.y + d.h, r.y + r.h);
    damage_.erase(damage_.begin() + static_cast<std::ptrdiff_t>(i));
    mark({x0, y0, x1 - x0, y1 - y0});
    return;
  }
  damage_.push_back(r);
}

void Repainter::compare(const Seen& was, Seen& is, std::size_t at) {
  // A typed label's text block, for the rows its next step changes.
  auto note_text = [&is] {
    TextBlock b = label_block(*is.c, is.at);
    is.text = b.id;
    is.text_bottom = b.surface ? b.surface->h : 0;
    return b;
  };
  if (was.look != is.look || was.shown != is.shown) {
    mark(was.shown);
    mark(is.shown);
    if (typed_label(*is.c)) note_text();  // drawn next, from the cache
    return;
  }
  if (was.caption != is.caption) {
    // Only the rows down to the lower end of either text (the label is bare
    // below its ink), and of a text typed on from the one drawn, only those
    // below the rows that stayed.
    const TextBlock b = note_text();
    if (was.text != 0) {
      const int y0 = is.at.y + (b.went_on_from == was.text ? b.same_rows : 0);
      const int y1 = is.at.y + std::max(was.text_bottom, is.text_bottom);
      mark(intersect(is.shown, {is.shown.x, y0, is.shown.w, y1 - y0}));
    } else {
      mark(is.shown);
    }
    return;
  }
  is.text = was.text, is.text_bottom = was.text_bottom;
  if (was.picture == is.picture) return;
  // An image whose picture was drawn on: only the rows that changed, and in
  // them only the columns before both plain tails when those are of one colour.
  const auto kept = picture_rows_.find(is.c);
  const Bitmap& pic = is.c->picture;
  const std::vector<std::uint64_t>& now = pic.row_ids();
  if (kept == picture_rows_.end() || kept->second.generation != was.picture ||
      kept->second.rows.size() != now.size()) {
    mark(is.shown);
    return;
  }
  const Kept& k = kept->second;
  if (at != nowhere && may_move_ && movable(at) && move_rows(k, is)) return;
  const int first = std::max(is.shown.y - is.at.y, 0);
  const int last = std::min(is.shown.y + is.shown.h - is.at.y, static_cast<int>(now.size()));
  int band = -1, band_w = 0;  // the changed band being gathered: its first row, its width
  for (int py = first; py <= last; ++py) {
    int w = 0;  // picture columns of this row that may have changed
    const auto i = static_cast<std::size_t>(py);
    if (py < last && k.rows[i] != now[i])
      w = k.tails[i] == pic.row_tail(py) ? std::max(k.ends[i], pic.row_end(py)) : pic.width();
    if (w > 0 && band < 0) band = py, band_w = 0;
    band_w = std::max(band_w, w);
    if (w == 0 && band >= 0) {
      mark(intersect(is.shown, {is.at.x, is.at.y + band, band_w, py - band}));
      band = -1;
    }
  }
}

bool Repainter::movable(std::size_t i) const {
  const Seen& s = now_[i];
  if (!may_move_ || s.shown != s.at || !opaque(*s.c)) return false;
  for (std::size_t j = i + 1; j < now_.size(); ++j) {
    const Rect over = intersect(now_[j].shown, s.shown);
    if (over.w > 0 && over.h > 0) return false;
  }
  return true;
}

bool Repainter::move_rows(const Kept& k, const Seen& is) {
  const std::vector<std::uint64_t>& now = is.c->picture.row_ids();
  const int rows = std::min(is.at.h, static_cast<int>(now.size()));
  const std::size_t start = moves_.size();
  auto held = [&](int py, int sy) {
    return sy >= 0 && sy < rows && k.rows[static_cast<std::size_t>(sy)] == now[py];
  };
  constexpr int reach = 16;  // how far a row is looked for before the whole picture is
  std::unordered_map<std::uint64_t, int>& where = rows_at_;
  where.clear();
  // Rows gathered top down into runs that come from one shift, looking for
  // each row first where the run would bring it from, then nearby in one
  // direction (a row seen twice may have come from either side).
  auto gather = [&](int dir) {
    moves_.resize(start);
    int run = -1, shift = 0;  // the run being gathered: its first row and its shift
    auto close = [&](int end) {
      if (run >= 0)
        moves_.push_back({{is.at.x, is.at.y + run, is.at.w, end - run}, is.at.y + run + shift});
      run = -1;
    };
    for (int py = 0; py < rows; ++py) {
      const auto i = static_cast<std::size_t>(py);
      if (run >= 0 && held(py, py + shift)) continue;
      close(py);
      if (k.rows[i] == now[i]) continue;  // unchanged
      int from = -1;
      for (int d = 1; d <= reach && from < 0; ++d)
        if (held(py, py + dir * d)) from = py + dir * d;
      if (from < 0) {
        // Farther (several steps of a scroll at once): where each row was.
        if (where.empty())
          for (int sy = rows; sy-- > 0;) where[k.rows[static_cast<std::size_t>(sy)]] = sy;
        const auto it = where.find(now[i]);
        if (it == where.end()) return false;  // a row drawn anew
        from = it->second;
      }
      run = py, shift = from - py;
    }
    close(rows);
    // Made one after another on the window: rows moved up go top down, rows
    // moved down bottom up.
    const auto mine = std::span(moves_).subspan(start);
    const auto went = [dir](const platform::RowMove& m) { return (m.from_y - m.to.y) * dir > 0; };
    if (!std::all_of(mine.begin(), mine.end(), went)) return false;
    if (dir < 0) std::reverse(mine.begin(), mine.end());
    return true;
  };
  if (gather(1) || gather(-1)) return true;
  moves_.resize(start);  // drawn as before
  return false;
}

bool Repainter::repaint(const Form& form, Bitmap& frame, bool everything, bool moves) {
  now_.clear();
  walk(form, form.root(), 0, 0, {0, 0, Form::design_width, Form::design_height});
  if (form.modal_root && form.modal_root->visible) {
    const Rect at = Form::screen_rect(*form.modal_root);
    walk(form, *form.modal_root, at.x, at.y, {0, 0, Form::design_width, Form::design_height});
  }
  damage_.clear();
  moves_.clear();
  bool whole = !fits(frame) || frame.generation() != frame_generation_ || drawn_.empty();
  may_move_ = moves && !everything && !whole;
  if (whole) {
    damage_.push_back({0, 0, Form::design_width, Form::design_height});
  } else {
    const bool same_order = drawn_.size() == now_.size() &&
                            std::equal(drawn_.begin(), drawn_.end(), now_.begin(),
                                       [](const Seen& a, const Seen& b) { return a.c == b.c; });
    if (same_order) {
      for (std::size_t i = 0; i < now_.size(); ++i) compare(drawn_[i], now_[i], i);
    } else {
      // Controls shown or hidden: each one that came or went marks where it is or was.
      std::unordered_map<const Control*, const Seen*> was;
      for (const Seen& s : drawn_) was[s.c] = &s;
      for (Seen& s : now_) {
        auto it = was.find(s.c);
        if (it == was.end()) {
          mark(s.shown);
        } else {
          compare(*it->second, s);
          was.erase(it);
        }
      }
      for (const auto& [c, s] : was) mark(s->shown);
    }
    if (damage_.empty() && !moves_.empty()) {
      // Only moves: the window makes them, the frame stays behind there.
      for (const platform::RowMove& m : moves_) behind_ = around(behind_, m.to);
      keep_seen();
      return true;
    }
    if (!damage_.empty() || !moves) {
      // Something is drawn (or the window no longer moves rows): the rows
      // that moved are drawn as well, and the frame catches up with those
      // moved before.
      for (const platform::RowMove& m : moves_) mark(m.to);
      moves_.clear();
      if (frame_behind()) mark(behind_);
    }
    const int rows = std::clamp(form.view_height, 0, Form::design_height);
    if (std::none_of(damage_.begin(), damage_.end(), [rows](Rect r) { return r.y < rows; })) {
      // Nothing to draw at all: what was seen is what is drawn. A change
      // below the view waits, still marked, for the next repaint.
      if (damage_.empty()) keep_seen();
      damage_.clear();
      return false;
    }
    if (damage_.size() > max_damage) {
      Rect all;
      for (Rect r : damage_) all = around(all, r);
      damage_.assign(1, all);
    }
  }
  if (everything && !whole) {
    whole = true;
    damage_.assign(1, {0, 0, Form::design_width, Form::design_height});
  }

  if (before_drawing) before_drawing();
  if (whole) {
    // The walk placed every control as a full render would.
    if (!fits(frame)) frame = Bitmap(Form::design_width, Form::design_height);
    Painter p(frame.surface());
    draw_culled(p, form, now_, {0, 0, Form::design_width, Form::design_height}, scratch_);
    frame.touch();
  } else {
    Painter p(frame.surface());
    for (Rect d : damage_) {
      draw_culled(p, form, now_, d, scratch_);
      frame.touch_rect(d);
    }
  }
  frame_generation_ = frame.generation();
  behind_ = {};
  keep_seen();
  return true;
}

void Repainter::keep_seen() {
  for (const Seen& s : now_) {
    if (!s.picture) continue;
    Kept& kept = picture_rows_[s.c];
    if (kept.generation == s.picture) continue;
    const Bitmap& pic = s.c->picture;
    kept.generation = s.picture;
    kept.rows = pic.row_ids();
    kept.ends = pic.row_ends();
    kept.tails.resize(kept.rows.size());
    for (std::size_t y = 0; y < kept.tails.size(); ++y)
      kept.tails[y] = pic.row_tail(static_cast<int>(y));
  }
  drawn_.swap(now_);
}

void text_out(Bitmap& canvas, int x, int y, std::string_view sjis, const Font& font) {
  if (canvas.empty() || sjis.empty()) return;
  const TextBlock b = fonts().block(sjis, font);
  draw_block(canvas.surface(), b, x, y);
  canvas.touch_rows_settled(y, y + std::max(b.h, b.surface ? b.surface->h : 0));
}

}  // namespace vcl

#include "ui/message_line.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "core/game.h"
#include "ui/caption.h"
#include "ui/help_screen.h"
#include "ui/sound.h"
#include "ui/status_panel.h"

namespace seirei {

namespace {
vcl::Control& moji(Game& g) {
  if (!g.ui.moji_l) g.ui.moji_l = &g.c("moji_l");
  return *g.ui.moji_l;
}

vcl::Control& points_label(Game& g) {
  if (!g.ui.point_add_l) g.ui.point_add_l = &g.c("point_add_l");
  return *g.ui.point_add_l;
}

bool tracing(const Game& g) {
  return g.trace && g.trace->on;
}

std::string trace_line(std::string_view sjis) {
  return "msg: " + trace_text(sjis);
}
}  // namespace

void build_message_line(Game& g) {
  // moji_l and point_add_l stand in the status panel's table, under the
  // screens; here go the contents of about_box and help_box.
  build_proficiency_panel(g);
  build_help_screen(g);
}

void msg(Game& g, std::string_view text) {
  if (tracing(g)) g.note(trace_line(text));
  if (g.text_hook) g.text_hook(text);
  // A copy: the text may be the caption of the label it is typed into.
  const std::string shown(text);
  vcl::Control& label = moji(g);
  const std::int64_t n = static_cast<std::int64_t>(shown.size());
  // Two bytes a step, whatever the character boundaries: half of a
  // double-byte character may show for one step.
  while (n + 1 >= 2 * static_cast<std::int64_t>(g.w.msg_pos)) {
    const auto k = std::min<std::int64_t>(2 * static_cast<std::int64_t>(g.w.msg_pos), n);
    label.caption.assign(shown, 0, static_cast<std::size_t>(k));
    ++g.w.msg_pos;
    g.sleep_ms(10);  // repaints first
  }
  g.w.msg_pos = 0;
  g.sleep_ms(std::max(0, g.my.speed));
}

void msg_quick(Game& g, std::string_view text) {
  SpeedFor none(g, 0);
  msg(g, text);
}

SpeedFor::SpeedFor(Game& g, int ms) : g_(g), saved_(g.my.speed) {
  g.my.speed = ms;
}
SpeedFor::~SpeedFor() {
  g_.my.speed = saved_;
}

void point_add(Game& g, int n, std::string_view label) {
  se_play2(g, "2.wav");
  long long v = n;  // 64 bits: the product of two ints always fits
  if (g.my.combo >= 1) v *= g.my.combo;
  if (v > 99999) v = 99999;
  v = std::max<long long>(v, INT_MIN);  // no lower cap, but never wrap
  sat_add(g.my.point, v);

  Cap text(points_label(g));
  text << "     ";
  if (v >= 0) text << sj("＋");
  text << v;
  if (!label.empty()) text << ',' << label;
  g.w.point_show = 60;
}

bool Timer7Timer(Game& g) {
  std::string& text = points_label(g).caption;
  if (g.w.point_show < 0) {
    if (text.empty()) return false;
    text.clear();
    return true;
  }
  --g.w.point_show;
  switch (g.w.point_show) {
    case 58:
    case 56:
    case 54:
    case 52:
    case 50:
      // Slide left by one byte, keeping at most 30 bytes.
      if (!text.empty()) text.erase(0, 1);
      if (text.size() > 30) text.resize(30);
      break;
    default:
      break;
  }
  return true;  // the count went down
}

}  // namespace seirei

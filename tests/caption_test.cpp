// Every caption the game can show, drawn as the window draws it: each
// control's own text, and the tables' texts in the controls that show them.
// A glyph cut by its control's bounds, a middle dot or a kana with its voiced
// mark drawn outside its cell, or a wrapped line that starts with a lone
// closing mark or a lone dash fails, naming the control and the text.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/headless_game.h"
#include "vcl/fonts.h"
#include "vcl/render.h"

namespace seirei {
namespace {

using vcl::Kind;

// The box around the pixels a block inks at all, in the block's own frame.
struct Ink {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // one past the last inked column and row
  bool blank = true;
};

Ink ink_of(SDL_Surface* s, int from_x = 0, int to_x = -1, unsigned min_alpha = 1) {
  Ink k;
  if (!s) return k;
  if (to_x < 0) to_x = s->w;
  k.x0 = s->w, k.y0 = s->h;
  for (int y = 0; y < s->h; ++y) {
    const auto* row =
        reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    for (int x = std::max(from_x, 0); x < std::min(to_x, s->w); ++x) {
      if ((row[x] >> 24) < min_alpha) continue;
      k.blank = false;
      k.x0 = std::min(k.x0, x), k.x1 = std::max(k.x1, x + 1);
      k.y0 = std::min(k.y0, y), k.y1 = std::max(k.y1, y + 1);
    }
  }
  return k;
}

// Where a control draws its caption's block, and the rectangle its text may
// ink without being cut, in the control's own frame (as vcl/render draws).
struct Placement {
  int x = 0, y = 0;
  vcl::Rect room;
};

Placement place(const vcl::Control& c, const vcl::TextBlock& b) {
  const int lh = vcl::fonts().line_height(c.font);
  switch (c.kind) {
    case Kind::Button:
    case Kind::BitBtn: {
      // Inside the raised edge; a glyph button's text sits beside its picture.
      const vcl::Rect in{2, 2, c.width - 4, c.height - 4};
      const int glyph = c.kind == Kind::BitBtn && !c.picture.empty() ? c.picture.width() + 4 : 0;
      const int x = in.x + (in.w - glyph - b.w) / 2 + glyph;
      return {x, in.y + (in.h - b.h) / 2, in};
    }
    case Kind::Edit:
      return {4, (c.height - lh) / 2, {2, 2, c.width - 4, c.height - 4}};
    case Kind::GroupBox:
      return {8, 0, {8, 0, c.width - 8, c.height}};
    default: {
      const int margin = b.right_bearing > 0 ? 0 : 1;
      const int x = c.alignment == vcl::Align::Left    ? 0
                    : c.alignment == vcl::Align::Right ? c.width - b.w - margin
                                                       : (c.width - b.w) / 2;
      return {x, 0, {0, 0, c.width, c.height}};
    }
  }
}

std::string utf8(std::string_view sjis) {
  return vcl::sjis_to_utf8(sjis);
}

// A wrapped line may not open with a closing mark or a dash that stands alone.
bool bad_line_start(const std::string& line) {
  static const char* const marks[] = {"。", "、", "」", "』", "）", "】", "！", "？", "ー", "っ",
                                      "ゃ", "ゅ", "ょ", "ッ", "ャ", "ュ", "ョ", "ｰ",  "ｯ",  "ｬ",
                                      "ｭ",  "ｮ",  "ﾞ",  "ﾟ",  "｡",  "､",  "･",  "・"};
  for (const char* m : marks)
    if (line.starts_with(m)) return true;
  return line.starts_with("-") && !line.starts_with("--");
}

// The code points of a UTF-8 line with the byte offset of each.
std::vector<std::pair<std::size_t, char32_t>> code_points(const std::string& s) {
  std::vector<std::pair<std::size_t, char32_t>> out;
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    std::size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    char32_t c = len == 1 ? b : b & (0x7F >> len);
    for (std::size_t k = 1; k < len && i + k < s.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.emplace_back(i, c);
    i += len;
  }
  return out;
}

class Captions {
 public:
  std::vector<std::string> faults;
  int checked = 0;

  // Text shown by control c (its caption, or a text of a table put there).
  void check(const vcl::Control& c, const std::string& sjis) {
    if (sjis.empty()) return;
    ++checked;
    const bool wraps = c.kind == Kind::Label && c.word_wrap;
    vcl::TextBlock b = vcl::fonts().block(sjis, c.font, wraps ? c.width : 0,
                                          c.kind == Kind::Label ? c.alignment : vcl::Align::Left);
    const std::string where = c.name + ": \"" + utf8(sjis) + "\"";
    // Cut by the bounds: only where the design gives the text the room (a
    // text longer than its fixed label is clipped there as on the form).
    Placement p = place(c, b);
    Ink k = ink_of(b.surface.get());
    const bool fits_width = b.w <= p.room.w;
    const bool fits_height = b.h <= p.room.h;
    if (!k.blank && fits_height && (p.y + k.y0 < p.room.y || p.y + k.y1 > p.room.y + p.room.h))
      faults.push_back(where + " is cut at its top or bottom edge");
    if (!k.blank && fits_width && (p.x + k.x0 < p.room.x || p.x + k.x1 > p.room.x + p.room.w))
      faults.push_back(where + " is cut at its left or right edge");
    // Line starts.
    if (wraps) {
      auto ls = vcl::fonts().lines(sjis, c.font, c.width);
      for (std::size_t i = 1; i < ls.size(); ++i)
        if (bad_line_start(ls[i]))
          faults.push_back(where + " has a line starting \"" + ls[i] + "\"");
    }
    check_cells(c, sjis, where);
  }

 private:
  std::set<std::tuple<int, int, bool, std::string>> seen_;

  // Each middle dot a dot inside its own cell; each half-width kana with its
  // voiced mark inside their two cells, with no blank column opening between
  // them and the next cell.
  void check_cells(const vcl::Control& c, const std::string& sjis, const std::string& where) {
    const std::string text = utf8(sjis);
    for (const auto& line : vcl::fonts().lines(sjis, c.font, 0)) {
      const auto cps = code_points(line);
      for (std::size_t n = 0; n < cps.size(); ++n) {
        const char32_t ch = cps[n].second;
        const bool dot = ch == U'・' || ch == U'･';
        const bool pair = ch >= U'ｦ' && ch <= U'ﾝ' && n + 1 < cps.size() &&
                          (cps[n + 1].second == U'ﾞ' || cps[n + 1].second == U'ﾟ');
        if (!dot && !pair) continue;
        const std::size_t end =
            n + (pair ? 2 : 1) < cps.size() ? cps[n + (pair ? 2 : 1)].first : line.size();
        const std::string unit = line.substr(cps[n].first, end - cps[n].first);
        auto key = std::tuple{static_cast<int>(c.font.face), c.font.size, c.font.bold, unit};
        // The cell: where the pen stands before and after the unit, as the
        // width of the text before it and the text through it less the
        // bold's one overhang.
        const std::string before = line.substr(0, cps[n].first), through = line.substr(0, end);
        auto width = [&](const std::string& s) {
          if (s.empty()) return 0;
          return vcl::fonts().block(*vcl::utf8_to_sjis(s), c.font).w;
        };
        const int overhang = width(" ") + width(" ") - width("  ");
        const int x0 = before.empty() ? 0 : width(before) - overhang;
        const int x1 = width(through) - overhang;
        vcl::TextBlock b = vcl::fonts().block(*vcl::utf8_to_sjis(line), c.font);
        Ink inside = ink_of(b.surface.get(), x0, x1);
        Ink solid = ink_of(b.surface.get(), x0, x1, 128);  // the dot's shape, its fringe aside
        // Ink of the neighbours' own glyphs may reach a column into the cell;
        // the unit's ink is what lies in the cell itself.
        if (inside.blank) {
          faults.push_back(where + ": \"" + unit + "\" draws nothing in its cell");
          continue;
        }
        if (dot && (solid.y1 - solid.y0 < 2 || solid.x1 - solid.x0 > solid.y1 - solid.y0 + 1))
          faults.push_back(where + ": \"" + unit + "\" is drawn as a dash, not a dot");
        if (pair && x1 - inside.x1 > 1)
          faults.push_back(where + ": \"" + unit + "\" leaves a gap before the next character");
        if (!seen_.insert(key).second) continue;
        // The unit alone: its ink within its own cell.
        vcl::TextBlock alone = vcl::fonts().block(*vcl::utf8_to_sjis(unit), c.font);
        Ink a = ink_of(alone.surface.get());
        if (a.x0 < 0 || a.x1 > alone.w)
          faults.push_back(where + ": \"" + unit + "\" leaves its cell");
      }
    }
  }
};

// A game with the built tables, on the map, every door open.
HeadlessGame& game(std::unique_ptr<HeadlessGame>& holder) {
  HeadlessOptions o;
  o.copy_from = HeadlessGame::built_game_dir();
  holder = std::make_unique<HeadlessGame>(o);
  HeadlessGame& h = *holder;
  h.answer(true);
  h.click("Button1");
  h.type("name_e", "ミオ");
  h.answer(true);
  h.click("Button63");
  return h;
}

TEST(Captions, EveryCaptionOfEveryScreenIsWholeInItsControl) {
  std::unique_ptr<HeadlessGame> holder;
  HeadlessGame& h = game(holder);
  Captions check;
  // Every control of every screen (they all live in the one form, shown or not).
  for (const auto& c : h.g.form.all()) {
    check.check(*c, c->caption);
    for (const auto& item : c->items) check.check(*c, item);
  }
  const Tables& tab = h.g.tab;
  const vcl::Control& name_box = h.g.c("name_e");
  const vcl::Control& pet = h.g.c("p_state_l");
  const vcl::Control& line = h.g.c("moji_l");
  const vcl::Control& list = h.g.c("item_list");
  const vcl::Control& technique = h.g.c("w1");
  for (const auto& n : tab.names) {
    check.check(name_box, n);
    check.check(pet, sj("▼") + n + sj("ちゃん-----------------") + "\r" + sj("友情：30"));
  }
  for (const auto& it : tab.item) {
    check.check(list, it.name);
    check.check(line, it.about);
  }
  for (const auto& m : tab.magic) {
    check.check(technique, m.name);
    if (m.about != "0") check.check(line, m.about);
  }
  for (const auto& texts :
       {std::span<const std::string>(tab.aiko), std::span<const std::string>(tab.f_text),
        std::span<const std::string>(tab.open_text), std::span<const std::string>(tab.e_job)})
    for (const auto& t : texts) check.check(line, t);
  EXPECT_GT(check.checked, 1000);
  for (const auto& f : check.faults) ADD_FAILURE() << f;
}

// The check itself catches each fault it names, on a small form.
TEST(Captions, TheCheckCatchesACutGlyphAndALoneDash) {
  vcl::Form form;
  form.root().font = {vcl::Face::PGothic, 12, true, vcl::colors::black};
  vcl::Control& low = form.add(Kind::Label, "low", "", {0, 0, 100, 12}, sj("gjpqy"));
  vcl::Control& pet =
      form.add(Kind::Label, "pet", "", {0, 0, 137, 150}, sj("▼ドルフちゃん-----------------"));
  pet.word_wrap = true;
  Captions check;
  check.check(low, low.caption);
  ASSERT_EQ(check.faults.size(), 1u);
  EXPECT_NE(check.faults[0].find("cut at its top or bottom"), std::string::npos);
  check.faults.clear();
  check.check(pet, pet.caption);
  EXPECT_TRUE(check.faults.empty()) << check.faults[0];
  auto lines = vcl::fonts().lines(pet.caption, pet.font, pet.width);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "-----------------");  // the dashes go down whole
  EXPECT_TRUE(bad_line_start("-"));
  EXPECT_FALSE(bad_line_start("--"));
}

}  // namespace
}  // namespace seirei

#include "vcl/fonts.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "base/pixels.h"
#include "base/text.h"
#include "vcl/render.h"

namespace vcl {
namespace {

// The Windows faces the game names and the free faces that stand in for them.
const char* family_of(Face face) {
  switch (face) {
    case Face::PGothic:
      return "IPAPGothic";  // ＭＳ Ｐゴシック
    case Face::Gothic:
      return "IPAGothic";  // ＭＳ ゴシック
    case Face::Mincho:
      return "IPAMincho";  // ＭＳ 明朝
  }
  return "IPAPGothic";
}

// The file fontconfig matches for a pattern; when exact_family is set, only
// a face of that family counts, and any match must hold Japanese kana.
std::string match_file(const char* pattern, const char* exact_family) {
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
  if (!pat) return {};
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result;
  FcPattern* found = FcFontMatch(nullptr, pat, &result);
  FcPatternDestroy(pat);
  if (!found) return {};
  std::string file;
  FcChar8* value = nullptr;
  bool family_ok = exact_family == nullptr;
  for (int i = 0; !family_ok && FcPatternGetString(found, FC_FAMILY, i, &value) == FcResultMatch;
       ++i) {
    family_ok = FcStrCmpIgnoreCase(value, reinterpret_cast<const FcChar8*>(exact_family)) == 0;
  }
  FcCharSet* chars = nullptr;
  bool kana = FcPatternGetCharSet(found, FC_CHARSET, 0, &chars) == FcResultMatch &&
              FcCharSetHasChar(chars, 0x3042);
  if (family_ok && kana && FcPatternGetString(found, FC_FILE, 0, &value) == FcResultMatch) {
    file = reinterpret_cast<const char*>(value);
  }
  FcPatternDestroy(found);
  return file;
}

void free_surface(SDL_Surface* s) {
  SDL_FreeSurface(s);
}

// Byte offset of the first n code points of UTF-8 text.
std::size_t utf8_offset(std::string_view s, int n) {
  std::size_t i = 0;
  while (i < s.size() && n > 0) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    --n;
  }
  return i;
}

int text_width(TTF_Font* f, const std::string& s) {
  int w = 0, h = 0;
  if (s.empty() || TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return 0;
  return w;
}

// The code point at s[i] and its length in bytes (the text is valid UTF-8).
char32_t decode_at(std::string_view s, std::size_t i, std::size_t& len) {
  auto b = static_cast<unsigned char>(s[i]);
  len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
  len = std::min(len, s.size() - i);
  char32_t c = len == 1 ? b : b & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k)
    c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return c;
}

// Byte offset where the character before s[i] starts.
std::size_t prev_char(std::string_view s, std::size_t i) {
  while (i > 0 && (static_cast<unsigned char>(s[--i]) & 0xC0) == 0x80) {
  }
  return i;
}

// Marks a Japanese line never starts with: the word break carries the
// character before them down with them instead.
bool closes(char32_t c) {
  static constexpr std::u32string_view marks =
      U"。、，．・：；？！ー）」』］｝〕〉》】〟ゝゞヽヾ々"
      U"ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶ"
      U"｡｣､･ｰｧｨｩｪｫｬｭｮｯﾞﾟ)]},.:;!?";
  return marks.find(c) != std::u32string_view::npos;
}

// Bytes of the longest prefix of para no wider than width (at least one
// character). Only a bounded prefix is measured, growing while it all fits:
// measuring the whole remaining paragraph for every line would make a long
// text cost the square of its length.
std::size_t fitting_prefix(TTF_Font* f, std::string_view para, int width) {
  int chars = std::max(width, 0) / 4 + 8;
  while (true) {
    std::size_t end = utf8_offset(para, chars);
    std::string prefix(para.substr(0, end));
    int extent = 0, count = 0;
    if (TTF_MeasureUTF8(f, prefix.c_str(), width, &extent, &count) != 0) count = 0;
    if (count < chars || end >= para.size()) return utf8_offset(para, std::max(count, 1));
    chars = chars > (1 << 28) ? chars : chars * 2;
  }
}

// Splits a paragraph into lines no wider than width: between any two
// characters, but at a space when an ASCII word would be cut, and never
// before a closing mark.
// starts gets the byte offset of each line, counted from offset at para's start.
void wrap_paragraph(TTF_Font* f, std::string_view para, int width, std::vector<std::string>& out,
                    std::vector<std::size_t>& starts, std::size_t offset) {
  while (!para.empty()) {
    starts.push_back(offset);
    std::size_t cut = fitting_prefix(f, para, width);
    if (cut >= para.size()) {
      out.emplace_back(para);
      return;
    }
    auto word_char = [](char c) { return c != ' ' && static_cast<unsigned char>(c) < 0x80; };
    std::size_t line_end = cut, next = cut;
    if (word_char(para[cut - 1]) && word_char(para[cut])) {
      // An ASCII word goes down whole: the break falls at the space before
      // it, or after the Japanese character it follows (any two of those
      // may part). A word wider than the line itself is cut where it fills it.
      std::size_t start = cut - 1;
      while (start > 0 && word_char(para[start - 1])) --start;
      if (start > 0 && para[start - 1] == ' ') {
        if (start > 1) line_end = start - 1, next = start;
      } else if (start > 0) {
        line_end = next = start;
      }
    } else if (para[cut] == ' ') {
      next = cut + 1;  // the space at the break is not carried to the next line
    } else {
      // A closing mark takes the character before it to the next line; a
      // line made only of them keeps its cut.
      std::size_t at = cut, len = 0;
      while (at > 0 && closes(decode_at(para, at, len))) at = prev_char(para, at);
      if (at > 0) line_end = next = at;
    }
    out.emplace_back(para.substr(0, line_end));
    para.remove_prefix(next);
    offset += next;
  }
}

// Copies the ink of an ARGB piece onto an ARGB line or block at x, y,
// keeping the stronger coverage where two overlap: every piece of a block
// has one colour, so a descender reaching into the next line, or a bold
// glyph's last column into its neighbour's cell, is never cleared by it.
void merge_ink(SDL_Surface* piece, SDL_Surface* dst, int x, int y) {
  // Clipped once for the piece, not tested at every pixel.
  const int px0 = std::max(0, -x), px1 = std::min(piece->w, dst->w - x);
  const int py0 = std::max(0, -y), py1 = std::min(piece->h, dst->h - y);
  for (int py = py0; py < py1; ++py) {
    const auto* src = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(piece->pixels) +
                                                      py * piece->pitch) +
                      px0;
    auto* out =
        reinterpret_cast<Uint32*>(static_cast<Uint8*>(dst->pixels) + (y + py) * dst->pitch) + x +
        px0;
    for (int i = 0, n = px1 - px0; i < n; ++i)
      out[i] = (src[i] >> 24) > (out[i] >> 24) ? src[i] : out[i];
  }
}

SDL_Surface* render_piece(TTF_Font* f, const std::string& text, SDL_Color color) {
  SDL_Surface* s = TTF_RenderUTF8_Blended(f, text.c_str(), color);
  if (!s || s->format->format == SDL_PIXELFORMAT_ARGB8888) return s;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  return argb;
}

// The first and one past the last inked column of a surface (0, 0 when blank).
std::pair<int, int> ink_columns(SDL_Surface* s) {
  int x0 = s->w, x1 = 0;
  for (int y = 0; y < s->h; ++y) {
    const auto* row =
        reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x)
      if ((row[x] >> 24) != 0) x0 = std::min(x0, x), x1 = std::max(x1, x + 1);
  }
  return x0 < x1 ? std::pair{x0, x1} : std::pair{0, 0};
}

// Rows of a surface holding a pixel at least half covered.
int ink_rows(SDL_Surface* s) {
  int rows = 0;
  for (int y = 0; y < s->h; ++y) {
    const auto* row =
        reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    bool inked = false;
    for (int x = 0; x < s->w && !inked; ++x) inked = (row[x] >> 24) >= 128;
    rows += inked;
  }
  return rows;
}

// Redraws a dot that no hinting keeps two rows high (the small sizes) as a
// solid square where its ink was centred, a sixth of the line high and at
// least two pixels, as the bitmap faces of the design draw it.
void square_dot(SDL_Surface* s, int line_height, SDL_Color color) {
  int x0 = s->w, y0 = s->h, x1 = 0, y1 = 0;
  for (int y = 0; y < s->h; ++y) {
    const auto* row =
        reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x)
      if ((row[x] >> 24) != 0)
        x0 = std::min(x0, x), x1 = std::max(x1, x + 1), y0 = std::min(y0, y),
        y1 = std::max(y1, y + 1);
  }
  if (x0 >= x1) return;
  const int side = std::max(2, (line_height + 3) / 6);
  SDL_FillRect(s, nullptr, 0);
  SDL_Rect dot{(x0 + x1 - side) / 2, (y0 + y1 - side) / 2, side, side};
  SDL_FillRect(s, &dot, SDL_MapRGBA(s->format, color.r, color.g, color.b, 255));
}

// Characters drawn as a unit centred in their own cells instead of at the
// pen: a middle dot that full hinting flattens into a one-pixel dash (and the
// synthetic bold widens) comes from the lightly hinted face instead; a
// half-width kana and the voiced mark after it are one cell pair, so the
// blank the mark's narrow glyph leaves at its right falls half on each side
// instead of opening a gap before the next character.
constexpr char32_t full_dot = U'\u30FB', half_dot = U'\uFF65';
bool is_dot(char32_t c) {
  return c == full_dot || c == half_dot;
}
bool is_half_kana(char32_t c) {
  return c >= U'\uFF66' && c <= U'\uFF9D';
}
bool is_voiced_mark(char32_t c) {
  return c == U'\uFF9E' || c == U'\uFF9F';
}

// Bytes of the unit that starts at line[i]: 0 when the character there is
// drawn at the pen with its neighbours.
std::size_t unit_at(std::string_view line, std::size_t i) {
  std::size_t len = 0, next = 0;
  char32_t c = decode_at(line, i, len);
  if (is_dot(c)) return len;
  if (is_half_kana(c) && i + len < line.size() && is_voiced_mark(decode_at(line, i + len, next)))
    return len + next;
  return 0;
}

bool has_units(std::string_view line) {
  for (std::size_t i = 0, len = 0; i < line.size(); i += len) {
    decode_at(line, i, len);
    if (unit_at(line, i) != 0) return true;
  }
  return false;
}

// Where the pen stands after the first `bytes` of a line, as the font
// engine places the glyphs: the sum of their advances. A glyph's reported
// advance counts the synthetic bold's overhang, which the engine adds only
// once at the end of a text; the step between two spaces shows it.
int pen(TTF_Font* f, std::string_view line, std::size_t bytes) {
  int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
  TTF_GlyphMetrics32(f, U' ', &minx, &maxx, &miny, &maxy, &advance);
  const int overhang = advance - (text_width(f, "  ") - text_width(f, " "));
  int x = 0;
  for (std::size_t i = 0, len = 0; i < bytes && i < line.size(); i += len) {
    if (TTF_GlyphMetrics32(f, decode_at(line, i, len), &minx, &maxx, &miny, &maxy, &advance) == 0)
      x += advance - overhang;
  }
  return x;
}

// One line of text as an ARGB surface at least the font's height tall (taller
// where a glyph reaches below the descent the face declares).
SDL_Surface* render_line(TTF_Font* f, TTF_Font* dot_font, const std::string& line, int width,
                         SDL_Color color) {
  if (!has_units(line)) return render_piece(f, line, color);
  struct Piece {
    SDL_Surface* s;
    int x;
  };
  std::vector<Piece> pieces;
  int height = TTF_FontHeight(f);
  auto add = [&](SDL_Surface* s, int x) {
    if (!s) return;
    pieces.push_back({s, x});
    height = std::max(height, s->h);
  };
  std::size_t run = 0, i = 0, len = 0;
  while (i < line.size()) {
    std::size_t unit = unit_at(line, i);
    if (unit == 0) {
      decode_at(line, i, len);
      i += len;
      continue;
    }
    if (i > run) add(render_piece(f, line.substr(run, i - run), color), pen(f, line, run));
    const std::string text = line.substr(i, unit);
    std::size_t first = 0;
    SDL_Surface* s = render_piece(f, text, color);
    if (s && dot_font && is_dot(decode_at(line, i, first)) && ink_rows(s) < 2) {
      SDL_FreeSurface(s);
      s = render_piece(dot_font, text, color);
      if (s && ink_rows(s) < 2) square_dot(s, TTF_FontHeight(f), color);
    }
    if (s) {
      auto [x0, x1] = ink_columns(s);
      const int cell = pen(f, line, i + unit) - pen(f, line, i);
      add(s, pen(f, line, i) + (cell - (x1 - x0) + 1) / 2 - x0);
    }
    i += unit;
    run = i;
  }
  if (run < line.size()) add(render_piece(f, line.substr(run), color), pen(f, line, run));
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormat(0, std::max(width, 1), height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (s) SDL_FillRect(s, nullptr, 0);
  for (Piece& p : pieces) {
    if (s) merge_ink(p.s, s, p.x, 0);
    SDL_FreeSurface(p.s);
  }
  return s;
}

// The lines of a text: CR, LF or CR LF end a paragraph, a wrap width breaks
// it. starts gets where each line begins, counted from offset.
void layout_lines(TTF_Font* f, std::string_view utf8, int wrap_width,
                  std::vector<std::string>& lines, std::vector<std::size_t>& starts,
                  std::size_t offset = 0) {
  std::size_t start = 0;
  while (true) {
    std::size_t brk = utf8.find_first_of("\r\n", start);
    std::string_view para = utf8.substr(start, brk == std::string_view::npos ? brk : brk - start);
    if (wrap_width > 0 && !para.empty()) {
      wrap_paragraph(f, para, wrap_width, lines, starts, offset + start);
    } else {
      starts.push_back(offset + start);
      lines.emplace_back(para);
    }
    if (brk == std::string_view::npos) break;
    start = brk + ((utf8[brk] == '\r' && brk + 1 < utf8.size() && utf8[brk + 1] == '\n') ? 2 : 1);
  }
}

}  // namespace

std::vector<std::string> Fonts::lines(std::string_view sjis, const Font& font, int wrap_width) {
  TTF_Font* f = get(font.face, font.size, font.bold);
  if (!f) return {};
  std::vector<std::string> lines;
  std::vector<std::size_t> starts;
  layout_lines(f, sjis_to_utf8(sjis), wrap_width, lines, starts);
  return lines;
}

bool japanese_font_usable() {
  if (!TTF_WasInit() && TTF_Init() != 0) return false;
  std::string file = match_file(family_of(Face::PGothic), family_of(Face::PGothic));
  if (file.empty()) file = match_file("sans-serif:lang=ja", nullptr);
  TTF_Font* f = file.empty() ? nullptr : TTF_OpenFont(file.c_str(), 12);
  if (!f) {
    // The terminal, and a plain box of the window system for a game started from the menu.
    std::fprintf(stderr, "%s\n", missing_font_text);
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "seirei", missing_font_text, nullptr);
    return false;
  }
  TTF_CloseFont(f);
  return true;
}

Fonts::Fonts() {
  if (!TTF_WasInit() && TTF_Init() != 0) {
    std::fprintf(stderr, "seirei: font engine unavailable: %s\n", TTF_GetError());
  }
}

Fonts::~Fonts() {
  index_.clear();
  lru_.clear();
  open_.clear();
  for (auto& [path, m] : files_)
    if (m.at) munmap(const_cast<void*>(m.at), m.size);
  FcFini();  // fontconfig's caches, so leak checkers see a clean exit
}

std::string Fonts::face_path(Face face) {
  auto it = paths_.find(face);
  if (it != paths_.end()) return it->second;
  std::string file = match_file(family_of(face), family_of(face));
  if (file.empty()) file = match_file("sans-serif:lang=ja", nullptr);
  if (file.empty()) {
    static bool told = false;
    if (!told) std::fprintf(stderr, "%s; texts are not drawn\n", missing_font_text);
    told = true;
  }
  return paths_[face] = file;
}

Fonts::Mapped Fonts::mapped(const std::string& path) {
  auto it = files_.find(path);
  if (it != files_.end()) return it->second;
  Mapped m;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  // A regular file the engine's memory reader can take (its sizes are ints).
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
      st.st_size < INT_MAX) {
    void* at = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (at != MAP_FAILED) m = {at, static_cast<std::size_t>(st.st_size)};
  }
  if (fd >= 0) close(fd);
  return files_[path] = m;
}

TTF_Font* Fonts::get(Face face, int size, bool bold, bool light_hinting) {
  if (size <= 0 || !TTF_WasInit()) return nullptr;
  long key = (static_cast<long>(face) << 20) | (static_cast<long>(size) << 2) |
             (light_hinting ? 2 : 0) | (bold ? 1 : 0);
  auto it = open_.find(key);
  if (it != open_.end()) return it->second.get();
  std::string path = face_path(face);
  TTF_Font* f = nullptr;
  if (!path.empty()) {
    const Mapped m = mapped(path);
    SDL_RWops* rw = m.at ? SDL_RWFromConstMem(m.at, static_cast<int>(m.size)) : nullptr;
    f = rw ? TTF_OpenFontRW(rw, 1, size) : TTF_OpenFont(path.c_str(), size);
  }
  if (f) TTF_SetFontStyle(f, bold ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL);
  if (f && light_hinting) TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
  open_.emplace(key, std::unique_ptr<TTF_Font, void (*)(TTF_Font*)>(f, [](TTF_Font* p) {
                  if (p && TTF_WasInit()) TTF_CloseFont(p);
                }));
  return f;
}

int Fonts::line_height(const Font& font) {
  TTF_Font* f = get(font.face, font.size, font.bold);
  return f ? TTF_FontHeight(f) : font.size;
}

std::size_t Fonts::surface_bytes(const TextBlock& b) {
  return b.surface
             ? static_cast<std::size_t>(b.surface->h) * static_cast<std::size_t>(b.surface->pitch)
             : 0;
}

const Fonts::Entry* Fonts::cached_step(const std::string& key, std::size_t text_size) const {
  // The key is 'S', the text, a zero and the layout's parameters; a step
  // adds one or two bytes to the text.
  const std::size_t text_end = 1 + text_size;
  for (std::size_t shorter : {1, 2}) {
    if (text_size <= shorter) break;
    std::string step = key.substr(0, text_end - shorter);
    step.append(key, text_end);
    if (auto it = index_.find(step); it != index_.end()) return &*it->second;
  }
  return nullptr;
}

TextBlock Fonts::block(std::string_view sjis, const Font& font, int wrap_width, Align align,
                       int max_height) {
  // Keyed by the CP932 bytes: converting only on a miss keeps hits cheap.
  std::string key;
  key.reserve(sjis.size() + 24);
  key.push_back('S');
  key.append(sjis);
  key.push_back('\0');
  const int params[] = {static_cast<int>(font.face),
                        font.size,
                        font.bold,
                        font.color.r,
                        font.color.g,
                        font.color.b,
                        wrap_width,
                        static_cast<int>(align),
                        max_height};
  key.append(reinterpret_cast<const char*>(params), sizeof params);
  if (auto it = index_.find(key); it != index_.end()) {
    lru_.splice(lru_.begin(), lru_, it->second);
    return it->second->second;
  }
  if (key == typing_.key) return typing_.block;
  if (wrap_width > 0 && !(typing_.from_sjis && sjis.starts_with(typing_.sjis))) {
    // A message typed again, past the steps the cache kept: the last of
    // them is laid out again, as the same picture under the same name, so
    // that typing goes on from it and the repaint redraws only its last line.
    if (const Entry* last = cached_step(key, sjis.size())) {
      const std::string_view shorter =
          sjis.substr(0, last->first.size() - (key.size() - sjis.size()));
      const std::string utf8 = sjis_to_utf8(shorter);
      make_block(utf8, font, wrap_width, align, max_height, nullptr);
      if (typing_.utf8 == utf8) {  // laid out (a face was found)
        typing_.key = last->first;
        typing_.block = last->second;
        typing_.sjis.assign(shorter);
        typing_.from_sjis = true;
        typing_.sjis_read = base::sjis_read_through(shorter, 0);
      }
    }
  }
  // A text typed on from the last one is converted from where the last one
  // had read whole characters: a long message's step converts no more than
  // a short one's.
  const bool on = wrap_width > 0 && typing_.from_sjis && sjis.starts_with(typing_.sjis);
  const std::size_t read_from = on ? typing_.sjis_read : 0;
  std::string utf8 = on ? typing_.utf8 : std::string();
  utf8 += sjis_to_utf8(sjis.substr(read_from));
  bool continued = false;
  TextBlock b = make_block(utf8, font, wrap_width, align, max_height, &continued);
  if (wrap_width > 0 && typing_.utf8 == utf8) {
    // make_block kept utf8 with the layout; the end not read through is only a
    // lead byte waiting for its partner, which converts to nothing.
    typing_.sjis.assign(sjis);
    typing_.from_sjis = true;
    typing_.sjis_read = base::sjis_read_through(sjis, read_from);
  }
  // The steps of a text being typed are cached while it has two lines at
  // most: a short message typed again (a battle's "attack!") is then found
  // whole. Past that a step is drawn once and kept only until the next one:
  // a long message would fill the cache.
  const bool cache = !continued || typing_.lines.size() <= 2;
  if (wrap_width > 0) {
    typing_.key = key;
    typing_.block = b;
  }
  if (!cache) return b;
  lru_.emplace_front(std::move(key), b);
  index_.emplace(lru_.front().first, lru_.begin());
  cached_bytes_ += surface_bytes(b);
  while (lru_.size() > cache_capacity || (cached_bytes_ > cache_bytes && lru_.size() > 1)) {
    cached_bytes_ -= surface_bytes(lru_.back().second);
    index_.erase(lru_.back().first);
    lru_.pop_back();
  }
  return b;
}

TextBlock Fonts::block_utf8(std::string_view utf8, const Font& font, int wrap_width, Align align) {
  // Compositions change with every key stroke: render them uncached.
  return make_block(utf8, font, wrap_width, align, 0, nullptr);
}

TextBlock Fonts::make_block(std::string_view utf8, const Font& font, int wrap_width, Align align,
                            int max_height, bool* continued) {
  TextBlock b;
  TTF_Font* f = get(font.face, font.size, font.bold);
  if (!f) return b;
  ++renders_;
  b.id = ++blocks_;
  const bool dots = utf8.find("\xE3\x83\xBB") != std::string_view::npos ||
                    utf8.find("\xEF\xBD\xA5") != std::string_view::npos;
  TTF_Font* dot_font = dots ? get(font.face, font.size, font.bold, true) : nullptr;
  const int lh = TTF_FontHeight(f);
  const SDL_Color color{font.color.r, font.color.g, font.color.b, 255};

  // A text typed into a label grows by a character or two: every line but
  // the last of the text before stays as it was (each break looks only at
  // the text up to the character after it), so they are kept, measured and
  // drawn, and the layout goes on from the last one. A last line that starts
  // right after a CR starts again one line earlier: an LF may follow.
  Typing next;
  next.utf8.assign(utf8);
  next.font = font, next.wrap = wrap_width, next.align = align, next.max_height = max_height;
  std::size_t keep = 0;
  bool goes_on = false;  // from the last text typed
  Typing& was = typing_;
  TextBlock was_block;
  if (wrap_width > 0) {
    was_block = std::move(was.block);
    was.key.clear();
  }
  if (wrap_width > 0 && was.wrap == wrap_width && was.font == font && was.align == align &&
      was.max_height == max_height && !was.lines.empty() && utf8.size() >= was.utf8.size() &&
      utf8.compare(0, was.utf8.size(), was.utf8) == 0) {
    goes_on = true;
    keep = was.lines.size() - 1;
    while (keep > 0 && was.utf8[was.starts[keep] - 1] == '\r') --keep;
  }
  if (continued) *continued = goes_on;
  if (keep > 0) {
    next.lines.assign(
        std::make_move_iterator(was.lines.begin()),
        std::make_move_iterator(was.lines.begin() + static_cast<std::ptrdiff_t>(keep)));
    next.starts.assign(was.starts.begin(), was.starts.begin() + static_cast<std::ptrdiff_t>(keep));
    next.widths.assign(was.widths.begin(), was.widths.begin() + static_cast<std::ptrdiff_t>(keep));
    next.drawn.assign(was.drawn.begin(), was.drawn.begin() + static_cast<std::ptrdiff_t>(keep));
  }
  const std::size_t from = keep > 0 ? was.starts[keep] : 0;
  const std::string_view rest = std::string_view(utf8).substr(from);
  // The line being typed, when it is plain glyphs in one paragraph, is drawn
  // first: drawn narrower than the wrap width it is the whole of the rest
  // (the engine's measure counts every glyph of a line narrower than its
  // width), and needs no measuring.
  std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> typed(nullptr, free_surface);
  if (goes_on && !rest.empty() && rest.find_first_of("\r\n") == std::string_view::npos &&
      !has_units(rest)) {
    typed.reset(render_piece(f, std::string(rest), color));
    if (typed && typed->w < wrap_width) {
      next.starts.push_back(from);
      next.lines.emplace_back(rest);
    } else {
      typed.reset();
    }
  }
  if (!typed) layout_lines(f, rest, wrap_width, next.lines, next.starts, from);
  const std::size_t n = next.lines.size();
  b.w = 0;
  b.h = lh * static_cast<int>(n);
  // Lines that start at or below max_height are laid out but never drawn.
  std::size_t shown = n;
  if (max_height > 0)
    shown = std::min(n, static_cast<std::size_t>((max_height + lh - 1) / std::max(lh, 1)));
  for (std::size_t i = keep; i < n; ++i) {
    const std::string& text = next.lines[i];
    SDL_Surface* line = nullptr;
    int width = -1;
    // A line of plain glyphs is drawn without being measured first: the
    // engine's picture of it is as wide as its measure, and its glyphs are
    // gone through once, not twice.
    if (typed && i + 1 == n) {
      line = typed.release();
      width = line->w;
      if (i >= shown) SDL_FreeSurface(line), line = nullptr;
    } else if (i < shown && !text.empty() && !has_units(text)) {
      line = render_piece(f, text, color);
      if (line) width = line->w;
    }
    if (width < 0) {
      width = text_width(f, text);
      if (i < shown && width > 0) line = render_line(f, dot_font, text, width, color);
    }
    next.widths.push_back(width);
    next.drawn.emplace_back(line, free_surface);
  }
  for (int w : next.widths) b.w = std::max(b.w, w);
  // Only wrapped texts are kept: the one-line texts that change between two
  // steps of a message (the status panel's figures) leave it alone.
  Typing one_line;
  Typing& t = wrap_width > 0 ? typing_ : one_line;
  t = std::move(next);
  if (b.w == 0) return b;
  int surface_h = max_height > 0 ? std::min(b.h, max_height) : b.h;
  for (std::size_t i = 0; i < shown; ++i)
    if (t.drawn[i]) surface_h = std::max(surface_h, lh * static_cast<int>(i) + t.drawn[i]->h);
  // The last step's picture, when nothing else holds it and it has the same
  // size, is drawn on again from the first line laid out anew; the kept
  // lines whose ink reaches that far are merged once more (merging the same
  // ink twice changes nothing).
  std::shared_ptr<SDL_Surface> last = std::move(was_block.surface);
  const bool again =
      keep > 0 && last && last.use_count() == 1 && last->w == b.w && last->h == surface_h;
  const int from_row = again ? lh * static_cast<int>(keep) : 0;
  SDL_Surface* s =
      again ? last.get()
            : SDL_CreateRGBSurfaceWithFormat(0, b.w, surface_h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return b;
  SDL_Rect clear{0, from_row, s->w, s->h - from_row};
  SDL_FillRect(s, &clear, 0);
  for (std::size_t i = 0; i < shown; ++i) {
    SDL_Surface* line = t.drawn[i].get();
    if (!line) continue;
    if (i < keep && lh * static_cast<int>(i) + line->h <= from_row) continue;
    int x = align == Align::Left    ? 0
            : align == Align::Right ? b.w - t.widths[i]
                                    : (b.w - t.widths[i]) / 2;
    merge_ink(line, s, x, lh * static_cast<int>(i));
  }
  SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
  b.right_bearing = b.w;
  for (int y = 0; y < s->h; ++y) {
    const auto* row =
        reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    for (int x = b.w - 1; x >= b.w - b.right_bearing; --x) {
      if ((row[x] >> 24) != 0) {
        b.right_bearing = b.w - 1 - x;
        break;
      }
    }
  }
  // The kept lines stand where they stood when the text starts at the left
  // or its width stays, on a new picture too.
  if (keep > 0 && was_block.id != 0 && (align == Align::Left || b.w == was_block.w))
    b.went_on_from = was_block.id, b.same_rows = lh * static_cast<int>(keep);
  b.surface = again ? std::move(last) : std::shared_ptr<SDL_Surface>(s, free_surface);
  return b;
}

namespace {

// Whether the plain blend gives SDL's pixels here, found once by blending
// every alpha over a spread of colours both ways.
bool plain_blend_matches_sdl() {
  auto make = [](Uint32 format) {
    return std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)>(
        SDL_CreateRGBSurfaceWithFormat(0, 256, 8, 32, format), SDL_FreeSurface);
  };
  auto src = make(SDL_PIXELFORMAT_ARGB8888), by_sdl = make(SDL_PIXELFORMAT_XRGB8888),
       plain = make(SDL_PIXELFORMAT_XRGB8888);
  if (!src || !by_sdl || !plain) return false;
  SDL_SetSurfaceBlendMode(src.get(), SDL_BLENDMODE_BLEND);
  SDL_SetSurfaceBlendMode(by_sdl.get(), SDL_BLENDMODE_NONE);
  for (int y = 0; y < 8; ++y) {
    auto* s = reinterpret_cast<Uint32*>(static_cast<Uint8*>(src->pixels) + y * src->pitch);
    auto* d = reinterpret_cast<Uint32*>(static_cast<Uint8*>(by_sdl->pixels) + y * by_sdl->pitch);
    auto* e = reinterpret_cast<Uint32*>(static_cast<Uint8*>(plain->pixels) + y * plain->pitch);
    for (Uint32 a = 0; a < 256; ++a) {
      const Uint32 v = (a * 97 + static_cast<Uint32>(y) * 1031) * 2654435761u;
      s[a] = a << 24 | (v & 0xffffff);
      d[a] = e[a] = (y & 1 ? 0xff000000 : 0) | (v >> 8 & 0xffffff);
    }
  }
  SDL_Rect at{0, 0, 0, 0};
  if (SDL_BlitSurface(src.get(), nullptr, by_sdl.get(), &at) != 0) return false;
  base::blend_pixels(src.get(), plain.get(), 0, 0);
  for (int y = 0; y < 8; ++y) {
    const auto* d = static_cast<const Uint8*>(by_sdl->pixels) + y * by_sdl->pitch;
    const auto* e = static_cast<const Uint8*>(plain->pixels) + y * plain->pitch;
    if (std::memcmp(d, e, 256 * 4) != 0) return false;
  }
  return true;
}

// A text picture as the renderer makes it, onto a frame: the plain loop can draw it.
bool plain_blend_fits(SDL_Surface* src, const SDL_Surface* dst) {
  SDL_BlendMode mode;
  Uint8 alpha = 0, r = 0, g = 0, b = 0;
  return src->format->format == SDL_PIXELFORMAT_ARGB8888 &&
         dst->format->format == SDL_PIXELFORMAT_XRGB8888 &&
         SDL_GetSurfaceBlendMode(src, &mode) == 0 && mode == SDL_BLENDMODE_BLEND &&
         SDL_GetSurfaceAlphaMod(src, &alpha) == 0 && alpha == 255 &&
         SDL_GetSurfaceColorMod(src, &r, &g, &b) == 0 && r == 255 && g == 255 && b == 255 &&
         !SDL_HasColorKey(src) && !SDL_MUSTLOCK(src) && !SDL_MUSTLOCK(dst);
}

}  // namespace

void draw_block(SDL_Surface* dst, const TextBlock& block, int x, int y) {
  if (!dst || !block.surface) return;
  // SDL's blit picks its loop for each pair of surfaces; the plain one for
  // the one pair we draw is several times faster, and used only where it
  // gives SDL's pixels.
  static const bool plain = plain_blend_matches_sdl();
  if (plain && plain_blend_fits(block.surface.get(), dst)) {
    base::blend_pixels(block.surface.get(), dst, x, y);
    return;
  }
  SDL_Rect r{x, y, block.w, block.h};
  SDL_BlitSurface(block.surface.get(), nullptr, dst, &r);
}

Fonts& fonts() {
  static Fonts instance;
  return instance;
}

Rect measure_text(std::string_view sjis, const Font& font) {
  TextBlock b = fonts().block(sjis, font);
  return {0, 0, b.w, b.h};
}

}  // namespace vcl

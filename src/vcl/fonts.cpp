#include "vcl/fonts.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "vcl/render.h"
#include "base/text.h"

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

// Splits a paragraph into lines no wider than width: between any two
// characters, but at a space when an ASCII word would be cut.
void wrap_paragraph(TTF_Font* f, std::string_view para, int width, std::vector<std::string>& out) {
  while (!para.empty()) {
    std::string rest(para);
    int extent = 0, count = 0;
    if (TTF_MeasureUTF8(f, rest.c_str(), width, &extent, &count) != 0) count = 0;
    std::size_t cut = utf8_offset(para, std::max(count, 1));
    if (cut >= para.size()) {
      out.emplace_back(para);
      return;
    }
    auto word_char = [](char c) { return c != ' ' && static_cast<unsigned char>(c) < 0x80; };
    std::size_t line_end = cut, next = cut;
    if (word_char(para[cut - 1]) && word_char(para[cut])) {
      std::size_t space = para.rfind(' ', cut - 1);
      if (space != std::string_view::npos && space > 0) line_end = space, next = space + 1;
    } else if (para[cut] == ' ') {
      next = cut + 1;  // the space at the break is not carried to the next line
    }
    out.emplace_back(para.substr(0, line_end));
    para.remove_prefix(next);
  }
}

}  // namespace

Fonts::Fonts() {
  if (!TTF_WasInit() && TTF_Init() != 0) {
    std::fprintf(stderr, "seirei: font engine unavailable: %s\n", TTF_GetError());
  }
}

Fonts::~Fonts() {
  index_.clear();
  lru_.clear();
  open_.clear();
  FcFini();  // fontconfig's caches, so leak checkers see a clean exit
}

std::string Fonts::face_path(Face face) {
  auto it = paths_.find(face);
  if (it != paths_.end()) return it->second;
  std::string file = match_file(family_of(face), family_of(face));
  if (file.empty()) file = match_file("sans-serif:lang=ja", nullptr);
  if (file.empty()) {
    static bool told = false;
    if (!told) std::fprintf(stderr, "seirei: no Japanese font found; texts are not drawn\n");
    told = true;
  }
  return paths_[face] = file;
}

TTF_Font* Fonts::get(Face face, int size, bool bold) {
  if (size <= 0 || !TTF_WasInit()) return nullptr;
  long key = (static_cast<long>(face) << 20) | (static_cast<long>(size) << 1) | (bold ? 1 : 0);
  auto it = open_.find(key);
  if (it != open_.end()) return it->second.get();
  std::string path = face_path(face);
  TTF_Font* f = path.empty() ? nullptr : TTF_OpenFont(path.c_str(), size);
  if (f) TTF_SetFontStyle(f, bold ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL);
  open_.emplace(key, std::unique_ptr<TTF_Font, void (*)(TTF_Font*)>(f, [](TTF_Font* p) {
                  if (p && TTF_WasInit()) TTF_CloseFont(p);
                }));
  return f;
}

int Fonts::line_height(const Font& font) {
  TTF_Font* f = get(font.face, font.size, font.bold);
  return f ? TTF_FontHeight(f) : font.size;
}

TextBlock Fonts::block(std::string_view sjis, const Font& font, int wrap_width, Align align) {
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
                        static_cast<int>(align)};
  key.append(reinterpret_cast<const char*>(params), sizeof params);
  if (auto it = index_.find(key); it != index_.end()) {
    lru_.splice(lru_.begin(), lru_, it->second);
    return it->second->second;
  }
  TextBlock b = make_block(sjis_to_utf8(sjis), font, wrap_width, align);
  lru_.emplace_front(std::move(key), b);
  index_.emplace(lru_.front().first, lru_.begin());
  if (lru_.size() > cache_capacity) {
    index_.erase(lru_.back().first);
    lru_.pop_back();
  }
  return b;
}

TextBlock Fonts::block_utf8(std::string_view utf8, const Font& font, int wrap_width, Align align) {
  // Compositions change with every key stroke: render them uncached.
  return make_block(utf8, font, wrap_width, align);
}

TextBlock Fonts::make_block(std::string_view utf8, const Font& font, int wrap_width, Align align) {
  TextBlock b;
  TTF_Font* f = get(font.face, font.size, font.bold);
  if (!f) return b;
  ++renders_;
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    std::size_t brk = utf8.find_first_of("\r\n", start);
    std::string_view para = utf8.substr(start, brk == std::string_view::npos ? brk : brk - start);
    if (wrap_width > 0 && !para.empty()) {
      wrap_paragraph(f, para, wrap_width, lines);
    } else {
      lines.emplace_back(para);
    }
    if (brk == std::string_view::npos) break;
    start = brk + ((utf8[brk] == '\r' && brk + 1 < utf8.size() && utf8[brk + 1] == '\n') ? 2 : 1);
  }
  const int lh = TTF_FontHeight(f);
  std::vector<int> widths;
  for (const auto& l : lines) widths.push_back(text_width(f, l));
  b.w = *std::max_element(widths.begin(), widths.end());
  b.h = lh * static_cast<int>(lines.size());
  if (b.w == 0) return b;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, b.w, b.h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return b;
  SDL_FillRect(s, nullptr, 0);
  const SDL_Color color{font.color.r, font.color.g, font.color.b, 255};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (widths[i] == 0) continue;
    SDL_Surface* line = TTF_RenderUTF8_Blended(f, lines[i].c_str(), color);
    if (!line) continue;
    int x = align == Align::Left    ? 0
            : align == Align::Right ? b.w - widths[i]
                                    : (b.w - widths[i]) / 2;
    SDL_Rect dst{x, lh * static_cast<int>(i), line->w, line->h};
    SDL_SetSurfaceBlendMode(line, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(line, nullptr, s, &dst);
    SDL_FreeSurface(line);
  }
  SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
  b.surface = std::shared_ptr<SDL_Surface>(s, free_surface);
  return b;
}

void draw_block(SDL_Surface* dst, const TextBlock& block, int x, int y) {
  if (!dst || !block.surface) return;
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

// Fonts and the cache of rendered texts, shared by the renderer and the
// canvases. A text block is the whole text of a control laid out in lines
// (CR, LF or CR LF break a line; a wrap width breaks long lines), rendered
// once and reused until it falls out of the cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/bitmap.h"
#include "vcl/control.h"

struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

namespace vcl {

struct TextBlock {
  // ARGB, transparent around the glyphs; null when blank. It may be taller
  // than h: a descender below the face's declared descent is kept, not cut.
  std::shared_ptr<SDL_Surface> surface;
  int w = 0, h = 0;  // laid-out size (h counts blank lines)
  // Columns at the right edge with no ink: the Windows faces keep at least
  // one, the stand-in faces often none (a right-aligned label makes up for it).
  int right_bearing = 0;
  // Which block this is, and, for a text typed on from the last one, that
  // block and how many rows at the top stayed as they were: a repaint
  // redraws only the rows below.
  std::uint64_t id = 0, went_on_from = 0;
  int same_rows = 0;
};

class Fonts {
 public:
  Fonts();
  ~Fonts();
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  // The face for a font; null when no face could be found (text is then not drawn).
  // light_hinting: the same face hinted only vertically (the middle dots).
  TTF_Font* get(Face face, int size, bool bold, bool light_hinting = false);
  int line_height(const Font& font);

  // CP932 text laid out and rendered; lines aligned inside the block's width.
  // With max_height, lines that start at or below it are laid out (they
  // count in the size) but not drawn: a label shows no more of its text.
  TextBlock block(std::string_view sjis, const Font& font, int wrap_width = 0,
                  Align align = Align::Left, int max_height = 0);
  // The lines (UTF-8) the block of a CP932 text is made of.
  std::vector<std::string> lines(std::string_view sjis, const Font& font, int wrap_width);
  // The same for UTF-8 text (the input method's composition).
  TextBlock block_utf8(std::string_view utf8, const Font& font, int wrap_width = 0,
                       Align align = Align::Left);

  // How many blocks were rendered through the font engine so far (a repaint
  // of unchanged texts adds none).
  std::size_t renders() const { return renders_; }
  std::size_t cached_bytes() const { return cached_bytes_; }
  static constexpr std::size_t cache_capacity = 4096;
  // And the pictures it keeps, in bytes: a few screens of long texts.
  static constexpr std::size_t cache_bytes = std::size_t{32} << 20;

 private:
  // continued (when given) says whether the text went on from the last one.
  TextBlock make_block(std::string_view utf8, const Font& font, int wrap_width, Align align,
                       int max_height, bool* continued);
  std::string face_path(Face face);
  // The cached text a step (one or two bytes) shorter than the text of a
  // key, with the same layout; null when there is none.
  using Entry = std::pair<std::string, TextBlock>;
  const Entry* cached_step(const std::string& key, std::size_t text_size) const;

  // The face files, mapped into memory once: the font engine reads glyphs
  // there rather than seeking and reading the file for each one.
  struct Mapped {
    const void* at = nullptr;
    std::size_t size = 0;
  };
  Mapped mapped(const std::string& path);
  std::map<std::string, Mapped> files_;  // kept until the fonts are closed

  std::map<Face, std::string> paths_;  // face -> file ("" when none)
  std::map<long, std::unique_ptr<TTF_Font, void (*)(TTF_Font*)>> open_;
  std::list<Entry> lru_;  // most recent first
  std::unordered_map<std::string_view, std::list<Entry>::iterator> index_;
  std::size_t cached_bytes_ = 0;  // of the pictures in lru_
  static std::size_t surface_bytes(const TextBlock& b);
  std::size_t renders_ = 0;
  std::uint64_t blocks_ = 0;  // ids given
  // The last text laid out, with its lines as drawn, so that a text typed
  // into a label costs one character's layout and drawing a step.
  struct Typing {
    std::string utf8;
    Font font;
    int wrap = 0, max_height = 0;
    Align align = Align::Left;
    std::vector<std::string> lines;
    std::vector<std::size_t> starts;  // byte offset of each line in utf8
    std::vector<int> widths;
    std::vector<std::shared_ptr<SDL_Surface>> drawn;  // null: blank or not drawn
    std::string key;  // the cache key of the last step, and its block
    TextBlock block;
    // The Shift-JIS it came from (when it did), and how far its conversion
    // had read whole characters: a text typed on converts only its new end.
    std::string sjis;
    bool from_sjis = false;
    std::size_t sjis_read = 0;
  } typing_;
};

// What the game says when no face can draw its Japanese text.
inline constexpr const char* missing_font_text =
    "seirei: no Japanese font found: install one with "
    "sudo apt-get install fonts-ipafont-gothic fonts-ipafont-mincho";

// True when a face for the game's text is found and opens; else says
// missing_font_text on standard error and in a plain box of the window system.
bool japanese_font_usable();

// Alpha-blends a text block onto dst with its top-left at x, y (dst's clip rect applies).
void draw_block(SDL_Surface* dst, const TextBlock& block, int x, int y);

}  // namespace vcl

// The rendered music kept between runs: read back bit for bit, never trusted
// when damaged, kept within its bound, and used by the renderer. And the
// music streamed while it renders: the mixer reads only what is made, waits
// in place when it catches up, and ends with the whole piece's samples.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/sdl_music.h"
#include "platform/sdl_music_cache.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;
using platform::RenderedPiece;
using seirei::testing_files::read_file;
using seirei::testing_files::TempDir;
using seirei::testing_files::write_file;

const fs::path game_dir = SEIREI_GAME_DIR;
const fs::path midi_file = game_dir / "dat" / "claping.mid";

// A piece whose neighbouring samples all differ, with a tail.
std::shared_ptr<RenderedPiece> made_piece(std::size_t body, std::size_t tail, int seed = 1) {
  auto p = std::make_shared<RenderedPiece>();
  p->body = body;
  p->tail = tail;
  const std::size_t kept = body + tail;
  p->blocks.resize((kept + RenderedPiece::block_frames - 1) >> RenderedPiece::block_shift);
  for (auto& b : p->blocks) b.assign(2 * RenderedPiece::block_frames, 0);
  for (std::size_t f = 0; f < kept; ++f) {
    p->at(f)[0] = static_cast<std::int16_t>(f * 7 + seed);
    p->at(f)[1] = static_cast<std::int16_t>(-static_cast<int>(f * 3) - seed);
  }
  return p;
}

// The same samples as they play (a streamed piece holds them at half size).
void expect_same(const RenderedPiece& a, const RenderedPiece& b) {
  ASSERT_EQ(a.body, b.body);
  ASSERT_EQ(a.tail, b.tail);
  std::vector<std::int16_t> sa, sb;
  for (std::size_t f = 0; f < a.body + a.tail; ++f) {
    ASSERT_EQ(std::memcmp(platform::played_frames(a, f, 1, sa),
                          platform::played_frames(b, f, 1, sb), 2 * sizeof(std::int16_t)),
              0)
        << "frame " << f;
  }
}

// What the mixer plays of a piece: two whole passes and a bit, so the join
// (the tail ringing into the start) is heard.
std::vector<std::int16_t> played(std::shared_ptr<const RenderedPiece> p) {
  platform::MusicVoice v{p, 0, false, 2, 128};
  std::vector<std::int16_t> out(2 * (2 * p->frames() + p->tail + 100));
  platform::mix_music_voice(&v, reinterpret_cast<std::uint8_t*>(out.data()),
                            static_cast<int>(out.size() * sizeof(std::int16_t)));
  return out;
}

// What the renderer hands out for the file once it is done (it hands a piece
// out while it still renders); null if it is not done within 30 s.
std::shared_ptr<const RenderedPiece> whole_piece(platform::MusicRenderer& r,
                                                 const std::string& file) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < end) {
    auto p = r.get(file);
    if (p && p->stage == RenderedPiece::Stage::done) return p;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return nullptr;
}

// XDG_CACHE_HOME set for a test, and back as it was after.
struct CacheHome {
  std::string was;
  bool had;
  explicit CacheHome(const fs::path& dir) {
    const char* old = std::getenv("XDG_CACHE_HOME");
    had = old != nullptr;
    was = had ? old : "";
    setenv("XDG_CACHE_HOME", dir.c_str(), 1);
  }
  ~CacheHome() {
    if (had) {
      setenv("XDG_CACHE_HOME", was.c_str(), 1);
    } else {
      unsetenv("XDG_CACHE_HOME");
    }
  }
};

using Preload = platform::MusicRenderer::Preload;

// The renderer's read-ahead once it has settled (not reading), within 30 s.
Preload settled(platform::MusicRenderer& r) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  Preload p;
  while ((p = r.preloaded()) == Preload::reading && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return p;
}

fs::path only_file(const fs::path& dir) {
  fs::path found;
  for (const auto& e : fs::directory_iterator(dir)) {
    EXPECT_TRUE(found.empty()) << "more than one file in " << dir;
    found = e.path();
  }
  return found;
}

TEST(MusicCache, ARenderedPieceReadsBackBitForBitAndPlaysTheSame) {
  const std::string midi = read_file(midi_file);
  const auto fonts = platform::find_soundfonts();
  if (fonts.empty()) GTEST_SKIP() << "no soundfont installed";
  std::string why;
  const auto rendered = platform::render_midi({midi.begin(), midi.end()}, fonts, 22050, &why);
  ASSERT_TRUE(rendered) << why;
  TempDir dir;
  const std::string key = platform::music_cache_key(midi, fonts, 22050);
  ASSERT_TRUE(platform::write_cached_piece(dir.path, key, *rendered));
  const auto back = platform::read_cached_piece(dir.path, key);
  ASSERT_TRUE(back);
  expect_same(*rendered, *back);
  EXPECT_EQ(played(rendered), played(back));

  // Anything the samples depend on makes another key: not this piece.
  std::string other_midi = midi;
  other_midi.back() ^= 1;
  for (const std::string& other : {platform::music_cache_key(midi, fonts, 44100),
                                   platform::music_cache_key(other_midi, fonts, 22050),
                                   platform::music_cache_key(midi, {}, 22050)}) {
    EXPECT_NE(other, key);
    EXPECT_FALSE(platform::read_cached_piece(dir.path, other));
  }
}

TEST(MusicCache, ADamagedOrForeignFileIsIgnoredAndWrittenAgain) {
  TempDir dir;
  const std::string key = "a key";
  const auto piece = made_piece(RenderedPiece::block_frames + 500, 300);
  ASSERT_TRUE(platform::write_cached_piece(dir.path, key, *piece));
  const fs::path file = only_file(dir.path);
  const std::string good = read_file(file);
  const std::size_t samples_at = good.size() - (piece->body + piece->tail) * 4;
  auto patched = [&](std::size_t at, char v) {
    std::string s = good;
    s[at] = v;
    return s;
  };
  auto u64_at = [&](std::size_t at, std::uint64_t v) {
    std::string s = good;
    std::memcpy(&s[at], &v, 8);
    return s;
  };
  const std::size_t body_at = samples_at - 24, tail_at = samples_at - 16;
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"header only", good.substr(0, samples_at)},
      {"one byte short", good.substr(0, good.size() - 1)},
      {"one frame short", good.substr(0, good.size() - 4)},
      {"one byte long", good + "x"},
      {"another magic", patched(0, 'X')},
      {"another key", patched(16, 'A')},
      {"a sample changed", patched(samples_at + 4 * 1000 + 1, good[samples_at + 4001] ^ 0x40)},
      {"the last sample changed", patched(good.size() - 1, good.back() ^ 1)},
      {"a huge body", u64_at(body_at, ~std::uint64_t{0} / 2)},
      {"a body past the end", u64_at(body_at, piece->body + 1)},
      {"no body", u64_at(body_at, 0)},
      {"a tail longer than the body", u64_at(tail_at, piece->body + piece->tail)},
      {"a huge key length", u64_at(8, ~std::uint64_t{0})},
  };
  for (const auto& c : cases) {
    write_file(file, c.bytes);
    EXPECT_FALSE(platform::read_cached_piece(dir.path, key)) << c.what;
  }
  // Neither a folder nor a FIFO at its place is read (nor blocks the read).
  fs::remove(file);
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  EXPECT_FALSE(platform::read_cached_piece(dir.path, key));
  fs::remove(file);
  fs::create_directory(file);
  EXPECT_FALSE(platform::read_cached_piece(dir.path, key));
  fs::remove(file);
  // Written again, it is sound once more.
  write_file(file, good.substr(0, 100));
  ASSERT_TRUE(platform::write_cached_piece(dir.path, key, *piece));
  const auto back = platform::read_cached_piece(dir.path, key);
  ASSERT_TRUE(back);
  expect_same(*piece, *back);
}

TEST(MusicCache, KeepsWithinItsBoundRemovingTheLeastRecentlyPlayed) {
  TempDir dir;
  const auto piece = made_piece(10000, 0);  // 40 000 bytes of samples
  const std::size_t one = 40000 + 100;
  auto count = [&] {
    return std::distance(fs::directory_iterator(dir.path), fs::directory_iterator());
  };
  auto age = [&](const std::string& key, int minutes_ago) {
    // Reading a piece marks it played now; its age is then set by hand.
    ASSERT_TRUE(platform::read_cached_piece(dir.path, key)) << key;
    for (const auto& e : fs::directory_iterator(dir.path)) {
      const std::string s = read_file(e.path());
      if (s.find(key) != std::string::npos)
        fs::last_write_time(e.path(),
                            fs::file_time_type::clock::now() - std::chrono::minutes(minutes_ago));
    }
  };
  // By bytes: room for three.
  for (const char* k : {"piece a", "piece b", "piece c"}) {
    ASSERT_TRUE(platform::write_cached_piece(dir.path, k, *piece, 3 * one, 10));
  }
  age("piece a", 30);
  age("piece b", 50);  // the oldest
  age("piece c", 40);
  ASSERT_TRUE(platform::write_cached_piece(dir.path, "piece d", *piece, 3 * one, 10));
  EXPECT_EQ(count(), 3);
  EXPECT_FALSE(platform::read_cached_piece(dir.path, "piece b"));
  for (const char* k : {"piece a", "piece c", "piece d"})
    EXPECT_TRUE(platform::read_cached_piece(dir.path, k)) << k;

  // By count: two files, however small.
  age("piece a", 10);
  age("piece c", 20);
  age("piece d", 30);
  ASSERT_TRUE(platform::write_cached_piece(dir.path, "piece e", *piece, 100 * one, 2));
  EXPECT_EQ(count(), 2);
  EXPECT_TRUE(platform::read_cached_piece(dir.path, "piece a"));
  EXPECT_TRUE(platform::read_cached_piece(dir.path, "piece e"));

  // A piece larger than the whole bound is not kept, and removes nothing.
  EXPECT_FALSE(platform::write_cached_piece(dir.path, "piece f", *piece, one / 2, 10));
  EXPECT_EQ(count(), 2);
}

TEST(MusicCache, LivesUnderTheCacheHome) {
  const char* old_cache = std::getenv("XDG_CACHE_HOME");
  const char* old_home = std::getenv("HOME");
  const std::string keep_cache = old_cache ? old_cache : "", keep_home = old_home ? old_home : "";
  setenv("XDG_CACHE_HOME", "/c", 1);
  setenv("HOME", "/h", 1);
  EXPECT_EQ(platform::music_cache_dir(), fs::path("/c/seirei"));
  setenv("XDG_CACHE_HOME", "relative", 1);  // not absolute: ignored, as the folders' rules say
  EXPECT_EQ(platform::music_cache_dir(), fs::path("/h/.cache/seirei"));
  unsetenv("XDG_CACHE_HOME");
  EXPECT_EQ(platform::music_cache_dir(), fs::path("/h/.cache/seirei"));
  unsetenv("HOME");
  EXPECT_EQ(platform::music_cache_dir(), fs::path());
  if (old_cache) setenv("XDG_CACHE_HOME", keep_cache.c_str(), 1);
  if (old_home) setenv("HOME", keep_home.c_str(), 1);
}

// The renderer keeps what it rendered, and a later run plays it from the cache.
TEST(MusicCache, TheRendererKeepsAPieceForTheNextRun) {
  if (platform::find_soundfonts().empty()) GTEST_SKIP() << "no soundfont installed";
  TempDir cache;
  CacheHome home(cache.path);
  auto get = [](platform::MusicRenderer& r) { return whole_piece(r, midi_file.string()); };
  std::shared_ptr<const RenderedPiece> first;
  {
    platform::MusicRenderer r(22050, 24u << 20, [] {});
    r.begin(22050);
    first = get(r);
    ASSERT_TRUE(first);
  }  // the cache is written before the worker stops
  const fs::path dir = cache.path / "seirei";
  ASSERT_FALSE(only_file(dir).empty());
  const std::string key =
      platform::music_cache_key(read_file(midi_file), platform::find_soundfonts(), 22050);
  const auto kept = platform::read_cached_piece(dir, key);
  ASSERT_TRUE(kept);
  expect_same(*first, *kept);
  // A second run plays what the cache holds, without rendering: a piece put
  // there under the same key is what it gets.
  const auto marked = made_piece(3000, 10, 9);
  ASSERT_TRUE(platform::write_cached_piece(dir, key, *marked));
  {
    platform::MusicRenderer r(22050, 24u << 20, [] {});
    r.begin(22050);
    const auto second = get(r);
    ASSERT_TRUE(second);
    expect_same(*marked, *second);
  }
}

// Whether the cache holds pieces made with the fonts is told by their keys
// alone: any MIDI file, but not another rate or other fonts, nor a file that
// is not a kept piece.
TEST(MusicCache, TellsWhetherItHoldsPiecesMadeWithTheFonts) {
  TempDir dir, fonts_dir;
  const std::string font = (fonts_dir.path / "a.sf2").string(),
                    other_font = (fonts_dir.path / "b.sf2").string();
  write_file(font, "not really a font");
  write_file(other_font, "nor this");
  EXPECT_FALSE(platform::music_cache_holds(dir.path, {font}, 22050));
  write_file(dir.path / "0000000000000000.pcm", "SRPCM001 and then nothing a key could be");
  write_file(dir.path / "notes.txt", platform::music_cache_key("x", {font}, 22050));
  EXPECT_FALSE(platform::music_cache_holds(dir.path, {font}, 22050));
  ASSERT_TRUE(platform::write_cached_piece(
      dir.path, platform::music_cache_key("some piece", {font}, 22050), *made_piece(500, 0)));
  struct Case {
    std::vector<std::string> fonts;
    int rate;
    bool holds;
  } cases[] = {
      {{font}, 22050, true},        {{font}, 44100, false},
      {{other_font}, 22050, false}, {{font, other_font}, 22050, false},
      {{}, 22050, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::music_cache_holds(dir.path, c.fonts, c.rate), c.holds)
        << c.fonts.size() << " fonts at " << c.rate;
  }
  EXPECT_FALSE(platform::music_cache_holds({}, {font}, 22050));
  // The font changed since: its pieces are not its any more.
  write_file(font, "another font now, of another size");
  EXPECT_FALSE(platform::music_cache_holds(dir.path, {font}, 22050));
}

// ------------------------------------------------------------ the font's file

// The font's samples come in one large read, which a few threads share: every
// byte lands where one read would put it, the file goes on after it, and a
// file that ends too soon fails the read.
TEST(FontFile, ALargeReadIsSharedOutAndLeavesTheFileWhereOneReadWould) {
  TempDir dir;
  const std::string path = (dir.path / "font.sf2").string();
  std::string bytes(40u << 20, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>((i ^ (i >> 9) ^ (i >> 17)) * 131);
  write_file(path, bytes);

  struct Case {
    long long from, count;
    bool ok;
  };
  const Case cases[] = {
      {0, 100, true},                          // a header's read, through the stream
      {7, (33 << 20) + 5, true},               // shared between two threads, both ends odd
      {4095, (40 << 20) - 4095 - 64, true},    // nearly all, to 64 bytes short of the end
      {1, 5u << 20, true},                     // one thread, in steps
      {(8 << 20) + 3, (32 << 20) - 2, false},  // ends one byte past the file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << ", " << c.count << " bytes");
    void* f = platform::font_open(path.c_str());
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(platform::font_seek(f, c.from, SEEK_SET), 0);
    std::vector<char> got(static_cast<std::size_t>(c.count));
    ASSERT_EQ(platform::font_read(got.data(), c.count, f), c.ok ? 0 : -1);
    if (c.ok) {
      EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin() + c.from));
      EXPECT_EQ(platform::font_tell(f), c.from + c.count);
      char next[16];
      const long long left = static_cast<long long>(bytes.size()) - c.from - c.count;
      const long long n = std::min<long long>(16, left);
      ASSERT_EQ(platform::font_read(next, n, f), 0);
      EXPECT_TRUE(std::equal(next, next + n, bytes.begin() + c.from + c.count));
    }
    EXPECT_EQ(platform::font_close(f), 0);
  }
  EXPECT_EQ(platform::font_open((dir.path).c_str()), nullptr);  // a folder is no font
}

// ------------------------------------------------------------ fonts read ahead

// The synth read ahead renders the first piece, which comes out as a whole
// render does; the next piece makes its own and is right too.
TEST(MusicPreload, TheFirstPieceFromTheFontsReadAheadIsTheWholeRender) {
  const auto fonts = platform::find_soundfonts();
  if (fonts.empty()) GTEST_SKIP() << "no soundfont installed";
  TempDir cache;
  CacheHome home(cache.path);
  const std::string first_file = midi_file.string(),
                    second_file = (game_dir / "dat" / "rise4.mid").string();
  platform::MusicRenderer r(22050, 24u << 20, [] {});
  r.preload();
  ASSERT_EQ(settled(r), Preload::ready);
  r.begin(22050);
  const auto first = whole_piece(r, first_file);
  ASSERT_TRUE(first);
  EXPECT_EQ(r.preloaded(), Preload::used);
  const auto second = whole_piece(r, second_file);
  ASSERT_TRUE(second);
  for (const auto& [file, piece] : {std::pair{first_file, first}, std::pair{second_file, second}}) {
    const std::string midi = read_file(file);
    std::string why;
    const auto whole = platform::render_midi({midi.begin(), midi.end()}, fonts, 22050, &why);
    ASSERT_TRUE(whole) << why;
    expect_same(*whole, *piece);
    EXPECT_EQ(played(whole), played(piece)) << file;
  }
}

// A device that plays at another rate than asked: the synth read ahead is
// dropped and the piece is made at the device's rate.
TEST(MusicPreload, AnotherRateDropsTheFontsReadAhead) {
  const auto fonts = platform::find_soundfonts();
  if (fonts.empty()) GTEST_SKIP() << "no soundfont installed";
  TempDir cache;
  CacheHome home(cache.path);
  platform::MusicRenderer r(22050, 24u << 20, [] {});
  r.preload();
  ASSERT_EQ(settled(r), Preload::ready);
  r.begin(44100);
  const auto piece = whole_piece(r, midi_file.string());
  ASSERT_TRUE(piece);
  EXPECT_EQ(r.preloaded(), Preload::none);
  const std::string midi = read_file(midi_file);
  std::string why;
  const auto whole = platform::render_midi({midi.begin(), midi.end()}, fonts, 44100, &why);
  ASSERT_TRUE(whole) << why;
  expect_same(*whole, *piece);
}

// A warm cache (any piece made with these fonts at this rate) needs no synth:
// nothing is read ahead, and the piece kept is what plays.
TEST(MusicPreload, NothingIsReadAheadWhenTheCacheHoldsPiecesForTheFonts) {
  const auto fonts = platform::find_soundfonts();
  if (fonts.empty()) GTEST_SKIP() << "no soundfont installed";
  TempDir cache;
  CacheHome home(cache.path);
  const fs::path dir = cache.path / "seirei";
  const auto marked = made_piece(3000, 10, 9);
  ASSERT_TRUE(platform::write_cached_piece(
      dir, platform::music_cache_key(read_file(midi_file), fonts, 22050), *marked));
  platform::MusicRenderer r(22050, 24u << 20, [] {});
  r.preload();
  EXPECT_EQ(settled(r), Preload::none);
  r.begin(22050);
  const auto piece = whole_piece(r, midi_file.string());
  ASSERT_TRUE(piece);
  expect_same(*marked, *piece);
}

// Closing while the fonts are read, once they are, or after there turned out
// to be no device: the renderer ends, lets go of everything (the ASan build
// checks) and never renders.
TEST(MusicPreload, ClosingWhileOrAfterReadingAheadEndsCleanly) {
  if (platform::find_soundfonts().empty()) GTEST_SKIP() << "no soundfont installed";
  TempDir cache;
  CacheHome home(cache.path);
  enum class When { reading, ready, no_device };
  for (When when : {When::reading, When::ready, When::no_device}) {
    std::atomic<int> woken{0};
    {
      platform::MusicRenderer r(22050, 24u << 20, [&] { ++woken; });
      r.preload();
      if (when != When::reading) {
        ASSERT_EQ(settled(r), Preload::ready);
      }
      if (when == When::no_device) {
        r.stop();
        EXPECT_EQ(r.get(midi_file.string()), nullptr);
        r.begin(22050);  // too late: stopped
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (r.preloaded() != Preload::none && std::chrono::steady_clock::now() < end)
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_EQ(r.preloaded(), Preload::none);
      }
    }
    EXPECT_EQ(woken, 0) << static_cast<int>(when);
    EXPECT_FALSE(fs::exists(cache.path / "seirei")) << static_cast<int>(when);
  }
}

// ------------------------------------------------------------ streamed music

using platform::MusicVoice;
using Stage = RenderedPiece::Stage;

std::vector<std::int16_t> mixed(MusicVoice& v, std::size_t frames) {
  std::vector<std::int16_t> out(frames * v.channels, 12345);  // the mixer writes every sample
  platform::mix_music_voice(&v, reinterpret_cast<std::uint8_t*>(out.data()),
                            static_cast<int>(out.size() * sizeof(std::int16_t)));
  return out;
}

std::vector<std::int16_t> slice(const std::vector<std::int16_t>& v, std::size_t from_frame,
                                std::size_t frames) {
  return {v.begin() + 2 * from_frame, v.begin() + 2 * (from_frame + frames)};
}

// A hand-made piece at half size, and the same as played whole, to stream by hand.
TEST(MusicStream, TheMixerPlaysOnlyWhatIsPublishedAndWaitsInPlace) {
  const std::size_t body = RenderedPiece::block_frames + 1000, tail = 300;
  auto whole = made_piece(body, tail);
  auto streamed = made_piece(body, tail);
  streamed->half = true;
  streamed->level = platform::full_level;
  for (std::size_t f = 0; f < body + tail; ++f)
    for (int s = 0; s < 2; ++s) whole->at(f)[s] = platform::at_level(streamed->at(f)[s], 2);
  const auto reference = played(whole);  // two passes and a bit

  streamed->stage = Stage::rendering;
  MusicVoice v{streamed, 0, false, 2, 128};
  std::vector<std::int16_t> heard;
  const std::vector<std::int16_t> silence(2 * 500, 0);
  // Each step: frames published (none past the body while it renders), then
  // frames mixed; what is past the published end is silence, the place held.
  const struct {
    std::size_t published, mix;
  } steps[] = {{0, 200}, {64, 500}, {3000, 2000}, {3000, 500}, {body, body}};
  for (const auto& st : steps) {
    streamed->published = st.published;
    const std::size_t from = v.frame;
    const auto out = mixed(v, st.mix);
    const std::size_t plays = std::min(st.mix, st.published - from);
    EXPECT_EQ(slice(out, 0, plays), slice(reference, from, plays)) << st.published;
    EXPECT_EQ(std::vector<std::int16_t>(out.begin() + 2 * plays, out.end()),
              std::vector<std::int16_t>(2 * (st.mix - plays), 0))
        << st.published;
    EXPECT_EQ(v.frame, from + plays);
    EXPECT_FALSE(v.looped);
  }
  // Held at the end of the body: only once done does the loop begin, the
  // tail ringing into the start exactly as a whole piece's does.
  ASSERT_EQ(v.frame, body);
  streamed->stage = Stage::done;
  EXPECT_EQ(mixed(v, body + tail + 100), slice(reference, body, body + tail + 100));

  // A piece that failed is silent from there on, its place held.
  auto failed = made_piece(body, tail);
  failed->half = true;
  failed->published = 1000;
  failed->stage = Stage::failed;
  MusicVoice f{failed, 10, false, 2, 128};
  EXPECT_EQ(mixed(f, 500), std::vector<std::int16_t>(1000, 0));
  EXPECT_EQ(f.frame, 10u);
}

// Streams a MIDI file into a piece on a thread of its own, holding the
// renderer once `hold_at` frames are published, until release().
struct HeldRender {
  std::shared_ptr<RenderedPiece> piece = platform::make_streamed_piece(22050);
  std::mutex m;
  std::condition_variable cv;
  bool held = false, go = false, ok = false;
  std::atomic<bool> cancel{false};
  std::string why;
  std::thread thread;

  HeldRender(const std::string& midi, std::size_t hold_at) {
    thread =
        std::thread([this, bytes = std::vector<unsigned char>(midi.begin(), midi.end()), hold_at] {
          ok = platform::stream_midi(*piece, bytes, platform::find_soundfonts(), 22050, &why,
                                     &cancel, [&](std::size_t frames) {
                                       if (frames < hold_at) return;
                                       std::unique_lock lock(m);
                                       if (held) return;
                                       held = true;
                                       cv.notify_all();
                                       cv.wait(lock, [&] { return go; });
                                     });
          std::lock_guard lock(m);
          held = true;  // ended before the hold: nothing to wait for
          cv.notify_all();
        });
  }
  std::size_t wait_held() {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return held; });
    return piece->published;
  }
  void finish() {
    {
      std::lock_guard lock(m);
      go = true;
    }
    cv.notify_all();
    if (thread.joinable()) thread.join();
  }
  ~HeldRender() { finish(); }
};

TEST(MusicStream, APieceStreamedWaitsForItsRendererAndEndsAsTheWholePiece) {
  if (platform::find_soundfonts().empty()) GTEST_SKIP() << "no soundfont installed";
  const std::string midi = read_file(midi_file);
  std::string why;
  const auto whole =
      platform::render_midi({midi.begin(), midi.end()}, platform::find_soundfonts(), 22050, &why);
  ASSERT_TRUE(whole) << why;
  const auto reference = played(whole);

  HeldRender r(midi, 22050);  // held a second in
  const std::size_t published = r.wait_held();
  ASSERT_GE(published, 22050u);
  ASSERT_EQ(r.piece->stage, Stage::rendering);
  MusicVoice v{r.piece, 0, false, 2, 128};
  // Caught up with the renderer: what is made, then silence in place.
  const auto first = mixed(v, published + 3000);
  EXPECT_EQ(slice(first, 0, published), slice(reference, 0, published));
  EXPECT_EQ(slice(first, published, 3000), std::vector<std::int16_t>(6000, 0));
  EXPECT_EQ(mixed(v, 2000), std::vector<std::int16_t>(4000, 0));
  EXPECT_EQ(v.frame, published);

  r.finish();
  ASSERT_TRUE(r.ok) << r.why;
  ASSERT_EQ(r.piece->stage, Stage::done);
  EXPECT_EQ(r.piece->level, platform::full_level);  // it does not clip
  expect_same(*whole, *r.piece);
  // On from where it waited, through the end and the join into the second pass.
  const std::size_t rest = reference.size() / 2 - published;
  EXPECT_EQ(mixed(v, rest), slice(reference, published, rest));
}

// A MIDI file of loud chords on four channels for `seconds`: it clips at full level.
std::string loud_chords(int seconds) {
  std::string track;
  auto delta = [&](unsigned ticks) {  // a variable-length number
    std::string bytes(1, static_cast<char>(ticks & 0x7f));
    while (ticks >>= 7) bytes.insert(bytes.begin(), static_cast<char>(0x80 | (ticks & 0x7f)));
    track += bytes;
  };
  auto event = [&](unsigned ticks, std::initializer_list<int> bytes) {
    delta(ticks);
    for (int b : bytes) track += static_cast<char>(b);
  };
  for (int ch = 0; ch < 4; ++ch) event(0, {0xc0 | ch, 48 + ch});  // strings and brass
  for (int ch = 0; ch < 4; ++ch)
    for (int note = 36 + ch; note < 96; note += 7) event(0, {0x90 | ch, note, 127});
  event(480u * 2 * seconds, {0xb0, 123, 0});  // 120 beats a minute, 480 ticks a beat
  for (int ch = 1; ch < 4; ++ch) event(0, {0xb0 | ch, 123, 0});
  event(0, {0xff, 0x2f, 0});
  auto be = [](std::uint32_t v, int n) {
    std::string s;
    for (int i = n - 1; i >= 0; --i) s += static_cast<char>(v >> (8 * i));
    return s;
  };
  return "MThd" + be(6, 4) + be(0, 2) + be(1, 2) + be(480, 2) + "MTrk" + be(track.size(), 4) +
         track;
}

// A piece found to clip once it is done eases down to the whole piece's
// level: no frame's level steps more than the ramp allows, and from the end
// of the ramp on every frame is the whole piece's.
TEST(MusicStream, APieceThatWouldClipEasesToTheWholePiecesLevel) {
  if (platform::find_soundfonts().empty()) GTEST_SKIP() << "no soundfont installed";
  const std::string midi = loud_chords(3);
  std::string why;
  const auto whole =
      platform::render_midi({midi.begin(), midi.end()}, platform::find_soundfonts(), 22050, &why);
  ASSERT_TRUE(whole) << why;
  const auto reference = played(whole);

  HeldRender r(midi, 8820);
  r.wait_held();
  MusicVoice v{r.piece, 0, false, 2, 128};
  const std::size_t known_at = 4410;  // played before the level is known
  auto out = mixed(v, known_at);
  r.finish();
  ASSERT_TRUE(r.ok) << r.why;
  const float level = r.piece->level;
  ASSERT_LT(level, platform::full_level * 0.9f) << "the chords are not loud enough to clip";
  const auto rest = mixed(v, reference.size() / 2 - known_at);
  out.insert(out.end(), rest.begin(), rest.end());
  ASSERT_EQ(out.size(), reference.size());

  const auto ramp =
      static_cast<std::size_t>((platform::full_level - level) / MusicVoice::level_step);
  const std::size_t ramp_end = known_at + ramp + 2;
  // Until then at full level; from the end of the ramp on, the whole piece.
  for (std::size_t i = 0; i < 2 * known_at; ++i) {
    ASSERT_EQ(out[i], platform::at_level(r.piece->at(i / 2)[i % 2], platform::full_level)) << i;
  }
  EXPECT_EQ(slice(out, ramp_end, out.size() / 2 - ramp_end),
            slice(reference, ramp_end, out.size() / 2 - ramp_end));
  // In between, the gain heard on loud samples (not clipped) moves from full
  // to the piece's level by at most the ramp's step a frame.
  float last_gain = platform::full_level;
  std::size_t last = known_at - 1;
  int seen = 0;
  for (std::size_t f = known_at - 200; f < ramp_end + 200; ++f) {
    const int half = r.piece->at(f)[0], heard = out[2 * f];
    if (std::abs(half) < 2000 || std::abs(heard) >= 32767) continue;
    const float gain = static_cast<float>(heard) / half;
    EXPECT_LE(std::fabs(gain - last_gain), (f - last + 1) * MusicVoice::level_step + 1e-3f)
        << "frame " << f;
    EXPECT_GE(gain, level - 1e-3f);
    last_gain = gain, last = f, ++seen;
  }
  EXPECT_GT(seen, 100);
  EXPECT_NEAR(last_gain, level, 1e-3f);
}

// Another piece asked for, or the game closed, while a piece renders: it
// stops, is not kept (nor cached) as one that cannot be rendered, and what
// the mixer holds of it is silence.
TEST(MusicStream, AskingForAnotherPieceOrClosingStopsARenderCleanly) {
  if (platform::find_soundfonts().empty()) GTEST_SKIP() << "no soundfont installed";
  TempDir cache, cache2;
  const std::string first_file = midi_file.string(),
                    second_file = (game_dir / "dat" / "rise4.mid").string();
  auto streaming = [](platform::MusicRenderer& r, const std::string& file) {
    std::shared_ptr<const RenderedPiece> p;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!(p = r.get(file)) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return p;
  };
  auto pieces_in = [](const fs::path& dir) {
    std::error_code ec;
    return std::distance(fs::directory_iterator(dir / "seirei", ec), fs::directory_iterator());
  };
  CacheHome home(cache.path);
  {
    platform::MusicRenderer r(22050, 24u << 20, [] {});
    r.begin(22050);
    const auto first = streaming(r, first_file);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->stage, Stage::rendering) << "handed out only once it is done";
    MusicVoice v{first, 0, false, 2, 128};
    mixed(v, 1000);
    const auto second = whole_piece(r, second_file);
    ASSERT_TRUE(second);
    EXPECT_EQ(first->stage, Stage::failed);
    EXPECT_EQ(mixed(v, 1000), std::vector<std::int16_t>(2000, 0));
    // Asked for again, it renders anew.
    const auto again = whole_piece(r, first_file);
    ASSERT_TRUE(again);
    EXPECT_NE(again, first);
  }
  EXPECT_EQ(pieces_in(cache.path), 2);

  CacheHome home2(cache2.path);
  std::shared_ptr<const RenderedPiece> closed;
  {
    platform::MusicRenderer r(22050, 24u << 20, [] {});
    r.begin(22050);
    closed = streaming(r, first_file);
    ASSERT_TRUE(closed);
  }
  EXPECT_EQ(closed->stage, Stage::failed);
  EXPECT_EQ(pieces_in(cache2.path), 0);
}

}  // namespace

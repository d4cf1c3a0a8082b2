// The rendered music kept between runs: read back bit for bit, never trusted
// when damaged, kept within its bound, and used by the renderer.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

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
  const char* old_cache = std::getenv("XDG_CACHE_HOME");
  const std::string keep_cache = old_cache ? old_cache : "";
  setenv("XDG_CACHE_HOME", cache.path.c_str(), 1);
  auto get = [](platform::MusicRenderer& r) { return whole_piece(r, midi_file.string()); };
  std::shared_ptr<const RenderedPiece> first;
  {
    platform::MusicRenderer r(22050, 24u << 20, [] {});
    r.begin();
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
    r.begin();
    const auto second = get(r);
    ASSERT_TRUE(second);
    expect_same(*marked, *second);
  }
  if (old_cache) {
    setenv("XDG_CACHE_HOME", keep_cache.c_str(), 1);
  } else {
    unsetenv("XDG_CACHE_HOME");
  }
}

}  // namespace

/*
 * Keeps rendered pieces as files named by the hash of a key text, each holding that key in full
 * ahead of its samples, so two keys that share a hash are told apart by comparing the text. Writer
 * and reader agree on one field order and on samples_hash, taken over the samples as they play. No
 * state is held between calls: the folder is all there is, and the files' modification times are
 * the order of last play, renewed by reading and used by writing to pick what goes.
 */
#include "platform/sdl_music_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/file_read.h"
#include "base/file_write.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Bumped whenever the layout below or the way a piece is rendered changes.
constexpr const char* layout = "seirei rendered music 1";
// Eight characters with no terminating zero, so it is compared and written by sizeof, never as a C
// string.
constexpr char magic[8] = {'S', 'R', 'P', 'C', 'M', '0', '0', '1'};
constexpr const char* suffix = ".pcm";
// Reader and writer both refuse a longer key, so key_in can bound a length read from disk before
// it allocates for it.
constexpr std::size_t longest_key = 1 << 16;

// Passing an earlier result as `h` continues that hash, as samples_hash does; with n of 0, `h`
// comes back unchanged.
std::uint64_t fnv1a(const void* data, std::size_t n, std::uint64_t h = 14695981039346656037ull) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// Zero-padded, so names have one length: 255 gives 00000000000000ff.
std::string hex(std::uint64_t v) {
  char s[17];
  std::snprintf(s, sizeof s, "%016llx", static_cast<unsigned long long>(v));
  return s;
}

fs::path file_for(const fs::path& dir, const std::string& key) {
  return dir / (hex(fnv1a(key.data(), key.size())) + suffix);
}

// The header: magic, key length, key, body, tail, the samples' hash.
struct Header {
  std::uint64_t body = 0, tail = 0, hash = 0;
};

// Written in the machine's own byte order, as the samples are; the key's s16le or s16be names that
// order.
void put64(std::string& out, std::uint64_t v) {
  char b[8];
  std::memcpy(b, &v, 8);
  out.append(b, 8);
}

// `at` must not be past the end, since the subtraction is unsigned; it moves only on success.
bool get64(const std::string& in, std::size_t& at, std::uint64_t& v) {
  if (in.size() - at < 8) return false;
  std::memcpy(&v, in.data() + at, 8);
  at += 8;
  return true;
}

// The samples' check, eight bytes a step: a piece of minutes is checked in a
// millisecond or two, on the way to playing it.
std::uint64_t samples_hash(const RenderedPiece& p, std::size_t frames) {
  std::uint64_t h = 14695981039346656037ull;
  std::vector<std::int16_t> scratch;
  // Steps by whole blocks because played_frames serves frames from within one block only.
  for (std::size_t f = 0; f < frames; f += RenderedPiece::block_frames) {
    const std::size_t n = std::min(RenderedPiece::block_frames, frames - f);
    const auto* bytes = reinterpret_cast<const unsigned char*>(played_frames(p, f, n, scratch));
    const std::size_t size = n * 2 * sizeof(std::int16_t), words = size / 8;
    for (std::size_t i = 0; i < words; ++i) {
      std::uint64_t w;
      std::memcpy(&w, bytes + 8 * i, 8);
      h = (h ^ w) * 1099511628211ull;
      // A multiplication carries changes only towards the high bits; this brings them back down,
      // so the upper bytes of a word also reach the low half of the hash.
      h ^= h >> 29;
    }
    // An odd number of frames leaves half a word: 3 frames are 12 bytes, one word and 4 bytes
    // over.
    h = fnv1a(bytes + 8 * words, size - 8 * words, h);
  }
  return h;
}

// A key without its MIDI file's line: what pieces made with the same fonts share.
std::string without_midi(const std::string& key) {
  // With "...\nrate 44100\nmidi 9 x\nfont ..." the cut leaves "...\nrate 44100\nfont ...". The
  // first match is the real line, as anything a font's path could contain comes after it.
  const std::size_t at = key.find("\nmidi ");
  if (at == std::string::npos) return key;
  const std::size_t end = key.find('\n', at + 1);
  return key.substr(0, at) + (end == std::string::npos ? "" : key.substr(end));
}

// The key at the head of a kept piece; empty when it is not one. Opened
// without blocking and only when regular, as the game's files are.
std::string key_in(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  std::string key;
  struct stat st {};
  char head[sizeof magic + 8];
  std::uint64_t size = 0;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      ::pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
      std::memcmp(head, magic, sizeof magic) == 0) {
    std::memcpy(&size, head + sizeof magic, 8);
    if (size <= longest_key) {
      key.resize(size);
      // A file that ends within its key counts as no piece.
      if (::pread(fd, key.data(), size, sizeof head) != static_cast<ssize_t>(size)) key.clear();
    }
  }
  ::close(fd);
  return key;
}

}  // namespace

fs::path music_cache_dir() {
  if (const char* c = std::getenv("XDG_CACHE_HOME"); c && fs::path(c).is_absolute())
    return fs::path(c) / "seirei";
  if (const char* h = std::getenv("HOME"); h && fs::path(h).is_absolute())
    return fs::path(h) / ".cache" / "seirei";
  return {};
}

std::string music_cache_key(const std::string& midi, const std::vector<std::string>& soundfonts,
                            int rate) {
  std::string key = layout;
  key += std::endian::native == std::endian::little ? " s16le" : " s16be";
  key += "\nrate " + std::to_string(rate);
  key += "\nmidi " + std::to_string(midi.size()) + " " + hex(fnv1a(midi.data(), midi.size()));
  for (const std::string& f : soundfonts) {
    struct stat st {};
    // A font that cannot be examined enters the key with size and time 0, so a key is made all the
    // same.
    if (::stat(f.c_str(), &st) != 0) st = {};
    // Size and time stand in for the font's contents, which would be slow to hash. The fonts keep
    // their given order, so another order is another key.
    key += "\nfont " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec) + " " + f;
  }
  return key;
}

bool music_cache_holds(const fs::path& dir, const std::vector<std::string>& soundfonts, int rate) {
  if (dir.empty()) return false;
  // The empty MIDI text only fills the line that without_midi then takes out of both sides.
  const std::string wanted = without_midi(music_cache_key({}, soundfonts, rate));
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() != suffix) continue;
    const std::string key = key_in(it->path());
    if (!key.empty() && without_midi(key) == wanted) return true;
  }
  return false;
}

std::shared_ptr<const RenderedPiece> read_cached_piece(const fs::path& dir,
                                                       const std::string& key) {
  if (dir.empty() || key.size() > longest_key) return nullptr;
  const fs::path path = file_for(dir, key);
  // The 32 is the header's four numbers of 8 bytes: key length, body, tail and hash.
  const base::FileRead read =
      base::read_regular_file(path, music_cache_bytes + sizeof magic + 32 + key.size());
  if (read.status != base::ReadStatus::ok) return nullptr;
  const std::string& in = read.bytes;
  std::size_t at = 0;
  if (in.size() < sizeof magic || std::memcmp(in.data(), magic, sizeof magic) != 0) return nullptr;
  at += sizeof magic;
  std::uint64_t key_size = 0;
  if (!get64(in, at, key_size) || key_size != key.size() || in.size() - at < key_size ||
      in.compare(at, key_size, key) != 0) {
    return nullptr;
  }
  at += key_size;
  Header h;
  if (!get64(in, at, h.body) || !get64(in, at, h.tail) || !get64(in, at, h.hash)) return nullptr;
  // The sizes are checked before anything is multiplied by them.
  constexpr std::uint64_t frame_bytes = 2 * sizeof(std::int16_t);
  const std::uint64_t room = (in.size() - at) / frame_bytes;
  // Each test makes the next one sound: body within room keeps room - body from wrapping, and both
  // together keep the product from overflowing. The exact match refuses stray bytes: 10 bytes left
  // give room for 2 frames, but 8 is not 10.
  if (h.body == 0 || h.tail > h.body || h.body > room || h.tail > room - h.body ||
      (h.body + h.tail) * frame_bytes != in.size() - at) {
    return nullptr;
  }
  const std::size_t kept = h.body + h.tail;
  auto piece = std::make_shared<RenderedPiece>();
  piece->body = h.body;
  piece->tail = h.tail;
  // Rounded up: 16385 frames take 2 blocks, the second holding one frame and then silence.
  piece->blocks.resize((kept + RenderedPiece::block_frames - 1) >> RenderedPiece::block_shift);
  for (std::size_t b = 0; b < piece->blocks.size(); ++b) {
    auto& blk = piece->blocks[b];
    blk.assign(2 * RenderedPiece::block_frames, 0);
    const std::size_t first = b * RenderedPiece::block_frames;
    const std::size_t n = std::min(RenderedPiece::block_frames, kept - first);
    std::memcpy(blk.data(), in.data() + at + first * frame_bytes, n * frame_bytes);
  }
  if (samples_hash(*piece, kept) != h.hash) return nullptr;
  // Played now: the last to be removed.
  std::error_code ec;
  // A failure here is ignored: the piece still plays, but keeps its older place in the removal
  // order.
  fs::last_write_time(path, fs::file_time_type::clock::now(), ec);
  return piece;
}

bool write_cached_piece(const fs::path& dir, const std::string& key, const RenderedPiece& piece,
                        std::size_t max_bytes, std::size_t max_files) {
  const std::size_t kept = piece.body + piece.tail;
  // The block list must cover body and tail, since the loops below read that many frames.
  if (dir.empty() || key.size() > longest_key || piece.body == 0 || piece.tail > piece.body ||
      piece.blocks.size() * RenderedPiece::block_frames < kept) {
    return false;
  }
  const std::size_t frame_bytes = 2 * sizeof(std::int16_t);
  const std::size_t size = sizeof magic + 32 + key.size() + kept * frame_bytes;
  // The new file is never removed to make room, so it must fit the limits by itself.
  if (size > max_bytes || max_files == 0) return false;
  std::string out;
  out.reserve(size);
  out.append(magic, sizeof magic);
  put64(out, key.size());
  out += key;
  put64(out, piece.body);
  put64(out, piece.tail);
  // Hashed as played, so the reader, whose piece is no longer at half size, arrives at the same
  // value.
  put64(out, samples_hash(piece, kept));
  // The samples as they play (a streamed piece holds them at half size).
  std::vector<std::int16_t> scratch;
  for (std::size_t f = 0; f < kept; f += RenderedPiece::block_frames) {
    const std::size_t n = std::min(RenderedPiece::block_frames, kept - f);
    out.append(reinterpret_cast<const char*>(played_frames(piece, f, n, scratch)), n * frame_bytes);
  }
  std::error_code ec;
  fs::create_directories(dir, ec);
  const fs::path path = file_for(dir, key);
  if (!base::write_file_atomically(path, out).ok) return false;

  // Within the bound: the least recently played go first, never the new one.
  struct Kept {
    fs::path path;
    fs::file_time_type when;
    std::uintmax_t size;
  };
  std::vector<Kept> all;
  // Starts with the new file, which the loop skips by its path so that it is neither counted twice
  // nor listed for removal.
  std::uintmax_t total = size;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if (p.extension() != suffix || p == path || !it->is_regular_file(ec)) continue;
    const auto when = fs::last_write_time(p, ec);
    const auto bytes = fs::file_size(p, ec);
    // A file that cannot be examined is passed over; a successful increment clears `ec` before the
    // loop tests it, so the listing goes on.
    if (ec) continue;
    all.push_back({p, when, bytes});
    total += bytes;
  }
  std::sort(all.begin(), all.end(), [](const Kept& a, const Kept& b) { return a.when < b.when; });
  std::size_t files = all.size() + 1;
  for (const Kept& k : all) {
    if (total <= max_bytes && files <= max_files) break;
    // The counts fall only for a file really removed; otherwise the next oldest is tried. With 16
    // allowed and 16 older ones, files starts at 17 and one removal is enough.
    if (fs::remove(k.path, ec)) {
      total -= k.size;
      --files;
    }
  }
  return true;
}

}  // namespace platform

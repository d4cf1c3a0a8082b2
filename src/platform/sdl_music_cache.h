// The rendered music kept on disk between runs, so that a piece heard
// before starts at once instead of being synthesised again: one file a piece
// under $XDG_CACHE_HOME/seirei (~/.cache/seirei), named by a hash of what
// its samples depend on (the MIDI file's bytes, the soundfonts, the rate and
// this file's layout). A file that does not match its name, is short, long
// or damaged is ignored and rendered again; the folder is kept small by
// removing the least recently played pieces.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/sdl_music.h"

namespace platform {

// What the cache may hold at most, in bytes and in pieces.
constexpr std::size_t music_cache_bytes = 64u << 20;
constexpr std::size_t music_cache_files = 16;

// $XDG_CACHE_HOME/seirei when that is absolute, else ~/.cache/seirei; empty
// (no cache) when there is no home either.
std::filesystem::path music_cache_dir();

// Everything the rendered samples depend on, as one text: the MIDI file's
// bytes (hashed), each soundfont's path, size and modification time, the rate.
std::string music_cache_key(const std::string& midi, const std::vector<std::string>& soundfonts,
                            int rate);

// Whether the folder holds a piece rendered with these soundfonts at this
// rate, whatever its MIDI file: only the pieces' keys are read.
bool music_cache_holds(const std::filesystem::path& dir, const std::vector<std::string>& soundfonts,
                       int rate);

// The piece kept for the key, or null when there is none or it is not sound.
std::shared_ptr<const RenderedPiece> read_cached_piece(const std::filesystem::path& dir,
                                                       const std::string& key);

// Keeps the piece for the key (written in one step, so a kill never leaves
// half a file), then removes the oldest pieces until the folder is within
// max_bytes and max_files; the new one always stays. False when it cannot be
// kept (too large, or the folder cannot be written): the game plays on.
bool write_cached_piece(const std::filesystem::path& dir, const std::string& key,
                        const RenderedPiece& piece, std::size_t max_bytes = music_cache_bytes,
                        std::size_t max_files = music_cache_files);

}  // namespace platform

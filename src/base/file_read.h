// Reading a whole game file without trusting what lies at its path: a FIFO,
// a device or a folder is refused before a byte is read, and the size is
// capped, so a hostile dat/ or cg/ can neither block the start-up nor fill
// the memory.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace base {

enum class ReadStatus { ok, missing, not_regular, too_large, failed };

struct FileRead {
  ReadStatus status = ReadStatus::failed;
  std::string bytes;  // the whole file when status is ok
};

// Opens path without blocking (O_NONBLOCK), accepts only a regular file
// (checked before and after opening) and reads at most max_bytes of it; a
// longer file is too_large and nothing of it is kept.
FileRead read_regular_file(const std::filesystem::path& path, std::size_t max_bytes);

}  // namespace base

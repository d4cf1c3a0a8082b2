// Replacing a whole file so that a crash, a kill or a full disk can never
// leave it half-written: a new file beside it, flushed to disk, renamed over
// the old one in one step. The save, the one-time copy of an old save and
// the screenshots all go this way.
#pragma once

#include <filesystem>
#include <string>

namespace base {

struct FileWrite {
  bool ok = false;
  // On failure: the path that failed (the file itself, or its .new beside
  // it), what was being done ("cannot be written", "cannot be replaced") and
  // the system's reason (errno).
  std::filesystem::path failed;
  std::string what;
  int error = 0;
};

// The file a path leads to: path itself, or the end of its chain of symbolic
// links (a link is written through, so it stays a link); at most 40 links.
std::filesystem::path link_target(const std::filesystem::path& path);

// Writes bytes to path in one step. The new file takes the old one's
// permissions (0644 when there was none); a path.new left by a write killed
// before its rename is removed first; a symbolic link at path is written
// through (its target is replaced in the target's own folder). On failure
// the old file is untouched and nothing new is left.
FileWrite write_file_atomically(const std::filesystem::path& path, const std::string& bytes);

}  // namespace base

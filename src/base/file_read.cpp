#include "base/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/fd.h"

namespace base {

namespace {

ReadStatus open_failure(int err) {
  return err == ENOENT || err == ENOTDIR ? ReadStatus::missing : ReadStatus::failed;
}

}  // namespace

FileRead read_regular_file(const std::filesystem::path& path, std::size_t max_bytes) {
  FileRead result;
  // A look before opening: opening some devices already does something.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    result.status = open_failure(errno);
    return result;
  }
  if (!S_ISREG(st.st_mode)) {
    result.status = ReadStatus::not_regular;
    return result;
  }
  // The path may have changed since the look: the open never waits for a
  // writer, and what was opened is looked at again.
  const Fd f(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!f.valid()) {
    result.status = open_failure(errno);
    return result;
  }
  if (::fstat(f.get(), &st) != 0) return result;
  if (!S_ISREG(st.st_mode)) {
    result.status = ReadStatus::not_regular;
    return result;
  }
  if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > max_bytes) {
    result.status = ReadStatus::too_large;
    return result;
  }
  // The file may grow while it is read: never take more than the cap.
  std::string& out = result.bytes;
  out.resize(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t done = 0;
  for (;;) {
    if (done == out.size()) {
      if (out.size() > max_bytes) {
        result.status = ReadStatus::too_large;
        out.clear();
        return result;
      }
      out.resize(std::min(max_bytes + 1, out.size() * 2 + 4096));
    }
    ssize_t n = ::read(f.get(), out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      out.clear();
      return result;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (done > max_bytes) {
    result.status = ReadStatus::too_large;
    out.clear();
    return result;
  }
  out.resize(done);
  result.status = ReadStatus::ok;
  return result;
}

}  // namespace base

#include "base/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/fd.h"

namespace base {

namespace fs = std::filesystem;

fs::path link_target(const fs::path& path) {
  fs::path p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    std::error_code ec;
    fs::path next = fs::read_symlink(p, ec);
    if (ec) return p;
    p = next.is_absolute() ? next : p.parent_path() / next;
  }
  return p;
}

FileWrite write_file_atomically(const fs::path& path, const std::string& bytes) {
  const fs::path target = link_target(path);
  fs::path tmp = target;
  tmp += ".new";
  FileWrite r;
  auto fail = [&](const fs::path& where, const char* what) {
    r.failed = where;
    r.what = what;
    r.error = errno;
    return r;
  };
  // A private file stays private: the new file gets the old one's permissions.
  mode_t mode = 0644;
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) mode = old.st_mode & 0777;
  // A new file left by a write that was killed before its rename is stale;
  // whatever lies there (even a link) goes, and the new one is made afresh.
  if (::unlink(tmp.c_str()) != 0 && errno != ENOENT) return fail(tmp, "cannot be written");
  Fd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid()) return fail(errno == ENOENT ? target.parent_path() : tmp, "cannot be written");
  // Any failure from here on removes the new file; the old one is untouched.
  auto give_up = [&](const fs::path& where, const char* what) {
    const int saved = errno;
    if (fd.valid()) fd.close();
    ::unlink(tmp.c_str());
    errno = saved;
    return fail(where, what);
  };
  if (::fchmod(fd.get(), mode) != 0) return give_up(target, "cannot be written");
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return give_up(target, "cannot be written");
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd.get()) != 0) return give_up(target, "cannot be written");
  if (!fd.close()) return give_up(target, "cannot be written");
  if (::rename(tmp.c_str(), target.c_str()) != 0) return give_up(target, "cannot be replaced");
  // The rename itself must reach the disk too.
  const Fd dir(::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());
  r.ok = true;
  return r;
}

}  // namespace base

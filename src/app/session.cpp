/*
 * Guards a session at both ends: SaveLock takes the folder's lock without waiting and holds it
 * until destroyed, and save_at_session_end writes the game out with messages on err.
 */
#include "app/session.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ostream>

#include "base/text.h"
#include "core/game.h"
#include "core/save_file.h"

namespace seirei {

SaveLock::SaveLock(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // Without O_CLOEXEC a program started from here would inherit the descriptor and could keep the
  // lock alive.
  fd_ = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // errno is read before close can overwrite it. Failures other than EWOULDBLOCK leave held()
    // true.
    taken_by_other_ = errno == EWOULDBLOCK;
    ::close(fd_);
    fd_ = -1;
    return;
  }
}

SaveLock::~SaveLock() {
  if (fd_ >= 0) ::close(fd_);  // closing lets go of the lock
}

bool save_at_session_end(Game& g, std::ostream& err) {
  if (g.c("start_box").visible || g.c("open_box").visible) return true;
  try {
    if (const std::filesystem::path kept = data_save(g); !kept.empty())
      err << "seirei: the save that could not be read was kept as " << kept << '\n';
    err << "seirei: the game was saved before ending\n";
  } catch (const vcl::HandlerError& e) {
    err << "seirei: the game could not be saved before ending: " << base::sjis_to_utf8(e.what())
        << '\n';
  }
  return true;
}

void ignore_broken_pipes() {
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace seirei

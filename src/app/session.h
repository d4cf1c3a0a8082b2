// What keeps the save safe around a session: one game at a time on a save
// (a lock on its folder), and the save made when the session ends without a
// player (a signal, a logout, the display gone).
#pragma once

#include <filesystem>
#include <iosfwd>

namespace seirei {
class Game;

// An exclusive flock on the save's folder (made when missing), held while
// this object lives. The kernel lets go of it when the process dies, so a
// crash never leaves the save locked.
class SaveLock {
 public:
  explicit SaveLock(const std::filesystem::path& folder);
  ~SaveLock();
  SaveLock(const SaveLock&) = delete;
  SaveLock& operator=(const SaveLock&) = delete;
  // False only when another game holds the folder. A folder that cannot be
  // opened is not refused here: the save's own error box says why.
  bool held() const { return !taken_by_other_; }

 private:
  int fd_ = -1;
  bool taken_by_other_ = false;
};

// The box a second game on the same save shows before it stops.
inline constexpr const char* another_game_text =
    "ほかのウィンドウがこのセーブでプレイ中です\r\rこちらは終了します";

// The session ends without a player to answer a box: saves as closing the
// window does (nothing from the start screen or the opening), but without
// the farewell box; a failure is said on err. Always lets the game end.
bool save_at_session_end(Game& g, std::ostream& err);

// A closed or full standard output must not end the game (--texthook writes
// there): its SIGPIPE is ignored and the write fails instead.
void ignore_broken_pipes();

}  // namespace seirei

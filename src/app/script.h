// seirei-script: runs a scenario file on the headless game and prints what
// happened, one line each (see docs/scripting.md).
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

namespace seirei {
class Game;

// Runs the scenario; writes the trace to out and errors to err.
// Returns the exit status: 0 done, 2 a faulty scenario line.
int run_script(std::istream& in, const std::string& script_name, std::ostream& out,
               std::ostream& err);

// Plays a session's recording (the monkey's) in a fresh copy of game_dir's
// dat/ and cg/ that holds start_save (none when ""): "" when it ran without
// a fault and left end_save byte for byte, else what went wrong.
std::string replay_session(const std::filesystem::path& game_dir, const std::string& recording,
                           const std::string& start_save, const std::string& end_save);

// The state as one JSON object: the player record, the destination, the
// enemy slots 1..4 and every showing control with its caption.
std::string dump_json(Game& g);

// Sets a field by its name in the game ("my.money", "my.flag[203]", "d.pos",
// "enemy[2].hp", "w.extra_rate"); texts are given in UTF-8. False if unknown.
bool set_field(Game& g, const std::string& field, const std::string& value_utf8);

}  // namespace seirei

/*
 * Ties a Game to its platform, dialogs, folder and optional trace, and shows handler errors
 * through the modal.
 */
#include "core/game.h"

namespace seirei {

Game::Game(platform::Platform& sys_, vcl::Modal& modal_, std::filesystem::path game_dir,
           Trace* trace_)
    : sys(sys_), modal(modal_), loop(sys_, form), dir(std::move(game_dir)), trace(trace_) {
  form.on_handler_error = [this](const vcl::HandlerError& e) { modal.error(e.what()); };
}

}  // namespace seirei

// The game on the real window: read the command line, find the data and the
// save, build the window, prepare it, run the loop until the window closes
// (saving on the way out when play was under way).
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/options.h"
#include "app/recording.h"
#include "app/session.h"
#include "app/settings.h"
#include "app/start_up.h"
#include "app/texthook.h"
#include "app/user_dirs.h"
#include "core/game.h"
#include "platform/sdl_platform.h"
#include "vcl/fonts.h"
#include "vcl/window_modal.h"

#ifndef SEIREI_VERSION
#define SEIREI_VERSION "0"
#endif

namespace {

namespace fs = std::filesystem;

const char* env(const char* name) {
  return std::getenv(name);
}

fs::path exe_folder(const char* argv0) {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) exe = fs::absolute(argv0);
  return exe.parent_path();
}

}  // namespace

int main(int argc, char** argv) {
  const seirei::ParsedOptions parsed =
      seirei::parse_options(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  if (!parsed.error.empty()) {
    std::cerr << "seirei: " << parsed.error << "\n\n" << seirei::usage_text();
    return 2;
  }
  const seirei::Options& opt = parsed.options;
  if (opt.help) {
    std::cout << seirei::usage_text();
    return 0;
  }
  if (opt.version) {
    std::cout << "seirei " << SEIREI_VERSION << '\n';
    return 0;
  }

  const seirei::GameFolder found =
      seirei::find_game_folder(opt.data_dir, exe_folder(argc > 0 ? argv[0] : "seirei"));
  if (found.dir.empty()) {
    std::cerr << seirei::missing_game_folder_text(found) << '\n';
    return 1;
  }
  const fs::path& game_dir = found.dir;
  const fs::path save_dir = seirei::save_folder(opt.save_dir, env);
  if (save_dir.empty()) {
    // Never beside the game, and no play that could not be kept: stop before the window.
    std::cerr << seirei::no_save_folder_text << '\n';
    return 1;
  }
  fs::path save_file = save_dir / "my.dat";
  save_file = seirei::carry_old_save(game_dir, save_file, std::cerr);
  // A recording, or a replay (checked before anything is played, its save in a folder of its own).
  std::ofstream record_file;
  std::string content, start_save, save_copy;
  seirei::ReadRecording replay;
  const std::string session_error =
      !opt.record.empty()   ? seirei::open_recording(opt.record, game_dir, save_file, record_file,
                                                     content, start_save, save_copy)
      : !opt.replay.empty() ? seirei::open_replay(opt.replay, game_dir, replay, save_file)
                            : "";
  if (!session_error.empty()) {
    std::cerr << "seirei: " << session_error << '\n';
    return 1;
  }
  seirei::ignore_broken_pipes();
  const seirei::SaveLock save_lock(save_file.parent_path());

  // A window without a single letter is no game: stop and name the package.
  if (!vcl::japanese_font_usable()) return 1;

  // The settings file, with the command line on top for this run.
  const fs::path settings_file = seirei::settings_file(env);
  const seirei::Settings saved = seirei::load_settings(settings_file, std::cerr);
  const seirei::Settings run = seirei::settings_for_run(saved, opt);
  seirei::SettingsKeeper keeper(settings_file, saved, run);
  platform::SdlOptions so;
  so.scale = run.scale;
  so.scaling = run.fit ? platform::Scaling::fit : platform::Scaling::integer;
  so.fullscreen = run.fullscreen;
  so.mute = run.mute;
  so.effects_volume = run.effects_volume;
  so.music_volume = run.music_volume;
  so.on_change = [&keeper, run](const platform::SdlOptions& now) {
    seirei::Settings s = run;
    s.fullscreen = now.fullscreen;
    s.mute = now.mute;
    s.effects_volume = now.effects_volume;
    s.music_volume = now.music_volume;
    keeper.changed(s, std::cerr);
  };
  so.screenshot_dir = seirei::pictures_folder(env);

  // The window's caption: the title, two full-width spaces and our credit line.
  constexpr const char* caption = "ミルフィオ４　　seirei — a small spirit RPG for Linux";
  try {
    platform::SdlPlatform real(caption, so);
    seirei::LoopClock sys(real);  // the window on loop time: a session plays the same again
    seirei::Recorder recorder(record_file);
    if (!opt.record.empty()) {
      recorder.header(sys.clock_seed(), content, start_save, save_copy);
      sys.record_to(&recorder);
      sys.quit_is_signal = [&real] { return real.session_ending(); };
    }
    if (!opt.replay.empty()) {
      sys.set_seed(replay.seed);
      sys.replay(std::move(replay.inputs), opt.replay_speed);
    }
    seirei::WindowBoxes boxes(opt.texthook);
    seirei::Game g(sys, boxes.modal(), game_dir);
    g.save_file = save_file;
    boxes.attach(g);
    if (!save_lock.held()) {
      std::cerr << "seirei: another game is playing the save in " << save_file.parent_path()
                << "; stopping\n";
      boxes.modal().message(vcl::sj(seirei::another_game_text));
      return 1;
    }
    seirei::start_game(g, {.form_create = true, .debug = opt.debug});
    // A signal or a lost display is no player: save and go, without the box.
    g.loop.on_quit = [&g, &real] {
      return real.session_ending() ? seirei::save_at_session_end(g, std::cerr)
                                   : seirei::FormClose(g);
    };
    platform::on_display_lost(
        [](void* game) {
          seirei::save_at_session_end(*static_cast<seirei::Game*>(game), std::cerr);
        },
        &g);
    seirei::QuietSave quiet;
    seirei::run_with_quiet_saves(g, quiet, &std::cerr);
    seirei::FormDestroy(g);
    if (!opt.replay.empty()) std::cerr << "seirei: the replay's save is " << save_file << '\n';
  } catch (const platform::DisplayError& e) {
    std::cerr << "seirei: " << e.what() << '\n';
    return 1;
  }
  return 0;
}

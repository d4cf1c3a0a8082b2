// Record and replay: a session played on loop time in front of a "real"
// platform (whose clock stands for the wall clock, its input coming whenever
// the player makes it) is written as a recording; seirei-script plays it to
// the same save, byte for byte, and the same trace.
#include "app/recording.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <random>
#include <sstream>
#include <utility>

#include "app/headless_game.h"
#include "app/main_window.h"
#include "app/monkey.h"
#include "app/script.h"
#include "app/session.h"
#include "app/start_up.h"
#include "core/save_file.h"
#include "test_files.h"

namespace seirei {
namespace {

namespace fs = std::filesystem;
using testing_files::read_file;
using testing_files::write_file;
using Type = vcl::InputEvent::Type;

fs::path temp_folder() {
  std::string pattern = (fs::temp_directory_path() / "seirei-rec-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
  return pattern;
}

struct Folder {
  fs::path dir = temp_folder();
  Folder() { copy_game_files(HeadlessGame::built_game_dir(), dir); }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path save() const { return dir / "dat" / "my.dat"; }
};

// The window on loop time, played by a "player" whose input is queued on
// the inner platform at wall-clock times.
struct WindowSession {
  Folder folder;
  Trace trace;
  platform::HeadlessPlatform real{&trace};
  LoopClock clock{real};
  TracedBoxes boxes{&trace};
  std::ostringstream text;
  Recorder recorder{text};
  std::unique_ptr<Game> g;
  std::uint64_t t = 0;  // the player's wall clock
  QuietSave quiet;

  // pace_ms: the window draws its frames at that pace (as on a display), which
  // the replay, drawing none, does not.
  explicit WindowSession(std::uint32_t seed, int pace_ms = 0) {
    real.seed = seed;
    real.set_wants_frames(pace_ms > 0);
    real.set_frame_pace_ms(pace_ms);
    real.on_dry_wait = [] { throw std::runtime_error("the player has nothing more to do"); };
    trace.on = true;
    clock.record_to(&recorder);
    recorder.header(clock.clock_seed(), content_hash(folder.dir), file_hash(folder.save()), "");
    g = std::make_unique<Game>(clock, boxes, folder.dir, &trace);
    boxes.window.attach(g->form, g->loop);
    boxes.window.set_visible_height(380);
    start_game(*g, {});
  }

  void put(std::uint64_t gap, Type type, int x = 0, int y = 0) {
    t += gap;
    vcl::InputEvent ev;
    ev.type = type;
    ev.x = x;
    ev.y = y;
    real.queue_input(t, ev);
  }
  // A click at the centre of a control (whose place is fixed), after gap ms;
  // the button is held hold ms.
  void click(std::uint64_t gap, std::string_view name, std::uint64_t hold = 60) {
    const vcl::Rect r = vcl::Form::screen_rect(g->c(name));
    put(gap, Type::MouseMove, r.x + r.w / 2, r.y + r.h / 2);
    put(15, Type::MouseDown, r.x + r.w / 2, r.y + r.h / 2);
    put(hold, Type::MouseUp, r.x + r.w / 2, r.y + r.h / 2);
  }
  void key(std::uint64_t gap, vcl::Key k) {
    t += gap;
    vcl::InputEvent ev;
    ev.type = Type::KeyDown;
    ev.key = k;
    real.queue_input(t, ev);
  }
  void pad(std::uint64_t gap, vcl::Pad b) {
    t += gap;
    vcl::InputEvent ev;
    ev.type = Type::PadButton;
    ev.pad = b;
    real.queue_input(t, ev);
  }
  void text_in(std::uint64_t gap, std::string utf8) {
    t += gap;
    vcl::InputEvent ev;
    ev.type = Type::TextInput;
    ev.text = std::move(utf8);
    real.queue_input(t, ev);
  }
  void play() { run_with_quiet_saves(*g, quiet, nullptr); }
};

// A new game: the start screen's new game, its box answered by Y, the name
// typed, its box answered by Y.
void new_hero(WindowSession& s) {
  s.click(800, "Button1");
  s.key(400, vcl::Key::Y);  // 本当に初期化しますか？
  s.click(700, "name_e");
  s.text_in(500, "ミオ");
  s.click(600, "Button63");
  s.key(300, vcl::Key::Y);
}

// A new game, into the first dungeon, steps (the player clicking on while
// messages type, so that some clicks are held), back out, then close.
void new_game_and_walk(WindowSession& s, std::mt19937& rng, int steps) {
  new_hero(s);
  s.click(3000, "map2");
  const std::uint64_t gaps[] = {20, 45, 120, 400, 1500, 6000};
  for (int i = 0; i < steps; ++i) s.click(gaps[rng() % std::size(gaps)], "Button27");
  s.put(2000, Type::Quit);
  s.key(900, vcl::Key::Enter);  // ＡＵＴＯセーブ完了
  // Anything a dead end leaves open is answered; the rest are never taken.
  for (int i = 0; i < 6; ++i) s.key(700, vcl::Key::Enter);
}

std::string replay(const std::string& recording, const fs::path& dir, std::string& err_text) {
  std::istringstream in("game " + dir.string() + "\n" + recording);
  std::ostringstream out, err;
  const int status = run_script(in, "rec.txt", out, err);
  err_text = err.str();
  return status == 0 ? out.str() : "status " + std::to_string(status) + "\n" + out.str();
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

// The session's recording, played by seirei-script in a fresh folder, prints
// the session's trace and leaves its save, byte for byte.
void expect_same_replay(const WindowSession& s) {
  Folder again;
  std::string err;
  const std::string out = replay(s.text.str(), again.dir, err);
  EXPECT_EQ(err, "");
  EXPECT_EQ(out, joined(s.trace.lines));
  EXPECT_EQ(read_file(again.save()), read_file(s.folder.save()));
}

TEST(Recording, AWindowSessionReplaysToTheSameSaveAndTrace) {
  const std::pair<std::uint32_t, int> sessions[] = {{7u, 0}, {1234u, 20}, {99991u, 20}};
  for (auto [seed, pace] : sessions) {
    SCOPED_TRACE(seed);
    WindowSession s(seed, pace);
    std::mt19937 rng(seed);
    new_game_and_walk(s, rng, 25);
    ASSERT_NO_THROW(s.play()) << joined(s.trace.lines);
    ASSERT_TRUE(s.g->loop.quitting()) << joined(s.trace.lines);
    const std::string save = read_file(s.folder.save());
    ASSERT_FALSE(save.empty());
    // A recording's first lines say what it starts from.
    EXPECT_TRUE(s.text.str().find("recording " + std::to_string(seed) + "\n") != std::string::npos);

    Folder again;
    std::string err;
    const std::string out = replay(s.text.str(), again.dir, err);
    EXPECT_EQ(err, "");
    EXPECT_EQ(out, joined(s.trace.lines));
    EXPECT_EQ(read_file(again.save()), save);
  }
}

// A session a signal ends saves without the farewell box; so does its replay.
TEST(Recording, ASessionEndedByASignalReplaysToItsSave) {
  WindowSession s(21);
  std::ostringstream said;
  s.clock.quit_is_signal = [] { return true; };
  s.g->loop.on_quit = [&] { return save_at_session_end(*s.g, said); };
  new_hero(s);
  s.click(3000, "map2");
  for (int i = 0; i < 4; ++i) s.click(900, "Button27");
  s.put(1000, Type::Quit);
  ASSERT_NO_THROW(s.play());
  EXPECT_NE(s.text.str().find(" end\n"), std::string::npos);
  expect_same_replay(s);
}

// A scenario sees what the player sees: the developers' panel, and the picture.
TEST(Script, DebugShowsThePanelAndShotWritesTheWindowsPicture) {
  Folder f;
  const fs::path png = f.dir / "start.png";
  std::istringstream in("shot " + png.string() + "\ncontrols\ndebug\ncontrols\n");
  std::ostringstream out, err;
  ASSERT_EQ(run_script(in, "t", out, err), 0) << err.str();
  const std::string printed = out.str();
  const std::size_t second = printed.find("\ncg ", printed.find("\ncg ") + 1);
  ASSERT_NE(second, std::string::npos) << printed;
  EXPECT_EQ(printed.substr(0, second).find("GroupBox1"), std::string::npos);
  EXPECT_NE(printed.find("GroupBox1", second), std::string::npos) << printed;
  // The PNG's own header gives its size.
  const std::string bytes = read_file(png);
  ASSERT_GE(bytes.size(), 24u);
  auto be32 = [&](std::size_t at) {
    return (std::uint32_t(std::uint8_t(bytes[at])) << 24) |
           (std::uint32_t(std::uint8_t(bytes[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(bytes[at + 2])) << 8) | std::uint8_t(bytes[at + 3]);
  };
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  EXPECT_EQ(be32(16), 709u);
  EXPECT_EQ(be32(20), 380u);
}

// Loop time passed without a wait is made up by the next wait, not by the
// looks at the queue between: loop time moves as the loop asks, and the
// real clock catches up at the next delay or timed wait.
TEST(LoopClock, TimePassedUnwaitedIsMadeUpByTheNextWait) {
  platform::HeadlessPlatform real;
  LoopClock clock{real};
  clock.pass_ms(10);
  EXPECT_EQ(clock.now_ms(), 10u);
  EXPECT_EQ(real.now_ms(), 0u);
  vcl::InputEvent click;
  click.type = Type::MouseDown;
  real.queue_input(4, click);
  EXPECT_FALSE(clock.wait_event(0));  // nothing has come yet: no real wait for it
  EXPECT_EQ(real.now_ms(), 0u);
  clock.delay_ms(10);  // the step's wait and the one passed before it
  EXPECT_EQ(clock.now_ms(), 20u);
  EXPECT_EQ(real.now_ms(), 20u);
  const auto taken = clock.wait_event(0);  // came meanwhile: taken at the look
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->type, Type::MouseDown);
  EXPECT_EQ(clock.now_ms(), 20u);

  clock.pass_ms(10);
  EXPECT_FALSE(clock.wait_event(50));  // a timed wait makes the passed time up too
  EXPECT_EQ(clock.now_ms(), 80u);
  EXPECT_EQ(real.now_ms(), 80u);
  clock.delay_ms(10);
  EXPECT_EQ(real.now_ms(), 90u);
}

TEST(Recording, EveryInputReadsBackAsItWasWritten) {
  std::vector<vcl::InputEvent> events(9);
  events[0].type = Type::MouseMove, events[0].x = 3, events[0].y = -4;
  events[1].type = Type::MouseDown, events[1].x = 700, events[1].y = 379, events[1].button = 3;
  events[2].type = Type::MouseUp, events[2].x = 1, events[2].y = 2;
  events[3].type = Type::MouseWheel, events[3].x = 5, events[3].y = 6, events[3].wheel = -2;
  events[4].type = Type::KeyDown, events[4].key = vcl::Key::Tab, events[4].shift = true;
  events[5].type = Type::TextInput, events[5].text = "ミオ  a";
  events[6].type = Type::TextEditing, events[6].text = "";
  events[7].type = Type::Quit;
  events[8].type = Type::KeyDown, events[8].key = vcl::Key::N;
  // Every key the game knows and every pad button, each by its own name.
  for (int k = static_cast<int>(vcl::Key::Enter); k <= static_cast<int>(vcl::Key::N); ++k) {
    vcl::InputEvent ev;
    ev.type = Type::KeyDown;
    ev.key = static_cast<vcl::Key>(k);
    ev.shift = k % 2 == 0;
    events.push_back(ev);
  }
  for (int b = static_cast<int>(vcl::Pad::A); b <= static_cast<int>(vcl::Pad::RightShoulder); ++b) {
    vcl::InputEvent ev;
    ev.type = Type::PadButton;
    ev.pad = static_cast<vcl::Pad>(b);
    events.push_back(ev);
  }
  std::ostringstream text;
  Recorder r(text);
  for (std::size_t i = 0; i < events.size(); ++i) r.event(10 * i, events[i]);
  EXPECT_EQ(text.str().find('#'), std::string::npos) << text.str();
  EXPECT_EQ(text.str().find(" none"), std::string::npos) << text.str();
  EXPECT_EQ(text.str().find("None"), std::string::npos) << text.str();
  std::istringstream in(text.str());
  const ReadRecording back = read_recording(in, "r");
  ASSERT_EQ(back.inputs.size(), events.size());
  for (std::size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(event_text(events[i]));
    const vcl::InputEvent& a = events[i];
    const vcl::InputEvent& b = back.inputs[i].ev;
    EXPECT_EQ(back.inputs[i].at_ms, 10 * i);
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(std::tie(a.x, a.y, a.button, a.key, a.shift, a.text, a.wheel, a.pad),
              std::tie(b.x, b.y, b.button, b.key, b.shift, b.text, b.wheel, b.pad));
  }
  // Names a recording never holds are refused, naming the line.
  for (const char* bad : {"at 5 press #3\n", "at 5 pad z\n", "at 5 pad\n"}) {
    std::istringstream b(bad);
    EXPECT_THROW(read_recording(b, "r"), std::runtime_error) << bad;
  }
}

// Played with the keyboard and a controller only, after the name: the focus
// moves, buttons are pressed by Enter and A, a box is answered by Y; the
// recording plays back to the same save and trace.
TEST(Recording, AKeyboardAndPadSessionReplaysExactly) {
  for (std::uint32_t seed : {3u, 77u}) {
    SCOPED_TRACE(seed);
    WindowSession s(seed);
    new_hero(s);
    std::mt19937 rng(seed);
    const vcl::Pad pads[] = {
        vcl::Pad::Up, vcl::Pad::Down, vcl::Pad::Left,         vcl::Pad::Right,
        vcl::Pad::A,  vcl::Pad::B,    vcl::Pad::LeftShoulder, vcl::Pad::RightShoulder};
    const vcl::Key keys[] = {vcl::Key::Tab,   vcl::Key::Up,    vcl::Key::Down,  vcl::Key::Left,
                             vcl::Key::Right, vcl::Key::Enter, vcl::Key::Space, vcl::Key::Escape};
    const std::uint64_t gaps[] = {30, 120, 400, 1500};
    for (int i = 0; i < 60; ++i) {
      if (rng() % 2)
        s.pad(gaps[rng() % std::size(gaps)], pads[rng() % std::size(pads)]);
      else
        s.key(gaps[rng() % std::size(gaps)], keys[rng() % std::size(keys)]);
    }
    s.put(2000, Type::Quit);
    for (int i = 0; i < 6; ++i) s.key(700, vcl::Key::Enter);
    ASSERT_NO_THROW(s.play()) << joined(s.trace.lines);
    ASSERT_TRUE(s.g->loop.quitting());
    EXPECT_NE(s.text.str().find(" pad "), std::string::npos);
    expect_same_replay(s);
  }
}

// A recording is refused, before any step, when what it starts from differs.
TEST(Recording, AChangedContentOrSaveIsRefused) {
  WindowSession s(5);
  std::mt19937 rng(5);
  new_game_and_walk(s, rng, 3);
  ASSERT_NO_THROW(s.play());
  const std::string rec = s.text.str();
  struct Case {
    const char* name;
    void (*change)(const fs::path& dir);
    const char* err;
  } cases[] = {
      {"a table changed",
       [](const fs::path& dir) {
         write_file(dir / "dat" / "item.dat", read_file(dir / "dat" / "item.dat") + "1\r\n");
       },
       "the game's content is not the recording's"},
      {"a picture gone", [](const fs::path& dir) { fs::remove(dir / "cg" / "map.bmp"); },
       "the game's content is not the recording's"},
      {"a save there", [](const fs::path& dir) { write_file(dir / "dat" / "my.dat", "x"); },
       "the save is not the recording's"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folder f;
    c.change(f.dir);
    std::string err;
    const std::string out = replay(rec, f.dir, err);
    EXPECT_EQ(out, "status 2\n");  // nothing played, nothing printed
    EXPECT_NE(err.find(c.err), std::string::npos) << err;
    EXPECT_NE(err.find("rec.txt:"), std::string::npos) << err;
  }
}

// Killed at any moment, a session leaves the save of its last quiet point:
// the one closing the window then would have written.
TEST(Recording, AKilledSessionLeavesTheSaveOfItsLastQuietPoint) {
  WindowSession s(11);
  std::mt19937 rng(11);
  new_hero(s);
  // The map is reached: the first quiet save. Nothing is saved before it.
  s.click(3000, "map2");
  for (int i = 0; i < 30; ++i) s.click(i % 3 ? 200 : 40000, "Button27");
  EXPECT_ANY_THROW(s.play());  // the "kill": the player stops, nothing closes
  EXPECT_FALSE(s.g->loop.quitting());
  ASSERT_GE(s.quiet.saves, 2);  // the map, and five minutes later
  const std::string killed = read_file(s.folder.save());
  // The replay of what was recorded, cut where the kill cut it, leaves the same.
  Folder again;
  std::string err;
  replay(s.text.str(), again.dir, err);
  EXPECT_EQ(err, "");
  EXPECT_EQ(read_file(again.save()), killed);
  tmy back;
  EXPECT_NO_THROW(load_save_text(back, killed));
  EXPECT_EQ(save_text(back), killed);
}

// The kill's save, byte for byte, is the one a close at the last quiet point
// would have written: the recording up to that point, then the window closed
// there (as a signal closes it: the save without the farewell box).
TEST(Recording, AKilledSessionsSaveIsTheOneACloseAtItsLastQuietPointWrites) {
  for (std::uint32_t seed : {11u, 4242u}) {
    SCOPED_TRACE(seed);
    WindowSession s(seed);
    new_hero(s);
    s.click(3000, "map2");
    std::mt19937 rng(seed);
    for (int i = 0; i < 40; ++i) s.click(i % 7 ? 150 + rng() % 900 : 70000, "Button27");
    // The loop as the window runs it, noting where each quiet save fell.
    std::size_t cut = 0;
    std::uint64_t quiet_at = 0;
    EXPECT_ANY_THROW({
      while (!s.g->loop.quitting()) {
        s.g->loop.turn(1000);
        const int before = s.quiet.saves;
        s.quiet.after_turn(*s.g, nullptr);
        if (s.quiet.saves > before) {
          cut = s.text.str().size();
          quiet_at = s.g->sys.now_ms();
        }
      }
    });
    ASSERT_GE(s.quiet.saves, 2);
    const std::string killed = read_file(s.folder.save());
    const std::string closed_there =
        s.text.str().substr(0, cut) + "at " + std::to_string(quiet_at) + " end\n";
    Folder again;
    std::string err;
    replay(closed_there, again.dir, err);
    EXPECT_EQ(err, "");
    EXPECT_EQ(read_file(again.save()), killed);
  }
}

TEST(Recording, NoQuietSaveBeforePlay) {
  // The start screen, the name box and the opening save nothing however long they wait.
  WindowSession s(3);
  s.click(800, "Button1");
  s.key(400, vcl::Key::Y);
  s.put(11 * 60 * 1000, Type::MouseMove, 1, 1);
  EXPECT_ANY_THROW(s.play());
  EXPECT_EQ(s.quiet.saves, 0);
  EXPECT_FALSE(fs::exists(s.folder.save()));
}

// Before anything has run, controls shows the status labels already
// refreshed, as the window's first frame has them, and at the same time.
TEST(Script, ControlsAtTheStartShowTheRefreshedLabels) {
  std::istringstream first("controls\n"), waited("wait 10\ncontrols\n");
  std::ostringstream a, b, err;
  ASSERT_EQ(run_script(first, "t", a, err), 0) << err.str();
  ASSERT_EQ(run_script(waited, "t", b, err), 0) << err.str();
  EXPECT_NE(a.str().find("state_l2  0円"), std::string::npos) << a.str();
  EXPECT_EQ(a.str(), b.str());
}

// In play, a quiet point is only between handlers with no box open: a box
// that stands (or a handler that runs) past the five minutes saves nothing
// until it is gone.
TEST(Recording, NoQuietSaveWhileABoxIsOpen) {
  WindowSession s(8);
  new_hero(s);
  s.put(3000, Type::MouseMove, 1, 1);
  EXPECT_ANY_THROW(s.play());   // the player stops on the map
  ASSERT_EQ(s.quiet.saves, 1);  // the map reached
  s.g->form.modal_root = &s.g->c("map_box");
  s.clock.delay_ms(static_cast<int>(QuietSave::every_ms) + 1000);
  s.quiet.after_turn(*s.g, nullptr);
  EXPECT_EQ(s.quiet.saves, 1);
  s.g->form.modal_root = nullptr;
  s.quiet.after_turn(*s.g, nullptr);
  EXPECT_EQ(s.quiet.saves, 2);
}

// The monkey's sessions, each written as it plays, replay to the save it left.
// The last one plays as a window that draws its frames at a 60 Hz display's
// pace; the replays draw none.
TEST(Recording, TheMonkeysSessionsReplayToTheirSaves) {
  int sessions = 0;
  for (std::uint64_t seed : {1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE(seed);
    MonkeyOptions o;
    o.seed = seed;
    o.events = 4000;
    o.frame_pace_ms = seed == 5 ? 20 : 0;
    o.game_dir = HeadlessGame::built_game_dir();
    o.on_session = [&](const std::string& rec, const std::string& start, const std::string& end) {
      ++sessions;
      EXPECT_EQ(replay_session(o.game_dir, rec, start, end), "") << rec.size() << " bytes";
    };
    const MonkeyResult r = run_monkey(o);
    EXPECT_TRUE(r.ok) << r.failure;
  }
  EXPECT_GE(sessions, 4);
}

}  // namespace
}  // namespace seirei

#include "app/monkey.h"

#include <stdlib.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "app/headless_game.h"
#include "app/main_window.h"
#include "app/recording.h"
#include "base/file_read.h"
#include "core/save_file.h"

namespace seirei {

namespace fs = std::filesystem;

namespace {

using vcl::Control;
using vcl::Form;
using vcl::InputEvent;
using vcl::Kind;
using Type = vcl::InputEvent::Type;

// Virtual time with nothing to click after which the game counts as stuck:
// longer than any wait of the game (the play-time timer ticks every 70 s).
constexpr std::uint64_t stuck_after_ms = 5 * 60 * 1000;

// Typed texts: ASCII, full-width and half-width kana, and characters that
// CP932 cannot hold.
const char* const typed[] = {"a", "Z9", "あ", "ひとみ", "ｾｶﾝﾄﾞ", "〜", "精霊", "😀", "é", "  "};

class Monkey {
 public:
  Monkey(const MonkeyOptions& o, MonkeyResult& r) : o_(o), r_(r), rng_(o.seed) {}

  void run() {
    make_folder();
    start();
    for (r_.events = 0; r_.events < o_.events && r_.ok; ++r_.events) {
      try {
        step();
      } catch (const std::exception& e) {
        fail(std::string("exception: ") + e.what());
      }
      // The game's own files never give an error box.
      if (game_ && !game_->modal.last_error.empty()) fail("error box: " + game_->modal.last_error);
    }
    if (game_) r_.game_ms += game_->now() - started_ms_;
    game_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool chance(int percent) { return pick(100) < percent; }

  void fail(const std::string& what) {
    if (!r_.ok) return;
    r_.ok = false;
    std::ostringstream s;
    s << "event " << r_.events << " (seed " << o_.seed << "): " << what;
    r_.failure = s.str();
  }

  void note(const std::string& line) {
    if (o_.log) *o_.log << r_.events << ' ' << line << '\n';
  }

  // A game folder of our own, kept across restarts so that the next game loads the save.
  void make_folder() {
    std::string pattern = (fs::temp_directory_path() / "seirei-monkey-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    dir_ = pattern;
    copy_game_files(o_.game_dir, dir_);
    if (!fs::exists(dir_ / "dat" / "item.dat")) write_blank_tables(dir_);
  }

  void start() {
    HeadlessOptions ho;
    ho.use_dir = dir_;
    if (o_.on_session) {
      // The session as a scenario: what it starts from, its seed, then
      // every input and answer the game takes.
      const fs::path save = dir_ / "dat" / "my.dat";
      start_save_ = fs::exists(save) ? base::read_regular_file(save, max_save_bytes).bytes : "";
      recording_.str("");
      recorder_ = std::make_unique<Recorder>(recording_);
      recorder_->line("content " + content_hash(dir_));
      recorder_->line("save " + file_hash(save));
      ho.record = recorder_.get();
    }
    game_ = std::make_unique<HeadlessGame>(ho);
    game_->sys.set_wants_frames(o_.frame_pace_ms > 0);
    game_->sys.set_frame_pace_ms(o_.frame_pace_ms);
    const auto seed = static_cast<std::uint32_t>(rng_());
    game_->g.rng.seed(seed);
    if (recorder_) recorder_->line("seed " + std::to_string(seed));
    started_ms_ = game_->now();
    idle_since_ = game_->now();
  }

  Game& g() { return game_->g; }

  // The rectangle of c the player can point at (inside the rows the window shows).
  vcl::Rect visible_rect(const Control& c) {
    const vcl::Rect view{0, 0, Form::design_width, g().form.view_height};
    return vcl::intersect(Form::screen_rect(c), view);
  }

  static bool takes_input(const Control& c) {
    return c.on_click || c.on_mouse_down || c.on_mouse_up || c.on_mouse_move ||
           c.kind == Kind::Edit || c.kind == Kind::ListBox || c.kind == Kind::TrackBar;
  }

  // A point of c that the hit test gives to c, if one of a few tries finds it.
  bool reach(Control& c, int& x, int& y) {
    if (!Form::showing(c) || !c.enabled || !takes_input(c)) return false;
    const vcl::Rect r = visible_rect(c);
    if (r.w <= 0 || r.h <= 0) return false;
    for (int i = 0; i < 4; ++i) {
      x = i == 0 ? r.x + r.w / 2 : r.x + pick(r.w);
      y = i == 0 ? r.y + r.h / 2 : r.y + pick(r.h);
      if (g().form.hit_test(x, y) == &c) return true;
    }
    return false;
  }

  // A random reachable control and a point on it; null when none is found.
  Control* target(int& x, int& y) {
    const auto& all = g().form.all();
    if (g().form.modal_root) {
      // A box in front: only its own controls.
      std::vector<Control*> inside;
      for (const auto& c : all)
        for (const Control* p = c.get(); p; p = p->parent)
          if (p == g().form.modal_root) {
            inside.push_back(c.get());
            break;
          }
      for (int i = 0; i < 40 && !inside.empty(); ++i)
        if (Control* c = inside[pick(static_cast<int>(inside.size()))]; reach(*c, x, y)) return c;
      return nullptr;
    }
    for (int i = 0; i < 60; ++i)
      if (Control* c = all[pick(static_cast<int>(all.size()))].get(); reach(*c, x, y)) return c;
    // Few controls are showing: look at each.
    std::vector<Control*> order;
    for (const auto& c : all) order.push_back(c.get());
    std::shuffle(order.begin(), order.end(), rng_);
    for (Control* c : order)
      if (reach(*c, x, y)) return c;
    return nullptr;
  }

  void send(Type type, int x, int y, int wheel = 0) {
    InputEvent ev;
    ev.type = type;
    ev.x = x;
    ev.y = y;
    ev.wheel = wheel;
    game_->input(ev);
  }

  // Waits from 10 ms to 75 s, most of them short, as a player reads and thinks.
  int wait_ms() {
    const int roll = pick(100);
    if (roll < 80) return 10 + pick(300);
    if (roll < 97) return 300 + pick(4700);
    return 5000 + pick(70001);
  }

  void answers() {
    auto& q = game_->modal.answers;
    q.clear();
    for (int i = 0; i < 64; ++i) q.push_back(chance(50));
  }

  void step() {
    answers();
    const int roll = pick(1000);
    if (roll < 2) return close();
    if (roll < 180) return wait();
    if (roll < 200) return key();
    int x = 0, y = 0;
    Control* c = target(x, y);
    if (!c) return nothing_to_click();
    idle_since_ = game_->now();
    const int how = pick(100);
    if (c->kind == Kind::Edit && how < 40) {
      send(Type::MouseDown, x, y);
      send(Type::MouseUp, x, y);
      InputEvent ev;
      ev.type = Type::TextInput;
      ev.text = typed[pick(static_cast<int>(std::size(typed)))];
      game_->input(ev);
      ++r_.texts;
      note("type " + c->name);
    } else if (how < 70) {
      send(Type::MouseMove, x, y);
      send(Type::MouseDown, x, y);
      send(Type::MouseUp, x, y);
      ++r_.clicks;
      note("click " + c->name);
    } else if (how < 90) {
      send(Type::MouseMove, x, y);
      ++r_.moves;
      note("move " + c->name);
    } else {
      // Pressed here, let go somewhere else (a slider dragged, a list swept).
      send(Type::MouseDown, x, y);
      const int x2 = pick(Form::design_width), y2 = pick(g().form.view_height);
      send(Type::MouseMove, x2, y2);
      if (chance(30)) send(Type::MouseWheel, x2, y2, chance(50) ? 1 : -1);
      send(Type::MouseUp, x2, y2);
      ++r_.drags;
      note("drag " + c->name);
    }
  }

  void wait() {
    const int ms = wait_ms();
    game_->wait(ms);
    ++r_.waits;
    note("wait " + std::to_string(ms));
  }

  void key() {
    static constexpr vcl::Key keys[] = {vcl::Key::Backspace, vcl::Key::Enter, vcl::Key::Escape,
                                        vcl::Key::Left,      vcl::Key::Tab,   vcl::Key::Other};
    game_->key(keys[pick(static_cast<int>(std::size(keys)))]);
    ++r_.keys;
    note("key");
  }

  // Nothing the player could click: only waiting is left; a game that stays
  // so (or has no timer that could change it) is stuck.
  void nothing_to_click() {
    bool timer_pending = false;
    for (const vcl::Timer& t : g().form.timers())
      if (t.enabled && t.interval > 0 && t.bound()) timer_pending = true;
    if (!timer_pending) return fail("stuck: no control reachable and no timer pending");
    if (game_->now() - idle_since_ > stuck_after_ms)
      return fail("stuck: no control reachable for five minutes of waiting");
    wait();
  }

  // The window's close button; a save it writes must load back into the record.
  void close() {
    ++r_.closes;
    const fs::path save = dir_ / "dat" / "my.dat";
    const bool saving = !g().c("start_box").visible && !g().c("open_box").visible;
    game_->close();
    note(std::string("close") + (saving ? " (save)" : ""));
    if (!game_->closed) return;  // the save failed: the window stays open, as it should
    if (saving) check_save(save);
    if (saving && o_.on_session)
      o_.on_session(recording_.str(), start_save_,
                    base::read_regular_file(save, max_save_bytes).bytes);
    r_.game_ms += game_->now() - started_ms_;
    game_.reset();
    start();
  }

  void check_save(const fs::path& save) {
    ++r_.saves;
    const std::string text = base::read_regular_file(save, max_save_bytes).bytes;
    int lines = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
      if (text[i] == '\r' && text[i + 1] == '\n') ++lines;
    if (lines != save_file_lines || !text.ends_with("\r\n"))
      return fail("the save has " + std::to_string(lines) + " lines");
    if (text != save_text(g().my)) return fail("the save is not the record it was made of");
    tmy back;
    try {
      load_save_text(back, text);
    } catch (const std::exception& e) {
      return fail(std::string("the save does not load: ") + e.what());
    }
    if (save_text(back) != text) return fail("the save does not load back into the same record");
  }

  const MonkeyOptions& o_;
  MonkeyResult& r_;
  std::mt19937_64 rng_;
  fs::path dir_;
  std::ostringstream recording_;
  std::unique_ptr<Recorder> recorder_;  // before game_: the game writes to it
  std::unique_ptr<HeadlessGame> game_;
  std::string start_save_;
  std::uint64_t started_ms_ = 0;
  std::uint64_t idle_since_ = 0;
};

}  // namespace

MonkeyResult run_monkey(const MonkeyOptions& options) {
  MonkeyResult r;
  const auto t0 = std::chrono::steady_clock::now();
  Monkey(options, r).run();
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return r;
}

}  // namespace seirei

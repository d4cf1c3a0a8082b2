#include "app/headless_game.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "app/main_window.h"
#include "app/start_up.h"
#include "app/user_dirs.h"
#include "core/tables.h"
#include "vcl/fonts.h"
#include "vcl/render.h"

#ifndef SEIREI_GAME_DIR
#define SEIREI_GAME_DIR ""
#endif

namespace seirei {

namespace fs = std::filesystem;

namespace {

fs::path make_temp_dir() {
  std::string pattern = (fs::temp_directory_path() / "seirei-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  return pattern;
}

fs::path prepare(const HeadlessOptions& o, fs::path& owned) {
  if (!o.use_dir.empty()) return o.use_dir;
  fs::path dir = make_temp_dir();
  owned = dir;
  fs::create_directories(dir / "dat");
  fs::create_directories(dir / "cg");
  if (o.copy_from.empty())
    write_blank_tables(dir);
  else
    copy_game_files(o.copy_from, dir);
  return dir;
}

}  // namespace

void copy_game_files(const fs::path& from_dir, const fs::path& to_dir) {
  for (const char* sub : {"dat", "cg"}) {
    fs::create_directories(to_dir / sub);
    const fs::path from = from_dir / sub;
    if (!fs::is_directory(from)) continue;
    for (const auto& e : fs::directory_iterator(from)) {
      if (!e.is_regular_file() || e.path().filename() == "my.dat") continue;
      fs::copy_file(e.path(), to_dir / sub / e.path().filename());
    }
  }
}

void write_blank_tables(const fs::path& game_dir) {
  fs::create_directories(game_dir / "dat");
  for (const TableFile& t : table_files) std::ofstream(game_dir / "dat" / t.file, std::ios::binary);
}

fs::path HeadlessGame::built_game_dir() {
  if (const char* env = std::getenv("SEIREI_GAME_DIR"); env && *env) return env;
  // seirei-script lives in the game folder it plays.
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && fs::exists(exe.parent_path() / "dat" / "item.dat", ec)) return exe.parent_path();
  // Installed: the data folder as the game itself finds it from its program.
  fs::path installed = moved_game_folder(exe.parent_path());
  if (!ec && fs::exists(installed / "dat" / "item.dat", ec)) return installed;
  if (*SEIREI_GAME_DIR && fs::exists(fs::path(SEIREI_GAME_DIR) / "dat", ec)) return SEIREI_GAME_DIR;
  return installed_game_folder();
}

namespace {
platform::Platform& front(platform::HeadlessPlatform& sys, std::unique_ptr<InputTap>& tap,
                          const HeadlessOptions& o) {
  sys.seed = o.clock_seed;
  if (!o.record) return sys;
  tap = std::make_unique<InputTap>(sys, *o.record);
  return *tap;
}
base::Modal& boxes(platform::ScriptModal& modal, std::unique_ptr<TracedBoxes>& boxes, Trace* trace,
                   const HeadlessOptions& o) {
  if (o.record)
    modal.on_answer = [r = o.record](bool yes) { r->line(yes ? "answer yes" : "answer no"); };
  if (!o.window_boxes) return modal;
  boxes = std::make_unique<TracedBoxes>(trace, o.box_shown);
  return *boxes;
}
}  // namespace

TracedBoxes::TracedBoxes(Trace* trace, std::function<void(std::string_view, bool)> shown)
    : window(vcl::sj("ミルフィオ５")), trace_(trace), shown_(std::move(shown)) {}

void TracedBoxes::message(std::string_view sjis) {
  if (trace_) trace_->add("box: " + trace_text(sjis) + " -> OK");
  if (shown_) shown_(sjis, false);
  window.message(sjis);
}

bool TracedBoxes::confirm(std::string_view sjis) {
  if (shown_) shown_(sjis, true);
  const bool yes = window.confirm(sjis);
  if (trace_) trace_->add("box: " + trace_text(sjis) + (yes ? " -> yes" : " -> no"));
  return yes;
}

void TracedBoxes::error(std::string_view sjis) {
  if (trace_) trace_->add("error: " + trace_text(sjis));
  if (shown_) shown_(sjis, false);
  window.error(sjis);
}

HeadlessGame::HeadlessGame(const HeadlessOptions& options)
    : sys(&trace),
      modal(&trace),
      g(front(sys, tap_, options), boxes(modal, boxes_, &trace, options),
        prepare(options, owned_dir_.path), &trace) {
  trace.on = true;
  if (boxes_) {
    boxes_->window.attach(g.form, g.loop);
    boxes_->window.set_visible_height(380);
  }
  start_game(g, {.form_create = options.run_form_create});
}

HeadlessGame::~HeadlessGame() = default;

HeadlessGame::OwnedDir::~OwnedDir() {
  if (path.empty()) return;
  std::error_code ec;
  fs::remove_all(path, ec);
}

void HeadlessGame::input(const vcl::InputEvent& ev) {
  // Recorded, input comes after the last look that found none, as on the
  // window on loop time (recording.h): a millisecond later when that look
  // ended now.
  const std::uint64_t at = sys.now_ms() + (tap_ && sys.empty_at() == sys.now_ms() ? 1 : 0);
  sys.queue_input(at, ev);
  // The window's loop, turn by turn, while input waits for it. Timers that
  // fall due after the last event run at the next wait or before the next
  // input, as they would on the window.
  while (!g.loop.quitting() &&
         (sys.input_due() || g.loop.holds_input() || (sys.input_queued() && sys.now_ms() < at)))
    g.loop.turn(sys.now_ms() < at ? 1 : 0);
}

void HeadlessGame::settle() {
  // A timer that waits in every run would keep the loop busy for ever; the
  // window would still take input between its runs, and so does a test.
  for (int pass = 0; pass < 1000; ++pass) {
    const std::uint64_t before = sys.now_ms();
    g.loop.fire_due_timers();
    if (sys.now_ms() == before) return;
  }
}

vcl::Control& HeadlessGame::clickable(std::string_view name) {
  vcl::Control* c = g.form.find(name);
  if (!c) throw std::runtime_error("no control named " + std::string(name));
  if (!vcl::Form::showing(*c) || !c->enabled)
    throw std::runtime_error(std::string(name) + " is not showing or not enabled");
  if (g.form.modal_root) throw std::runtime_error("a modal box is open");
  return *c;
}

vcl::Control& HeadlessGame::reachable(std::string_view name) {
  vcl::Control& c = clickable(name);
  reachable_at(c, c.width / 2, c.height / 2);
  return c;
}

HeadlessGame::Point HeadlessGame::reachable_at(vcl::Control& c, int x, int y) {
  const vcl::Rect r = vcl::Form::screen_rect(c);
  const Point at{r.x + x, r.y + y};
  // The control the button went down on keeps the mouse until it is
  // released, wherever it goes and whatever opens over it.
  if (&c == g.form.pressed()) return at;
  vcl::Control* hit = g.form.hit_test(at.x, at.y);
  if (hit == &c) return at;
  // The bare window shows between the controls: the mouse goes to the
  // first bare spot, row by row, of the rows the player sees.
  if (&c == &g.form.root()) {
    for (int wy = 0; wy < g.form.view_height; wy += 2)
      for (int wx = 0; wx < vcl::Form::design_width; wx += 2)
        if (g.form.hit_test(wx, wy) == &c) return {wx, wy};
  }
  std::string where;
  if (x != c.width / 2 || y != c.height / 2)
    where = " at " + std::to_string(x) + "," + std::to_string(y);
  if (hit == &g.form.root()) throw std::runtime_error(c.name + " lies outside the window" + where);
  throw std::runtime_error(c.name + " is covered by " + hit->name + where);
}

void HeadlessGame::mouse(vcl::InputEvent::Type type, std::string_view name, int x, int y) {
  const Point at = reachable_at(clickable(name), x, y);
  vcl::InputEvent ev;
  ev.type = type;
  ev.x = at.x;
  ev.y = at.y;
  input(ev);
}

void HeadlessGame::click(std::string_view name) {
  vcl::Control& c = reachable(name);
  const int x = c.width / 2, y = c.height / 2;
  move(name, x, y);
  down(name, x, y);
  up(name, x, y);
}

void HeadlessGame::move(std::string_view name, int x, int y) {
  mouse(vcl::InputEvent::Type::MouseMove, name, x, y);
}

void HeadlessGame::down(std::string_view name, int x, int y) {
  mouse(vcl::InputEvent::Type::MouseDown, name, x, y);
}

void HeadlessGame::up(std::string_view name, int x, int y) {
  mouse(vcl::InputEvent::Type::MouseUp, name, x, y);
}

void HeadlessGame::pick(std::string_view list_name, std::string_view line_utf8) {
  vcl::Control& list = reachable(list_name);
  if (list.kind != vcl::Kind::ListBox)
    throw std::runtime_error(std::string(list_name) + " is not a list box");
  int line = -1;
  for (std::size_t i = 0; i < list.items.size() && line < 0; ++i)
    if (vcl::sjis_to_utf8(list.items[i]) == line_utf8) line = static_cast<int>(i);
  if (line < 0)
    throw std::runtime_error(std::string(list_name) + " has no line " + std::string(line_utf8));
  // The player scrolls the line into view with the scroll bar's arrows,
  // then presses on it.
  const int lh = vcl::fonts().line_height(list.font);
  const int rows = vcl::list_row_count(list);
  const int arrow_x = list.width - 4;
  while (line < list.top_index || line >= list.top_index + rows) {
    const int top = list.top_index;
    const int arrow_y = line < top ? 2 : list.height - 3;
    down(list_name, arrow_x, arrow_y);
    up(list_name, arrow_x, arrow_y);
    if (list.top_index == top)
      throw std::runtime_error(std::string(list_name) + " does not scroll to " +
                               std::string(line_utf8));
  }
  const int x = 4, y = 2 + (line - list.top_index) * lh + lh / 2;
  move(list_name, x, y);
  down(list_name, x, y);
  up(list_name, x, y);
}

void HeadlessGame::key(vcl::Key k, bool shift) {
  vcl::InputEvent ev;
  ev.type = vcl::InputEvent::Type::KeyDown;
  ev.key = k;
  ev.shift = shift;
  input(ev);
}

void HeadlessGame::type(std::string_view name, std::string_view utf8) {
  vcl::Control& c = clickable(name);
  if (c.kind != vcl::Kind::Edit)
    throw std::runtime_error(std::string(name) + " is not an edit box");
  // The player clicks into the box unless the text cursor is already there.
  if (g.form.focus() != &c) click(name);
  vcl::InputEvent ev;
  ev.type = vcl::InputEvent::Type::TextInput;
  ev.text = std::string(utf8);
  input(ev);
}

void HeadlessGame::close() {
  vcl::InputEvent ev;
  ev.type = vcl::InputEvent::Type::Quit;
  input(ev);
  if (g.loop.quitting() && !closed) {
    FormDestroy(g);
    closed = true;
  }
}

}  // namespace seirei

#include "app/headless_game.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "app/main_window.h"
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

fs::path prepare(const HeadlessOptions& o, bool& own) {
  if (!o.use_dir.empty()) {
    own = false;
    return o.use_dir;
  }
  own = true;
  fs::path dir = make_temp_dir();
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

HeadlessGame::HeadlessGame(const HeadlessOptions& options)
    : sys(&trace), modal(&trace), g(sys, modal, prepare(options, own_dir_), &trace) {
  trace.on = true;
  build_window(g);
  g.loop.on_quit = [this] { return FormClose(g); };
  if (options.run_form_create) FormCreate(g);
}

HeadlessGame::~HeadlessGame() {
  if (own_dir_) {
    std::error_code ec;
    fs::remove_all(g.dir, ec);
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
  // The bare window lies under everything; the control the button went
  // down on keeps the mouse until it is released, whatever opens over it.
  if (&c == &g.form.root() || &c == held_) return c;
  const vcl::Rect r = vcl::Form::screen_rect(c);
  vcl::Control* hit = g.form.hit_test(r.x + r.w / 2, r.y + r.h / 2);
  if (hit == &c) return c;
  if (hit == &g.form.root())
    throw std::runtime_error(std::string(name) + " lies outside the window");
  throw std::runtime_error(std::string(name) + " is covered by " + hit->name);
}

void HeadlessGame::click(std::string_view name) {
  vcl::Control& c = reachable(name);
  move(name, c.width / 2, c.height / 2);
  g.form.click(c);
}

void HeadlessGame::move(std::string_view name, int x, int y) {
  vcl::Control& c = reachable(name);
  const vcl::Rect r = vcl::Form::screen_rect(c);
  g.form.mouse_x = r.x + x, g.form.mouse_y = r.y + y;
  if (c.on_mouse_move) g.form.invoke([&] { c.on_mouse_move(x, y); });
}

void HeadlessGame::down(std::string_view name, int x, int y) {
  vcl::Control& c = reachable(name);
  held_ = &c;
  if (c.on_mouse_down) g.form.invoke([&] { c.on_mouse_down(x, y); });
}

void HeadlessGame::up(std::string_view name, int x, int y) {
  vcl::Control& c = reachable(name);
  held_ = nullptr;
  if (c.on_mouse_up) g.form.invoke([&] { c.on_mouse_up(x, y); });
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
  // The player scrolls the line into view, then presses on it.
  const int lh = vcl::fonts().line_height(list.font);
  const int rows = lh > 0 ? std::max(1, (list.height - 4) / lh) : 1;
  if (line < list.top_index) list.top_index = line;
  if (line >= list.top_index + rows) list.top_index = line - rows + 1;
  const vcl::Rect r = vcl::Form::screen_rect(list);
  vcl::InputEvent ev;
  ev.x = r.x + 4;
  ev.y = r.y + 2 + (line - list.top_index) * lh + lh / 2;
  for (auto type : {vcl::InputEvent::Type::MouseMove, vcl::InputEvent::Type::MouseDown,
                    vcl::InputEvent::Type::MouseUp}) {
    ev.type = type;
    g.form.dispatch(ev);
  }
}

void HeadlessGame::key(vcl::Key k, bool shift) {
  vcl::InputEvent ev;
  ev.type = vcl::InputEvent::Type::KeyDown;
  ev.key = k;
  ev.shift = shift;
  g.form.dispatch(ev);
}

void HeadlessGame::type(std::string_view name, std::string_view utf8) {
  vcl::Control& c = clickable(name);
  if (c.kind != vcl::Kind::Edit)
    throw std::runtime_error(std::string(name) + " is not an edit box");
  g.form.set_focus(&c);
  vcl::InputEvent ev;
  ev.type = vcl::InputEvent::Type::TextInput;
  ev.text = std::string(utf8);
  g.form.dispatch(ev);
}

void HeadlessGame::close() {
  if (FormClose(g)) {
    FormDestroy(g);
    closed = true;
  }
}

}  // namespace seirei

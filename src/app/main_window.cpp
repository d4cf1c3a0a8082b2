#include "app/main_window.h"

#include <map>
#include <optional>
#include <utility>

#include "battle/battle_end.h"
#include "battle/turn_flow.h"
#include "core/game.h"
#include "core/save_file.h"
#include "debug/debug_panel.h"
#include "town/allocation.h"
#include "town/class_change.h"
#include "town/home.h"
#include "town/items.h"
#include "town/pet.h"
#include "town/shops.h"
#include "ui/ending.h"
#include "ui/message_line.h"
#include "ui/opening.h"
#include "ui/sound.h"
#include "ui/start_screen.h"
#include "ui/status_panel.h"
#include "world/dungeon_walk.h"
#include "world/world_map.h"

namespace seirei {

using vcl::Kind;

namespace {

struct BoxDef {
  const char* name;
  const char* caption;  // UTF-8
  int left, top, width, height;
  bool visible;
};

// Every screen of the window, with its place after start-up. Later entries
// lie over earlier ones. The item box, which opens in the shops too, lies over
// all of them (the wide star store reaches under its list). The name box lies
// inside the start screen, which declares it (start_screen.cpp).
constexpr BoxDef screens[] = {
    {"map_box", "MAP", 360, 52, 189, 153, false},
    {"spacial_box", "スペシャル・ダンジョン", 360, 52, 189, 153, false},
    {"danjyon_box", "DANJYON", 360, 52, 189, 153, false},
    {"battle_box", "BATTLE", 360, 52, 189, 153, false},
    {"w_box", "こうげき", 552, 0, 153, 213, false},
    {"m_box", "まほう", 552, 0, 153, 213, false},
    {"t_box", "とくしゅ", 552, 0, 153, 213, false},
    {"e_who_box", "ＷＨＯ", 552, 0, 153, 213, false},
    {"shop_box", "しょっぷ", 552, 0, 153, 213, false},
    {"about_box", "じゅくれんど", 552, 216, 153, 121, true},
    {"yado_box", "やどや", 156, 0, 201, 205, false},
    {"dougu_box", "こびとのどうぐや", 156, 0, 201, 205, false},
    {"ken_box", "SWORD SHOP", 156, 0, 201, 205, false},
    {"card_box", "CARD SHOP", 156, 0, 201, 205, false},
    {"toy_box", "おもちゃ屋さん", 156, 0, 549, 205, false},
    {"star_box", "星屋", 0, 0, 549, 205, false},
    {"wat_box", "MARA-WAT", 156, 0, 545, 205, false},
    {"item_box", "アイテム", 360, 0, 345, 205, false},
    {"p_box", "FRIEND JAU", 0, 0, 153, 357, false},
    {"my_box", "わがや", 0, 0, 705, 377, false},
    {"help_box", "ＡＶＯＵＴ", 0, 0, 705, 377, false},
    {"end_box", "", 0, 0, 705, 377, false},
    {"start_box", "STARTER", 0, 0, 705, 377, true},
    {"open_box", "", 0, 0, 711, 385, false},
    {"GroupBox1", "ｄｅｂｕｇ　ｓｗｉｃｔｈ", 4, 380, 605, 93, false},
};

struct PictureDef {
  const char* name;
  const char* parent;
  int left, top, width, height;
  bool visible;
  bool stretch;
};

// The pictures the start-up loads. The off-screen copies are hidden images.
constexpr PictureDef pictures[] = {
    {"cg_bak", "", 157, 4, 200, 200, false, false},
    {"bakmap", "", 157, 4, 200, 200, false, false},
    {"bak", "", 0, 0, 64, 64, false, false},
    {"bak2", "", 0, 0, 64, 64, false, false},
    {"bak3", "", 0, 0, 64, 64, false, false},
    {"bak4", "", 0, 0, 64, 64, false, false},
    {"bak5", "", 0, 0, 64, 64, false, false},
    {"f_bak", "", 0, 0, 640, 64, false, false},
    {"jau_cg", "p_box", 6, 200, 140, 140, true, false},
    {"cg_f", "toy_box", 8, 20, 160, 160, true, false},
    {"end_cg", "end_box", 4, 8, 541, 365, true, true},
};

// The start-up's pictures, each file read once (unit19.bmp alone stands in
// fourteen of them); a file that cannot be loaded is remembered as missing.
class PictureFiles {
 public:
  explicit PictureFiles(Game& g) : g_(g) {}
  const vcl::Bitmap* get(std::string_view file) {
    auto it = files_.find(file);
    if (it == files_.end()) {
      std::optional<vcl::Bitmap> pic(std::in_place);
      if (!pic->load_bmp(g_.cg_path(file))) pic.reset();
      it = files_.emplace(std::string(file), std::move(pic)).first;
    }
    return it->second ? &*it->second : nullptr;
  }

 private:
  Game& g_;
  std::map<std::string, std::optional<vcl::Bitmap>, std::less<>> files_;
};

// One guarded group of pictures: the first file that fails ends the group.
struct PictureGroup {
  Game& g;
  PictureFiles& files;
  bool ok = true;
  void load(std::string_view control, std::string_view file) {
    if (!ok) return;
    vcl::Control* c = g.form.find(control);
    const vcl::Bitmap* pic = files.get(file);
    // A copy counts against the pictures' total as a file does.
    if (!c || !pic ||
        vcl::pictures_bytes() - c->picture.picture_bytes() + pic->picture_bytes() >
            vcl::max_pictures_bytes) {
      ok = false;
      return;
    }
    c->picture = *pic;
  }
};

void mark_off(Game& g) {
  for (const char* name : {"mark", "mark2"})
    if (vcl::Control* m = g.form.find(name)) {
      m->left = -100;
      m->top = -100;
    }
}

}  // namespace

void build_window(Game& g) {
  vcl::Control& root = g.form.root();
  root.color = vcl::colors::window_bg;
  root.font = {vcl::Face::PGothic, 12, true, vcl::colors::black};
  root.on_mouse_move = [&g](int, int) { FormMouseMove(g); };

  g.form.add(Kind::Image, "cg", "", {157, 4, 200, 200});
  build_status_panel(g);
  for (const BoxDef& b : screens) {
    vcl::Control& box =
        g.form.add(Kind::GroupBox, b.name, "", {b.left, b.top, b.width, b.height}, sj(b.caption));
    box.visible = b.visible;
  }
  for (const PictureDef& p : pictures) {
    vcl::Control& c = g.form.add(Kind::Image, p.name, p.parent, {p.left, p.top, p.width, p.height});
    c.visible = p.visible;
    c.stretch = p.stretch;
  }
  g.c("my_box").on_mouse_move = [&g](int, int) { my_boxMouseMove(g); };
  // The form, the target chooser and the attack menu share the form's mouse move.
  g.c("e_who_box").on_mouse_move = [&g](int, int) { FormMouseMove(g); };
  g.c("w_box").on_mouse_move = [&g](int, int) { FormMouseMove(g); };

  // Timers, with the intervals of the form; the screens below bind the pet clock (Timer3),
  // the bonus-point text (Timer4) and the opening scroll (Timer6).
  // The status refresh, the points label, the pet clock and the bonus-point
  // text are quiet timers (functions of the record alone, saying whether a
  // run changed anything): the loop skips their runs while nothing changes.
  // The marker's blink matters only while it can be seen, and only to the window.
  g.form.add_timer("Timer2", 10, true).on_quiet_timer = [&g] { return state_refresh(g); };
  g.form.add_timer("Timer7", 10, true).on_quiet_timer = [&g] { return Timer7Timer(g); };
  vcl::Timer& t1 = g.form.add_timer("Timer1", 75, true);
  t1.on_drawing_timer = [&g] { return Timer1Timer(g); };
  t1.unseen = [&g, m = static_cast<const vcl::Control*>(nullptr)]() mutable {
    if (!m) m = g.form.find("mark");  // asked at every turn: looked up once
    return !m || g.form.out_of_view(*m);
  };
  g.form.add_timer("Timer3", 50, true);   // the pet clock
  g.form.add_timer("Timer4", 100, true);  // the bonus-point text
  g.form.add_timer("Timer5", 70000, true).on_timer = [&g] { Timer5Timer(g); };
  g.form.add_timer("Timer6", 10, false);  // the opening scroll

  build_start_screen(g);
  build_message_line(g);
  build_world_map(g);
  build_dungeon_walk(g);
  build_battle_screens(g);
  build_end_screen(g);
  build_shops(g);
  build_items(g);
  build_class_change(g);
  build_home(g);
  build_pet(g);
  build_allocation(g);
  build_opening(g);
  build_debug_panel(g);

  // Without a mouse: Esc and a controller's B click a screen's way back,
  // Start opens the help screen.
  for (const auto& c : g.form.all()) {
    if (c->kind != Kind::Button && c->kind != Kind::BitBtn) continue;
    for (const char* back : {"Cancel", "出る", "閉じる", "とじる", "戻る"})
      if (c->caption == sj(back)) c->cancel = true;
  }
  g.form.start_control = "BitBtn3";
}

void FormCreate(Game& g) {
  // The start sounds need no opening: the mixer opens (and keeps) each
  // channel's wave when it first plays it, and a failure is silent either way.
  g.rng.seed(g.sys.clock_seed());
  // A bad save or table stops the preparation here, with the error box.
  try {
    data_load(g);
  } catch (const vcl::HandlerError& e) {
    g.modal.error(e.what());
    return;
  }
  g.my.name.clear();
  g.my.money = 0;
  // The screens already stand at their places (build_window). The pictures
  // come in six groups, each guarded on its own.
  PictureFiles files(g);
  {
    PictureGroup a{g, files};
    a.load("cg", "map.bmp");
    a.load("cg_bak", "map.bmp");
  }
  {
    PictureGroup b{g, files};
    for (const char* n : {"bak", "bak2", "bak3", "bak4"}) b.load(n, "unit19.bmp");
    b.load("bak5", "char-1.bmp");
    b.load("jau_cg", "jau.bmp");
  }
  {
    PictureGroup c{g, files};
    c.load("bakmap", "map.bmp");
  }
  {
    PictureGroup d{g, files};
    d.load("f_bak", "f.bmp");
  }
  {
    PictureGroup e{g, files};
    e.load("cg_f", "map.bmp");
    if (e.ok) {
      vcl::Bitmap& p = g.c("cg_f").picture;
      p.fill_rect({0, 0, 160, 160}, {0, 128, 128});
      p.resize(160, 160);
    }
  }
  {
    PictureGroup f{g, files};
    for (const char* n : {"Image1", "Image2", "Image3", "Image5", "Image6", "Image4", "Image7",
                          "Image8", "Image9", "Image10"})
      f.load(n, "unit19.bmp");
    for (int k = 11; k <= 16; ++k)
      f.load("Image" + std::to_string(k), "boss" + std::to_string(k + 2) + ".bmp");
    for (int k = 20; k <= 25; ++k) f.load("pic" + std::to_string(k), "pic_box.bmp");
    for (int k = 26; k <= 31; ++k)
      f.load("memory" + std::to_string(k), "em" + std::to_string(k) + ".bmp");
    f.load("end_cg", "title.bmp");
  }
  // The ten figure cells of f.bmp.
  const vcl::Bitmap& cells = g.c("f_bak").picture;
  if (!cells.empty())
    for (int k = 1; k <= 10; ++k) {
      vcl::Bitmap& dst = g.c("Image" + std::to_string(k)).picture;
      if (!dst.empty()) dst.copy_rect({0, 0, 64, 64}, cells, {64 * (k - 1), 0, 64, 64});
    }
  mark_off(g);  // the target markers wait off the window
  // The outer height of 412 leaves the top 380 rows of the client area.
  g.sys.set_client_height(380);
  g.form.view_height = 380;  // what lies below is never seen, so never repainted for
  bgm_play(g, "claping.mid");
  if (vcl::Control* p = g.form.find("point_add_l")) p->caption.clear();  // no points yet
  g.w.extra_rate = 30;  // the Extra enemy at its rarest
}

bool Timer1Timer(Game& g) {
  if (vcl::Control* m = g.form.find("mark")) m->visible = !m->visible;
  return false;  // only the window shows the marker: the status refresh reads nothing of it
}

void Timer5Timer(Game& g) {
  // A save may hold any number here: never step past the cap (nor overflow).
  g.my.play_time = g.my.play_time >= 999999 ? 999999 : g.my.play_time + 1;
}

void my_boxMouseMove(Game& g) {
  if (vcl::Control* f = g.form.find("f_moji")) f->caption.clear();
}

void FormMouseMove(Game& g) {
  my_boxMouseMove(g);  // the bare window empties the description too
  if (!g.c("e_who_box").visible) {
    g.w.waza_no = 0;
  } else {
    if (vcl::Control* m = g.form.find("mark")) {
      m->left = -100;
      m->top = -100;
    }
    for (const char* n : {"e_state", "e_state2", "e_state3", "e_state4"})
      if (vcl::Control* l = g.form.find(n)) l->transparent = true;
  }
}

bool FormClose(Game& g) {
  if (g.c("start_box").visible || g.c("open_box").visible) return true;
  try {
    std::filesystem::path kept = data_save(g);
    if (kept.empty()) kept = std::exchange(g.kept_untold, {});  // kept by a quiet save
    if (!kept.empty()) g.modal.message(kept_save_text(kept));
  } catch (const vcl::HandlerError& e) {
    g.modal.error(e.what());
    return false;
  }
  g.modal.message(sj("ＡＵＴＯセーブ完了\r\rまたね★"));
  return true;
}

void FormDestroy(Game& g) {
  // The platform releases the channels' waves and the music when it closes.
}

}  // namespace seirei

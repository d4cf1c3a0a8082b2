// The developers' panel: the window mode that shows it, each button's change
// to the record, and the battle buttons inside and outside a battle.
#include "debug/debug_panel.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "app/headless_game.h"
#include "ui/start_screen.h"

namespace seirei {
namespace {

std::string utf8(const std::string& sjis) {
  return vcl::sjis_to_utf8(sjis);
}

// A game on the map, in the developers' window mode.
struct Panel {
  HeadlessGame h;
  Game& g = h.g;

  Panel() {
    new_game_values(g);
    g.my.name = sj("ミカ");
    g.my.speed = 0;
    g.c("start_box").visible = false;
    g.c("map_box").visible = true;
    debug_mode(g);
    h.trace.lines.clear();
  }
  bool shows(std::string_view name) { return vcl::Form::showing(g.c(name)); }
  bool battle_on() {
    for (int k = 1; k <= 4; ++k)
      if (!g.enemy[k].name.empty() && g.enemy[k].hp >= 1) return true;
    return false;
  }
};

TEST(DebugPanel, TheWindowModeShowsTheRowsBelow380AndThePanel) {
  HeadlessGame h;
  EXPECT_EQ(h.sys.client_height, 380);
  EXPECT_FALSE(vcl::Form::showing(h.g.c("GroupBox1")));
  debug_mode(h.g);
  EXPECT_EQ(h.sys.client_height, 562);
  EXPECT_EQ(h.g.form.view_height, 562);
  EXPECT_TRUE(vcl::Form::showing(h.g.c("GroupBox1")));
  EXPECT_EQ(h.g.c("GroupBox1").bounds(), (vcl::Rect{4, 380, 605, 93}));
  EXPECT_FALSE(vcl::Form::showing(h.g.c("first_b")));  // until a name is confirmed

  h.answer(true);
  h.click("Button1");
  h.type("name_e", "ミオ");
  h.answer(true);
  h.click("Button63");
  EXPECT_TRUE(vcl::Form::showing(h.g.c("first_b")));
  h.wait(20);
  EXPECT_EQ(utf8(h.g.c("sp_l_l").caption), "スピード：600");
}

struct Case {
  const char* button;
  std::function<void(Panel&)> before;
  std::function<void(Panel&)> after;
};

const Case cases[] = {
    {"Button59", [](Panel& p) { p.g.d.pos = 3; }, [](Panel& p) { EXPECT_EQ(p.g.d.pos, 10); }},
    {"Button25", [](Panel& p) { p.g.rng.queue(16); },
     [](Panel& p) { EXPECT_EQ(p.g.my.item_flag[16], 1); }},
    {"Button10", [](Panel& p) { p.g.my.star = 5; }, [](Panel& p) { EXPECT_EQ(p.g.my.star, 15); }},
    {"Button10", [](Panel& p) { p.g.my.star = INT_MAX - 3; },
     [](Panel& p) { EXPECT_EQ(p.g.my.star, INT_MAX); }},
    {"Button67", [](Panel& p) { p.g.my.star = 5; }, [](Panel& p) { EXPECT_EQ(p.g.my.star, 15); }},
    {"first_b",
     [](Panel& p) {
       p.g.c("first_b").visible = true;
       p.g.c("map_box").visible = false;
     },
     [](Panel& p) {
       EXPECT_TRUE(p.shows("map_box"));
       EXPECT_EQ(p.h.trace.lines, std::vector<std::string>{"se: ch0 1.wav"});
     }},
    {"Button54", [](Panel& p) { p.g.my.money = 5; },
     [](Panel& p) { EXPECT_EQ(p.g.my.money, 100000); }},
    {"Button68", [](Panel& p) { p.g.my.def = 10; },
     [](Panel& p) {
       const tmy& my = p.g.my;
       for (int v : {my.z_sun, my.z_water, my.z_ma, my.z_ten, my.mag, my.atk, my.luck})
         EXPECT_EQ(v, 99);
       EXPECT_EQ(my.def, 1009);
     }},
    {"Button40", [](Panel& p) { p.g.my.lv = 5; },
     [](Panel& p) {
       EXPECT_EQ(p.g.my.lv, 15);
       EXPECT_EQ(p.g.my.max_hp, 115);
       EXPECT_EQ(p.g.my.max_mp, 20);
     }},
    {"Button57",
     [](Panel& p) {
       p.g.w.waza_no = 3;
       p.g.my.flag[6] = 2;
     },
     [](Panel& p) { EXPECT_EQ(p.g.my.flag[6], 3); }},
    {"Button57", [](Panel& p) { p.g.w.waza_no = 0; },
     [](Panel& p) { EXPECT_EQ(p.g.my.flag[0], 1); }},  // nothing pointed at
    {"Button69", [](Panel& p) { p.g.my.die = 7; }, [](Panel& p) { EXPECT_EQ(p.g.my.die, 0); }},
    {"Button70",
     [](Panel& p) {
       p.g.my.job = 2;
       p.g.my.job_exp[2] = 4;
     },
     [](Panel& p) { EXPECT_EQ(p.g.my.job_exp[2], 34); }},
    {"Button70", [](Panel& p) { p.g.my.job_exp[0] = 250; },
     [](Panel& p) { EXPECT_EQ(p.g.my.job_exp[0], 255); }},
    {"Button70",  // a class number from a save, past the table: nothing to raise
     [](Panel& p) {
       p.g.my.job = 150;
       p.g.my.combo = 7;
     },
     [](Panel& p) {
       EXPECT_EQ(p.g.my.combo, 7);
       for (byte e : p.g.my.job_exp) EXPECT_EQ(e, 0);
     }},
    {"Button58", [](Panel& p) { p.g.my.exp = 10; }, [](Panel& p) { EXPECT_EQ(p.g.my.exp, 109); }},
    {"Button55", [](Panel& p) { p.g.my.lv = 5; }, [](Panel& p) { EXPECT_EQ(p.g.my.lv, 101); }},
    {"Button2", [](Panel&) {},
     [](Panel& p) {
       for (int t = 1; t <= 99; ++t) {
         EXPECT_EQ(p.g.my.flag[2 * t], t == 34 || t == 35 ? 10 : 9) << t;
         EXPECT_EQ(p.g.my.flag[2 * t + 1], 9) << t;
       }
       EXPECT_EQ(p.g.my.flag[200], 0);
     }},
    {"Button61", [](Panel& p) { p.g.my.point = 0; },
     [](Panel& p) {
       EXPECT_EQ(p.g.my.point, 1000);
       EXPECT_EQ(utf8(p.g.c("point_add_l").caption), "     ＋1000,ボーナス");
     }},
    {"BitBtn9", [](Panel& p) { p.g.my.bgm_on = 1; },
     [](Panel& p) {
       EXPECT_EQ(p.g.my.bgm_on, 0);
       EXPECT_EQ(p.h.trace.lines, (std::vector<std::string>{"se: ch0 on1.wav", "bgm: stop"}));
     }},
    {"BitBtn8", [](Panel&) {},
     [](Panel& p) {
       EXPECT_EQ(p.g.my.bgm_on, 1);
       EXPECT_EQ(p.h.trace.lines, std::vector<std::string>{"se: ch0 on1.wav"});
     }},
    {"Button60",
     [](Panel& p) {
       p.g.my.star = 40;
       p.h.answer(true);
     },
     [](Panel& p) {
       EXPECT_EQ(p.g.my.star, 0);
       EXPECT_EQ(utf8(p.g.my.name), "天馬ひとみ");
       EXPECT_TRUE(p.g.c("name_box").visible);
     }},
};

TEST(DebugPanel, EachButtonChangesTheRecordAsItSays) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    Panel p;
    c.before(p);
    p.h.click(c.button);
    c.after(p);
  }
}

bool said(const Panel& p, const char* utf8_text) {
  for (const std::string& l : p.h.trace.lines)
    if (l == std::string("msg: ") + utf8_text) return true;
  return false;
}

// No battle needs to be on: the phases run over whatever screen shows, and the
// battle's end runs with the flags as they stand.
TEST(DebugPanel, TheBattleButtonsRunOutsideABattleToo) {
  for (const char* button : {"Button5", "Button6"}) {
    SCOPED_TRACE(button);
    Panel p;
    p.g.rng.queue(1);  // no figure this turn
    p.h.click(button);
    EXPECT_TRUE(said(p, "ミカの攻撃"));
    EXPECT_TRUE(p.shows("battle_box"));
    EXPECT_EQ(p.g.w.enemy_turn, 0);
  }

  Panel walk;  // no flags: the rest, then the walk's box
  walk.g.my.hp = 10;
  walk.g.my.max_hp = 100;
  walk.h.click("Button4");
  EXPECT_EQ(walk.g.my.hp, 35);
  EXPECT_TRUE(walk.shows("danjyon_box"));
  EXPECT_EQ(walk.h.trace.lines, std::vector<std::string>{});

  Panel ending;  // the last boss's flags still up, as on the ending: it is cleared again
  ending.g.w.boss_fight = 1;
  ending.g.d.dest = 7;
  ending.g.my.lv = 10;
  ending.g.my.die = 1;
  ending.g.my.money = 0;
  ending.g.rng.queue(2);
  ending.h.click("Button4");
  EXPECT_EQ(ending.g.my.plant, 1);
  EXPECT_EQ(ending.g.my.money, 1000 + 3000);
  EXPECT_TRUE(said(ending, "クリア！！！"));
  EXPECT_TRUE(ending.shows("end_box"));
  EXPECT_EQ(ending.g.w.boss_fight, 1);
  EXPECT_EQ(utf8(ending.g.c("end_l").caption).rfind("ラアラ・スターダンス：", 0), 0u);
}

TEST(DebugPanel, ABattleStartedHereRunsItsPhasesAndEndsIntoAWalkThatLeaves) {
  Panel p;
  p.g.my.hp = p.g.my.max_hp = 100000;  // no enemy of level 1 ends this battle
  p.h.click("Button3");
  ASSERT_TRUE(p.battle_on());
  EXPECT_TRUE(p.shows("battle_box"));
  p.h.click("Button5");  // the enemies act, then the allies, then the prompt
  EXPECT_TRUE(p.shows("battle_box"));
  p.h.click("Button6");
  EXPECT_TRUE(p.shows("battle_box"));

  // Ended with the target chooser open: the battle's end closes the menus, not
  // the chooser, whose Cancel leads to a prompt that the button closes again.
  p.h.click("w1_b");
  p.h.move("w1");
  p.h.click("w1");
  ASSERT_TRUE(p.shows("e_who_box"));
  p.h.click("Button4");
  EXPECT_FALSE(p.battle_on());
  for (const char* box : {"battle_box", "w_box"}) EXPECT_FALSE(p.shows(box));
  EXPECT_TRUE(p.shows("e_who_box"));
  EXPECT_TRUE(p.shows("danjyon_box"));
  p.h.click("Button8");
  EXPECT_TRUE(p.shows("battle_box"));
  p.h.click("Button4");
  EXPECT_FALSE(p.shows("battle_box"));
  p.h.click("Button16");  // one step back from kilometre 0 leaves for the map
  EXPECT_TRUE(p.shows("map_box"));
  EXPECT_FALSE(p.shows("danjyon_box"));
}

TEST(DebugPanel, AllTechniquesThenOneUseReachesLevelTen) {
  Panel p;
  p.g.my.hp = p.g.my.max_hp = 100000;
  p.g.my.mp = p.g.my.max_mp = 1000;
  p.h.click("Button2");
  p.h.click("Button3");
  p.h.click("w1_b");
  p.h.move("w1");
  p.h.click("w1");
  EXPECT_EQ(p.g.my.flag[2], 9);
  for (int i = 0; i < 4; ++i) p.h.answer(false);  // a beaten enemy offers its spirit
  p.h.click("e1");
  EXPECT_EQ(p.g.my.flag[2], 10);
  EXPECT_EQ(p.g.my.flag[3], 0);
}

}  // namespace
}  // namespace seirei

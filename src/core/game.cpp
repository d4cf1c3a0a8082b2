#include "core/game.h"

#include "vcl/digest.h"

namespace seirei {

namespace {

void mix(vcl::Digest& s, const Inputs& in) {
  s.mix_bytes(in.nums.data(), in.n_nums * sizeof in.nums[0]);
  for (std::size_t i = 0; i < in.n_texts; ++i) s.mix(in.texts[i]);
  s.all(in.n_nums, in.n_texts, in.valid);
}

// A record that grows must have its new fields hashed below, or the loop would
// skip a timer that reads them (sizes of this 64-bit build).
static_assert(sizeof(void*) != 8 ||
                  (sizeof(tmy) == 2392 && sizeof(td) == 296 && sizeof(tenemy) == 104 &&
                   sizeof(World) == 44 && sizeof(UiState) == 5560 && sizeof(SettleState) == 24 &&
                   sizeof(TownState) == 1 && sizeof(WorldState) == 1 && sizeof(BattleState) == 8),
              "a state record changed: hash its new fields in state_digest");

// Everything a timer's handler can read or write outside the controls: the
// records, the refresh's remembered inputs, and counters of what leaves no
// field behind (sounds, random draws, trace lines). The content tables are
// left out: only a load writes them, and a load rewrites the record too.
std::uint64_t state_digest(const Game& g) {
  vcl::Digest s;
  const tmy& my = g.my;
  s.mix(my.name);
  s.mix(my.seirei_name);
  s.mix(my.pet_name);
  s.all(my.hp, my.mp, my.max_hp, my.max_mp, my.seirei, my.money, my.lv, my.exp, my.star, my.jumyou,
        my.luck, my.z_sun, my.z_water, my.z_ma, my.z_ten, my.atk, my.mag, my.def, my.max_def,
        my.max_jumyou, my.pet_str, my.pet_wis, my.pet_life, my.pet_love, my.plant, my.speed,
        my.escape, my.die, my.bgm_on, my.play_time, my.point, my.dekopin, my.job, my.combo,
        my.state);
  s.mix_bytes(my.flag.data(), my.flag.size());
  s.mix_bytes(my.item_flag.data(), my.item_flag.size());
  s.mix_bytes(my.item_got.data(), my.item_got.size());
  s.mix_bytes(my.job_lv.data(), my.job_lv.size());
  s.mix_bytes(my.job_exp.data(), my.job_exp.size());
  s.mix_bytes(my.extra.data(), my.extra.size());

  const td& d = g.d;
  for (const std::string* t : {&d.name, &d.boss_line, &d.boss_name, &d.boss_seirei_name, &d.ex_line,
                               &d.ex_name, &d.ex_seirei_name})
    s.mix(*t);
  s.all(d.distance, d.pos, d.rank, d.dest, d.boss_lv, d.boss_max_hp, d.boss_max_mp, d.boss_zokusei,
        d.boss_job, d.boss_seirei, d.ex_lv, d.ex_max_hp, d.ex_max_mp, d.ex_zokusei, d.ex_job,
        d.ex_seirei);

  for (const tenemy& e : g.enemy) {
    s.mix(e.name);
    s.mix(e.seirei_name);
    s.mix2(e.lv, e.hp);
    s.mix2(e.mp, e.max_hp);
    s.mix2(e.max_mp, e.zokusei);
    s.mix2(e.job, e.seirei);
    s.mix(static_cast<std::uint64_t>(e.state));
  }

  const World& w = g.w;
  s.all(w.msg_pos, w.point_show, w.extra_rate, w.open_tick, w.open_line, w.param_points, w.waza_no,
        w.target, w.enemy_turn, w.boss_fight, w.extra_fight, w.item_sel);

  const UiState& ui = g.ui;
  s.all(ui.refreshing, ui.sounds);
  for (const Inputs* in :
       {&ui.z_l, &ui.star_l, &ui.star_cl, &ui.state_state, &ui.state_l, &ui.state_l2, &ui.point_l,
        &ui.combo_l, &ui.die_l, &ui.sp_l_l, &ui.about, &ui.job, &ui.d_state})
    mix(s, *in);
  for (const Inputs& in : ui.e_state) mix(s, in);

  s.all(g.settle.enemy_actions, g.settle.victories, g.settle.deaths);
  s.mix(reinterpret_cast<std::uintptr_t>(g.battle.danjyon_out));
  s.all(g.rng.draws(), g.rng.queued());
  s.mix(g.trace ? g.trace->lines.size() : 0);
  return s.value();
}

}  // namespace

Game::Game(platform::Platform& sys_, vcl::Modal& modal_, std::filesystem::path game_dir,
           Trace* trace_)
    : sys(sys_), modal(modal_), loop(sys_, form), dir(std::move(game_dir)), trace(trace_) {
  form.on_handler_error = [this](const vcl::HandlerError& e) { modal.error(e.what()); };
  loop.state_digest = [this] { return state_digest(*this); };
}

}  // namespace seirei

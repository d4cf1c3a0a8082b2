// Unsaved state of the ui screens that lives as long as the game.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace vcl {
struct Control;
}

namespace seirei {

// The inputs a caption was last built from. The status panel is refreshed
// 100 times a second; a caption is rebuilt only when one of them changed.
struct Inputs {
  std::array<long long, 16> nums{};
  std::array<std::string, 4> texts;
  std::size_t n_nums = 0, n_texts = 0;
  bool valid = false;
};

// Compares the current inputs with the remembered ones, storing them as it
// goes. changed() is true when any differed (or on first use), and then also
// sets the flag it was given (the refresh's "this run changed something").
class Probe {
 public:
  Probe(Inputs& in, bool& any_changed) : in_(in), any_(any_changed), dirty_(!in.valid) {}
  Probe& operator()(long long v) {
    if (i_ < in_.nums.size() && (i_ >= in_.n_nums || in_.nums[i_] != v)) {
      in_.nums[i_] = v;
      dirty_ = true;
    }
    ++i_;
    return *this;
  }
  Probe& operator()(std::string_view s) {
    if (t_ < in_.texts.size() && (t_ >= in_.n_texts || in_.texts[t_] != s)) {
      in_.texts[t_].assign(s);
      dirty_ = true;
    }
    ++t_;
    return *this;
  }
  bool changed() {
    if (i_ != in_.n_nums || t_ != in_.n_texts) dirty_ = true;
    in_.n_nums = i_;
    in_.n_texts = t_;
    in_.valid = true;
    if (dirty_) any_ = true;
    return dirty_;
  }

 private:
  Inputs& in_;
  bool& any_;
  bool dirty_;
  std::size_t i_ = 0, t_ = 0;
};

// Controls the refresh writes, looked up once (they never move). A null
// pointer is a control that no screen has created.
struct PanelControls {
  std::size_t form_size = 0;  // controls in the window when looked up
  vcl::Control *z_l = nullptr, *star_l = nullptr, *star_cl = nullptr;
  std::array<vcl::Control*, 5> e_state{};  // 1..4
  vcl::Control *state_state = nullptr, *state_l = nullptr, *state_l2 = nullptr, *point_l = nullptr,
               *combo_l = nullptr, *die_l = nullptr, *sp_l_l = nullptr;
  vcl::Control *hp_l = nullptr, *mp_l = nullptr;
  vcl::Control *w_lv = nullptr, *w_exp = nullptr, *w_exp2 = nullptr, *w_name = nullptr,
               *w_about = nullptr, *w_about2 = nullptr;
  vcl::Control *job_n_l = nullptr, *job_l = nullptr, *d_state = nullptr;
  // Unlocked buttons and their labels.
  vcl::Control *yado_b = nullptr, *map_spacial = nullptr, *dougu_b = nullptr, *f_b = nullptr,
               *f_l = nullptr, *f_b2 = nullptr, *f_l2 = nullptr, *wat_b = nullptr,
               *bokujyo_b = nullptr, *toy_b = nullptr, *ken_b = nullptr, *card_b = nullptr;
  std::array<vcl::Control*, 22> map{};  // map0 .. map21
};

struct UiState {
  vcl::Control* moji_l = nullptr;       // the message line, looked up once
  vcl::Control* point_add_l = nullptr;  // the points label
  vcl::Control* open_cg = nullptr;      // the opening's picture, drawn on every tick
  // The screens the quiet saves look at after every turn.
  vcl::Control *start_box = nullptr, *open_box = nullptr, *map_box = nullptr;
  bool refreshing = false;       // state_refresh is running (it can type messages)
  bool refresh_changed = false;  // its run changed something (what it tells the loop)
  PanelControls panel;

  // Last inputs of each caption the refresh writes.
  Inputs z_l, star_l, star_cl, state_state, state_l, state_l2, point_l, combo_l, die_l, sp_l_l;
  std::array<Inputs, 5> e_state;
  Inputs about, job, d_state;
};

}  // namespace seirei

// The names of the controls that a folder looks up below the folder that
// builds them. A screen finds another by name (every screen is a group box of
// the one window), and a name from above would otherwise be a string no
// include shows; here each is a constant, and ctest's `layers` fails on such a
// name written as a literal below its builder. The builders' own tables keep
// their literals, read like a form file.
#pragma once

namespace seirei::names {

// The window builds them (app/main_window.cpp): its screens, scene copies and timers.
inline constexpr const char* GroupBox1 = "GroupBox1";
inline constexpr const char* Timer3 = "Timer3";
inline constexpr const char* Timer4 = "Timer4";
inline constexpr const char* Timer6 = "Timer6";
inline constexpr const char* about_box = "about_box";
inline constexpr const char* bak = "bak";
inline constexpr const char* bak2 = "bak2";
inline constexpr const char* bak3 = "bak3";
inline constexpr const char* bak4 = "bak4";
inline constexpr const char* bak5 = "bak5";
inline constexpr const char* bakmap = "bakmap";
inline constexpr const char* battle_box = "battle_box";
inline constexpr const char* card_box = "card_box";
inline constexpr const char* cg = "cg";
inline constexpr const char* cg_bak = "cg_bak";
inline constexpr const char* cg_f = "cg_f";
inline constexpr const char* danjyon_box = "danjyon_box";
inline constexpr const char* dougu_box = "dougu_box";
inline constexpr const char* e_who_box = "e_who_box";
inline constexpr const char* end_box = "end_box";
inline constexpr const char* f_bak = "f_bak";
inline constexpr const char* help_box = "help_box";
inline constexpr const char* item_box = "item_box";
inline constexpr const char* jau_cg = "jau_cg";
inline constexpr const char* ken_box = "ken_box";
inline constexpr const char* m_box = "m_box";
inline constexpr const char* map_box = "map_box";
inline constexpr const char* my_box = "my_box";
inline constexpr const char* open_box = "open_box";
inline constexpr const char* p_box = "p_box";
inline constexpr const char* shop_box = "shop_box";
inline constexpr const char* spacial_box = "spacial_box";
inline constexpr const char* star_box = "star_box";
inline constexpr const char* start_box = "start_box";
inline constexpr const char* t_box = "t_box";
inline constexpr const char* toy_box = "toy_box";
inline constexpr const char* w_box = "w_box";
inline constexpr const char* wat_box = "wat_box";
inline constexpr const char* yado_box = "yado_box";

// The developers' panel builds them (debug/debug_panel.cpp).
inline constexpr const char* first_b = "first_b";
inline constexpr const char* sp_l_l = "sp_l_l";

// The town builds them (town/).
inline constexpr const char* bokujyo_b = "bokujyo_b";
inline constexpr const char* card_b = "card_b";
inline constexpr const char* dougu_b = "dougu_b";
inline constexpr const char* f_b = "f_b";
inline constexpr const char* f_b2 = "f_b2";
inline constexpr const char* f_l = "f_l";
inline constexpr const char* f_l2 = "f_l2";
inline constexpr const char* ken_b = "ken_b";
inline constexpr const char* toy_b = "toy_b";
inline constexpr const char* wat_b = "wat_b";
inline constexpr const char* yado_b = "yado_b";

// The world builds them (world/).
inline constexpr const char* map_spacial = "map_spacial";

}  // namespace seirei::names

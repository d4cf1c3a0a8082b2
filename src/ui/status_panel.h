// The status panel: every label of the hero and the enemies, rebuilt from
// the record 100 times a second, with the rule clamps and the unlocks.
#pragma once

namespace seirei {
class Game;

// Adds every permanent control of the window (labels, gauges, the message
// line, the points label, the markers, the three top-right buttons); they lie
// over cg and under the screens.
void build_status_panel(Game& g);
// The contents of about_box (called once the screens exist).
void build_proficiency_panel(Game& g);
// The status refresh (Timer2, every 10 ms): true when the run changed anything.
bool state_refresh(Game& g);
// The class experience (job_l) shows only while the button is held on job_n_l.
void job_n_lMouseDown(Game& g);
void job_n_lMouseUp(Game& g);

}  // namespace seirei

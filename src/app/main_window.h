// The main window: its screens, the start-up pictures, the timers, the
// start-up preparation and the teardown.
#pragma once

namespace seirei {
class Game;

// Creates every control of the window (the screens, then what each screen's
// owner adds) and binds the timers. Runs once, before FormCreate.
void build_window(Game& g);

// The start-up preparation, in its order: sounds, seed, data_load, screen
// positions, pictures, figure cells, markers, window height, music.
void FormCreate(Game& g);
void FormMouseMove(Game& g);    // shared by the form, e_who_box and w_box
void my_boxMouseMove(Game& g);  // empties the home's description label
bool Timer1Timer(Game& g);      // the target marker blinks (false: it only changed what shows)
void Timer5Timer(Game& g);      // play time, in ticks of 70 s
// Closing the window: the auto-save. False keeps the window open.
bool FormClose(Game& g);
void FormDestroy(Game& g);

}  // namespace seirei

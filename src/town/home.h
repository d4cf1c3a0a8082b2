// The hero's home: the collection, the paintings, the plant, the record card, the gallery.
#pragma once

#include <string_view>

namespace seirei {
class Game;

// Contents of my_box: the pictures the start-up loads (figures, painting
// frames, memorial pictures), the plant, the record card, the gallery line.
void build_home(Game& g);

void Button23Click(Game& g);  // おうち: open and fill the home
void Button24Click(Game& g);  // 出る: back to the map

// The plant picture for a growth (hana1 .. hana7, without the folder).
std::string_view plant_picture(int growth);

// The gallery: the mouse over figure picture Image<handler>'s handler, or
// over painting frame pic<k>, puts its description into f_moji; pressing a
// frame shows the painting large in pic_box, releasing hides it.
void ImageMouseMove(Game& g, int handler);
void picMouseMove(Game& g, int k);
void picMouseDown(Game& g, int k);
void pic20MouseUp(Game& g);

}  // namespace seirei

// The web build has no SDL2_image: its one use, writing PNG screenshots, has
// no place in a page (see fonts.cpp here).
#pragma once

#include <SDL.h>

#ifdef __cplusplus
extern "C" {
#endif
int IMG_SavePNG_RW(SDL_Surface* surface, SDL_RWops* dst, int freedst);
#ifdef __cplusplus
}
#endif

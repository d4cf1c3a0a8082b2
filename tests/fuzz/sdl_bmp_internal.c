/* The one function of SDL's own that its BMP code calls and the library
   keeps to itself. Only the BMP writer calls it, which the fuzzer never
   reaches: it stops loudly if it ever is. */
#include <SDL.h>
#include <stdlib.h>

int SDL_InitFormat(SDL_PixelFormat* format, Uint32 pixel_format) {
  (void)format;
  (void)pixel_format;
  abort();
}

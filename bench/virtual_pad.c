/* Loaded before SDL (LD_PRELOAD), this plugs a virtual game controller in
 * as soon as the program starts SDL's controllers, so the idle benchmark can
 * measure the game with a pad connected on a machine that has none. */
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>

int SDL_Init(Uint32 flags) {
  int (*real)(Uint32) = (int (*)(Uint32))dlsym(RTLD_NEXT, "SDL_Init");
  int r = real(flags);
  if (r == 0 && (flags & SDL_INIT_GAMECONTROLLER))
    SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, SDL_CONTROLLER_BUTTON_MAX, 0);
  return r;
}

/*
 * Copies the frame and doubles it on the caller's thread, then hands both pictures to a worker
 * that picks free names and writes the PNGs. The caller's pixels are not read after take()
 * returns. busy_ links the two threads: take() sets it and the worker clears it.
 */
#include "platform/sdl_screenshot.h"

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "base/bitmap.h"

namespace platform {

SdlScreenshot::SdlScreenshot(std::filesystem::path dir) : dir_(std::move(dir)) {}

SdlScreenshot::~SdlScreenshot() {
  if (shot_.joinable()) shot_.join();
}

// The files are written on a thread of their own so the game never waits
// for them.
void SdlScreenshot::take(const std::uint32_t* pixels, int width, int height) {
  if (dir_.empty()) return;
  if (busy_) return;  // the last one is still being written
  // A finished thread stays joinable until joined, and assigning over a joinable one ends the
  // program. With busy_ clear, this hardly waits.
  if (shot_.joinable()) shot_.join();
  base::Bitmap one(width, height), two(width * 2, height * 2);
  if (one.empty() || two.empty()) return;
  SDL_Surface* s = one.surface();
  for (int y = 0; y < height; ++y) {
    // Row by row, since the surface's pitch may be wider than width * 4.
    std::memcpy(static_cast<std::uint8_t*>(s->pixels) + static_cast<std::size_t>(y) * s->pitch,
                pixels + static_cast<std::size_t>(y) * width, static_cast<std::size_t>(width) * 4);
  }
  one.touch();
  two.copy_rect({0, 0, width * 2, height * 2}, one, {0, 0, width, height});

  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
  // Set before the thread starts, or it could overwrite the worker's own clearing.
  busy_ = true;
  shot_ = std::thread(
      [this, dir = dir_, stamp = std::string(stamp), one = std::move(one), two = std::move(two)] {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        std::filesystem::path first, second;
        // Both names must be free: a second picture within one second gets "_1.png" and
        // "_1_2x.png".
        for (int n = 0; n < 100; ++n) {
          const std::string name = "seirei_" + stamp + (n ? "_" + std::to_string(n) : "");
          first = dir / (name + ".png");
          second = dir / (name + "_2x.png");
          if (!std::filesystem::exists(first, ec) && !std::filesystem::exists(second, ec)) break;
        }
        // Each picture appears whole or not at all; the pair goes together.
        const bool saved = one.save_png(first) && two.save_png(second);
        // Kept at once, as the calls below may change errno.
        const int why = errno;
        if (saved) {
          std::fprintf(stderr, "seirei: screenshot saved as %s (and %s)\n", first.c_str(),
                       second.filename().c_str());
        } else {
          std::filesystem::remove(first, ec);
          std::fprintf(stderr, "seirei: the screenshot could not be saved in %s (%s)\n",
                       dir.c_str(), std::strerror(why));
        }
        busy_ = false;
      });
}

}  // namespace platform

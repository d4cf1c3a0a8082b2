// The screenshot key's pictures: the frame on screen saved as PNG files,
// unscaled and at twice its size, on a thread of their own.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <thread>

namespace platform {

class SdlScreenshot {
 public:
  // Pictures go into `dir` (made when first needed); empty: none are taken.
  explicit SdlScreenshot(std::filesystem::path dir);
  ~SdlScreenshot();  // waits for the last one to be written
  SdlScreenshot(const SdlScreenshot&) = delete;
  SdlScreenshot& operator=(const SdlScreenshot&) = delete;

  // Saves `width` × `height` pixels (XRGB, `width` a row), named by the date
  // and time. Does nothing while the last one is still being written.
  void take(const std::uint32_t* pixels, int width, int height);

 private:
  std::filesystem::path dir_;
  std::thread shot_;  // the last screenshot's writer
  std::atomic<bool> busy_{false};
};

}  // namespace platform

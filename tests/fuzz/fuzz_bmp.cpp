// The picture loader on any bytes: a picture is loaded only when its header
// passed the check, and never larger than the largest side (the malloc limit
// of the run catches a header that makes SDL allocate what the file lacks).
// With Debian's libsdl2 source at hand, SDL's BMP decoder is built into this
// fuzzer with its coverage and sanitizers (CMakeLists.txt), so the run steers
// by what happens inside the decoder too.
#include "base/bitmap.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  base::Bitmap pic;
  const bool loaded = pic.load_bmp_bytes(bytes);
  if (loaded) {
    seirei::fuzz::check(base::bmp_acceptable(bytes), "only checked headers load");
    seirei::fuzz::check(pic.width() >= 1 && pic.width() <= base::max_bmp_side &&
                            pic.height() >= 1 && pic.height() <= base::max_bmp_side,
                        "size within the largest side");
    pic.pixel(pic.width() - 1, pic.height() - 1);
  } else {
    seirei::fuzz::check(pic.empty(), "a refused picture leaves the bitmap as it was");
  }
  return 0;
}

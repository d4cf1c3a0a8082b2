// The line reader on any bytes: each value it gives keeps its bounds, and an
// error names the file and line in a short text the error box can show.
#include <fuzzer/FuzzedDataProvider.h>

#include "core/game.h"
#include "core/tables.h"
#include "tests/fuzz/fuzz_check.h"

using namespace seirei;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  // The first bytes choose the reads (text, cut text, number), the rest is the file.
  const std::string ops = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<std::size_t>(1, 16));
  LineReader r(in.ConsumeRemainingBytesAsString(), "dat/t.dat");
  try {
    for (int step = 0; step < 100000 && !r.at_end(); ++step) {
      const auto op = static_cast<unsigned char>(ops[step % ops.size()]);
      if (op % 3 == 0) {
        fuzz::check(r.text().size() <= max_table_text_bytes, "text within its bound");
      } else if (op % 3 == 1) {
        const std::size_t n = op % 20;
        const std::string t = r.text_cut(n);
        fuzz::check(t.size() <= n && fuzz::whole_characters(t, t.size()), "cut text whole");
      } else {
        r.number();
      }
    }
  } catch (const GameFileError& e) {
    const std::string_view what = e.what();
    fuzz::check(what.starts_with("dat/t.dat line "), "error names file and line");
    fuzz::check(what.size() <= 120, "error short");
    fuzz::check(fuzz::readable_cp932(what), "error readable");
  }
  return 0;
}

// One table of dat/ (chosen by SEIREI_TABLE, its place in the loading order)
// read from any bytes: rows keep their bounds, errors are short and readable.
#include <memory>

#include "core/game.h"
#include "core/tables.h"
#include "tests/fuzz/fuzz_check.h"

using namespace seirei;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto tab = std::make_unique<Tables>();
  const TableFile& t = table_files[SEIREI_TABLE];
  const std::string shown = std::string("dat/") + t.file;
  LineReader r(std::string(reinterpret_cast<const char*>(data), size), shown);
  try {
    t.load(*tab, r);
  } catch (const GameFileError& e) {
    const std::string_view what = e.what();
    fuzz::check(what.starts_with(shown + " line "), "error names file and line");
    fuzz::check(what.size() <= 120, "error short");
    fuzz::check(fuzz::readable_cp932(what), "error readable");
  }
  for (const auto& m : tab->magic)
    fuzz::check(m.name.size() <= max_table_text_bytes && m.about.size() <= max_table_text_bytes,
                "magic texts bounded");
  for (const auto& it : tab->item)
    fuzz::check(it.name.size() <= max_table_text_bytes && it.about.size() <= max_table_text_bytes,
                "item texts bounded");
  return 0;
}

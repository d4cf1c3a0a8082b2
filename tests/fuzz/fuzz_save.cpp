// The save loader on any bytes: what loads saves back as 2185 CR LF lines
// within the largest save, and that file loads back into the same record.
#include "core/game.h"
#include "core/record_fields.h"
#include "core/save_file.h"
#include "tests/fuzz/fuzz_check.h"

using namespace seirei;

namespace {

int crlf_lines(const std::string& s) {
  int n = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') {
      fuzz::check(i + 1 < s.size() && s[i + 1] == '\n', "CR only before LF");
      ++n;
    } else if (s[i] == '\n') {
      fuzz::check(i > 0 && s[i - 1] == '\r', "LF only after CR");
    }
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tmy my;
  try {
    load_save_text(my, std::string(reinterpret_cast<const char*>(data), size));
  } catch (const GameFileError& e) {
    fuzz::check(std::string_view(e.what()).size() <= 120, "error short");
    fuzz::check(fuzz::readable_cp932(e.what()), "error readable");
    return 0;
  }
  for (const RecordField& f : record_fields) {
    const RecordRef at = f.at(my);
    if (auto* text = std::get_if<std::string*>(&at))
      fuzz::check((*text)->size() <= f.max_bytes, "text within its bound");
  }
  const std::string saved = save_text(my);
  fuzz::check(crlf_lines(saved) == save_file_lines, "2185 lines");
  fuzz::check(saved.ends_with("\r\n"), "last line ended");
  fuzz::check(saved.size() <= max_save_bytes, "within the largest save");
  tmy back;
  load_save_text(back, saved);  // a save the game wrote always loads
  fuzz::check(back == my, "same record");
  fuzz::check(save_text(back) == saved, "same file");
  return 0;
}

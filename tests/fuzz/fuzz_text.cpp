// CP932 <-> UTF-8 on any bytes: the output is valid UTF-8, a converted text
// converts back to itself, and a cut never splits a character.
#include <fuzzer/FuzzedDataProvider.h>

#include "core/game.h"
#include "core/tables.h"
#include "tests/fuzz/fuzz_check.h"

using namespace seirei;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::size_t cut = in.ConsumeIntegral<std::uint8_t>();
  const std::string bytes = in.ConsumeRemainingBytesAsString();

  // As CP932: decodes to valid UTF-8, whose CP932 form is stable from then on.
  const std::string utf8 = base::sjis_to_utf8(bytes);
  fuzz::check(fuzz::valid_utf8(utf8), "decoded text is valid UTF-8");
  const auto sjis = base::utf8_to_sjis(utf8);
  fuzz::check(sjis.has_value(), "every decoded character encodes back");
  fuzz::check(base::sjis_to_utf8(*sjis) == utf8, "round trip from CP932");

  // As UTF-8: what encodes decodes to a text that encodes to the same bytes.
  if (const auto encoded = base::utf8_to_sjis(bytes)) {
    const std::string decoded = base::sjis_to_utf8(*encoded);
    fuzz::check(fuzz::valid_utf8(decoded), "decoded text is valid UTF-8");
    fuzz::check(base::utf8_to_sjis(decoded) == encoded, "round trip from UTF-8");
  }

  // Cuts: at whole characters, and a text cut there decodes to a prefix.
  const std::size_t fit = base::sjis_fit(bytes, cut);
  fuzz::check(fit <= cut && fit <= bytes.size(), "cut within its bound");
  fuzz::check(fuzz::whole_characters(bytes, fit), "cut at a character boundary");
  if (sjis) {
    const std::string whole = base::sjis_to_utf8(*sjis);
    const std::size_t f = base::sjis_fit(*sjis, cut);
    fuzz::check(whole.starts_with(base::sjis_to_utf8(std::string_view(*sjis).substr(0, f))),
                "a cut text decodes to a prefix");
  }
  // An error's quote is short and always readable.
  const std::string q = quote_word(bytes);
  fuzz::check(q.size() <= 48 && fuzz::readable_cp932(q), "quote short and readable");
  return 0;
}

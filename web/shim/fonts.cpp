// What the web build has in place of fontconfig and SDL2_image. The faces
// are the IPA fonts the page's data file carries under /fonts; a family the
// game asks for that is not one of them gets the proportional Gothic, as
// fontconfig's "sans-serif:lang=ja" does on Debian.
#include <strings.h>

#include <cstring>
#include <string>

#include "SDL_image.h"
#include "fontconfig/fontconfig.h"

struct FcPattern {
  std::string family;
  std::string file;
};
struct FcCharSet {};

namespace {

struct Face {
  const char* family;
  const char* file;
};
constexpr Face faces[] = {
    {"IPAPGothic", "/fonts/ipagp.ttf"},
    {"IPAGothic", "/fonts/ipag.ttf"},
    {"IPAMincho", "/fonts/ipam.ttf"},
};
FcCharSet japanese;  // every face holds kana

}  // namespace

extern "C" {

FcPattern* FcNameParse(const FcChar8* name) {
  std::string family(reinterpret_cast<const char*>(name));
  family = family.substr(0, family.find(':'));
  return new FcPattern{family, {}};
}

FcBool FcConfigSubstitute(void*, FcPattern*, FcMatchKind) {
  return 1;
}

void FcDefaultSubstitute(FcPattern*) {}

FcPattern* FcFontMatch(void*, FcPattern* p, FcResult* result) {
  const Face* found = &faces[0];
  for (const Face& f : faces)
    if (strcasecmp(f.family, p->family.c_str()) == 0) found = &f;
  *result = FcResultMatch;
  return new FcPattern{found->family, found->file};
}

void FcPatternDestroy(FcPattern* p) {
  delete p;
}

FcResult FcPatternGetString(const FcPattern* p, const char* object, int n, FcChar8** s) {
  const std::string* value = std::strcmp(object, FC_FAMILY) == 0 ? &p->family
                             : std::strcmp(object, FC_FILE) == 0 ? &p->file
                                                                 : nullptr;
  if (!value || n != 0) return FcResultNoMatch;
  *s = reinterpret_cast<FcChar8*>(const_cast<char*>(value->c_str()));
  return FcResultMatch;
}

FcResult FcPatternGetCharSet(const FcPattern*, const char* object, int n, FcCharSet** c) {
  if (std::strcmp(object, FC_CHARSET) != 0 || n != 0) return FcResultNoMatch;
  *c = &japanese;
  return FcResultMatch;
}

FcBool FcCharSetHasChar(const FcCharSet*, unsigned int) {
  return 1;
}

int FcStrCmpIgnoreCase(const FcChar8* a, const FcChar8* b) {
  return strcasecmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b));
}

void FcFini() {}

// As the library does, the stream is closed on every path when asked to.
int IMG_SavePNG_RW(SDL_Surface*, SDL_RWops* dst, int freedst) {
  if (dst && freedst) SDL_RWclose(dst);
  SDL_SetError("no PNG writer in the web build");
  return -1;
}

}  // extern "C"

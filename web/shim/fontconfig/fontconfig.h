// The few font-matching calls the controls make, for the web build: there is
// no fontconfig in the browser, and the page's data file holds exactly the
// three faces the game draws with, at fixed paths (see fonts.cpp here).
#pragma once

typedef unsigned char FcChar8;
typedef struct FcPattern FcPattern;
typedef struct FcCharSet FcCharSet;
typedef int FcBool;
typedef enum { FcResultMatch, FcResultNoMatch } FcResult;
typedef enum { FcMatchPattern } FcMatchKind;

#define FC_FAMILY "family"
#define FC_FILE "file"
#define FC_CHARSET "charset"

#ifdef __cplusplus
extern "C" {
#endif
FcPattern* FcNameParse(const FcChar8* name);
FcBool FcConfigSubstitute(void* config, FcPattern* p, FcMatchKind kind);
void FcDefaultSubstitute(FcPattern* p);
FcPattern* FcFontMatch(void* config, FcPattern* p, FcResult* result);
void FcPatternDestroy(FcPattern* p);
FcResult FcPatternGetString(const FcPattern* p, const char* object, int n, FcChar8** s);
FcResult FcPatternGetCharSet(const FcPattern* p, const char* object, int n, FcCharSet** c);
FcBool FcCharSetHasChar(const FcCharSet* c, unsigned int ucs4);
int FcStrCmpIgnoreCase(const FcChar8* a, const FcChar8* b);
void FcFini(void);
#ifdef __cplusplus
}
#endif

// Language codes as the record holds them: ISO 639-2 three-letter codes.
// Containers store languages as ISO 639-2 codes (Matroska, MPEG-TS, MP4),
// ISO 639-1 two-letter codes, or BCP 47 tags (Matroska's LanguageBCP47,
// ASF's language list, subtitle file names); they are reduced here to one form.
#pragma once

#include "platform/util/qvTypes.h"

// The ISO 639-2 code of a language tag, lower case, in aOut: a three-letter
// code as it stands, a two-letter ISO 639-1 code by its bibliographic
// ISO 639-2 form ("de" gives "ger"); of a BCP 47 tag ("pt-BR") only the
// primary subtag counts. False, with aOut empty, for "und", for an empty or
// malformed tag, and for a two-letter code that ISO 639-1 does not define.
bool qvLanguage_ToISO639_2(const char* aTag, uint32 aLength, char (&aOut)[4]);

// True when aCode (aLength letters, any case) is a two-letter ISO 639-1 code
// or one of the three-letter ISO 639-2 codes (bibliographic or terminology)
// of those languages: a stricter test for names where any short word may
// stand, such as the parts of a file name.
bool qvLanguage_IsKnown(const char* aCode, uint32 aLength);

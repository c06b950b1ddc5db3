/*
 * Turns language tags into three-letter ISO 639-2 codes and tells whether a bare code is in the
 * table. Both entry points first pass their input through LowerLetters, which rejects anything but
 * ASCII letters and yields a terminated lower-case copy, the form the table is written in.
 * Conversion then branches on the length of the primary subtag: two letters go through FindPart1,
 * three are taken as they are. The table is constant and no state is kept between calls.
 */
#include "frame/qvLanguage.h"

#include <cstring>

namespace {

// Each array has room for the terminating zero, so the fields work with strcmp and a four-byte
// copy of a three-letter field brings its terminator along. The two three-letter forms differ in
// rows such as "cs", with "cze" and "ces".
struct LanguageRow {
    char mPart1[3];          // ISO 639-1
    char mBibliographic[4];  // ISO 639-2/B
    char mTerminology[4];    // ISO 639-2/T, the same as /B for most languages
};

// Every language ISO 639-1 names, in the order of its two-letter codes.
constexpr LanguageRow kLanguages[] = {
    {"aa", "aar", "aar"}, {"ab", "abk", "abk"}, {"ae", "ave", "ave"}, {"af", "afr", "afr"},
    {"ak", "aka", "aka"}, {"am", "amh", "amh"}, {"an", "arg", "arg"}, {"ar", "ara", "ara"},
    {"as", "asm", "asm"}, {"av", "ava", "ava"}, {"ay", "aym", "aym"}, {"az", "aze", "aze"},
    {"ba", "bak", "bak"}, {"be", "bel", "bel"}, {"bg", "bul", "bul"}, {"bh", "bih", "bih"},
    {"bi", "bis", "bis"}, {"bm", "bam", "bam"}, {"bn", "ben", "ben"}, {"bo", "tib", "bod"},
    {"br", "bre", "bre"}, {"bs", "bos", "bos"}, {"ca", "cat", "cat"}, {"ce", "che", "che"},
    {"ch", "cha", "cha"}, {"co", "cos", "cos"}, {"cr", "cre", "cre"}, {"cs", "cze", "ces"},
    {"cu", "chu", "chu"}, {"cv", "chv", "chv"}, {"cy", "wel", "cym"}, {"da", "dan", "dan"},
    {"de", "ger", "deu"}, {"dv", "div", "div"}, {"dz", "dzo", "dzo"}, {"ee", "ewe", "ewe"},
    {"el", "gre", "ell"}, {"en", "eng", "eng"}, {"eo", "epo", "epo"}, {"es", "spa", "spa"},
    {"et", "est", "est"}, {"eu", "baq", "eus"}, {"fa", "per", "fas"}, {"ff", "ful", "ful"},
    {"fi", "fin", "fin"}, {"fj", "fij", "fij"}, {"fo", "fao", "fao"}, {"fr", "fre", "fra"},
    {"fy", "fry", "fry"}, {"ga", "gle", "gle"}, {"gd", "gla", "gla"}, {"gl", "glg", "glg"},
    {"gn", "grn", "grn"}, {"gu", "guj", "guj"}, {"gv", "glv", "glv"}, {"ha", "hau", "hau"},
    {"he", "heb", "heb"}, {"hi", "hin", "hin"}, {"ho", "hmo", "hmo"}, {"hr", "hrv", "hrv"},
    {"ht", "hat", "hat"}, {"hu", "hun", "hun"}, {"hy", "arm", "hye"}, {"hz", "her", "her"},
    {"ia", "ina", "ina"}, {"id", "ind", "ind"}, {"ie", "ile", "ile"}, {"ig", "ibo", "ibo"},
    {"ii", "iii", "iii"}, {"ik", "ipk", "ipk"}, {"io", "ido", "ido"}, {"is", "ice", "isl"},
    {"it", "ita", "ita"}, {"iu", "iku", "iku"}, {"ja", "jpn", "jpn"}, {"jv", "jav", "jav"},
    {"ka", "geo", "kat"}, {"kg", "kon", "kon"}, {"ki", "kik", "kik"}, {"kj", "kua", "kua"},
    {"kk", "kaz", "kaz"}, {"kl", "kal", "kal"}, {"km", "khm", "khm"}, {"kn", "kan", "kan"},
    {"ko", "kor", "kor"}, {"kr", "kau", "kau"}, {"ks", "kas", "kas"}, {"ku", "kur", "kur"},
    {"kv", "kom", "kom"}, {"kw", "cor", "cor"}, {"ky", "kir", "kir"}, {"la", "lat", "lat"},
    {"lb", "ltz", "ltz"}, {"lg", "lug", "lug"}, {"li", "lim", "lim"}, {"ln", "lin", "lin"},
    {"lo", "lao", "lao"}, {"lt", "lit", "lit"}, {"lu", "lub", "lub"}, {"lv", "lav", "lav"},
    {"mg", "mlg", "mlg"}, {"mh", "mah", "mah"}, {"mi", "mao", "mri"}, {"mk", "mac", "mkd"},
    {"ml", "mal", "mal"}, {"mn", "mon", "mon"}, {"mr", "mar", "mar"}, {"ms", "may", "msa"},
    {"mt", "mlt", "mlt"}, {"my", "bur", "mya"}, {"na", "nau", "nau"}, {"nb", "nob", "nob"},
    {"nd", "nde", "nde"}, {"ne", "nep", "nep"}, {"ng", "ndo", "ndo"}, {"nl", "dut", "nld"},
    {"nn", "nno", "nno"}, {"no", "nor", "nor"}, {"nr", "nbl", "nbl"}, {"nv", "nav", "nav"},
    {"ny", "nya", "nya"}, {"oc", "oci", "oci"}, {"oj", "oji", "oji"}, {"om", "orm", "orm"},
    {"or", "ori", "ori"}, {"os", "oss", "oss"}, {"pa", "pan", "pan"}, {"pi", "pli", "pli"},
    {"pl", "pol", "pol"}, {"ps", "pus", "pus"}, {"pt", "por", "por"}, {"qu", "que", "que"},
    {"rm", "roh", "roh"}, {"rn", "run", "run"}, {"ro", "rum", "ron"}, {"ru", "rus", "rus"},
    {"rw", "kin", "kin"}, {"sa", "san", "san"}, {"sc", "srd", "srd"}, {"sd", "snd", "snd"},
    {"se", "sme", "sme"}, {"sg", "sag", "sag"}, {"si", "sin", "sin"}, {"sk", "slo", "slk"},
    {"sl", "slv", "slv"}, {"sm", "smo", "smo"}, {"sn", "sna", "sna"}, {"so", "som", "som"},
    {"sq", "alb", "sqi"}, {"sr", "srp", "srp"}, {"ss", "ssw", "ssw"}, {"st", "sot", "sot"},
    {"su", "sun", "sun"}, {"sv", "swe", "swe"}, {"sw", "swa", "swa"}, {"ta", "tam", "tam"},
    {"te", "tel", "tel"}, {"tg", "tgk", "tgk"}, {"th", "tha", "tha"}, {"ti", "tir", "tir"},
    {"tk", "tuk", "tuk"}, {"tl", "tgl", "tgl"}, {"tn", "tsn", "tsn"}, {"to", "ton", "ton"},
    {"tr", "tur", "tur"}, {"ts", "tso", "tso"}, {"tt", "tat", "tat"}, {"tw", "twi", "twi"},
    {"ty", "tah", "tah"}, {"ug", "uig", "uig"}, {"uk", "ukr", "ukr"}, {"ur", "urd", "urd"},
    {"uz", "uzb", "uzb"}, {"ve", "ven", "ven"}, {"vi", "vie", "vie"}, {"vo", "vol", "vol"},
    {"wa", "wln", "wln"}, {"wo", "wol", "wol"}, {"xh", "xho", "xho"}, {"yi", "yid", "yid"},
    {"yo", "yor", "yor"}, {"za", "zha", "zha"}, {"zh", "chi", "zho"}, {"zu", "zul", "zul"},
};

// Also sizes the buffer in qvLanguage_ToISO639_2, which adds one byte for the terminator.
constexpr uint32 kBcp47MaxPrimary = 8;

// Works on ASCII alone and ignores the locale, unlike tolower; any other character comes back
// unchanged.
char Lower(char aChar) {
    return aChar >= 'A' && aChar <= 'Z' ? static_cast<char>(aChar - 'A' + 'a') : aChar;
}

// Folding first leaves one range to test. Bytes above 0x7F fail it whether char is signed or not.
bool IsLetter(char aChar) {
    char lower = Lower(aChar);
    return lower >= 'a' && lower <= 'z';
}

// The letters of aCode in lower case; false when one is not an ASCII letter.
bool LowerLetters(const char* aCode, uint32 aLength, char* aOut) {
    // aOut must have room for aLength + 1 characters. After a failure it may hold some letters and
    // no terminator, so callers must not read it then. A zero byte within aLength is not a letter
    // and fails too.
    for (uint32 i = 0; i < aLength; ++i) {
        if (!IsLetter(aCode[i])) return false;
        aOut[i] = Lower(aCode[i]);
    }
    aOut[aLength] = '\0';
    return true;
}

// aCode must be in lower case already, as the comparison is exact. The scan does not depend on the
// order of the rows, and the returned pointer stays valid, since the table has static storage.
const LanguageRow* FindPart1(const char* aCode) {
    for (const LanguageRow& row : kLanguages) {
        if (std::strcmp(row.mPart1, aCode) == 0) return &row;
    }
    return nullptr;
}

}  // namespace

// Gives the bibliographic form for two-letter codes: "de-AT" has the primary subtag "de" and
// becomes "ger". Three-letter codes are only lowered, so "DEU" stays "deu" and is not changed to
// "ger". False leaves aOut an empty string, since it is cleared before the first check and written
// only just before success.
bool qvLanguage_ToISO639_2(const char* aTag, uint32 aLength, char (&aOut)[4]) {
    std::memset(aOut, 0, sizeof aOut);
    if (!aTag) return false;
    // A BCP 47 tag's primary language subtag runs to the first '-' (RFC 5646 2.1).
    uint32 primary = 0;
    // Stops at aLength or at a zero byte, whichever comes first, so aTag need not be terminated.
    // An underscore ends the subtag as well, which lets "en_US" give "eng".
    while (primary < aLength && aTag[primary] && aTag[primary] != '-' && aTag[primary] != '_')
        ++primary;
    // Must come before LowerLetters, which does not know the size of code: eight letters and the
    // terminator fill it exactly.
    if (primary > kBcp47MaxPrimary) return false;
    char code[kBcp47MaxPrimary + 1];
    if (!LowerLetters(aTag, primary, code)) return false;
    if (primary == 3) {
        // "und" is the ISO 639-2 code for an undetermined language, so it is reported as no
        // language.
        if (std::strcmp(code, "und") == 0) return false;
        // Not looked up in the table, so a language without a two-letter code, such as "fil",
        // passes too.
        std::memcpy(aOut, code, 4);
        return true;
    }
    // An empty subtag also ends here, because LowerLetters accepts zero letters.
    if (primary != 2) return false;
    const LanguageRow* row = FindPart1(code);
    if (!row) return false;
    std::memcpy(aOut, row->mBibliographic, 4);
    return true;
}

// Takes a bare code, not a tag: "en" is known, while "en-US" fails on its length.
bool qvLanguage_IsKnown(const char* aCode, uint32 aLength) {
    char code[4];
    // The length test has to precede LowerLetters, since code holds three letters and a terminator
    // at most.
    if (!aCode || aLength < 2 || aLength > 3 || !LowerLetters(aCode, aLength, code)) return false;
    for (const LanguageRow& row : kLanguages) {
        // A three-letter code may match either form, so both "ger" and "deu" are known. Unlike the
        // conversion above, a code without a row, such as "fil", is not.
        if (std::strcmp(aLength == 2 ? row.mPart1 : row.mBibliographic, code) == 0) return true;
        if (aLength == 3 && std::strcmp(row.mTerminology, code) == 0) return true;
    }
    return false;
}

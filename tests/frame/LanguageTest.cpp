/*
 * Checks how a language tag is reduced to a three-letter code and which codes count as known, by
 * running tables of tags, each passed with its length, through both lookups.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "frame/qvLanguage.h"

TEST(LanguageTest, TagsReduceToISO639_2) {
    struct Case {
        const char* mTag;
        const char* mCode;  // nullptr: no language
    };
    // A two-letter code is translated ("de" gives "ger"), but a three-letter one keeps its
    // spelling and is at most lower-cased: "FRE" gives "fre", while "fra" stays "fra".
    const Case cases[] = {
        {"eng", "eng"},     {"FRE", "fre"},   {"fra", "fra"},   {"de", "ger"},
        {"zh-Hant", "chi"}, {"pt_BR", "por"}, {"sq", "alb"},    {"zu", "zul"},
        {"aa", "aar"},      {"und", nullptr}, {"", nullptr},    {"e", nullptr},
        {"qq", nullptr},    {"en1", nullptr}, {"-en", nullptr}, {"abcdefghi", nullptr},
        {"tlh", "tlh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mTag);
        // Filled without a terminator, so the string compare below works only if the call writes
        // one itself, on failure too.
        char code[4] = {'x', 'x', 'x', 'x'};
        bool found = qvLanguage_ToISO639_2(c.mTag, static_cast<uint32>(std::strlen(c.mTag)), code);
        EXPECT_EQ(found, c.mCode != nullptr);
        EXPECT_STREQ(code, c.mCode ? c.mCode : "");
    }
    char code[4];
    EXPECT_FALSE(qvLanguage_ToISO639_2(nullptr, 3, code));
    // The length bounds the tag: "en" of "english".
    EXPECT_TRUE(qvLanguage_ToISO639_2("english", 2, code));
    EXPECT_STREQ(code, "eng");
}

TEST(LanguageTest, KnownCodesOnly) {
    for (const char* known : {"en", "EN", "eng", "ger", "deu", "zho", "chi", "zu"})
        EXPECT_TRUE(qvLanguage_IsKnown(known, static_cast<uint32>(std::strlen(known)))) << known;
    for (const char* unknown : {"", "e", "qq", "sdh", "cc", "forced", "xyz", "e1"})
        EXPECT_FALSE(qvLanguage_IsKnown(unknown, static_cast<uint32>(std::strlen(unknown))))
            << unknown;
}

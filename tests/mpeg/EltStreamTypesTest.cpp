/*
 * Checks the tables that lead from a stream type number or a registration identifier to the
 * function that makes the matching elementary stream parser. The tests look up a row, let MadeBy
 * create a parser from it and compare the name that parser reports. A row can exist while its
 * parser is not linked into the program; the tables accept an empty name for that, and the video
 * parsers are then checked again without this allowance.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "mpeg/qvEltStreamTypes.h"

namespace {

// The name of the parser a row makes, "" when its parser is not linked in.
std::string MadeBy(qvEltStreamCreate aCreate) {
    // Declared before the parser so that it is destroyed after it: the parser holds a pointer to
    // it, as the check of GetEltStreamInfo shows.
    qvElementaryStreamInfo info("TS", 0x100);
    std::unique_ptr<qvElementaryStreamParser> parser(qvEltStreamTypes_Create(aCreate, &info));
    // A null create function must give a null parser.
    if (!aCreate) {
        EXPECT_EQ(parser, nullptr);
        return "";
    }
    EXPECT_NE(parser, nullptr);
    EXPECT_EQ(parser->GetEltStreamInfo(), &info);
    return parser ? parser->GetName() : "";
}

TEST(EltStreamTypes, TransportStreamTypes) {
    struct Case {
        uint32 mType;
        const char* mParser;  // expected once linked; NULL: no row
        bool mfATSC;
    } cases[] = {
        {0x01, "MPEG-Video", false}, {0x02, "MPEG-Video", false},  {0x1B, "AVC", false},
        {0x03, "MPEGAudio", false},  {0x04, "MPEGAudio", false},   {0x0F, "AAC/ADTS", false},
        {0x11, "AAC/LATM", false},   {0x80, "PCM-MPEG-TS", false}, {0x83, "PCM-MPEG-TS", false},
        {0x81, "AC3", true},         {0x87, "AC3", true},          {0x85, "DTS", true},
        {0x00, nullptr, false},      {0x24, "HEVC", false},        {0x1FF, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mType);
        const qvTSStreamTypeEntry* row = qvEltStreamTypes_FindTS(c.mType);
        // Checks both ways: a listed type must have a row, and 0x00 and 0x1FF must have none. It
        // has to stop the test, because the row is read below.
        ASSERT_EQ(row != nullptr, c.mParser != nullptr);
        if (!row) continue;
        EXPECT_EQ(row->mfATSCHint, c.mfATSC);
        std::string made = MadeBy(row->mCreate);
        // An empty name means the parser is not linked in, so there is nothing to compare.
        if (!made.empty()) {
            EXPECT_EQ(made, c.mParser);
        }
    }
    // The video parsers are always there.
    EXPECT_EQ(MadeBy(qvEltStreamTypes_FindTS(0x02)->mCreate), "MPEG-Video");
    EXPECT_EQ(MadeBy(qvEltStreamTypes_FindTS(0x1B)->mCreate), "AVC");
    EXPECT_EQ(MadeBy(qvEltStreamTypes_FindTS(0x24)->mCreate), "HEVC");
    // PES private data is the transport parser's to resolve; the row exists.
    EXPECT_NE(qvEltStreamTypes_FindTS(0x06), nullptr);
}

// Most rows cover a range of numbers, so the cases take the first and last of each, such as 0xE0
// and 0xEF, and numbers just outside, such as 0xF0 and 0xBDB0. Types above 0xFF carry 0xBD in the
// high byte and a second number in the low one.
TEST(EltStreamTypes, ProgramStreamTypes) {
    struct Case {
        uint32 mType;
        const char* mParser;
    } cases[] = {
        {0xE0, "MPEG-Video"},    {0xEF, "MPEG-Video"},    {0xC0, "MPEGAudio"}, {0xDF, "MPEGAudio"},
        {0xBD80, "AC3"},         {0xBD87, "AC3"},         {0xBD88, "DTS"},     {0xBD9F, "DTS"},
        {0xBDA0, "PCM-MPEG-PS"}, {0xBDAF, "PCM-MPEG-PS"}, {0xBDC0, "AC3"},     {0xBDCF, "AC3"},
        {0xF0, nullptr},         {0xBDB0, nullptr},       {0xBD20, nullptr},   {0xBE, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mType);
        const qvPSStreamTypeEntry* row = qvEltStreamTypes_FindPS(c.mType);
        ASSERT_EQ(row != nullptr, c.mParser != nullptr);
        if (!row) continue;
        std::string made = MadeBy(row->mCreate);
        if (!made.empty()) {
            EXPECT_EQ(made, c.mParser);
        }
    }
    EXPECT_EQ(MadeBy(qvEltStreamTypes_FindPS(0xE3)->mCreate), "MPEG-Video");
}

// An identifier is four characters with the first in the highest byte, so 0x48444D56 starts with
// 0x48, "H". An unknown one gives a null create function.
TEST(EltStreamTypes, RegistrationIdentifiers) {
    EXPECT_EQ(qvEltStreamTypes_ForRegistration(0x48444D56), nullptr);  // "HDMV"
    EXPECT_EQ(qvEltStreamTypes_ForRegistration(0), nullptr);
    for (uint32 id : {0x41432D33u, 0x44545331u, 0x44545332u, 0x44545333u, 0x44545348u}) {
        SCOPED_TRACE(id);
        std::string made = MadeBy(qvEltStreamTypes_ForRegistration(id));
        if (!made.empty()) {
            EXPECT_EQ(made, id == 0x41432D33u ? "AC3" : "DTS");
        }
    }
    EXPECT_EQ(MadeBy(qvEltStreamTypes_ForRegistration(0x48455643u)), "HEVC");
}

// Every linked parser once, under its own name, each making a parser with
// that name (the fuzz target feeds every row).
TEST(EltStreamTypes, RegistryListsEveryLinkedParser) {
    size_t count = 0;
    const qvEltStreamParserEntry* entries = qvEltStreamRegistry_Entries(&count);
    std::set<std::string> names;
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(entries[i].mName);
        // Has to be checked first: for a null function MadeBy returns an empty name, which would
        // hide the cause of the mismatch below.
        ASSERT_NE(entries[i].mCreate, nullptr);
        // insert reports false in second when the name is already in the set, which is how a
        // parser registered twice is caught.
        EXPECT_TRUE(names.insert(entries[i].mName).second);
        EXPECT_EQ(MadeBy(entries[i].mCreate), entries[i].mName);
    }
    for (const char* name : {"Null", "MPEG-Video", "AVC", "HEVC"})
        EXPECT_EQ(names.count(name), 1u) << name;
}

}  // namespace

// The registry's routing: a file whose head carries a parser's own signature
// goes to that parser whatever its name, and when that parser refuses it the
// file is not recognised (no frame-sync parser finds chance frames in it); a
// head that shows a system stream's sync is offered to no raw-video or
// frame-sync parser. The extension only orders parsers that could each take
// the file.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/streams/qvMemoryMediaStream.h"
#include "registry/qvParserRegistry.h"
#include "tests/support/BoxBuilder.h"
#include "tests/support/FixtureTable.h"
#include "tests/support/ParseHelpers.h"
#include "tests/support/RecordText.h"
#include "tests/support/RiffBuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Outcome {
    std::string mType;
    std::string mRecord;
};

Outcome Route(const Bytes& aBytes, const std::string& aName) {
    qvMemoryMediaStream stream(aBytes.data(), aBytes.size());
    qvPropertyList properties;
    qvParseRequest request;
    request.mPath = aName.c_str();
    request.mProperties = &properties;
    qvParseResult result = qvParserRegistry_Parse(stream, request);
    std::unique_ptr<qvMediaInfo> info(result.mInfo);
    return {result.mType.CStr(), RecordText(info.get())};
}

Bytes Cat(const Bytes& aHead, const Bytes& aTail) {
    Bytes out = aHead;
    out.insert(out.end(), aTail.begin(), aTail.end());
    return out;
}

// Heads of strong formats whose parsers refuse what follows them.
struct BrokenHead {
    const char* mName;
    Bytes mHead;
};

std::vector<BrokenHead> BrokenHeads() {
    const uint8_t asfHeaderGuid[] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                     0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
    Bytes asf(asfHeaderGuid, asfHeaderGuid + sizeof asfHeaderGuid);
    asf.resize(30, 0xFF);  // a header object larger than any file
    return {
        {"MP4 without moov", box::Ftyp("isom")},
        {"RIFF of a form no parser claims",
         RiffBuilder("ZZZZ").Chunk("data", Bytes(40, 0)).Build()},
        {"FLAC without STREAMINFO", {'f', 'L', 'a', 'C', 0x84, 0, 0, 0}},
        {"Ogg page of nothing", {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"ASF header of size 0", asf},
    };
}

// Frames the frame-sync parsers take on their own, behind a broken head.
TEST(Routing, ABrokenFileOfAStrongFormatIsNotRecognised) {
    const char* const framesFrom[] = {"ac3/ff_20_48000.ac3", "ac3/ff_51_48000.ec3",
                                      "mpega/ff_48k_stereo.mp2", "aac/ff_lc_stereo_44100.aac"};
    for (const char* name : framesFrom) {
        Bytes frames = ReadDataFile(name);
        ASSERT_FALSE(frames.empty()) << name;
        ASSERT_NE(Route(frames, "frames.bin").mType, "") << name;
        for (const BrokenHead& head : BrokenHeads()) {
            SCOPED_TRACE(std::string(head.mName) + " before " + name);
            for (const char* as : {"file.bin", "file.ac3", "file.mp3", "file.aac", "file.mp2"})
                EXPECT_EQ(Route(Cat(head.mHead, frames), as).mType, "") << as;
        }
    }
}

TEST(Routing, AWaveFileGoesToTheWaveParserWhateverItsName) {
    Bytes wave = ReadDataFile("wav/pcm16_stereo_44100.wav");
    ASSERT_FALSE(wave.empty());
    for (const char* as : {"a.wav", "a.avi", "a.divx", "a.bin"}) {
        SCOPED_TRACE(as);
        Outcome outcome = Route(wave, as);
        EXPECT_EQ(outcome.mType, "WAV");
        EXPECT_EQ(outcome.mRecord.find("dl:4=WAVE;"), std::string::npos);
    }
}

// One extension of each family: the name a file could wrongly carry.
std::vector<std::string> FamilyNames() {
    return {"x.wav", "x.mp3", "x.jpg", "x.png",   "x.gif", "x.bmp", "x.tif", "x.mp4",
            "x.mkv", "x.avi", "x.ogg", "x.flac",  "x.wma", "x.mp2", "x.aac", "x.ac3",
            "x.m2v", "x.ts",  "x.mpg", "x.dtshd", "x.exe", "x.zip", "x.bin"};
}

// MPEG audio is read by two parsers, each taking every layer and naming it
// by its layer: Layer I and II files under any name but their own reach the
// MP3 parser first (its row comes first), Layer III files named .mp2 the raw
// MPEG audio parser, and the two records differ in their form ("MP2" against
// "MPEG1-L2", the MP3 parser's walk duration). Left out: both are the record
// of the file's layer.
bool NamedByLayerOnly(const Fixture& aFixture, const std::string& aName) {
    const std::string folder = FolderOf(aFixture);
    return (folder == "mpega" && aName != "x.mp2") || (folder == "mp3" && aName == "x.mp2");
}

class RoutingOf : public ::testing::TestWithParam<std::string> {};

TEST_P(RoutingOf, EveryFixtureGivesTheSameRecordUnderEveryFamilysName) {
    for (const Fixture& fixture : AllFixtures()) {
        if (FolderOf(fixture) != GetParam()) continue;
        const std::string own = std::filesystem::path(fixture.mPath).filename().string();
        Outcome reference = Route(fixture.mBytes, own);
        for (const std::string& name : FamilyNames()) {
            if (NamedByLayerOnly(fixture, name)) continue;
            SCOPED_TRACE(fixture.mPath + " as " + name);
            Outcome renamed = Route(fixture.mBytes, name);
            EXPECT_EQ(renamed.mType, reference.mType);
            EXPECT_EQ(renamed.mRecord, reference.mRecord);
        }
    }
}

// Program and transport streams carry video and audio headers in their
// payload: no raw-video or frame-sync parser takes them under its own name.
TEST(Routing, SystemStreamsGoToNoRawStreamParser) {
    const std::set<std::string> rawParsers = {"MPEGV", "MPEGA", "MP3", "AAC", "AC3"};
    size_t seen = 0;
    for (const Fixture& fixture : AllFixtures()) {
        const std::string folder = FolderOf(fixture);
        if (folder != "ts" && folder != "mpegps" && fixture.mPath.find(".ts") == std::string::npos)
            continue;
        ++seen;
        for (const char* name : {"x.m2v", "x.mp2", "x.ac3", "x.mp3", "x.aac"}) {
            SCOPED_TRACE(fixture.mPath + " as " + name);
            EXPECT_EQ(rawParsers.count(Route(fixture.mBytes, name).mType), 0u);
        }
    }
    EXPECT_GT(seen, 10u);
}

// Files that two parsers each take alone: under a name that favours neither,
// the higher-ranked one (the lower rank) gives the record.
TEST(Routing, AFileTwoParsersTakeGoesToTheHigherRanked) {
    struct Case {
        const char* mFixture;
        const char* mWinner;
        const char* mLoser;
    };
    const Case cases[] = {
        {"image/exif.jpg", "JPEG", "JPS"},
        {"image/exif.jpg", "JPEG", "MPO"},
        {"wav/pcm16_stereo_44100.wav", "WAV", "RIFF"},
        {"mpega/ff_48k_stereo.mp2", "MP3", "MPEGA"},
        {"mp3/vbr_xing.mp3", "MP3", "MPEGA"},
        {"mp4/gst_mp3.mp4", "MPG4", "MP3"},
        {"mpegps/ff_vob_mpeg2_mp2_pal.mpg", "MPEGPS", "MPEGV"},
        {"mpegps/ff_ntsc_vcd.mpg", "MPEGPS", "MP3"},
        {"ts/mpeg2_sd_mp2.ts", "MPEGTS", "MPEGV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mFixture) + ": " + c.mWinner + " over " + c.mLoser);
        Bytes bytes = ReadDataFile(c.mFixture);
        ASSERT_FALSE(bytes.empty());
        const qvParserEntry* winner = qvParserRegistry_Find(c.mWinner);
        const qvParserEntry* loser = qvParserRegistry_Find(c.mLoser);
        ASSERT_TRUE(winner && loser);
        for (const qvParserEntry* entry : {winner, loser}) {
            qvPropertyList properties;
            std::unique_ptr<qvMediaParser> parser(entry->mCreate(&properties));
            ASSERT_TRUE(parser);
            EXPECT_TRUE(ParseBytes(*parser, bytes)) << entry->mType << " alone refuses it";
        }
        EXPECT_LT(winner->mRank, loser->mRank);
        EXPECT_EQ(Route(bytes, "file.bin").mType, c.mWinner);
    }
}

std::vector<std::string> Folders() {
    std::set<std::string> folders;
    for (const Fixture& fixture : AllFixtures()) folders.insert(FolderOf(fixture));
    return std::vector<std::string>(folders.begin(), folders.end());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RoutingOf, ::testing::ValuesIn(Folders()),
                         [](const ::testing::TestParamInfo<std::string>& aInfo) {
                             return aInfo.param;
                         });

}  // namespace

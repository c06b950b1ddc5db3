/*
 * Feeds H.264 byte streams in Annex B form to the elementary stream parser and checks its status
 * and the record it leaves. Streams are put together from start codes, real SPSs loaded from a
 * fixture and filler bytes, then handed over in one packet or in two. One test compares the result
 * with what the SPS decoder gives for the same SPS on its own, at each possible split; the other
 * goes through start codes, header bytes and SPSs that must be passed over.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "frame/qvInfoKeys.h"
#include "tests/support/ParseHelpers.h"
#include "video/avc/AVCEltStreamParser.h"
#include "video/avc/qvAVC_SPS.h"

namespace {

// The real SPSs of tests/data/avc/sps.txt with ffprobe's width, height and level.
struct RealSps {
    std::string mName;
    std::vector<uint8_t> mNal;  // header byte and escaped payload
    uint32_t mWidth = 0, mHeight = 0, mLevel = 0;
};

// Finds "|key=" in a line and reads the decimal number after it; a missing key gives 0. The
// leading bar keeps a key from matching the end of a longer one, and the + 2 steps over the bar
// and the equals sign.
uint32_t Field(const std::string& aLine, const std::string& aKey) {
    size_t at = aLine.find("|" + aKey + "=");
    return at == std::string::npos
               ? 0
               : static_cast<uint32_t>(std::stoul(aLine.substr(at + aKey.size() + 2)));
}

// A line that does not start with a space opens a new entry with its name; the indented "sps" and
// "ffprobe" lines after it fill in that last entry. Indented lines before the first name are
// ignored, and an unreadable file gives an empty list, which the tests check for.
std::vector<RealSps> LoadSps() {
    std::ifstream in(DataPath("avc/sps.txt"));
    std::vector<RealSps> all;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] != ' ') {
            all.push_back({line, {}});
        } else if (line.rfind("  sps ", 0) == 0 && !all.empty()) {
            std::string hex = line.substr(6);
            // Takes two hex digits at a time. The i + 1 bound leaves out a single digit at the
            // end.
            for (size_t i = 0; i + 1 < hex.size(); i += 2)
                all.back().mNal.push_back(
                    static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
        } else if (line.rfind("  ffprobe ", 0) == 0 && !all.empty()) {
            all.back().mWidth = Field(line, "width");
            all.back().mHeight = Field(line, "height");
            all.back().mLevel = Field(line, "level");
        }
    }
    return all;
}

const std::vector<uint8_t> kStart4 = {0, 0, 0, 1};
// A picture parameter set: the low five bits of 0x68 are NAL unit type 8.
const std::vector<uint8_t> kPps = {0x68, 0xEB, 0xE3, 0xCB, 0x22, 0xC0};

std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> aParts) {
    std::vector<uint8_t> out;
    for (const std::vector<uint8_t>& p : aParts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// An access unit's start as an encoder writes it: delimiter, SPS, PPS, then
// slice bytes enough for the 100 bytes the parser takes.
std::vector<uint8_t> AnnexB(const std::vector<uint8_t>& aSpsNal) {
    // 0x09 is a delimiter (type 9) and 0x65 a slice header byte (type 5). The SPS is followed by
    // well over 100 bytes, so the parser has enough to decode it even when the SPS is short.
    return Cat({kStart4,
                {0x09, 0xF0},
                kStart4,
                aSpsNal,
                kStart4,
                kPps,
                kStart4,
                std::vector<uint8_t>(120, 0x65)});
}

struct Outcome {
    // 1 while the parser wants more data, 0 once it has its record.
    int mStatus;
    std::unique_ptr<qvMediaInfo> mRecord;
};

// Runs one parser over aBytes, split in two at aCut. A cut of 0, or one at or past the end, gives
// a single packet.
Outcome Feed(const std::vector<uint8_t>& aBytes, size_t aCut = 0) {
    // Declared before the parser, which is given its address, so that it is destroyed after it.
    qvElementaryStreamInfo info("TS", 0x100);
    AVCEltStreamParser parser(&info, new qvMediaInfo());
    int status = parser.Open();
    std::vector<std::vector<uint8_t>> packets;
    if (aCut && aCut < aBytes.size()) {
        packets.emplace_back(aBytes.begin(), aBytes.begin() + aCut);
        packets.emplace_back(aBytes.begin() + aCut, aBytes.end());
    } else {
        packets.push_back(aBytes);
    }
    for (const std::vector<uint8_t>& p : packets) {
        // Nothing more is fed once the parser has finished, so the status returned is that of the
        // last packet it took.
        if (status != 1) break;
        status = parser.AddPacket(p.data(), static_cast<uint32>(p.size()), false);
    }
    // The members are set in order: the status is kept first, then Close ends the parser and its
    // record passes to the unique_ptr.
    return {status, std::unique_ptr<qvMediaInfo>(parser.Close())};
}

// What the SPS decoder writes for the SPS alone.
std::unique_ptr<qvMediaInfo> Direct(const std::vector<uint8_t>& aSpsNal) {
    std::unique_ptr<qvMediaInfo> info(new qvMediaInfo());
    // The decoder takes the payload without the NAL header byte, hence the + 1 and the size less
    // one.
    EXPECT_TRUE(qvAVC_GetSpsInfo(info.get(), aSpsNal.data() + 1,
                                 static_cast<uint32>(aSpsNal.size() - 1), false));
    return info;
}

// Keys and values must agree in order as well as in content. The ASSERT leaves only this function,
// and it is there so that the loop cannot run past the shorter list.
void ExpectSameRecord(const qvMediaInfo& aGot, const qvMediaInfo& aWant) {
    std::vector<qvMediaInfo::Entry> got = aGot.GetEntries(), want = aWant.GetEntries();
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_STREQ(got[i].mKey, want[i].mKey);
        EXPECT_EQ(got[i].mUInt32, want[i].mUInt32) << got[i].mKey;
        EXPECT_EQ(got[i].mFloat, want[i].mFloat) << got[i].mKey;
    }
}

TEST(AVCEltStream, RealSpsInAnAnnexBStreamSplitAnywhere) {
    std::vector<RealSps> all = LoadSps();
    // Without this an absent fixture would let the loop below pass with nothing checked.
    ASSERT_GE(all.size(), 10u);
    for (const RealSps& sps : all) {
        std::vector<uint8_t> stream = AnnexB(sps.mNal);
        std::unique_ptr<qvMediaInfo> want = Direct(sps.mNal);
        // Cut 0 is the unsplit stream. The others fall inside start codes, on the header byte and
        // within the SPS, so the parser must carry its state from one packet to the next.
        for (size_t cut = 0; cut < stream.size(); ++cut) {
            SCOPED_TRACE(::testing::Message() << sps.mName << ", cut at " << cut);
            Outcome out = Feed(stream, cut);
            ASSERT_EQ(out.mStatus, 0);
            ASSERT_NE(out.mRecord, nullptr);
            EXPECT_EQ(out.mRecord->GetUInt32(kqvInfo_Width, 0), sps.mWidth);
            EXPECT_EQ(out.mRecord->GetUInt32(kqvInfo_Height, 0), sps.mHeight);
            EXPECT_EQ(out.mRecord->GetUInt32(kqvInfo_VideoLevel, 0), sps.mLevel);
            EXPECT_EQ(out.mRecord->GetCString(kqvInfo_VideoCodec), "AVC1");
            // Cut where the next start code begins: exactly the SPS's bytes.
            ExpectSameRecord(*out.mRecord, *want);
        }
    }
}

TEST(AVCEltStream, StartCodesAndNALHeaders) {
    std::vector<RealSps> all = LoadSps();
    ASSERT_FALSE(all.empty());
    const std::vector<uint8_t>& sps = all[0].mNal;  // 320x240
    // The SPS without its header byte, so that cases can put a different one in front of the same
    // payload.
    std::vector<uint8_t> body(sps.begin() + 1, sps.end());
    std::vector<uint8_t> tail(120, 0x65);
    // Each stream goes in as one packet. In the case with an SPS past the 100 bytes, the second
    // start code and 96 filler bytes make exactly the 100 taken for the empty SPS, so the search
    // resumes right at the next start code.
    struct Case {
        const char* mName;
        std::vector<uint8_t> mBytes;
        int mStatus;
        uint32_t mWidth;  // 0: nothing decoded
    } cases[] = {
        {"four-byte start code", Cat({kStart4, sps, kStart4, tail}), 0, 320},
        {"three-byte start code after a non-zero byte", Cat({{0x05, 0, 0, 1}, sps, tail}), 1, 0},
        {"three-byte start code, then a four-byte one",
         Cat({{0x05, 0, 0, 1}, sps, kStart4, sps, kStart4, tail}), 0, 320},
        {"nal_ref_idc 0 is not an SPS", Cat({kStart4, {0x07}, body, tail}), 1, 0},
        {"forbidden bit set is not an SPS", Cat({kStart4, {0xE7}, body, tail}), 1, 0},
        {"a rejected header, then an SPS",
         Cat({kStart4, {0x07}, body, kStart4, sps, kStart4, tail}), 0, 320},
        {"SPS with fewer than 100 bytes left", Cat({kStart4, sps, std::vector<uint8_t>(30, 0x65)}),
         1, 0},
        // Empty SPS: the next start code at once; the search goes on after
        // the 100 bytes taken, so an SPS inside them is not seen.
        {"empty SPS", Cat({kStart4, {0x67}, kStart4, sps, std::vector<uint8_t>(100, 0x65)}), 1, 0},
        {"empty SPS, then one past the 100 bytes",
         Cat({kStart4,
              {0x67},
              kStart4,
              std::vector<uint8_t>(96, 0x65),
              kStart4,
              sps,
              kStart4,
              tail}),
         0, 320},
        {"first SPS wins", Cat({kStart4, sps, kStart4, all[4].mNal, kStart4, tail}), 0, 320},
        {"zeros only", std::vector<uint8_t>(4096, 0), 1, 0},
        {"all ones", std::vector<uint8_t>(4096, 0xFF), 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        Outcome out = Feed(c.mBytes);
        EXPECT_EQ(out.mStatus, c.mStatus);
        // Close must return a record even when no SPS was found; it is then empty, which the last
        // check ties to a width of 0.
        ASSERT_NE(out.mRecord, nullptr);
        EXPECT_EQ(out.mRecord->GetUInt32(kqvInfo_Width, 0), c.mWidth);
        EXPECT_EQ(out.mRecord->GetEntries().empty(), c.mWidth == 0);
    }
}

}  // namespace

/*
 * Runs qvPES_ParseHeader over one table of packets, first whole and then cut at every shorter
 * length. Cases builds the table, mostly by changing fields of a PesBuilder that Mpeg2 prepares,
 * and both tests take their expected values from it. A new row is therefore checked both ways, and
 * needs mStampEnd set if it carries a readable stamp.
 */
#include <gtest/gtest.h>

#include <vector>

#include "mpeg/qvPESHeader.h"
#include "tests/support/PesBuilder.h"

namespace {

struct PesCase {
    const char* mName;
    std::vector<uint8_t> mBytes;
    uint32_t mLength;        // header bytes given back
    uint32_t mPacketLength;  // 0: none
    uint32_t mPTS;           // 45 kHz; 0: none
    bool mfAligned;
    uint32_t mStampEnd = 0;  // bytes needed for the stamp
};

PesBuilder Mpeg2(bool afPTS, uint64_t aPTS) {
    PesBuilder b;
    b.mfPTS = afPTS;
    b.mPTS = aPTS;
    // These two bytes are the + 2 in the packet lengths below.
    b.mPayload = {0xAA, 0xBB};
    return b;
}

std::vector<PesCase> Cases() {
    std::vector<PesCase> cases;
    PesBuilder b = Mpeg2(true, 90000);
    // Six bytes up to the end of the length field, three of flags and header length and five of
    // stamp make 14. The builder takes 90 kHz and the parser gives 45 kHz, so 90000 comes back as
    // 45000.
    cases.push_back({"MPEG-2 PTS", b.Build(), 14, 6 + 8 + 2, 45000, false, 14});
    b = Mpeg2(true, 0x1FFFFFFFFull);
    cases.push_back({"MPEG-2 PTS all ones", b.Build(), 14, 16, 0xFFFFFFFFu, false, 14});
    b = Mpeg2(false, 0);
    b.mfAligned = true;
    cases.push_back({"MPEG-2 no PTS, aligned", b.Build(), 9, 6 + 3 + 2, 0, true});
    // The PTS comes before DTS and stuffing, so 14 of the 22 header bytes are enough for it.
    b = Mpeg2(true, 900000);
    b.mfDTS = true;
    b.mDTS = 896400;
    b.mStuffing = 3;
    cases.push_back(
        {"MPEG-2 PTS, DTS, stuffing", b.Build(), 9 + 10 + 3, 6 + 16 + 2, 450000, false, 14});
    b = Mpeg2(true, 90000);
    b.mHeaderDataLength = 4;  // flag set, but too short to hold the stamp
    cases.push_back({"MPEG-2 PTS flag, short header", b.Build(), 13, 16, 0, false});
    // In MPEG-1 the stuffing and STD bytes precede the stamp, so here it ends with the header, at
    // 15.
    b = Mpeg2(true, 180000);
    b.mfMPEG1 = true;
    b.mStuffing = 2;
    b.mfSTD = true;
    cases.push_back(
        {"MPEG-1 stuffing, STD, PTS", b.Build(), 6 + 2 + 2 + 5, 6 + 9 + 2, 90000, false, 15});
    b = Mpeg2(true, 180000);
    b.mfMPEG1 = true;
    b.mfDTS = true;
    cases.push_back({"MPEG-1 PTS and DTS", b.Build(), 6 + 10, 6 + 10 + 2, 90000, false, 11});
    b = Mpeg2(false, 0);
    b.mfMPEG1 = true;
    cases.push_back({"MPEG-1 no stamp", b.Build(), 7, 6 + 1 + 2, 0, false});
    // Only the four bytes of the start code are given back, though the packet length still stands.
    b = Mpeg2(true, 180000);
    b.mfMPEG1 = true;
    b.mStuffing = 17;  // one more than ISO/IEC 11172-1 allows
    cases.push_back({"MPEG-1 too much stuffing", b.Build(), 4, 6 + 17 + 5 + 2, 0, false});
    b = Mpeg2(false, 0);
    b.mStreamID = 0xBE;
    b.mPacketLength = 100;
    cases.push_back({"padding", b.Build(), 106, 106, 0, false});
    b.mPacketLength = 0;
    cases.push_back({"padding, no length", b.Build(), 6, 0, 0, false});
    b = Mpeg2(true, 90000);
    b.mPacketLength = 65535;
    cases.push_back({"length 65535", b.Build(), 14, 65541, 45000, false, 14});
    // 6 + 65530 is 65536, which kept in 16 bits would wrap to 0 and read as no length.
    b.mPacketLength = 65530;
    cases.push_back({"length 65530", b.Build(), 14, 65536, 45000, false, 14});
    std::vector<uint8_t> pack = {0, 0,    1,    0xBA, 0x44, 0,    4,    0,    4,   1,
                                 1, 0x89, 0xC3, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    cases.push_back({"MPEG-2 pack, 5 stuffing", pack, 19, 19, 0, false});
    std::vector<uint8_t> pack1 = {0, 0, 1, 0xBA, 0x21, 0, 1, 0, 1, 0x80, 0x1B, 0x91};
    cases.push_back({"MPEG-1 pack", pack1, 12, 12, 0, false});
    cases.push_back({"program end", {0, 0, 1, 0xB9}, 4, 0, 0, false});
    cases.push_back({"no prefix", {0, 0, 2, 0xE0, 0, 0, 0x80, 0, 0}, 0, 0, 0, false});
    return cases;
}

TEST(PESHeader, Layouts) {
    for (const PesCase& c : Cases()) {
        SCOPED_TRACE(c.mName);
        qvPESHeader header;
        // No case expects 7, so a parse that leaves pts unset shows.
        uint32 pts = 7;
        uint32 length =
            qvPES_ParseHeader(c.mBytes.data(), static_cast<uint32>(c.mBytes.size()), header, pts);
        EXPECT_EQ(length, c.mLength);
        if (length == 0) continue;
        EXPECT_EQ(header.mStreamID, c.mBytes[3]);
        EXPECT_EQ(header.mPacketLength, c.mPacketLength);
        EXPECT_EQ(pts, c.mPTS);
        EXPECT_EQ(header.mIsAligned, c.mfAligned);
    }
}

// A header cut at the end of its packet: nothing past the cut is read (each
// cut is its own buffer, so the address sanitizer sees a read past it), no
// stamp comes from bytes that are not there, and a length that was not
// readable takes every byte there is.
TEST(PESHeader, CutAtEveryByte) {
    for (const PesCase& c : Cases()) {
        for (size_t cut = 0; cut < c.mBytes.size(); ++cut) {
            SCOPED_TRACE(::testing::Message() << c.mName << ", " << cut << " bytes");
            std::vector<uint8_t> bytes(c.mBytes.begin(), c.mBytes.begin() + cut);
            qvPESHeader header;
            uint32 pts = 7;
            uint32 length = qvPES_ParseHeader(bytes.empty() ? nullptr : bytes.data(),
                                              static_cast<uint32>(cut), header, pts);
            if (cut < 4 || c.mLength == 0) {
                EXPECT_EQ(length, 0u);
                continue;
            }
            EXPECT_TRUE(length == cut || length == c.mLength) << length;
            // In the case with PTS, DTS and stuffing, a cut of 14 already gives 450000 though the
            // header runs to 22; a cut of 13 gives 0.
            EXPECT_EQ(pts, c.mStampEnd && cut >= c.mStampEnd ? c.mPTS : 0u);
        }
    }
}

}  // namespace

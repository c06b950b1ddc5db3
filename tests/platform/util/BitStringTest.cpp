/*
 * Checks that qvBitString reads bit fields and Exp-Golomb codes from the top bit down, and that
 * its static loaders assemble bytes in a stated order. Reads beyond the buffer give zero bits and
 * set a flag that the caller asks for afterwards.
 */
#include <gtest/gtest.h>

#include "platform/util/qvBitString.h"

namespace {

TEST(BitString, FieldsAndExpGolomb) {
    // 101 | 1 (ue 0) | 010 (ue 1) | 011 (ue 2) | 00100 (ue 3) | 00101 (se -2) ...
    const uint8 data[] = {0xB4, 0xC8, 0x50, 0xFF};
    qvBitString bits(data, sizeof data);
    EXPECT_EQ(bits.Get(3), 5u);
    EXPECT_EQ(bits.GetUE(), 0u);
    EXPECT_EQ(bits.GetUE(), 1u);
    EXPECT_EQ(bits.GetUE(), 2u);
    EXPECT_EQ(bits.GetUE(), 3u);
    // The code 00101 is the unsigned value 4; even values map to minus their half, hence -2.
    EXPECT_EQ(bits.GetSE(), -2);
    EXPECT_FALSE(bits.IsOverrun());
    // The first toggle marks the place and the second returns to it, so the four bits are read
    // twice.
    bits.ToggleMarker();
    uint32 next = bits.Get(4);
    bits.ToggleMarker();
    EXPECT_EQ(bits.Get(4), next);
}

TEST(BitString, NeverReadsPastTheEnd) {
    const uint8 data[] = {0xFF, 0x00};
    qvBitString bits(data, 1);  // the second byte is outside the buffer
    EXPECT_EQ(bits.Get(4), 0xFu);
    // Four one bits are left and four zeros fill up the rest.
    EXPECT_EQ(bits.Get(8), 0xF0u);
    EXPECT_TRUE(bits.IsOverrun());
    EXPECT_EQ(bits.BitsLeft(), 0u);

    const uint8 zeros[8] = {};
    qvBitString golomb(zeros, sizeof zeros);
    EXPECT_EQ(golomb.GetUE(), 0u);  // more leading zeros than any legal code
    EXPECT_TRUE(golomb.IsOverrun());

    // A null buffer counts as empty whatever size comes with it.
    qvBitString empty(nullptr, 100);
    EXPECT_EQ(empty.Get(32), 0u);
    EXPECT_TRUE(empty.IsOverrun());
    qvBitString wide(data, 2);
    EXPECT_EQ(wide.Get(33), 0u);
    EXPECT_TRUE(wide.IsOverrun());
}

TEST(BitString, LoadersAreByteOrderExplicit) {
    // Nine bytes, so that the eight-byte loads from data + 1 end exactly at the last one.
    const uint8 data[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};
    // Odd addresses too: nothing may depend on alignment.
    EXPECT_EQ(qvBitString::LoadBE16(data + 1), 0x0203u);
    EXPECT_EQ(qvBitString::LoadBE24(data + 1), 0x020304u);
    EXPECT_EQ(qvBitString::LoadBE32(data + 1), 0x02030405u);
    EXPECT_EQ(qvBitString::LoadBE64(data + 1), 0x0203040506070809ull);
    EXPECT_EQ(qvBitString::LoadLE16(data + 1), 0x0302u);
    EXPECT_EQ(qvBitString::LoadLE24(data + 1), 0x040302u);
    EXPECT_EQ(qvBitString::LoadLE32(data + 1), 0x05040302u);
    EXPECT_EQ(qvBitString::LoadLE64(data + 1), 0x0908070605040302ull);
}

}  // namespace

// Durations and rates stored in 32-bit keys saturate at 0xFFFFFFFF instead of
// wrapping, whatever the 64-bit values in the file: one table over crafted
// MP4, Matroska and AVC layouts, with a value just inside 32 bits beside each
// one past it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "containers/matroska/MKVParser.h"
#include "containers/mp4/MP4Parser.h"
#include "frame/qvInfoKeys.h"
#include "tests/support/AvcSpsBuilder.h"
#include "tests/support/BoxBuilder.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/EbmlBuilder.h"
#include "tests/support/ParseHelpers.h"
#include "video/avc/qvAVC_SPS.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A version-1 movie header: 64-bit times.
Bytes MvhdV1(uint32_t aTimeScale, uint64_t aDuration) {
    ByteWriter w;
    w.BE64(0).BE64(0).BE32(aTimeScale).BE64(aDuration).BE32(0x00010000).BE16(0x0100).Fill(10);
    w.Fill(36).Fill(24).BE32(2);
    return box::FullBox("mvhd", 1, 0, w.Get());
}

uint32_t Mp4Duration(uint32_t aTimeScale, uint64_t aDuration) {
    Bytes file = box::Cat({box::Ftyp("isom"), box::Box("moov", MvhdV1(aTimeScale, aDuration))});
    MP4Parser parser(nullptr);
    std::unique_ptr<qvMediaInfo> info = ParseBytes(parser, file);
    return info ? info->GetUInt32(kqvInfo_Duration, 0) : 0;
}

uint32_t MkvDuration(double aSeconds) {
    using namespace ebml;
    Bytes file =
        Cat({EbmlHeader(),
             SegmentOf({InfoOf(aSeconds * 1e9), Master(kTracks, {TrackEntry(1, "A_AAC")})})});
    MKVParser parser(nullptr);
    std::unique_ptr<qvMediaInfo> info = ParseBytes(parser, file);
    return info ? info->GetUInt32(kqvInfo_Duration, 0) : 0;
}

// "vr" of an SPS whose one HRD schedule is constant-rate at
// (aValueMinus1 + 1) << (6 + aScale) bits per second (ISO/IEC 14496-10 E.2.2).
uint32_t AvcHrdRate(uint64_t aValueMinus1, uint32_t aScale) {
    AvcSps sps;
    sps.mfVui = true;
    sps.mVui.mfNalHrd = true;
    sps.mVui.mNalHrd.mBitRateScale = aScale;
    sps.mVui.mNalHrd.mSchedules = {{aValueMinus1, true}};
    Bytes payload = sps.Build();
    qvMediaInfo info;
    qvAVC_GetSpsInfo(&info, payload.data(), static_cast<uint32_t>(payload.size()), false);
    return info.GetUInt32(kqvInfo_VideoBitRate, 0);
}

TEST(Saturation, ThirtyTwoBitKeysSaturate) {
    struct Case {
        const char* mName;
        std::function<uint32_t()> mValue;
        uint32_t mExpected;
    };
    const Case cases[] = {
        {"MP4 duration 2^32 - 1 s", [] { return Mp4Duration(1, 0xFFFFFFFFull); }, 0xFFFFFFFFu},
        {"MP4 duration 5e9 s", [] { return Mp4Duration(1, 5000000000ull); }, 0xFFFFFFFFu},
        {"MP4 duration 2^62 units at 1 Hz (past 2^64 ms)",
         [] { return Mp4Duration(1, 1ull << 62); }, 0xFFFFFFFFu},
        {"MP4 duration 2^62 units at 2^31 Hz", [] { return Mp4Duration(1u << 31, 1ull << 62); },
         1u << 31},
        {"Matroska duration 4e9 s", [] { return MkvDuration(4e9); }, 4000000000u},
        {"Matroska duration 1.7e10 s", [] { return MkvDuration(1.7e10); }, 0xFFFFFFFFu},
        {"AVC HRD rate 1001 << 6", [] { return AvcHrdRate(1000, 0); }, 1001u << 6},
        {"AVC HRD rate 2^20 << 21", [] { return AvcHrdRate((1u << 20) - 1, 15); }, 0xFFFFFFFFu},
        {"AVC HRD rate (2^32 - 1) << 6", [] { return AvcHrdRate(0xFFFFFFFEull, 0); }, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(c.mValue(), c.mExpected);
    }
}

}  // namespace

// Builds MPEG audio frames for fixtures: a 4-byte header and a zero body of
// the frame length given by ISO/IEC 11172-3 and 13818-3.
#pragma once

#include <cstdint>
#include <vector>

struct MpegFrameSpec {
    uint32_t mVersionId = 3;  // 0 MPEG-2.5, 2 MPEG-2, 3 MPEG-1
    uint32_t mLayerId = 1;    // 1 Layer III, 2 Layer II, 3 Layer I
    uint32_t mBitRateIndex = 9;
    uint32_t mSamplingIndex = 0;
    uint32_t mChannelMode = 1;  // joint stereo
    uint32_t mPadding = 0;
    uint32_t mBitRateKbps = 128;  // must match the index
    uint32_t mSamplingRate = 44100;
};

inline std::vector<uint8_t> MpegFrameHeader(const MpegFrameSpec& aSpec) {
    return {0xFF, static_cast<uint8_t>(0xE0 | aSpec.mVersionId << 3 | aSpec.mLayerId << 1 | 1),
            static_cast<uint8_t>(aSpec.mBitRateIndex << 4 | aSpec.mSamplingIndex << 2 |
                                 aSpec.mPadding << 1),
            static_cast<uint8_t>(aSpec.mChannelMode << 6)};
}

inline uint32_t MpegFrameLength(const MpegFrameSpec& aSpec) {
    uint32_t bitRate = aSpec.mBitRateKbps * 1000;
    if (aSpec.mLayerId == 3) return (12 * bitRate / aSpec.mSamplingRate + aSpec.mPadding) * 4;
    // Layer III of MPEG-2 and 2.5 has half the samples per frame.
    uint32_t samplesPer8 = (aSpec.mLayerId == 1 && aSpec.mVersionId != 3) ? 72 : 144;
    return samplesPer8 * bitRate / aSpec.mSamplingRate + aSpec.mPadding;
}

inline void AppendMpegFrames(std::vector<uint8_t>& aOut, const MpegFrameSpec& aSpec, int aCount) {
    for (int i = 0; i < aCount; ++i) {
        std::vector<uint8_t> header = MpegFrameHeader(aSpec);
        aOut.insert(aOut.end(), header.begin(), header.end());
        aOut.insert(aOut.end(), MpegFrameLength(aSpec) - header.size(), 0);
    }
}

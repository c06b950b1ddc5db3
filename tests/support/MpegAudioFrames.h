// Builds MPEG audio frames for fixtures: a 4-byte header and a zero body of
// the frame length given by ISO/IEC 11172-3 and 13818-3.
#pragma once

#include <cstdint>
#include <vector>

struct MpegFrameForm {
    uint32_t mVersionId = 3;  // 0 MPEG-2.5, 2 MPEG-2, 3 MPEG-1
    uint32_t mLayerId = 1;    // 1 Layer III, 2 Layer II, 3 Layer I
    uint32_t mBitRateIndex = 9;
    uint32_t mSamplingIndex = 0;
    uint32_t mChannelMode = 1;  // joint stereo
    uint32_t mPadding = 0;
    uint32_t mBitRateKbps = 128;  // must match the index
    uint32_t mSamplingRate = 44100;
};

inline std::vector<uint8_t> MpegFrameHeader(const MpegFrameForm& aForm) {
    return {0xFF, static_cast<uint8_t>(0xE0 | aForm.mVersionId << 3 | aForm.mLayerId << 1 | 1),
            static_cast<uint8_t>(aForm.mBitRateIndex << 4 | aForm.mSamplingIndex << 2 |
                                 aForm.mPadding << 1),
            static_cast<uint8_t>(aForm.mChannelMode << 6)};
}

inline uint32_t MpegFrameLength(const MpegFrameForm& aForm) {
    uint32_t bitRate = aForm.mBitRateKbps * 1000;
    if (aForm.mLayerId == 3) return (12 * bitRate / aForm.mSamplingRate + aForm.mPadding) * 4;
    // Layer III of MPEG-2 and 2.5 has half the samples per frame.
    uint32_t samplesPer8 = (aForm.mLayerId == 1 && aForm.mVersionId != 3) ? 72 : 144;
    return samplesPer8 * bitRate / aForm.mSamplingRate + aForm.mPadding;
}

inline void AppendMpegFrames(std::vector<uint8_t>& aOut, const MpegFrameForm& aForm, int aCount) {
    for (int i = 0; i < aCount; ++i) {
        std::vector<uint8_t> header = MpegFrameHeader(aForm);
        aOut.insert(aOut.end(), header.begin(), header.end());
        aOut.insert(aOut.end(), MpegFrameLength(aForm) - header.size(), 0);
    }
}

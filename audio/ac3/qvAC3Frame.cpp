/*
 * Turns the first seven bytes of a sync frame into the size, rate and sample count that a walk
 * needs to step to the next frame. qvAC3_DecodeFrame checks the sync word, then bsid selects one
 * of two decoders, since AC-3 and E-AC-3 lay out the bytes before bsid differently. A separate
 * test recognises an MLP major sync.
 */
#include "audio/ac3/qvAC3Frame.h"

#include "audio/ac3/AC3Header.h"

namespace {

constexpr uint32 kBitStreamIdAC3Last = 8;
constexpr uint32 kBitStreamIdEAC3First = 11;
constexpr uint32 kBitStreamIdEAC3Last = 16;
constexpr uint32 kSamplesPerBlock = 256;
constexpr uint32 kAC3Blocks = 6;
// Audio blocks per E-AC-3 frame by numblkscod (A/52 Annex E, table E1.3).
constexpr uint32 sEAC3Blocks[4] = {1, 2, 3, 6};
// Rates for fscod 3; the zero entry makes DecodeEAC3 refuse code 3.
constexpr uint32 sEAC3ReducedRate[4] = {24000, 22050, 16000, 0};

bool DecodeAC3(const uint8 (&aBytes)[7], qvAC3Frame& aOut) {
    const uint32 fscod = aBytes[4] >> 6;
    const uint32 frmsizecod = aBytes[4] & 0x3F;
    const uint16 size = GetFrameSize(frmsizecod, fscod);
    if (size == 0) return false;
    aOut.mSize = size;
    aOut.mSamplingRate = AC3_SamplingRate[fscod];
    aOut.mSamples = kAC3Blocks * kSamplesPerBlock;
    aOut.mfStartsPeriod = true;
    aOut.mfEAC3 = false;
    return true;
}

// strmtyp (2), substreamid (3), frmsiz (11), fscod (2), fscod2 or
// numblkscod (2).
bool DecodeEAC3(const uint8 (&aBytes)[7], qvAC3Frame& aOut) {
    const uint32 strmtyp = aBytes[2] >> 6;
    const uint32 substreamid = (aBytes[2] >> 3) & 7;
    // Bytes 0x01 0xFF give frmsiz 511, so the frame is (511 + 1) * 2 = 1024 bytes.
    const uint32 frmsiz = (static_cast<uint32>(aBytes[2] & 7) << 8) | aBytes[3];
    const uint32 fscod = aBytes[4] >> 6;
    const uint32 code = (aBytes[4] >> 4) & 3;
    // strmtyp 3 is reserved.
    if (strmtyp == 3) return false;
    const uint32 rate = fscod == 3 ? sEAC3ReducedRate[code] : AC3_SamplingRate[fscod];
    if (rate == 0) return false;
    aOut.mSize = (frmsiz + 1) * 2;
    aOut.mSamplingRate = rate;
    // With fscod 3 the two code bits hold the rate, so six blocks are assumed: 1536 samples.
    // Otherwise code 1, for example, means two blocks, 512 samples.
    aOut.mSamples = (fscod == 3 ? kAC3Blocks : sEAC3Blocks[code]) * kSamplesPerBlock;
    // A dependent substream (strmtyp 1) or another independent one adds
    // channels or programmes to the same period of time.
    aOut.mfStartsPeriod = strmtyp != 1 && substreamid == 0;
    aOut.mfEAC3 = true;
    return true;
}

}  // namespace

bool qvAC3_DecodeFrame(qvByteCursor aFrame, qvAC3Frame& aOut) {
    uint8 bytes[2 + kAC3FrameHeaderSize];
    if (!aFrame.Bytes(bytes, sizeof bytes)) return false;
    if (bytes[0] != (kAC3SyncWord >> 8) || bytes[1] != (kAC3SyncWord & 0xFF)) return false;
    // bsid sits in the same five bits in both layouts, so it can be read before choosing one; 9,
    // 10 and values above 16 are refused.
    const uint32 bsid = bytes[5] >> 3;
    if (bsid <= kBitStreamIdAC3Last) return DecodeAC3(bytes, aOut);
    if (bsid >= kBitStreamIdEAC3First && bsid <= kBitStreamIdEAC3Last)
        return DecodeEAC3(bytes, aOut);
    return false;
}

bool qvAC3_IsMLPMajorSync(qvByteCursor aHead) {
    uint32 sync = 0;
    if (!aHead.Skip(4) || !aHead.BE32(sync)) return false;
    return sync == 0xF8726FBAu || sync == 0xF8726FBBu;
}

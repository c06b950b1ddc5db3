/*
 * Decodes DTS core headers, DTS-HD extension substream headers and the components inside them,
 * writing what they tell into an optional media record. The header fields are read bit by bit in
 * stream order, so a field skipped with the wrong width shifts all that follow. The two packet
 * functions return the bytes left in the frame, while the component functions return how far to
 * advance after their sync word. The lookup tables are indexed directly by header codes, and a 0
 * in them means that the code gives no value.
 */
#include "audio/dts/DTSHeader.h"

#include "frame/qvInfoKeys.h"
#include "platform/log/qvLog.h"
#include "platform/util/qvBitString.h"

// Channels by AMODE, without the LFE channel. The extern declarations in the header give these
// const tables external linkage; without them each would be private to this file.
const uint32 kDTSCoreAudioChannels[16] = {1, 2, 2, 2, 2, 3, 3, 4, 4, 5, 6, 6, 6, 7, 8, 8};
const uint32 kDTSCoreSamplingFreq[16] = {0,     8000, 16000, 32000, 0,     0,     11025, 22050,
                                         44100, 0,    0,     12000, 24000, 48000, 0,     0};
const uint32 kDTSHDSamplingFreq[16] = {8000,   16000,  32000, 64000, 128000, 22050, 44100,  88200,
                                       176400, 352800, 12000, 24000, 48000,  96000, 192000, 384000};
const uint32 kDTSCoreTargetBitRate[32] = {
    32000,   56000,   64000,   96000,  112000, 128000, 192000,  224000,  256000,  320000,  384000,
    448000,  512000,  576000,  640000, 768000, 960000, 1024000, 1152000, 1280000, 1344000, 1408000,
    1411200, 1472000, 1536000, 0,      0,      0,      0,       0,       0,       0};
const uint32 kDTSCoreSampleSize[8] = {16, 16, 20, 20, 0, 24, 24, 0};

namespace {

// FSIZE below 95 is invalid (ETSI TS 102 114): a core frame holds at
// least 96 bytes.
constexpr uint32 kMinCoreFrameSizeCode = 95;
// The sync word and the fields that give the sizes take 9 bytes.
constexpr uint32 kMinExtendedHeaderSize = 9;
constexpr uint32 kExtAudio_XCh = 0;
constexpr uint32 kExtAudio_X96 = 2;
constexpr uint32 kMaxPresentations = 8;

// Raw field values of a core header; mFrameSize is one less than the frame's size in bytes.
struct qvDTSCoreHeader {
    uint32 mFrameSize, mAmode, mSfreq, mRate, mFixedBit, mExtAudioId, mExtAudio, mLff, mPcmr;
};

// Reads 82 bits when the optional CRC is there and 66 when it is not, so the 11 header bytes, 88
// bits, suffice in both cases.
qvDTSCoreHeader DecodeCore(const uint8* aHeader) {
    qvBitString bits(aHeader, kDTSCoreFrameHeaderSize);
    qvDTSCoreHeader h;
    bits.Skip(1 + 5);  // FTYPE, SHORT
    uint32 cpf = bits.Get(1);
    bits.Skip(7);  // NBLKS
    h.mFrameSize = bits.Get(14);
    h.mAmode = bits.Get(6);
    h.mSfreq = bits.Get(4);
    h.mRate = bits.Get(5);
    h.mFixedBit = bits.Get(1);
    bits.Skip(4);  // DYNF, TIMEF, AUXF, HDCD
    h.mExtAudioId = bits.Get(3);
    h.mExtAudio = bits.Get(1);
    bits.Skip(1);  // ASPF
    h.mLff = bits.Get(2);
    bits.Skip(1);            // HFLAG
    // The CRC is there only when the flag read earlier is set; skipping it wrongly would move the
    // sample-size code by 16 bits.
    if (cpf) bits.Skip(16);  // HCRC
    bits.Skip(1 + 4 + 2);    // FILTS, VERNUM, CHIST
    h.mPcmr = bits.Get(3);
    return h;
}

// Skips to bit aTarget; false when it lies behind the position.
bool SkipTo(qvBitString& aBits, qvuint64 aTarget) {
    qvuint64 at = aBits.GetBitPosition();
    // The position cannot go back, and Skip is given a 32-bit count, so a larger gap is refused
    // too.
    if (aTarget < at || aTarget - at > 0xFFFFFFFFu) return false;
    aBits.Skip(static_cast<uint32>(aTarget - at));
    return !aBits.IsOverrun();
}

// The asset descriptor (ETSI TS 102 114); false when it cannot be read.
bool ReadAssetDescriptor(qvBitString& aBits, bool afStatic, qvMediaInfo* anInfo) {
    qvuint64 start = aBits.GetBitPosition();
    // The size counts from the descriptor's first bit, these 9 bits included; a stored 39 means 40
    // bytes.
    uint32 size = aBits.Get(9) + 1;
    aBits.Skip(3);  // nuAssetIndex
    if (afStatic) {
        if (aBits.Get(1)) aBits.Skip(4);  // asset type
        bool language = aBits.Get(1) != 0;
        // Three characters and the terminating zero.
        char code[4] = {0, 0, 0, 0};
        if (language) {
            for (int i = 0; i < 3; ++i) code[i] = static_cast<char>(aBits.Get(8));
        }
        if (aBits.Get(1)) aBits.Skip((aBits.Get(10) + 1) * 8);  // info text
        uint32 resolution = aBits.Get(5) + 1;
        uint32 rateCode = aBits.Get(4);
        uint32 channels = aBits.Get(8) + 1;
        // Checked before the first write, so a descriptor cut short inside these fields leaves the
        // record as it was.
        if (aBits.IsOverrun()) return false;
        if (language && anInfo) anInfo->Set(kqvInfo_AudioLanguage, code);
        if (anInfo) {
            anInfo->Set(kqvInfo_AudioSamplingRate, kDTSHDSamplingFreq[rateCode]);
            anInfo->Set(kqvInfo_AudioChannelCount, channels);
            anInfo->Set(kqvInfo_AudioBitsPerSample, resolution);
        }
    }
    // Passes over the descriptor's remaining fields. A size smaller than what was already read
    // gives false, though the values above have been written by then.
    return SkipTo(aBits, start + static_cast<qvuint64>(size) * 8);
}

// A component header size counts its sync word; one shorter than that is
// broken, and the walk is sent past its data.
uint32 ComponentAdvance(uint32 aHeaderSize, uint32 aSize) {
    // A header size of 12 advances 8 bytes. The aSize + 1 of a broken one puts ParseExtendedAssets
    // past its data, which it can tell from a normal end.
    return aHeaderSize < kDTSSyncWordSize ? aSize + 1 : aHeaderSize - kDTSSyncWordSize;
}

}  // namespace

uint32 ParseDTSCorePacketHeader(const uint8* aHeader, qvMediaInfo* anInfo) {
    if (!aHeader) return 0;
    qvDTSCoreHeader h = DecodeCore(aHeader);
    if (h.mFixedBit == 1 || h.mFrameSize < kMinCoreFrameSizeCode) return 0;
    // AMODE has 6 bits but the table 16 entries; a code from 16 up is a layout without a known
    // count and gives 0.
    uint32 channels = h.mAmode < 16 ? kDTSCoreAudioChannels[h.mAmode] : 0;
    // These two LFF values mean that an LFE channel is present: AMODE 9 gives 5 channels, and 6
    // with it.
    if (h.mLff == 1 || h.mLff == 2) ++channels;
    uint32 rate = kDTSCoreSamplingFreq[h.mSfreq];
    uint32 bitRate = kDTSCoreTargetBitRate[h.mRate];
    uint32 sampleSize = kDTSCoreSampleSize[h.mPcmr];
    // An extension inside the core frame overrides the values of the core itself.
    if (h.mExtAudio == 1 && h.mExtAudioId == kExtAudio_X96) rate = 96000;
    if (h.mExtAudio == 1 && h.mExtAudioId == kExtAudio_XCh) channels = 7;
    if (anInfo) {
        anInfo->Set(kqvInfo_AudioTrackCount, 1u);
        anInfo->Set(kqvInfo_AudioCodec, "DTS");
        anInfo->Set(kqvInfo_AudioBitRate, bitRate);
        anInfo->Set(kqvInfo_AudioMaxBitRate, bitRate);
        anInfo->Set(kqvInfo_AudioEstimatedBitRate, bitRate);
        anInfo->Set(kqvInfo_AudioSamplingRate, rate);
        anInfo->Set(kqvInfo_AudioChannelCount, channels);
        anInfo->Set(kqvInfo_AudioBitsPerSample, sampleSize);
    }
    // Rounded up to 4 bytes: a code of 1005 means 1006 bytes and becomes 1008, which leaves 993
    // after the sync word and header. The smallest valid code, 95, leaves 81, so a good header
    // never returns the 0 of a bad one.
    uint32 frameSize = (h.mFrameSize + 1 + 3) & ~3u;
    return frameSize - kDTSSyncWordSize - kDTSCoreFrameHeaderSize;
}

// Usually takes two calls: the first 6 bytes hold the size fields, at most 43 bits, and the second
// call sees the whole header and decodes it from the start. The asset count is written only in
// that full pass.
uint32 ParseDTSExtendedPacketHeader(const uint8* aHeader, uint32 aSize, qvMediaInfo* anInfo,
                                    uint32& anAdditionalSize, uint32& anAssetCount) {
    QV_ASSERT(aSize >= kDTSExtendedFrameHeaderMinSize);
    anAdditionalSize = 0;
    if (!aHeader || aSize < kDTSExtendedFrameHeaderMinSize) return kDTSExtendedFrameBroken;
    qvBitString bits(aHeader, aSize);
    bits.Skip(8);  // UserDefinedBits
    uint32 index = bits.Get(2);
    bool longSizes = bits.Get(1) != 0;
    uint32 headerSize = bits.Get(longSizes ? 12 : 8) + 1;
    uint32 frameSize = bits.Get(longSizes ? 20 : 16) + 1;
    if (headerSize < kMinExtendedHeaderSize || frameSize < headerSize)
        return kDTSExtendedFrameBroken;
    // Both sizes now count from after the sync word, as aSize does. A header of 20 and a frame of
    // 2010 bytes become 16 and 2008; with aSize 6 that gives 10 bytes missing and a rest of 2002.
    frameSize = ((frameSize + 3) & ~3u) - kDTSSyncWordSize;
    headerSize -= kDTSSyncWordSize;
    if (frameSize < aSize) return kDTSExtendedFrameBroken;
    uint32 rest = frameSize - aSize;
    if (aSize < headerSize) {
        anAdditionalSize = headerSize - aSize;
        return rest;
    }
    if (anInfo) {
        anInfo->Set(kqvInfo_AudioTrackCount, 1u);
        anInfo->Set(kqvInfo_AudioCodec, "DTSHD");
    }
    bool staticFields = bits.Get(1) != 0;
    // Without the static fields the substream counts as one presentation with one asset.
    uint32 presentations = 1, assets = 1;
    if (staticFields) {
        bits.Skip(2 + 3);                // nuRefClockCode, frame duration
        if (bits.Get(1)) bits.Skip(36);  // time stamp
        presentations = bits.Get(3) + 1;
        assets = bits.Get(3) + 1;
        uint32 masks[kMaxPresentations] = {};
        // The masks of all presentations come first, and the bytes they announce follow, so they
        // must be kept for a second loop. The 3-bit count plus one cannot exceed the array's 8
        // entries.
        for (uint32 p = 0; p < presentations; ++p) masks[p] = bits.Get(index + 1);
        for (uint32 p = 0; p < presentations; ++p) {
            for (uint32 s = 0; s <= index; ++s) {
                if ((masks[p] >> s) & 1) bits.Skip(8);
            }
        }
        if (bits.Get(1)) {  // bMixMetadataEnbl
            bits.Skip(2);
            // Each mixing configuration has a mask of 4, 8, 12 or 16 bits.
            uint32 width = (bits.Get(2) + 1) * 4;
            uint32 configs = bits.Get(2) + 1;
            for (uint32 c = 0; c < configs; ++c) bits.Skip(width);
        }
    }
    anAssetCount = assets;
    // The size of each asset, in the same width as the frame size above.
    for (uint32 a = 0; a < assets; ++a) bits.Skip(longSizes ? 20 : 16);
    // Each descriptor overwrites what the one before it wrote.
    for (uint32 a = 0; a < assets && !bits.IsOverrun(); ++a) {
        // An unreadable descriptor ends only this loop; the sizes were checked before, so the
        // substream can still be skipped by the returned rest.
        if (!ReadAssetDescriptor(bits, staticFields, anInfo)) break;
    }
    return rest;
}

// Claims all the data given, which ends the caller's walk at this component, and leaves the record
// as the headers set it.
uint32 ParseDTSExtSSCore(const uint8* aHeader, uint32 aSize, qvMediaInfo* anInfo) {
    (void)aHeader;
    (void)anInfo;
    return aSize;
}

// The 6-bit header size is stored less one: 15 means 16 bytes and an advance of 12. The sampling
// rate is set even when that size proves broken.
uint32 ParseDTSExtX96(const uint8* aHeader, uint32 aSize, qvMediaInfo* anInfo) {
    if (!aHeader || aSize < 2) return aSize + 1;
    qvBitString bits(aHeader, aSize);
    uint32 headerSize = bits.Get(6) + 1;
    if (anInfo) anInfo->Set(kqvInfo_AudioSamplingRate, 96000u);
    return ComponentAdvance(headerSize, aSize);
}

uint32 ParseDTSExtXBR(const uint8* aHeader, uint32 aSize, qvMediaInfo* anInfo) {
    return ParseDTSExtSSCore(aHeader, aSize, anInfo);
}

uint32 ParseDTSExtXCh(const uint8* aHeader, uint32 aSize, qvMediaInfo* anInfo) {
    return ParseDTSExtSSCore(aHeader, aSize, anInfo);
}

uint32 ParseDTSExtXXCh(const uint8* aHeader, uint32 aSize, qvMediaInfo* anInfo) {
    return ParseDTSExtSSCore(aHeader, aSize, anInfo);
}

uint32 ParseDTSExtLBR(const uint8* aHeader, uint32 aSize, qvMediaInfo* anInfo) {
    return ParseDTSExtSSCore(aHeader, aSize, anInfo);
}

// Needs 12 bits, hence the two-byte minimum. The bit rates it writes replace those of a core
// header decoded earlier.
uint32 ParseDTSExtXLL(const uint8* aHeader, uint32 aSize, qvMediaInfo* anInfo) {
    if (!aHeader || aSize < 2) return aSize + 1;
    qvBitString bits(aHeader, aSize);
    bits.Skip(4);  // version
    uint32 headerSize = bits.Get(8) + 1;
    if (anInfo) {
        // Lossless: no fixed bit rate.
        anInfo->Set(kqvInfo_AudioBitRate, kqvBitRate_Variable);
        anInfo->Set(kqvInfo_AudioMaxBitRate, 0u);
        anInfo->Set(kqvInfo_AudioEstimatedBitRate, 0u);
    }
    return ComponentAdvance(headerSize, aSize);
}

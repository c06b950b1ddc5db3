/*
 * Decodes the MPEG-4 AudioSpecificConfig and holds the rate and channel tables behind it. Parse
 * takes its fields in strict bit order from one qvBitString, so each conditional skip has to match
 * the syntax or the fields behind it shift. Overruns are tested after groups of reads, not after
 * each one.
 */
#include "audio/aac/AACAudioConfig.h"

const uint32 AAC_SamplingRate[16] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050,
                                     16000, 12000, 11025, 8000,  7350,  0,     0,     0};
const uint32 AAC_ChannelCount[16] = {0, 1, 2, 3, 4, 5, 6, 8, 0, 0, 0, 0, 0, 0, 0, 0};

uint32 qvAAC_ReadObjectType(qvBitString& aBits) {
    uint32 type = aBits.Get(5);
    // Escape example: 31 followed by the six bits 000010 gives type 34.
    if (type == 31) type = 32 + aBits.Get(6);
    return type;
}

uint32 qvAAC_ReadSamplingFrequency(qvBitString& aBits) {
    uint32 index = aBits.Get(4);
    if (index == 15) return aBits.Get(24);
    return AAC_SamplingRate[index];
}

namespace {

bool HasGASpecificConfig(uint32 aType) {
    switch (aType) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 6:
        case 7:
        case 17:
        case 19:
        case 20:
        case 21:
        case 22:
        case 23:
            return true;
        default:
            return false;
    }
}

}  // namespace

// ISO/IEC 14496-3 1.6.2.1, with explicit (object type 5 or 29 first) and
// backward-compatible (sync extension 0x2B7 after the core config) SBR and
// PS signalling.
bool qvAACAudioSpecificConfig::Parse(const uint8* aData, size_t aSize) {
    *this = qvAACAudioSpecificConfig();
    // Two bytes hold the shortest configuration: 5 bits of type, 4 of rate index, 4 of channels
    // and 3 flags.
    if (!aData || aSize < 2 || aSize > 0xFFFF) return false;
    qvBitString bits(aData, static_cast<uint32>(aSize));
    uint32 type = qvAAC_ReadObjectType(bits);
    mSamplingFrequency = qvAAC_ReadSamplingFrequency(bits);
    mChannelConfiguration = static_cast<uint8>(bits.Get(4));
    // With explicit signalling the first rate is the core's, the second the extension's, and the
    // core type follows. 0x2B 0x92 0x08 0x00 reads as type 5, 22050 Hz, 2 channels, then 44100 Hz
    // and core type 2.
    if (type == 5 || type == 29) {
        mExtension.mObjectType = 5;
        mExtension.mfSbrPresent = true;
        mExtension.mfPsPresent = type == 29;
        mExtension.mSamplingFrequency = qvAAC_ReadSamplingFrequency(bits);
        type = qvAAC_ReadObjectType(bits);
    }
    if (bits.IsOverrun()) return false;
    mObjectType = static_cast<uint8>(type);
    // A program config element (channel configuration 0) is not read; what it
    // is followed by stays unknown, which is no error.
    if (!HasGASpecificConfig(type) || mChannelConfiguration == 0) return true;
    bits.Skip(1);                    // frameLengthFlag
    if (bits.Get(1)) bits.Skip(14);  // coreCoderDelay
    uint32 extensionFlag = bits.Get(1);
    // These types carry a 3-bit layer number, which must be passed even when extensionFlag is 0.
    if (type == 6 || type == 20) bits.Skip(3);  // layerNr
    if (extensionFlag) {
        if (type == 22) bits.Skip(16);
        if (type == 17 || type == 19 || type == 20 || type == 23) bits.Skip(3);
        bits.Skip(1);  // extensionFlag3
    }
    if (bits.IsOverrun()) return false;
    // The sync extension needs 11 bits and a type of 5 bits. A plain configuration such as 0x12
    // 0x10 ends exactly here and is complete without it.
    if (mExtension.mObjectType == 5 || bits.BitsLeft() < 16) return true;
    if (bits.Get(11) != 0x2B7) return true;
    uint32 extensionType = qvAAC_ReadObjectType(bits);
    if (extensionType != 5) return !bits.IsOverrun();
    mExtension.mObjectType = 5;
    mExtension.mfSbrPresent = bits.Get(1) != 0;
    if (mExtension.mfSbrPresent) {
        mExtension.mSamplingFrequency = qvAAC_ReadSamplingFrequency(bits);
        // PS has its own 11-bit sync and one flag, hence the 12 bits; without them SBR stands
        // alone.
        if (bits.BitsLeft() >= 12 && bits.Get(11) == 0x548)
            mExtension.mfPsPresent = bits.Get(1) != 0;
    }
    return !bits.IsOverrun();
}

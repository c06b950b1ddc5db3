// The MPEG-4 audio tables and the AudioSpecificConfig (ISO/IEC 14496-3
// 1.6.2.1), shared by the ADTS and LATM readers and the ISO sample entries.
#pragma once

#include <cstddef>

#include "platform/util/qvBitString.h"
#include "platform/util/qvTypes.h"

// By samplingFrequencyIndex (ISO/IEC 14496-3 1.6.3); 0 for the reserved
// indices 13 and 14 and for 15, which escapes to an explicit rate.
extern const uint32 AAC_SamplingRate[16];
// By channelConfiguration; 0 where the configuration is carried elsewhere (0)
// or reserved (8 to 15).
extern const uint32 AAC_ChannelCount[16];

// audioObjectType with its escape: 31 is 32 + the next 6 bits.
uint32 qvAAC_ReadObjectType(qvBitString& aBits);
// samplingFrequencyIndex through AAC_SamplingRate, or the explicit 24-bit rate.
uint32 qvAAC_ReadSamplingFrequency(qvBitString& aBits);

struct qvAACAudioSpecificConfig {
    struct Extension {
        uint8 mObjectType = 0;
        bool mfSbrPresent = false;
        bool mfPsPresent = false;
        uint32 mSamplingFrequency = 0;
    };
    uint8 mObjectType = 0;  // the core's type, after an explicit SBR or PS one
    uint32 mSamplingFrequency = 0;
    uint8 mChannelConfiguration = 0;
    Extension mExtension;

    enum { CHANNEL_CONFIG_MONO = 1 };

    // False when the bytes do not hold a configuration we can read.
    bool Parse(const uint8* aData, size_t aSize);
};

/*
 * Decodes a single 6-byte LPCM header into the audio keys of the media record. StartParsing
 * requests those bytes, and ContinueParsing looks the codes up in the two tables and ends the
 * parse in that one call, finished or failed.
 */
#include "mpeg/lpcm/MPEG_PS_PCM_EltStreamParser.h"

#include "frame/qvInfoKeys.h"
#include "platform/log/qvLog.h"

// By the header's quantisation and frequency codes (DVD-Video audio pack
// header); 0 for the codes not supported.
const uint32 kPCM_PS_SampleSize[4] = {16, 20, 24, 0};
const uint32 kPCM_PS_SampleFreq[4] = {48000, 96000, 0, 0};

namespace {
constexpr uint32 kBufferSize = 1024;
constexpr uint32 kHeaderSize = 6;
// The dynamic range byte's "no control" value, which every stream here carries.
constexpr uint8 kDynamicRangeNone = 0x80;
}  // namespace

void qvLPCM_WriteRecord(qvMediaInfo* anInfo, uint32 aChannels, uint32 aRate, uint32 aBits) {
    if (!anInfo) return;
    anInfo->Set(kqvInfo_AudioTrackCount, 1u);
    anInfo->Set(kqvInfo_AudioCodec, "LPCM");
    anInfo->Set(kqvInfo_AudioBitsPerSample, aBits);
    anInfo->Set(kqvInfo_AudioSamplingRate, aRate);
    anInfo->Set(kqvInfo_AudioChannelCount, aChannels);
    // Plain uncompressed rate: 2 channels x 48000 x 16 = 1536000 bits per second.
    anInfo->Set(kqvInfo_AudioBitRate, aChannels * aRate * aBits);
}

MPEG_PS_PCM_EltStreamParser::MPEG_PS_PCM_EltStreamParser(qvElementaryStreamInfo* anInfo,
                                                         qvMediaInfo* aMediaInfo)
    : qvElementaryStreamParser("PCM-MPEG-PS", kBufferSize, anInfo, aMediaInfo) {}

int MPEG_PS_PCM_EltStreamParser::StartParsing(bool afFromError) {
    (void)afFromError;
    RequestRead(kHeaderSize);
    return kStatus_Parsing;
}

int MPEG_PS_PCM_EltStreamParser::ContinueParsing(const uint8* aData, uint32 aSize) {
    QV_ASSERT(aSize == 6);
    if (!aData || aSize != kHeaderSize) return kStatus_Failed;
    if (aData[5] != kDynamicRangeNone) return kStatus_Failed;
    // Byte 4 holds the size code in its top two bits, the frequency code in the next two and the
    // channel count less one in the low three: 0x01 gives 16 bits, 48000 Hz, 2 channels.
    uint32 channels = (aData[4] & 7u) + 1;
    uint32 bits = kPCM_PS_SampleSize[aData[4] >> 6];
    uint32 rate = kPCM_PS_SampleFreq[(aData[4] >> 4) & 3u];
    // Refused before anything is written, so a failed parse leaves the record untouched.
    if (bits == 0 || rate == 0) return kStatus_Failed;
    qvLPCM_WriteRecord(GetMediaInfo(), channels, rate, bits);
    return kStatus_Finished;
}

/*
 * Finds the LPCM format by comparing the codes of two frame headers. The calls alternate: the
 * first header is stored and its payload skipped, then the second is checked against it and the
 * record written. The members carry this state between calls, and StartParsing clears it.
 */
#include "mpeg/lpcm/MPEG_TS_PCM_EltStreamParser.h"

#include "mpeg/lpcm/MPEG_PS_PCM_EltStreamParser.h"
#include "platform/log/qvLog.h"

// Indexed by the raw 4-bit code, so 16 entries cover every value; 0 marks a code that ParseHeader
// refuses.
const uint32 kPCM_TS_ChannelCount[16] = {0, 1, 0, 2, 3, 3, 4, 4, 5, 6, 7, 8, 0, 0, 0, 0};
const uint32 kPCM_TS_SampleFreq[16] = {0, 48000, 0, 0, 96000, 192000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const uint32 kPCM_TS_SampleSize[4] = {0, 16, 20, 24};

namespace {
constexpr uint32 kBufferSize = 32768;
constexpr uint32 kHeaderSize = 4;
}  // namespace

MPEG_TS_PCM_EltStreamParser::MPEG_TS_PCM_EltStreamParser(qvElementaryStreamInfo* anInfo,
                                                         qvMediaInfo* aMediaInfo)
    : qvElementaryStreamParser("PCM-MPEG-TS", kBufferSize, anInfo, aMediaInfo) {}

int MPEG_TS_PCM_EltStreamParser::StartParsing(bool afFromError) {
    (void)afFromError;
    mPacketSize = mChannelAssignment = mSampleFreqCode = mSampleSizeCode = 0;
    mfSkipPending = false;
    RequestRead(kHeaderSize);
    return kStatus_Parsing;
}

int MPEG_TS_PCM_EltStreamParser::ContinueParsing(const uint8* aData, uint32 aSize) {
    // This delivery answers the skip, so its arguments are ignored; clearing the flag lets the
    // next one reach ParseHeader.
    if (mfSkipPending) {
        mfSkipPending = false;
        RequestRead(kHeaderSize);
        return kStatus_Parsing;
    }
    return ParseHeader(aData, aSize);
}

int MPEG_TS_PCM_EltStreamParser::ParseHeader(const uint8* aData, uint32 aSize) {
    QV_ASSERT(aSize == 4);
    if (!aData || aSize != kHeaderSize) return kStatus_Failed;
    uint32 size = (static_cast<uint32>(aData[0]) << 8) | aData[1];
    uint32 assignment = aData[2] >> 4;
    uint32 freqCode = aData[2] & 0x0Fu;
    uint32 sizeCode = aData[3] >> 6;
    // mPacketSize 0 means no header is stored yet, so a zero size could not be told from that
    // state.
    if (size == 0) return kStatus_Failed;
    if (mPacketSize == 0) {
        mPacketSize = size;
        mChannelAssignment = assignment;
        mSampleFreqCode = freqCode;
        mSampleSizeCode = sizeCode;
        mfSkipPending = true;
        RequestSkip(size);
        return kStatus_Parsing;
    }
    // The payload size may change from frame to frame; the format may not.
    if (assignment != mChannelAssignment || freqCode != mSampleFreqCode ||
        sizeCode != mSampleSizeCode)
        return kStatus_Failed;
    // Unsupported codes fail only here, at the second header. Bytes 2 and 3 of 0x31 0x40 give 2
    // channels, 48000 Hz, 16 bits.
    uint32 channels = kPCM_TS_ChannelCount[assignment];
    uint32 bits = kPCM_TS_SampleSize[sizeCode];
    uint32 rate = kPCM_TS_SampleFreq[freqCode];
    if (channels == 0 || bits == 0 || rate == 0) return kStatus_Failed;
    qvLPCM_WriteRecord(GetMediaInfo(), channels, rate, bits);
    return kStatus_Finished;
}

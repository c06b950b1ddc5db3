/*
 * Reads the first AC-3 sync frame header of an elementary stream in two steps, the sync word and
 * then the five bytes behind it, with mAC3Status telling ContinueParsing which step is due.
 * StartParsing opens the search and is called again when a header is rejected.
 * HandleTSDescriptorATSC stands apart: it fills a record from a descriptor alone and touches no
 * parser state.
 */
#include "audio/ac3/AC3EltStreamParser.h"

#include "audio/ac3/AC3Header.h"
#include "frame/qvInfoKeys.h"
#include "platform/log/qvLog.h"
#include "platform/util/qvBitString.h"

namespace {
constexpr uint32 kBufferSize = 4096;
constexpr uint32 kDescriptorSize = 3;
}  // namespace

AC3EltStreamParser::AC3EltStreamParser(qvElementaryStreamInfo* anInfo, qvMediaInfo* aMediaInfo)
    : qvElementaryStreamParser("AC3", kBufferSize, anInfo, aMediaInfo) {}

int AC3EltStreamParser::StartParsing(bool afFromError) {
    (void)afFromError;
    mAC3Status = AC3_FIND_FRAME;
    mAC3Header = 0;
    // All 16 bits must match, as the sync word has no variable part.
    RequestSync(kAC3SyncWord, 0xFFFF, 2);
    return kStatus_Parsing;
}

int AC3EltStreamParser::ContinueParsing(const uint8* aData, uint32 aSize) {
    switch (mAC3Status) {
        case AC3_FIND_FRAME:
            return FindFrame(aData, aSize);
        case AC3_PARSE_FRAME:
            return ParseFrame(aData, aSize);
        case AC3_DONE:
            break;
    }
    qvLog_Assert("Wrong AC3 Sub Stream parser state", __FILE__, __LINE__);
    return kStatus_Failed;
}

int AC3EltStreamParser::FindFrame(const uint8* aData, uint32 aSize) {
    if (!aData || aSize != 2) return kStatus_Failed;
    mAC3Header = static_cast<uint16>((aData[0] << 8) | aData[1]);
    mAC3Status = AC3_PARSE_FRAME;
    // The sync word is not part of this request, because ParseAC3PacketHeader expects the bytes
    // after it.
    RequestRead(kAC3FrameHeaderSize);
    return Status();
}

int AC3EltStreamParser::ParseFrame(const uint8* aData, uint32 aSize) {
    QV_ASSERT(aSize == kAC3FrameHeaderSize);
    if (!aData || aSize != kAC3FrameHeaderSize) return kStatus_Failed;
    // Without a record (a candidate parser) the header is still checked.
    if (ParseAC3PacketHeader(aData, GetMediaInfo()) != 0) {
        // A nonzero result is the frame size, which means the header was good; the size itself is
        // not needed here.
        mAC3Status = AC3_DONE;
        return Status();
    }
    return StartParsing(true);
}

bool AC3EltStreamParser::HandleTSDescriptorATSC(const unsigned char* theBuffer, uint32 theSize,
                                                qvMediaInfo* anInfo) {
    if (!theBuffer || theSize < kDescriptorSize) return false;
    // The fields below use exactly these 24 bits; a longer descriptor is accepted and its
    // remaining bytes are ignored.
    qvBitString bits(theBuffer, kDescriptorSize);
    uint32 sampleRateCode = bits.Get(3);
    bits.Skip(5);  // bsid
    uint32 bitRateVariable = bits.Get(1);
    uint32 bitRateCode = bits.Get(5);
    bits.Skip(2 + 3);  // surround_mode, bsmod
    uint32 channelsMode = bits.Get(1);
    uint32 channelsValue = bits.Get(3);
    uint32 fullService = bits.Get(1);
    // A descriptor for a service that is not full is still well formed: the result is true, but
    // the record stays as it was.
    if (!fullService || !anInfo) return true;
    anInfo->Set(kqvInfo_AudioTrackCount, 1u);
    // Codes 4 to 7 name a set of possible rates.
    if (sampleRateCode < 4)
        anInfo->Set(kqvInfo_AudioSamplingRate, AC3_SamplingRate[sampleRateCode]);
    // Codes 19 to 31 leave the bit rate keys unset. The table is in thousands, so an entry of 384
    // is recorded as 384000.
    if (bitRateCode < 19) {
        uint32 bitRate = AC3_BitRate[bitRateCode] * 1000u;
        if (bitRateVariable) {
            // The code is an upper limit.
            anInfo->Set(kqvInfo_AudioBitRate, kqvBitRate_Variable);
            anInfo->Set(kqvInfo_AudioMaxBitRate, bitRate);
        } else {
            // An exact rate serves as the estimate as well; the variable case sets a maximum
            // instead and gives no estimate.
            anInfo->Set(kqvInfo_AudioBitRate, bitRate);
            anInfo->Set(kqvInfo_AudioEstimatedBitRate, bitRate);
        }
    }
    // With the mode bit set, 1000b to 1111b count channels from 1; without it
    // the value is an acmod.
    uint32 channels = channelsMode ? channelsValue + 1 : AC3_Channels[channelsValue];
    // With the mode bit set a value of 5 gives 6 channels; without it, 5 selects entry 5 of
    // AC3_Channels.
    anInfo->Set(kqvInfo_AudioChannelCount, channels);
    anInfo->Set(kqvInfo_AudioCodec, "AC3");
    anInfo->Set(kqvInfo_MimeType, kAC3MimeType);
    return true;
}

/*
 * Follows LOAS elements from header to header until one yields a StreamMuxConfig and another
 * header confirms its length. The handlers return nothing: each one sets mAACStatus and requests
 * the next bytes, and ContinueParsing turns the state into a result. After the first sync there is
 * no new search, so a missing header behind an element fails the stream. StartParsing must come
 * first, because it clears the counters and leaves the initial LATM_DONE state.
 */
#include "audio/aac/AACLATMEltStreamParser.h"

#include "audio/aac/AACAudioConfig.h"
#include "frame/qvInfoKeys.h"
#include "platform/log/qvLog.h"
#include "platform/util/qvBitString.h"

// Indexed by object type minus 1, so type 2 gives AAC_LC_LATM; CodecName keeps the index within 0
// to 3.
const char* const LATM_AAC_Codec[4] = {"AAC_LATM", "AAC_LC_LATM", "AAC_LATM", "AAC_LTP_LATM"};

namespace {

constexpr uint32 kBufferSize = 4096;
constexpr uint32 kLOASHeaderSize = 3;
// Elements read without a StreamMuxConfig before the stream is refused.
constexpr uint32 kMaxFramesWithoutConfig = 9;
constexpr uint32 kObjectType_SBR = 5;
constexpr uint32 kObjectType_PS = 29;

// The 11-bit sync word 0x2B7 of an AudioSyncStream, then a 13-bit length.
// The AudioSyncStream syncword, 0x2B7, in the first 11 bits of 3 bytes.
constexpr uint32 kLOASSync = 0x56E000;
// The low 13 bits stay out of the comparison because they hold the length: 0x56E123 passes and
// announces 0x123 bytes.
constexpr uint32 kLOASSyncMask = 0xFFE000;

bool IsLOASHeader(uint32 aHeader) {
    return (aHeader & kLOASSyncMask) == kLOASSync;
}

// LatmGetValue of ISO/IEC 14496-3 1.7.3: 1 to 4 bytes, their count first.
uint32 LatmGetValue(qvBitString& aBits) {
    // The two-bit code is the byte count minus one, hence the <= in the loop. Code 1 followed by
    // 01 2C gives 300; code 3 fills all 32 bits.
    uint32 bytes = aBits.Get(2);
    uint32 value = 0;
    for (uint32 i = 0; i <= bytes; ++i) value = (value << 8) | aBits.Get(8);
    return value;
}

const char* CodecName(uint32 aObjectType) {
    if (aObjectType >= 1 && aObjectType <= 4) return LATM_AAC_Codec[aObjectType - 1];
    if (aObjectType == kObjectType_SBR) return "HE_AAC_LATM";
    if (aObjectType == kObjectType_PS) return "HE_AAC_V2_LATM";
    return "";
}

}  // namespace

AACLATMEltStreamParser::AACLATMEltStreamParser(qvElementaryStreamInfo* anInfo,
                                               qvMediaInfo* aMediaInfo)
    : qvElementaryStreamParser("AAC/LATM", kBufferSize, anInfo, aMediaInfo) {}

int AACLATMEltStreamParser::StartParsing(bool afFromError) {
    (void)afFromError;
    mAACStatus = LATM_FIND_FRAME;
    mLATMHeader = 0;
    mConfigFound = false;
    mFrameCount = 0;
    mSkipLeft = 0;
    RequestSync(kLOASSync, kLOASSyncMask, kLOASHeaderSize);
    return kStatus_Parsing;
}

int AACLATMEltStreamParser::ContinueParsing(const uint8* aData, uint32 aSize) {
    switch (mAACStatus) {
        case LATM_FIND_FRAME:
            FindFrame(aData, aSize);
            break;
        case LATM_PARSE_FRAME:
            ParseFrame(aData, aSize);
            break;
        case LATM_CHECK_FRAME:
            CheckFrame(aData, aSize);
            break;
        case LATM_SKIP_FRAME:
            // The skip is over and its delivery holds nothing to read, so the next header is due.
            RequestNextHeader();
            break;
        case LATM_DONE:
        case LATM_ERROR:
            qvLog_Assert("Wrong AAC/LATM Sub Stream parser state", __FILE__, __LINE__);
            mAACStatus = LATM_ERROR;
            break;
    }
    if (mAACStatus == LATM_DONE) return kStatus_Finished;
    if (mAACStatus == LATM_ERROR) return kStatus_Failed;
    return kStatus_Parsing;
}

void AACLATMEltStreamParser::RequestElement(uint32 aLength) {
    if (aLength == 0) {
        // An empty element carries no configuration: straight to the check.
        ++mFrameCount;
        RequestNextHeader();
        return;
    }
    // An element can be 8191 bytes long, more than the buffer holds. For 5000 bytes, 4096 are read
    // and 904 are left for ParseFrame to skip, so that the next read starts exactly at the
    // following header.
    uint32 read = aLength < kBufferSize ? aLength : kBufferSize;
    mSkipLeft = aLength - read;
    mAACStatus = LATM_PARSE_FRAME;
    RequestRead(read);
}

void AACLATMEltStreamParser::RequestNextHeader() {
    mAACStatus = LATM_CHECK_FRAME;
    RequestRead(kLOASHeaderSize);
}

void AACLATMEltStreamParser::FindFrame(const uint8* aData, uint32 aSize) {
    if (!aData || aSize != kLOASHeaderSize) {
        mAACStatus = LATM_ERROR;
        return;
    }
    mLATMHeader = qvBitString::LoadBE24(aData);
    RequestElement(mLATMHeader & 0x1FFF);
}

// The StreamMuxConfig (ISO/IEC 14496-3 1.7.3) up to the first layer's
// AudioSpecificConfig; nothing is recorded unless all of it lies in the bytes
// delivered.
bool AACLATMEltStreamParser::ReadConfig(const uint8* aData, uint32 aSize) {
    qvBitString bits(aData, aSize);
    // A set bit means the element reuses an earlier configuration, so it has none to read; the
    // caller goes on to the next element.
    if (bits.Get(1)) return false;  // useSameStreamMux
    uint32 version = bits.Get(1);
    if (version == 1) {
        if (bits.Get(1)) return false;  // audioMuxVersionA 1: a layout not defined yet
        LatmGetValue(bits);             // taraBufferFullness
    }
    // The counts are passed over because only the first layer of the first program is read.
    bits.Skip(1 + 6 + 4 + 3);  // allStreamsSameTimeFraming, numSubFrames, numProgram, numLayer
    // Read only to move past it; the configuration itself starts right behind.
    if (version == 1) LatmGetValue(bits);  // ascLen
    uint32 type = qvAAC_ReadObjectType(bits);
    uint32 rate = qvAAC_ReadSamplingFrequency(bits);
    uint32 channels = AAC_ChannelCount[bits.Get(4)];
    // For these two types a second frequency follows, the rate after the extension, and it
    // replaces the core's: 24000 followed by 48000 records 48000. The type stays 5 or 29, which
    // CodecName needs for the HE names.
    if (type == kObjectType_SBR || type == kObjectType_PS) rate = qvAAC_ReadSamplingFrequency(bits);
    // One test covers all the reads above, so it has to stay behind the last of them and ahead of
    // the first Set.
    if (bits.IsOverrun()) return false;
    qvMediaInfo* info = GetMediaInfo();
    // A parser without a record still reports the configuration as found, so it can finish.
    if (!info) return true;
    info->Set(kqvInfo_AudioFormatTag, type);
    info->Set(kqvInfo_AudioCodec, CodecName(type));
    info->Set(kqvInfo_AudioTrackCount, 1u);
    info->Set(kqvInfo_AudioChannelCount, channels);
    info->Set(kqvInfo_AudioSamplingRate, rate);
    info->Set(kqvInfo_AudioBitsPerSample, 16u);
    return true;
}

void AACLATMEltStreamParser::ParseFrame(const uint8* aData, uint32 aSize) {
    ++mFrameCount;
    // A configuration alone does not finish the parse: CheckFrame does that once the next header
    // is in place.
    if (aData && ReadConfig(aData, aSize)) mConfigFound = true;
    if (mSkipLeft) {
        mAACStatus = LATM_SKIP_FRAME;
        // The skip must come before the header request, or CheckFrame would test bytes from the
        // middle of the element.
        RequestSkip(mSkipLeft);
        mSkipLeft = 0;
        return;
    }
    RequestNextHeader();
}

void AACLATMEltStreamParser::CheckFrame(const uint8* aData, uint32 aSize) {
    QV_ASSERT(aSize == 3);
    if (!aData || aSize != kLOASHeaderSize) {
        mAACStatus = LATM_ERROR;
        return;
    }
    uint32 header = qvBitString::LoadBE24(aData);
    if (!IsLOASHeader(header)) {
        mAACStatus = LATM_ERROR;
    } else if (mConfigFound) {
        mAACStatus = LATM_DONE;
    } else if (mFrameCount <= kMaxFramesWithoutConfig) {
        // The header just checked also opens the next element, so its length is used directly. At
        // a count of 9 a tenth element is still requested; at 10 without a configuration the
        // stream fails.
        RequestElement(header & 0x1FFF);
    } else {
        mAACStatus = LATM_ERROR;
    }
}

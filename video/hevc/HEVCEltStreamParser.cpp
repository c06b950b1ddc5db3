#include "video/hevc/HEVCEltStreamParser.h"

#include "frame/qvInfoKeys.h"
#include "platform/log/qvLog.h"
#include "video/hevc/qvHEVC_SPS.h"

namespace {

// H.265 Annex B start code prefix 00 00 01 in the low 24 bits of the window.
constexpr uint32 kStartCode = 1;
constexpr uint32 kStartCodeMask = 0xFFFFFF;
constexpr uint32 kSyncSize = 3;
// An SEI payload type is a run of 0xFF bytes and a last byte (H.265 7.3.5);
// longer runs than this are no type H.265 defines.
constexpr uint32 kMaxSeiTypeBytes = 4;

}  // namespace

HEVCEltStreamParser::HEVCEltStreamParser(qvElementaryStreamInfo* aInfo, qvMediaInfo* aMediaInfo)
    : qvElementaryStreamParser("HEVC", 2097152, aInfo, aMediaInfo) {}

int HEVCEltStreamParser::StartParsing(bool afFromError) {
    (void)afFromError;
    Restart();
    RequestSync(kStartCode, kStartCodeMask, kSyncSize);
    return kStatus_Parsing;
}

void HEVCEltStreamParser::Restart() {
    mStatus = HEVC_FIND_NAL;
    mWindow = 0xFFFFFFFFu;
    mSeiType = 0;
}

int HEVCEltStreamParser::ContinueParsing(const uint8* aBuffer, uint32 aSize) {
    if (mStatus == HEVC_DONE) {
        qvLog_Assert("Wrong HEVC Sub Stream parser state", __FILE__, __LINE__);
        return kStatus_Finished;
    }
    if (mStatus == HEVC_PARSE_SPS) {
        ParseSPS(aBuffer, aSize);
    } else if (mStatus == HEVC_FIND_NAL && aBuffer && aSize == kSyncSize) {
        // The base found a start code.
        mWindow = kStartCode;
        mStatus = HEVC_NAL_HEADER_0;
    } else if (aBuffer && aSize >= 1) {
        Step(aBuffer[0]);
    }
    if (mStatus == HEVC_DONE) return kStatus_Finished;
    if (mStatus == HEVC_PARSE_SPS) {
        RequestRead(kHEVC_SPS_Size);
    } else if (mStatus == HEVC_FIND_NAL && !mfGotSps && (mWindow & 0xFF) != 0) {
        // Before the SPS no byte is counted, and no start code can begin in
        // the bytes already taken: the base searches for the next one.
        RequestSync(kStartCode, kStartCodeMask, kSyncSize);
    } else {
        RequestRead(1);
    }
    return kStatus_Parsing;
}

void HEVCEltStreamParser::Step(uint8 aByte) {
    if (mfGotSps && ++mBytesAfterSps > kHEVC_MaxPrefixBytes) {
        mStatus = HEVC_DONE;
        return;
    }
    switch (mStatus) {
        case HEVC_FIND_NAL:
            mWindow = (mWindow << 8) | aByte;
            // Emulation prevention keeps 00 00 01 out of every NAL unit, so
            // the three-byte form is as sure as the four-byte one.
            if ((mWindow & kStartCodeMask) == kStartCode) mStatus = HEVC_NAL_HEADER_0;
            break;
        case HEVC_NAL_HEADER_0:
            mHeader0 = aByte;
            mStatus = HEVC_NAL_HEADER_1;
            break;
        case HEVC_NAL_HEADER_1:
            NALHeader(mHeader0, aByte);
            break;
        case HEVC_SEI_TYPE:
            mSeiType += aByte;
            if (aByte == 0xFF && mSeiType < 0xFF * kMaxSeiTypeBytes) break;
            if (mSeiType == kHEVC_SEI_MasteringDisplayColourVolume ||
                mSeiType == kHEVC_SEI_ContentLightLevelInfo)
                GetMediaInfo()->Set(kqvInfo_HDRMetadata, 1u);
            Restart();
            break;
        default:
            break;
    }
}

void HEVCEltStreamParser::NALHeader(uint8 aByte0, uint8 aByte1) {
    int type = qvHEVC_NALType(aByte0);
    uint32 layer = static_cast<uint32>(aByte0 & 1) << 5 | aByte1 >> 3;
    bool valid = type >= 0 && (aByte1 & 7) != 0;  // nuh_temporal_id_plus1 is never 0
    Restart();
    if (!valid) {
        // The two bytes may begin the next start code.
        mWindow = (mWindow << 8) | aByte0;
        mWindow = (mWindow << 8) | aByte1;
        if ((mWindow & kStartCodeMask) == kStartCode) mStatus = HEVC_NAL_HEADER_0;
        return;
    }
    if (!mfGotSps) {
        if (type == kHEVC_NAL_SPS && layer == 0) mStatus = HEVC_PARSE_SPS;
        return;
    }
    // A coded slice or a new access unit ends the first one's headers.
    if (type < kHEVC_NAL_FirstNonVCL || type == kHEVC_NAL_AUD) {
        mStatus = HEVC_DONE;
    } else if (type == kHEVC_NAL_PrefixSEI && layer == 0) {
        mStatus = HEVC_SEI_TYPE;
    }
}

void HEVCEltStreamParser::ParseSPS(const uint8* aBuffer, uint32 aSize) {
    Restart();
    if (!aBuffer) return;
    // The SPS ends where the next start code begins.
    uint32 length = aSize;
    uint32 window = 0xFFFFFFFFu;
    for (uint32 i = 0; i < aSize; ++i) {
        window = (window << 8) | aBuffer[i];
        if ((window & kStartCodeMask) == kStartCode) {
            length = i + 1 - 3;
            break;
        }
    }
    if (!qvHEVC_GetSpsInfo(GetMediaInfo(), aBuffer, length)) return;
    mfGotSps = true;
    // The units after the SPS in these bytes: the search goes on from the
    // start code that ended it.
    for (uint32 i = length; i < aSize && mStatus != HEVC_DONE; ++i) Step(aBuffer[i]);
}

/*
 * Looks for the first decodable SPS in a video byte stream, as a state machine driven by the bytes
 * its base class delivers. StartParsing asks for a start code; each later step handles one
 * delivery, then requests the next or starts over. mAVCStatus must therefore match the outstanding
 * request.
 */
#include "video/avc/AVCEltStreamParser.h"

#include "platform/log/qvLog.h"
#include "platform/util/qvBitString.h"
#include "video/avc/qvAVC_SPS.h"

AVCEltStreamParser::AVCEltStreamParser(qvElementaryStreamInfo* aInfo, qvMediaInfo* aMediaInfo)
    : qvElementaryStreamParser("AVC", 2097152, aInfo, aMediaInfo) {}

int AVCEltStreamParser::StartParsing(bool afFromError) {
    (void)afFromError;
    mAVCStatus = AVC_FIND_NAL;
    mAVCNALStart = 0xFFFFFFFFu;
    // H.264 Annex B puts a four-byte start code before every SPS.
    RequestSync(kAVC_NAL_Start, 0xFFFFFFFFu, 4);
    return kStatus_Parsing;
}

int AVCEltStreamParser::ContinueParsing(const uint8* aBuffer, uint32 aSize) {
    switch (mAVCStatus) {
        case AVC_FIND_NAL:
            FindNAL(aBuffer, aSize);
            break;
        case AVC_CHECK_SPS:
            CheckSPS(aBuffer, aSize);
            break;
        case AVC_PARSE_SPS:
            ParseSPS(aBuffer, aSize);
            break;
        case AVC_DONE:
            qvLog_Assert("Wrong AVC Sub Stream parser state", __FILE__, __LINE__);
            break;
    }
    return mAVCStatus == AVC_DONE ? kStatus_Finished : kStatus_Parsing;
}

void AVCEltStreamParser::FindNAL(const uint8* aBuffer, uint32 aSize) {
    if (aBuffer && aSize == 4) mAVCNALStart = qvBitString::LoadBE32(aBuffer);
    mAVCStatus = AVC_CHECK_SPS;
    RequestRead(1);
}

void AVCEltStreamParser::CheckSPS(const uint8* aBuffer, uint32 aSize) {
    QV_ASSERT(aSize == 1);
    if (aBuffer && aSize >= 1 && qvAVC_IsNALaSPS(aBuffer[0])) {
        mAVCStatus = AVC_PARSE_SPS;
        // The header byte is already consumed, so this read begins at profile_idc, where
        // qvAVC_GetSpsInfo expects it.
        RequestRead(kAVC_SPS_Size);
        return;
    }
    StartParsing(false);
}

void AVCEltStreamParser::ParseSPS(const uint8* aBuffer, uint32 aSize) {
    QV_ASSERT(aSize == kAVC_SPS_Size);
    if (!aBuffer) {
        StartParsing(true);
        return;
    }
    // The SPS ends where the next start code begins.
    uint32 length = aSize;
    // All ones, so that a match needs four bytes really read from the buffer.
    uint32 window = 0xFFFFFFFFu;
    for (uint32 i = 0; i < aSize; ++i) {
        window = (window << 8) | aBuffer[i];
        if (window == kAVC_NAL_Start) {
            // A start code whose last byte is at i = 23 gives length 20, the bytes before it.
            length = i + 1 - 4;
            break;
        }
    }
    // Fails when fewer than 3 bytes precede the start code, and the search begins again.
    if (qvAVC_GetSpsInfo(GetMediaInfo(), aBuffer, length, false)) {
        mAVCStatus = AVC_DONE;
        return;
    }
    StartParsing(true);
}

/*
 * Takes one ADTS header out of an elementary stream in two deliveries: a two-byte sync pattern,
 * then the five bytes behind it, joined again for AACParser_GetFrameInfo. mAACStatus tells
 * ContinueParsing which delivery has come. StartParsing has to run first, since the initial state,
 * ADTS_DONE, is refused as an error.
 */
#include "audio/aac/AACADTSEltStreamParser.h"

#include "audio/aac/AACParser.h"
#include "platform/log/qvLog.h"

namespace {
constexpr uint32 kBufferSize = 4096;
}  // namespace

AACADTSEltStreamParser::AACADTSEltStreamParser(qvElementaryStreamInfo* anInfo,
                                               qvMediaInfo* aMediaInfo)
    : qvElementaryStreamParser("AAC/ADTS", kBufferSize, anInfo, aMediaInfo) {}

int AACADTSEltStreamParser::StartParsing(bool afFromError) {
    (void)afFromError;
    mAACStatus = ADTS_FIND_FRAME;
    mAACHeader = 0;
    // The mask leaves the low four bits free, so only the 12 sync bits decide: FF F1 and FF F9
    // both match.
    RequestSync(0xFFF0, 0xFFF0, 2);
    return kStatus_Parsing;
}

int AACADTSEltStreamParser::ContinueParsing(const uint8* aData, uint32 aSize) {
    switch (mAACStatus) {
        case ADTS_FIND_FRAME:
            return FindFrame(aData, aSize);
        case ADTS_PARSE_FRAME:
            return ParseFrame(aData, aSize);
        case ADTS_DONE:
            break;
    }
    qvLog_Assert("Wrong AAC/ADTS Sub Stream parser state", __FILE__, __LINE__);
    return kStatus_Failed;
}

int AACADTSEltStreamParser::FindFrame(const uint8* aData, uint32 aSize) {
    if (!aData || aSize != 2) return kStatus_Failed;
    // Kept for ParseFrame, whose delivery starts after these two bytes: FF F1 becomes 0xFFF1 and
    // is split again there.
    mAACHeader = static_cast<uint16>((aData[0] << 8) | aData[1]);
    mAACStatus = ADTS_PARSE_FRAME;
    RequestRead(kAAC_HeaderSize - 2);
    return Status();
}

int AACADTSEltStreamParser::ParseFrame(const uint8* aData, uint32 aSize) {
    QV_ASSERT(aSize == (kAAC_HeaderSize - 2));
    if (!aData || aSize != kAAC_HeaderSize - 2) return kStatus_Failed;
    uint8 header[kAAC_HeaderSize] = {static_cast<uint8>(mAACHeader >> 8),
                                     static_cast<uint8>(mAACHeader & 0xFF)};
    for (uint32 i = 0; i < aSize; ++i) header[2 + i] = aData[i];
    // Without a record (a candidate parser) the header is still checked.
    qvMediaInfo* info = GetMediaInfo();
    uint32 length = 0, bitRate = 0;
    if (AACParser_GetFrameInfo(header, kAAC_HeaderSize, 0, &length, info ? &info : nullptr,
                               &bitRate)) {
        mAACStatus = ADTS_DONE;
        return Status();
    }
    // A rejected header counts as a chance match: the search starts afresh and the caller gets
    // kStatus_Parsing.
    return StartParsing(true);
}

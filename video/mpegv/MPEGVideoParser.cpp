/*
 * Recognises and reads files that are a bare MPEG video stream by running the elementary stream
 * parser over the head in memory. Read and Probe share that run, so both accept a head only when
 * the stream parser finishes inside it. Read then completes the record and hands it to the caller,
 * while Probe drops it and grades the match by where the sequence header lies.
 */
#include "video/mpegv/MPEGVideoParser.h"

#include <cstring>
#include <memory>
#include <new>

#include "frame/qvInfoKeys.h"
#include "platform/framework/qvElementaryStreamParser.h"
#include "platform/log/qvLog.h"
#include "video/mpegv/MPEGVideoEltStreamParser.h"

namespace {

constexpr const char* kMimeType = "video/mpeg";
constexpr uint8 kSequenceHeaderStart[] = {0x00, 0x00, 0x01, 0xB3};

// The stream parser's status after the whole head, and its record.
int RunStreamParser(const uint8* aHead, uint32 aSize, std::unique_ptr<qvMediaInfo>& aRecord) {
    // The parser works on this record, and whatever Close returns becomes the property of aRecord,
    // on failure too. Callers must therefore check the status and not just the pointer.
    qvMediaInfo* record = new (std::nothrow) qvMediaInfo();
    if (!record) return qvElementaryStreamParser::kStatus_Failed;
    qvElementaryStreamInfo streamInfo("Raw", 0);
    MPEGVideoEltStreamParser parser(&streamInfo, record);
    int status = parser.Open();
    if (status == qvElementaryStreamParser::kStatus_Parsing)
        status = parser.AddPacket(aHead, aSize, false);
    aRecord.reset(parser.Close());
    return status;
}

// The stream parser finishes only after a whole sequence header start code:
// a head without one is refused before the parser and its buffer are made.
bool HoldsSequenceHeaderStart(const uint8* aBytes, uint32 aSize) {
    // Adding to the index instead of subtracting from the size keeps a head shorter than four
    // bytes from wrapping around; the loop then does not run.
    for (uint32 i = 0; i + sizeof kSequenceHeaderStart <= aSize; ++i) {
        if (std::memcmp(aBytes + i, kSequenceHeaderStart, sizeof kSequenceHeaderStart) == 0)
            return true;
    }
    return false;
}

}  // namespace

MPEGVideoParser::MPEGVideoParser(qvPropertyList* aProperties)
    : qvMediaParser(kqvMediaType_MPEGV, aProperties, false) {}

qvMediaInfo* MPEGVideoParser::Parse(qvMediaParserStream& aStream) {
    QV_LOG_DEBUG("MPEGVideoParser: Starting\n");
    qvMediaInfo* info = ParseFromStream(aStream, kHeadSize, 0);
    QV_LOG_DEBUG("MPEGVideoParser: Done\n");
    return info;
}

qvMediaInfo* MPEGVideoParser::Read(const uint8* aBegin, uint32 aBeginSize, const uint8* aEnd,
                                   uint32 aEndSize, qvuint64 aMediaSize) {
    (void)aEnd;
    (void)aEndSize;
    (void)aMediaSize;
    std::unique_ptr<qvMediaInfo> record;
    if (!aBegin) aBeginSize = 0;
    if (aBeginSize > kHeadSize) aBeginSize = kHeadSize;
    int status = RunStreamParser(aBegin, aBeginSize, record);
    // A status still at parsing means the head ended before the start code that closes the
    // sequence header, and it is refused like a failure.
    if (status != qvElementaryStreamParser::kStatus_Finished || !record) {
        QV_LOG_ERROR("MPEGVideoParser: Can't parse. Probably not a raw MPEG video stream\n");
        return nullptr;
    }
    record->Set(kqvInfo_MimeType, kMimeType);
    // A server lists items by class: a bare video stream is a video item.
    record->Set(kqvInfo_ClassName, kqvClassName_VideoItem);
    (void)AdjustDLNAInfo(record.get());
    return record.release();
}

bool MPEGVideoParser::AdjustDLNAInfo(qvMediaInfo* aInfo) {
    (void)aInfo;
    return false;
}

qvCString MPEGVideoParser::GetDLNAInfo() {
    return qvCString("");
}

qvProbeScore MPEGVideoParser::Probe(qvByteCursor aHead, qvuint64 aMediaSize) {
    (void)aMediaSize;
    uint32 size = aHead.Size() < kHeadSize ? static_cast<uint32>(aHead.Size()) : kHeadSize;
    if (!HoldsSequenceHeaderStart(aHead.Data(), size)) return kqvProbe_No;
    std::unique_ptr<qvMediaInfo> record;
    if (RunStreamParser(aHead.Data(), size, record) != qvElementaryStreamParser::kStatus_Finished)
        return kqvProbe_No;
    // A header at offset 0 gives "yes"; one found further in, behind other bytes, gives only
    // "maybe".
    bool opens = size >= sizeof kSequenceHeaderStart;
    for (uint32 i = 0; opens && i < sizeof kSequenceHeaderStart; ++i)
        opens = aHead.Data()[i] == kSequenceHeaderStart[i];
    return opens ? kqvProbe_Yes : kqvProbe_Maybe;
}

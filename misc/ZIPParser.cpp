/*
 * Recognises a ZIP archive by two signatures and returns a record to which it adds no entries.
 * Probe judges by the head block and the size, while Parse also looks for the end record, so a
 * file that Probe accepts can still be refused there.
 */
#include "misc/ZIPParser.h"

#include <new>

#include "frame/qvInfoKeys.h"
#include "misc/qvSniff.h"

namespace {
const uint8 sZIPSignature[] = {0x50, 0x4B, 0x03, 0x04};
const uint8 sZIPEndSignature[] = {0x50, 0x4B, 0x05, 0x06};
// The end-of-central-directory record of an archive without a comment.
constexpr qvuint64 kEndRecordSize = 22;
}  // namespace

ZIPParser::ZIPParser(qvPropertyList* aProperties)
    : qvMediaParser(kqvMediaType_ZIP, aProperties, false) {}

qvMediaInfo* ZIPParser::Parse(qvMediaParserStream& aStream) {
    qvBlockCache cache(qvStreamWindow(aStream), sizeof sZIPSignature);
    if (!qvSniff_Matches(cache, 0, sZIPSignature, sizeof sZIPSignature)) return nullptr;
    qvuint64 size = aStream.GetMediaSize();
    // Keeps the subtraction below from wrapping round for a file shorter than the record.
    if (size < kEndRecordSize) return nullptr;
    if (!qvSniff_Matches(cache, size - kEndRecordSize, sZIPEndSignature, sizeof sZIPEndSignature))
        return nullptr;
    return new (std::nothrow) qvMediaInfo();
}

bool ZIPParser::AdjustDLNAInfo(qvMediaInfo*) {
    return false;
}

qvCString ZIPParser::GetDLNAInfo() {
    return qvCString();
}

qvProbeScore ZIPParser::Probe(qvByteCursor aHead, qvuint64 aMediaSize) {
    // A size of 0 does not rule a file out; the head alone then decides.
    if (aMediaSize != 0 && aMediaSize < kEndRecordSize) return kqvProbe_No;
    return qvSniff_HeadStartsWith(aHead, sZIPSignature, sizeof sZIPSignature) ? kqvProbe_Yes
                                                                              : kqvProbe_No;
}

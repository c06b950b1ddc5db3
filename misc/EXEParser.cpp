#include "misc/EXEParser.h"

#include <new>

#include "frame/qvInfoKeys.h"
#include "misc/qvSniff.h"

namespace {
const uint8 sEXESignature[] = {0x4D, 0x5A};
const uint8 sPEHEADERSignature[] = {0x50, 0x45, 0x00, 0x00};
// Where the DOS stub stores the offset of the PE header.
constexpr uint32 kPEOffsetAt = 60;
}  // namespace

EXEParser::EXEParser(qvPropertyList* aProperties)
    : qvMediaParser(kqvMediaType_EXE, aProperties, false) {}

qvMediaInfo* EXEParser::Parse(qvMediaParserStream& aStream) {
    // One block holds the DOS header up to the PE header's offset.
    qvBlockCache cache(qvStreamWindow(aStream), kPEOffsetAt + 4);
    if (!qvSniff_Matches(cache, 0, sEXESignature, sizeof sEXESignature)) return nullptr;
    qvByteCursor field;
    uint32 offset = 0;
    if (!cache.Fetch(kPEOffsetAt, 4, field) || !field.LE32(offset)) return nullptr;
    if (!qvSniff_Matches(cache, offset, sPEHEADERSignature, sizeof sPEHEADERSignature))
        return nullptr;
    return new (std::nothrow) qvMediaInfo();
}

bool EXEParser::AdjustDLNAInfo(qvMediaInfo*) {
    return false;
}

qvCString EXEParser::GetDLNAInfo() {
    return qvCString();
}

// "MZ" alone is two letters; the PE header it points to may lie past the head.
qvProbeScore EXEParser::Probe(qvByteCursor aHead, qvuint64) {
    if (!qvSniff_HeadStartsWith(aHead, sEXESignature, sizeof sEXESignature)) return kqvProbe_No;
    qvByteCursor field = aHead;
    uint32 offset = 0;
    if (!field.SeekTo(kPEOffsetAt) || !field.LE32(offset)) return kqvProbe_No;
    if (offset > aHead.Size() - sizeof sPEHEADERSignature) return kqvProbe_Maybe;
    qvByteCursor header = aHead;
    return header.SeekTo(offset) &&
                   qvSniff_HeadStartsWith(header, sPEHEADERSignature, sizeof sPEHEADERSignature)
               ? kqvProbe_Yes
               : kqvProbe_No;
}

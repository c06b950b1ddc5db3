/*
 * Recognises Windows executables in two steps: the leading signature, then the PE signature at the
 * offset stored in the stub. Parse can seek to that offset, while Probe sees only the head block
 * and answers Maybe when the target lies beyond it.
 */
#include "misc/EXEParser.h"

#include <new>

#include "frame/qvInfoKeys.h"
#include "misc/qvSniff.h"

namespace {
const uint8 sEXESignature[] = {0x4D, 0x5A};
const uint8 sPEHEADERSignature[] = {0x50, 0x45, 0x00, 0x00};
// Where the DOS stub stores the offset of the PE header.
constexpr qvuint64 kPEOffsetAt = 60;
}  // namespace

EXEParser::EXEParser(qvPropertyList* aProperties)
    : qvMediaParser(kqvMediaType_EXE, aProperties, false) {}

qvMediaInfo* EXEParser::Parse(qvMediaParserStream& aStream) {
    if (!qvSniff_Matches(aStream, 0, sEXESignature, sizeof sEXESignature)) return nullptr;
    uint8 field[4];
    if (!aStream.Seek(kPEOffsetAt, qvMediaParserStream::SeekFromStart) ||
        !aStream.Read(sizeof field, field))
        return nullptr;
    qvByteCursor cursor(field, sizeof field);
    uint32 offset = 0;
    // The offset is little-endian whatever the host, so it is decoded through a cursor.
    if (!cursor.LE32(offset)) return nullptr;
    if (!qvSniff_Matches(aStream, offset, sPEHEADERSignature, sizeof sPEHEADERSignature))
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
    // Reading four bytes at 60 proved the head holds at least 64, so the subtraction cannot wrap.
    // With a 64-byte head, offset 60 is still compared and 61 gives Maybe.
    if (offset > aHead.Size() - sizeof sPEHEADERSignature) return kqvProbe_Maybe;
    return qvSniff_HeadStartsWith(qvByteCursor(aHead.Data() + offset, aHead.Size() - offset),
                                  sPEHEADERSignature, sizeof sPEHEADERSignature)
               ? kqvProbe_Yes
               : kqvProbe_No;
}

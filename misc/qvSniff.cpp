/*
 * Compares stream bytes with a signature; a failed seek or read counts as a mismatch.
 */
#include "misc/qvSniff.h"

#include <cstring>

bool qvSniff_Matches(qvMediaParserStream& aStream, qvuint64 aOffset, const uint8* aSignature,
                     uint32 aCount) {
    uint8 bytes[8];
    // Signatures over 8 bytes do not match.
    if (aCount > sizeof bytes) return false;
    if (!aStream.Seek(aOffset, qvMediaParserStream::SeekFromStart)) return false;
    if (!aStream.Read(aCount, bytes)) return false;
    return std::memcmp(bytes, aSignature, aCount) == 0;
}

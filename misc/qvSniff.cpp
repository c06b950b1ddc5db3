/*
 * Compares stream bytes with a signature; a failed fetch counts as a mismatch.
 */
#include "misc/qvSniff.h"

bool qvSniff_Matches(qvBlockCache& aCache, qvuint64 aOffset, const uint8* aSignature,
                     uint32 aCount) {
    qvByteCursor bytes;
    return aCache.Fetch(aOffset, aCount, bytes) &&
           qvSniff_HeadStartsWith(bytes, aSignature, aCount);
}

// What the non-media sniffers share: a fixed run of bytes at an offset of the
// stream, compared with a signature.
#pragma once

#include "frame/qvBlockCache.h"
#include "frame/qvByteCursor.h"

// True when the aCount bytes at aOffset equal aSignature.
bool qvSniff_Matches(qvBlockCache& aCache, qvuint64 aOffset, const uint8* aSignature,
                     uint32 aCount);
// True when the head block starts with aSignature.
inline bool qvSniff_HeadStartsWith(const qvByteCursor& aHead, const uint8* aSignature,
                                   uint32 aCount) {
    return aHead.Peek(reinterpret_cast<const char*>(aSignature), aCount);
}

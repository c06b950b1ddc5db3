// Ogg page headers (RFC 3533, section 6): the 27-byte header and its lacing
// values, read through a block cache.
#pragma once

#include "frame/qvBlockCache.h"

constexpr uint32 kqvOggPageHeaderSize = 27;
// A granule position of all ones: no packet ends on the page.
constexpr qvuint64 kqvOggNoGranule = kqvuint64_Max;

struct qvOggPage {
    qvuint64 mOffset = 0;  // window-relative, at "OggS"
    uint8 mVersion = 0;
    uint8 mHeaderType = 0;
    qvuint64 mGranule = 0;
    uint32 mSerial = 0;
    uint32 mSequence = 0;
    uint8 mSegments = 0;
    qvuint64 mPayloadOffset = 0;  // window-relative
    uint32 mPayloadSize = 0;      // the sum of the lacing values
};

// True when aHeader (at least 27 bytes) starts with the capture pattern.
bool qvOggPage_IsCapture(const qvByteCursor& aHeader);
// The fixed header fields from a cursor at "OggS" (27 bytes).
bool qvOggPage_ReadHeader(qvByteCursor aHeader, qvOggPage& aPage);
// The page at aOffset: header and lacing values. False when the bytes are not
// there or do not start with "OggS". The payload itself is not checked.
bool qvOggPage_Read(qvBlockCache& aCache, qvuint64 aOffset, qvOggPage& aPage);

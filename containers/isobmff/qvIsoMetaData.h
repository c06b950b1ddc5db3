// Descriptive metadata of a movie: the iTunes-style item list
// "moov/udta/meta/ilst" (one entry per "data" box of an item) and the 3GPP
// asset boxes of "moov/udta" (3GPP TS 26.244 8).
#pragma once

#include <vector>

#include "frame/qvByteCursor.h"
#include "platform/util/qvCString.h"

struct qvIsoMetaEntry {
    enum ValueType {
        TYPE_BINARY,
        TYPE_STRING_UTF_8,
        TYPE_STRING_UTF_16,
        TYPE_INT_08_BE,
        TYPE_INT_16_BE,
        TYPE_INT_32_BE,
        TYPE_JPEG,
        TYPE_PNG,
        TYPE_GIF,
        TYPE_BMP,
        TYPE_OTHER,
    };
    enum { kMaxBytes = 16 };

    uint32 mAtomType = 0;  // the item's box type, e.g. "©nam", "trkn", "covr"
    ValueType mType = TYPE_BINARY;
    qvCString mText;               // text values, as UTF-8
    uint8 mBytes[kMaxBytes] = {};  // the first bytes of other values
    uint32 mByteCount = 0;         // bytes held in mBytes
    qvuint64 mFileOffset = 0;      // where the value's bytes start in the file
    uint32 mSize = 0;              // the value's size

    qvuint64 ToInteger() const;
};

// Reads the entries of "udta" (payload given); aFileOffset is the file offset
// of the payload's first byte.
void qvIsoParseUserData(qvByteCursor aUdta, qvuint64 aFileOffset,
                        std::vector<qvIsoMetaEntry>& aOut);

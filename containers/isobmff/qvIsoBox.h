// Box headers of ISO base media files (ISO/IEC 14496-12 4.2): a 32-bit size,
// a four-character type, a 64-bit size when the short one is 1, a box running
// to the end of its parent when it is 0, and a 16-byte user type for "uuid".
#pragma once

#include "frame/qvByteCursor.h"
#include "platform/util/qvCString.h"

constexpr uint32 qvIsoFourCC(const char (&aText)[5]) {
    return (static_cast<uint32>(static_cast<uint8>(aText[0])) << 24) |
           (static_cast<uint32>(static_cast<uint8>(aText[1])) << 16) |
           (static_cast<uint32>(static_cast<uint8>(aText[2])) << 8) |
           static_cast<uint32>(static_cast<uint8>(aText[3]));
}

// The four characters of a code as text (bytes outside ASCII kept as they are).
qvCString qvIsoFourCCText(uint32 aCode);

struct qvIsoBoxHeader {
    uint32 mType = 0;
    qvuint64 mSize = 0;      // whole box, header included; 0 while unknown
    uint32 mHeaderSize = 0;  // 8, 16, or 24/32 with a user type
    bool mfToEnd = false;    // the size field was 0
};

// Box types are four printable characters (the © of QuickTime user data
// included); anything else means we are not looking at a box.
bool qvIsoIsPlausibleType(uint32 aType);

// Decodes a header from the first bytes of a box. False when the bytes are too
// few or the size is smaller than the header.
bool qvIsoDecodeBoxHeader(qvByteCursor& aCursor, qvIsoBoxHeader& aHeader);

// The next child box inside a parent held in memory: its header and a cursor
// over its payload, which cannot run past what the parent holds. False at the
// end of the parent and on a child that claims more than the parent holds
// (the walk then stops: what follows cannot be trusted).
bool qvIsoNextBox(qvByteCursor& aParent, qvIsoBoxHeader& aHeader, qvByteCursor& aPayload);

// The payload of the first child of type aType, or false.
bool qvIsoFindChild(qvByteCursor aParent, uint32 aType, qvByteCursor& aPayload);

// Reads the version and flags of a full box (ISO/IEC 14496-12 4.2).
bool qvIsoFullBoxHeader(qvByteCursor& aPayload, uint8& aVersion, uint32& aFlags);

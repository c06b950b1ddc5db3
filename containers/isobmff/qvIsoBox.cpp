/*
 * Decodes box headers and steps through the children of a parent held in memory. The parent's
 * cursor is the walk's only state: decoding a header moves it to the payload, and cutting the
 * payload out moves it to the next sibling. The search by type is built on that walk.
 */
#include "containers/isobmff/qvIsoBox.h"

namespace {

constexpr uint32 kUserTypeSize = 16;

}  // namespace

qvCString qvIsoFourCCText(uint32 aCode) {
    char text[4] = {static_cast<char>(aCode >> 24), static_cast<char>(aCode >> 16),
                    static_cast<char>(aCode >> 8), static_cast<char>(aCode)};
    return qvCString(text, sizeof text);
}

bool qvIsoIsPlausibleType(uint32 aType) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        uint8 c = static_cast<uint8>(aType >> shift);
        if ((c < 0x20 || c > 0x7E) && c != 0xA9) return false;
    }
    return true;
}

bool qvIsoDecodeBoxHeader(qvByteCursor& aCursor, qvIsoBoxHeader& aHeader) {
    uint32 size32 = 0;
    aHeader = qvIsoBoxHeader();
    if (!aCursor.BE32(size32) || !aCursor.BE32(aHeader.mType)) return false;
    aHeader.mHeaderSize = 8;
    aHeader.mSize = size32;
    if (size32 == 1) {
        if (!aCursor.BE64(aHeader.mSize)) return false;
        aHeader.mHeaderSize = 16;
    } else if (size32 == 0) {
        aHeader.mfToEnd = true;
    }
    if (aHeader.mType == qvIsoFourCC("uuid")) {
        if (!aCursor.Skip(kUserTypeSize)) return false;
        // With a 64-bit size as well, the header comes to 16 + 16 = 32 bytes.
        aHeader.mHeaderSize += kUserTypeSize;
    }
    // Callers subtract the header from the size, so a smaller size would wrap. A "uuid" box of
    // size 8 fails here, because its header takes 24.
    return aHeader.mfToEnd || aHeader.mSize >= aHeader.mHeaderSize;
}

bool qvIsoNextBox(qvByteCursor& aParent, qvIsoBoxHeader& aHeader, qvByteCursor& aPayload) {
    // Fewer than 8 bytes left is padding (QuickTime ends some lists with a
    // 32-bit zero), not a box.
    if (aParent.Remaining() < 8) return false;
    size_t start = aParent.Position();
    if (!qvIsoDecodeBoxHeader(aParent, aHeader)) return false;
    size_t headerSize = aParent.Position() - start;
    size_t available = aParent.Remaining();
    // A box of size 24 with an 8-byte header leaves 16 bytes of payload.
    qvuint64 payloadSize = aHeader.mfToEnd ? available : aHeader.mSize - headerSize;
    if (payloadSize > available) return false;
    // The size field was 0 here, so the real size is filled in for the caller.
    if (aHeader.mfToEnd) aHeader.mSize = available + headerSize;
    return aParent.Sub(static_cast<size_t>(payloadSize), aPayload);
}

// The parent is taken by value, so a search leaves the caller's own cursor where it was.
bool qvIsoFindChild(qvByteCursor aParent, uint32 aType, qvByteCursor& aPayload) {
    qvIsoBoxHeader header;
    qvByteCursor payload;
    while (qvIsoNextBox(aParent, header, payload)) {
        if (header.mType == aType) {
            aPayload = payload;
            return true;
        }
    }
    return false;
}

bool qvIsoFullBoxHeader(qvByteCursor& aPayload, uint8& aVersion, uint32& aFlags) {
    return aPayload.U8(aVersion) && aPayload.BE24(aFlags);
}

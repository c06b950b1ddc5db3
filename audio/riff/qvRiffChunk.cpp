/*
 * Decodes chunk headers and walks from one to the next through a block cache. Next reports the
 * chunk at the walk position without moving it. A Skip must follow, or Next gives the same chunk
 * again.
 */
#include "audio/riff/qvRiffChunk.h"

#include <cstring>

bool qvRiffChunk::Is(const char* aId) const {
    return std::memcmp(mId, aId, 4) == 0;
}

bool qvRiffChunk::IsListOf(const char* aType) const {
    return IsList() && std::memcmp(mListType, aType, 4) == 0;
}

bool qvRiff_ReadChunk(qvByteCursor& aCursor, qvRiffChunk& aChunk) {
    aChunk = qvRiffChunk();
    aChunk.mOffset = aCursor.FileOffset();
    if (!aCursor.Bytes(aChunk.mId, 4) || !aCursor.LE32(aChunk.mSize)) return false;
    if (aChunk.IsList() && aCursor.Has(4)) (void)aCursor.Bytes(aChunk.mListType, 4);
    return true;
}

bool qvRiffChunkWalk::Next(qvRiffChunk& aChunk) {
    qvByteCursor header;
    if (!mCache.Fetch(mNext, kqvRiffChunkHeaderSize, header)) return false;
    if (!qvRiff_ReadChunk(header, aChunk)) return false;
    aChunk.mOffset = mNext;
    return true;
}

void qvRiffChunkWalk::Skip(const qvRiffChunk& aChunk) {
    Skip(aChunk, aChunk.PayloadOffset() + aChunk.mSize);
}

void qvRiffChunkWalk::Skip(const qvRiffChunk& aChunk, qvuint64 aEnd) {
    mNext = aEnd;
    // Parity is that of the payload length, not of the file offset: 5 bytes from offset 21 end at
    // 26, and a zero byte there moves the walk on to 27.
    if (!((aEnd - aChunk.PayloadOffset()) & 1u)) return;
    qvByteCursor pad;
    uint8 byte = 0xFF;
    if (mCache.Fetch(mNext, 1, pad) && pad.U8(byte) && byte == 0) ++mNext;
}

// RIFF chunk headers (a four-character id and a 32-bit little-endian payload
// size; LIST and RIFF chunks carry a four-character list type first), shared
// by the WAV parser's walk over the file and the RIFF/AVI parser's walk over
// its head buffer.
#pragma once

#include "frame/qvBlockCache.h"
#include "frame/qvByteCursor.h"

constexpr uint32 kqvRiffChunkHeaderSize = 8;
// RIFF and LIST headers: id, size and list type.
constexpr uint32 kqvRiffListHeaderSize = 12;

struct qvRiffChunk {
    qvuint64 mOffset = 0;  // absolute offset of the chunk header
    char mId[4] = {};
    uint32 mSize = 0;        // payload size as written
    char mListType[4] = {};  // LIST and RIFF chunks only, when it was there

    bool Is(const char* aId) const;
    bool IsList() const { return Is("LIST") || Is("RIFF"); }
    bool IsListOf(const char* aType) const;
    qvuint64 PayloadOffset() const { return mOffset + kqvRiffChunkHeaderSize; }
    // The payload size rounded up to even: RIFF pads odd-sized chunks.
    qvuint64 PaddedSize() const { return static_cast<qvuint64>(mSize) + (mSize & 1u); }
    // The offset just past the payload and its pad byte (64-bit: never wraps).
    qvuint64 PaddedEnd() const { return PayloadOffset() + PaddedSize(); }
};

// Reads a chunk header at the cursor's position (and a list type when the
// cursor holds one after a LIST or RIFF header); false when fewer than 8 bytes
// are left.
[[nodiscard]] bool qvRiff_ReadChunk(qvByteCursor& aCursor, qvRiffChunk& aChunk);

// Walks chunk headers through a block cache, from one header to the next,
// never reading payloads. The pad byte after an odd-sized chunk is skipped only
// when it is really there (a zero byte): writers that omit it exist.
class qvRiffChunkWalk {
  public:
    qvRiffChunkWalk(qvBlockCache& aCache, qvuint64 aStart) : mCache(aCache), mNext(aStart) {}

    // The header at the walk position; false at the end of the data.
    [[nodiscard]] bool Next(qvRiffChunk& aChunk);
    // Moves past aChunk: its payload and, when present, its pad byte.
    void Skip(const qvRiffChunk& aChunk);
    // Moves to aEnd, the end of aChunk's payload when its size is known
    // otherwise (an RF64 size), then past its pad byte when present.
    void Skip(const qvRiffChunk& aChunk, qvuint64 aEnd);
    qvuint64 Position() const { return mNext; }

  private:
    qvBlockCache& mCache;
    qvuint64 mNext;
};

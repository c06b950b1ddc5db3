// A block cache over a stream window: headers and tables are read from one
// buffer that is refilled only when a request falls outside it. Each refill is
// one read call (a round trip on a network share); bytes the block already
// holds are kept, never read again. Reads never pass the window's end.
//
// Every request names a window-relative offset and a count no larger than the
// block; the answer is a cursor over exactly those bytes whose FileOffset() is
// the absolute position in the stream. A cursor stays valid until the next
// Fetch on the same cache.
#pragma once

#include <vector>

#include "frame/qvByteCursor.h"
#include "frame/qvStreamWindow.h"

class qvBlockCache {
  public:
    static constexpr uint32 kDefaultBlockSize = 4096;

    explicit qvBlockCache(const qvStreamWindow& aWindow, uint32 aBlockSize = kDefaultBlockSize);

    const qvStreamWindow& Window() const { return mWindow; }
    uint32 BlockSize() const { return mBlockSize; }

    // Exactly aCount bytes at aOffset. False when they are not all inside the
    // window (or the stream), aCount is larger than the block, or a read fails.
    [[nodiscard]] bool Fetch(qvuint64 aOffset, uint32 aCount, qvByteCursor& aOut);
    // Up to aCount bytes at aOffset, cut at the window's end (or where the
    // stream ends when its size is unknown). False when not one byte is there.
    [[nodiscard]] bool FetchSome(qvuint64 aOffset, uint32 aCount, qvByteCursor& aOut);
    // Exactly aCount bytes ending at aEnd; a refill places the block so that it
    // ends there, so a scan that walks backwards refills once per block.
    [[nodiscard]] bool FetchBefore(qvuint64 aEnd, uint32 aCount, qvByteCursor& aOut);

    // Exactly aCount bytes at aOffset copied to aBuffer, of any count: a count
    // the block can hold is served through it, as Fetch serves it (when the
    // refill's read fails, the asked bytes alone are read once more, so a
    // failure past them does not fail them); a larger one takes the part the
    // block holds at its start from memory and the rest in one read call of
    // its own, leaving the block as it was (a picture or a table is read
    // once, and does not push out the headers around it). False when the
    // bytes are not all inside the window or a read fails.
    [[nodiscard]] bool Read(qvuint64 aOffset, uint32 aCount, void* aBuffer);
    // Up to *aCount bytes at aOffset, cut at the window's end (or where the
    // stream ends when its size is unknown), the same way; *aCount gets the
    // bytes copied, 0 at the end of the data. False when a read fails.
    [[nodiscard]] bool ReadSome(qvuint64 aOffset, uint32* aCount, void* aBuffer);

    // True when aCount bytes at aOffset lie inside the window. A window
    // without an end (a stream of unknown size) must show the range's last
    // byte first: a size the file claims is believed only then, before it
    // drives an allocation or stands in a record.
    [[nodiscard]] bool Reaches(qvuint64 aOffset, qvuint64 aCount);

    // True when the block holds [aOffset, aOffset + aCount).
    bool Holds(qvuint64 aOffset, qvuint64 aCount) const;
    // The bytes the block holds from aOffset on, at most aCount.
    uint32 HeldFrom(qvuint64 aOffset, uint32 aCount) const;
    // Takes bytes already read elsewhere (the registry's head block) as the
    // block's content: later requests inside them cost no read.
    void Adopt(qvuint64 aOffset, const uint8* aData, uint32 aCount);
    // Forgets the block.
    void Drop() { mLength = 0; }

  private:
    // Fills the block with [aStart, aStart + aLength), keeping held bytes.
    bool Fill(qvuint64 aStart, uint32 aLength);
    // Makes the block hold what it can of [aOffset, aOffset + aCount); false
    // with afFailed when the refill's read failed.
    bool Load(qvuint64 aOffset, uint32 aCount, bool& afFailed);
    bool ReadInto(qvuint64 aOffset, uint32 aCount, uint8* aBuffer, uint32* aRead);
    qvByteCursor Cursor(qvuint64 aOffset, uint32 aCount) const;

    qvStreamWindow mWindow;
    uint32 mBlockSize;
    std::vector<uint8> mBlock;
    qvuint64 mStart = 0;  // window-relative offset of mBlock[0]
    uint32 mLength = 0;   // bytes held
};

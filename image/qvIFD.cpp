/*
 * Decodes the TIFF header and walks directory entries through a block cache. qvTIFF_DecodeHeader
 * yields the byte order and first directory offset from which a caller can build a qvIFDReader.
 * The reader's cached reads go through Fetch, which checks the window and sets the byte order on
 * the cursor. ReadEntries passes decoded entries to a visitor, while qvIFDChain remembers the
 * directory offsets so that a loop ends.
 */
#include "image/qvIFD.h"

// Format 3 sits at index 2 and takes 2 bytes; a format of 0 or above 12 has no slot, so check it
// before indexing.
const uint8 qvBytePerComponent[12] = {1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};

namespace {

// Entries fetched from the cache at a time (well inside one block).
constexpr uint32 kEntriesPerRead = 32;

}  // namespace

bool qvTIFF_DecodeHeader(qvByteCursor aBytes, qvTIFFHeader& aHeader) {
    if (aBytes.Peek("MM", 2)) {
        aHeader.mfBigEndian = true;
    } else if (aBytes.Peek("II", 2)) {
        aHeader.mfBigEndian = false;
    } else {
        return false;
    }
    aBytes.SetBigEndian(aHeader.mfBigEndian);
    uint16 magic = 0;
    // Peek left the cursor on the mark, hence the Skip.
    return aBytes.Skip(2) && aBytes.Get16(magic) && magic == kTIFFHeaderMagic &&
           aBytes.Get32(aHeader.mFirstDirectory);
}

qvIFDReader::qvIFDReader(qvBlockCache& aCache, qvuint64 aStart, qvuint64 aSize, bool afBigEndian)
    : mCache(aCache),
      mBase(aStart),
      mWindow(aCache.Window().Stream(), aCache.Window().Start() + aStart, aSize),
      mfBigEndian(afBigEndian) {}

qvByteCursor qvIFDReader::Cursor(const uint8* aBytes, size_t aSize) const {
    qvByteCursor cursor(aBytes, aSize);
    cursor.SetBigEndian(mfBigEndian);
    return cursor;
}

bool qvIFDReader::Fetch(qvuint64 aOffset, uint32 aCount, qvByteCursor& aOut) const {
    // mWindow is in stream offsets, the cache in offsets from its own window, so mBase is added
    // only for the cache.
    if (!mWindow.Contains(aOffset, aCount) || !mCache.Fetch(mBase + aOffset, aCount, aOut))
        return false;
    aOut.SetBigEndian(mfBigEndian);
    return true;
}

bool qvIFDReader::Read16(qvuint64 aOffset, uint16& aValue) const {
    qvByteCursor cursor;
    return Fetch(aOffset, 2, cursor) && cursor.Get16(aValue);
}

bool qvIFDReader::Read32(qvuint64 aOffset, uint32& aValue) const {
    qvByteCursor cursor;
    return Fetch(aOffset, 4, cursor) && cursor.Get32(aValue);
}

bool qvIFDReader::ReadBytes(qvuint64 aOffset, uint32 aCount, void* aOut) const {
    if (aCount > mCache.BlockSize()) return mWindow.ReadAt(aOffset, aCount, aOut);
    qvByteCursor cursor;
    return Fetch(aOffset, aCount, cursor) && cursor.Bytes(aOut, aCount);
}

bool qvIFDReader::ReadEntries(qvuint64 aOffset, uint32 aCount, qvIFDVisitor& aVisitor) const {
    // Widened to 64 bits before multiplying, so a huge count cannot wrap past the check.
    if (!mWindow.Contains(aOffset, static_cast<qvuint64>(aCount) * kIFDEntrySize)) return false;
    uint32 done = 0;
    while (done < aCount) {
        // 70 entries are read as 32, 32 and 6.
        uint32 batch = aCount - done < kEntriesPerRead ? aCount - done : kEntriesPerRead;
        qvuint64 at = aOffset + static_cast<qvuint64>(done) * kIFDEntrySize;
        qvByteCursor block;
        if (!Fetch(at, batch * kIFDEntrySize, block)) return false;
        for (uint32 i = 0; i < batch; ++i) {
            TIFFDirEntry entry;
            qvByteCursor value;
            if (!block.Get16(entry.mDirTag) || !block.Get16(entry.mDirType) ||
                !block.Get32(entry.mDirCount) || !block.Sub(sizeof entry.mValue, value))
                return false;
            // A copied cursor lets the same four bytes be read twice, as a number and as stored.
            qvByteCursor number = value;
            if (!number.Get32(entry.mDirOffset) || !value.Bytes(entry.mValue, sizeof entry.mValue))
                return false;
            if (!aVisitor.OnEntry(entry)) return false;
        }
        done += batch;
    }
    return true;
}

bool qvIFDChain::Enter(qvuint64 aOffset) {
    if (mCount >= mMax) return false;
    for (uint32 i = 0; i < mCount; ++i) {
        if (mOffsets[i] == aOffset) return false;
    }
    mOffsets[mCount++] = aOffset;
    return true;
}

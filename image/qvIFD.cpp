#include "image/qvIFD.h"

// Format 3 sits at index 2 and takes 2 bytes; a format of 0 or above 12 has no slot, so check it
// before indexing.
const uint8 qvBytePerComponent[12] = {1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};

namespace {

// Entries fetched from the cache at a time (well inside one block).
constexpr uint32 kEntriesPerRead = 32;

}  // namespace

bool qvTIFF_DecodeHeader(qvByteCursor aBytes, qvTIFFHeader& aHeader, bool afAllowBigTIFF) {
    if (aBytes.Peek("MM", 2)) {
        aHeader.mfBigEndian = true;
    } else if (aBytes.Peek("II", 2)) {
        aHeader.mfBigEndian = false;
    } else {
        return false;
    }
    aBytes.SetBigEndian(aHeader.mfBigEndian);
    uint16 magic = 0;
    if (!aBytes.Skip(2) || !aBytes.Get16(magic)) return false;
    aHeader.mfBigTIFF = false;
    if (magic == kTIFFHeaderMagic) {
        uint32 first = 0;
        if (!aBytes.Get32(first)) return false;
        aHeader.mFirstDirectory = first;
        return true;
    }
    uint16 offsetSize = 0, zero = 0;
    if (!afAllowBigTIFF || magic != kBigTIFFHeaderMagic || !aBytes.Get16(offsetSize) ||
        !aBytes.Get16(zero) || offsetSize != 8 || zero != 0)
        return false;
    aHeader.mfBigTIFF = true;
    return aBytes.Get64(aHeader.mFirstDirectory);
}

qvIFDReader::qvIFDReader(qvBlockCache& aCache, qvuint64 aStart, qvuint64 aSize, bool afBigEndian,
                         bool afBigTIFF)
    : mCache(aCache),
      mBase(aStart),
      mWindow(aCache.Window().Stream(), aCache.Window().Start() + aStart, aSize),
      mfBigEndian(afBigEndian),
      mfBigTIFF(afBigTIFF) {}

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

bool qvIFDReader::Read64(qvuint64 aOffset, qvuint64& aValue) const {
    qvByteCursor cursor;
    return Fetch(aOffset, 8, cursor) && cursor.Get64(aValue);
}

bool qvIFDReader::ReadCount(qvuint64 aOffset, qvuint64& aCount, qvuint64& aEntries) const {
    if (mfBigTIFF) {
        aEntries = aOffset + 8;
        return aOffset <= kqvuint64_Max - 8 && Read64(aOffset, aCount);
    }
    uint16 count = 0;
    aEntries = aOffset + 2;
    if (aOffset > kqvuint64_Max - 2 || !Read16(aOffset, count)) return false;
    aCount = count;
    return true;
}

bool qvIFDReader::ReadNextLink(qvuint64 aEntries, qvuint64 aCount, qvuint64& aNext) const {
    // The count was checked against the window by ReadEntries.
    if (!mWindow.Contains(aEntries, 0) || aCount > (mWindow.Size() - aEntries) / EntrySize())
        return false;
    qvuint64 at = aEntries + aCount * EntrySize();
    if (mfBigTIFF) return Read64(at, aNext);
    uint32 next = 0;
    if (!Read32(at, next)) return false;
    aNext = next;
    return true;
}

bool qvIFDReader::ReadBytes(qvuint64 aOffset, uint32 aCount, void* aOut) const {
    return mWindow.Contains(aOffset, aCount) && mCache.Read(mBase + aOffset, aCount, aOut);
}

bool qvIFDReader::ReadEntries(qvuint64 aOffset, qvuint64 aCount, qvIFDVisitor& aVisitor) const {
    const uint32 entrySize = EntrySize();
    // By subtraction: a count of 2^64 - 1 entries cannot wrap the product.
    if (!mWindow.Contains(aOffset, 0) || aCount > (mWindow.Size() - aOffset) / entrySize)
        return false;
    qvuint64 done = 0;
    while (done < aCount) {
        uint32 batch =
            aCount - done < kEntriesPerRead ? static_cast<uint32>(aCount - done) : kEntriesPerRead;
        qvuint64 at = aOffset + done * entrySize;
        qvByteCursor block;
        if (!Fetch(at, batch * entrySize, block)) return false;
        for (uint32 i = 0; i < batch; ++i) {
            TIFFDirEntry entry;
            qvByteCursor value;
            if (!block.Get16(entry.mDirTag) || !block.Get16(entry.mDirType)) return false;
            if (mfBigTIFF) {
                qvuint64 count = 0;
                if (!block.Get64(count)) return false;
                entry.mDirCount = count > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32>(count);
            } else if (!block.Get32(entry.mDirCount)) {
                return false;
            }
            if (!block.Sub(mfBigTIFF ? 8 : 4, value)) return false;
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

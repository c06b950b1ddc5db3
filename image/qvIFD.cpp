#include "image/qvIFD.h"

#include "platform/util/qvBitString.h"

const uint8 qvBytePerComponent[12] = {1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};

namespace {

// Entries read per stream read: few reads for ordinary directories, a small
// stack buffer for large ones.
constexpr uint32 kEntriesPerRead = 32;

}  // namespace

uint16 qvIFDReader::Get16(const uint8* aBytes) const {
    return mfBigEndian ? qvBitString::LoadBE16(aBytes) : qvBitString::LoadLE16(aBytes);
}

uint32 qvIFDReader::Get32(const uint8* aBytes) const {
    return mfBigEndian ? qvBitString::LoadBE32(aBytes) : qvBitString::LoadLE32(aBytes);
}

bool qvIFDReader::Read16(qvuint64 aOffset, uint16& aValue) const {
    uint8 bytes[2];
    if (!mWindow.ReadAt(aOffset, sizeof bytes, bytes)) return false;
    aValue = Get16(bytes);
    return true;
}

bool qvIFDReader::Read32(qvuint64 aOffset, uint32& aValue) const {
    uint8 bytes[4];
    if (!mWindow.ReadAt(aOffset, sizeof bytes, bytes)) return false;
    aValue = Get32(bytes);
    return true;
}

bool qvIFDReader::ReadEntries(qvuint64 aOffset, uint32 aCount, qvIFDVisitor& aVisitor) const {
    if (!mWindow.Contains(aOffset, static_cast<qvuint64>(aCount) * kIFDEntrySize)) return false;
    uint8 block[kEntriesPerRead * kIFDEntrySize];
    uint32 done = 0;
    while (done < aCount) {
        uint32 batch = aCount - done < kEntriesPerRead ? aCount - done : kEntriesPerRead;
        qvuint64 at = aOffset + static_cast<qvuint64>(done) * kIFDEntrySize;
        if (!mWindow.ReadAt(at, batch * kIFDEntrySize, block)) return false;
        for (uint32 i = 0; i < batch; ++i) {
            const uint8* raw = block + i * kIFDEntrySize;
            TIFFDirEntry entry;
            entry.mDirTag = Get16(raw);
            entry.mDirType = Get16(raw + 2);
            entry.mDirCount = Get32(raw + 4);
            entry.mDirOffset = Get32(raw + 8);
            for (int b = 0; b < 4; ++b) entry.mValue[b] = raw[8 + b];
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

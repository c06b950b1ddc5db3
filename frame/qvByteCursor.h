// A cursor over bytes in memory for headers and tables. Every read is checked
// against what is left; the first failed read sets a sticky failure flag, so a
// block of fixed fields can be read and then checked once with Ok().
//
// A cursor knows the file offset of its first byte (0 for bytes that do not
// come from a file), so FileOffset() names the absolute position of the next
// read without pointer arithmetic; Sub keeps it. The 16- and 32-bit reads
// without an explicit order (Get16, Get32, Get64) follow the order set with
// SetBigEndian, for formats that declare it in their header (TIFF, EXIF).
#pragma once

#include <cstring>

#include "platform/util/qvExport.h"
#include "platform/util/qvTypes.h"

class QV_EXPORT qvByteCursor {
  public:
    qvByteCursor() = default;
    qvByteCursor(const void* aData, size_t aSize)
        : mData(static_cast<const uint8*>(aData)), mSize(aData ? aSize : 0) {}
    qvByteCursor(const void* aData, size_t aSize, qvuint64 aFileOffset)
        : mData(static_cast<const uint8*>(aData)), mSize(aData ? aSize : 0), mBase(aFileOffset) {}

    size_t Size() const { return mSize; }
    size_t Position() const { return mPos; }
    size_t Remaining() const { return mSize - mPos; }
    bool Ok() const { return !mfFailed; }
    bool Failed() const { return mfFailed; }
    bool AtEnd() const { return mPos == mSize; }
    // The file offset of the first byte, and of the next byte to be read.
    qvuint64 BaseOffset() const { return mBase; }
    qvuint64 FileOffset() const { return mBase + mPos; }
    bool IsBigEndian() const { return mfBigEndian; }
    void SetBigEndian(bool afBigEndian) { mfBigEndian = afBigEndian; }
    // The bytes from the current position; Remaining() of them may be read.
    const uint8* Here() const { return mData + mPos; }
    const uint8* Data() const { return mData; }

    [[nodiscard]] bool Has(size_t aCount) const { return !mfFailed && Remaining() >= aCount; }
    [[nodiscard]] bool SeekTo(size_t aPos) {
        if (mfFailed || aPos > mSize) return Fail();
        mPos = aPos;
        return true;
    }
    [[nodiscard]] bool Skip(size_t aCount) {
        if (!Has(aCount)) return Fail();
        mPos += aCount;
        return true;
    }
    [[nodiscard]] bool Bytes(void* aOut, size_t aCount) {
        if (!Has(aCount)) return Fail();
        if (aCount) std::memcpy(aOut, mData + mPos, aCount);
        mPos += aCount;
        return true;
    }
    // A cursor over the next aCount bytes; this cursor moves past them.
    [[nodiscard]] bool Sub(size_t aCount, qvByteCursor& aOut) {
        if (!Has(aCount)) return Fail();
        aOut = qvByteCursor(mData + mPos, aCount, mBase + mPos);
        aOut.mfBigEndian = mfBigEndian;
        mPos += aCount;
        return true;
    }
    [[nodiscard]] bool U8(uint8& aValue) { return ReadUnsigned(1, false, aValue); }
    [[nodiscard]] bool BE16(uint16& aValue) { return ReadUnsigned(2, true, aValue); }
    [[nodiscard]] bool BE24(uint32& aValue) { return ReadUnsigned(3, true, aValue); }
    [[nodiscard]] bool BE32(uint32& aValue) { return ReadUnsigned(4, true, aValue); }
    [[nodiscard]] bool BE64(qvuint64& aValue) { return ReadUnsigned(8, true, aValue); }
    [[nodiscard]] bool LE16(uint16& aValue) { return ReadUnsigned(2, false, aValue); }
    [[nodiscard]] bool LE24(uint32& aValue) { return ReadUnsigned(3, false, aValue); }
    [[nodiscard]] bool LE32(uint32& aValue) { return ReadUnsigned(4, false, aValue); }
    [[nodiscard]] bool LE64(qvuint64& aValue) { return ReadUnsigned(8, false, aValue); }
    // In the order set with SetBigEndian (big-endian by default).
    [[nodiscard]] bool Get16(uint16& aValue) { return ReadUnsigned(2, mfBigEndian, aValue); }
    [[nodiscard]] bool Get32(uint32& aValue) { return ReadUnsigned(4, mfBigEndian, aValue); }
    [[nodiscard]] bool Get64(qvuint64& aValue) { return ReadUnsigned(8, mfBigEndian, aValue); }
    // Big-endian unsigned value of 1 to 8 bytes.
    [[nodiscard]] bool BEN(size_t aCount, qvuint64& aValue) {
        if (aCount == 0 || aCount > 8) return Fail();
        return ReadUnsigned(aCount, true, aValue);
    }
    // True when the next bytes equal aTag (not consumed).
    bool Peek(const char* aTag, size_t aCount) const {
        return Has(aCount) && std::memcmp(mData + mPos, aTag, aCount) == 0;
    }

  private:
    bool Fail() {
        mfFailed = true;
        return false;
    }
    template <typename T>
    bool ReadUnsigned(size_t aCount, bool afBigEndian, T& aValue) {
        if (!Has(aCount)) return Fail();
        qvuint64 value = 0;
        for (size_t i = 0; i < aCount; ++i) {
            size_t at = afBigEndian ? i : aCount - 1 - i;
            value = (value << 8) | mData[mPos + at];
        }
        mPos += aCount;
        aValue = static_cast<T>(value);
        return true;
    }

    const uint8* mData = nullptr;
    size_t mSize = 0;
    size_t mPos = 0;
    qvuint64 mBase = 0;
    bool mfFailed = false;
    bool mfBigEndian = true;
};

/*
 * Turns positions in a stream into EBML element headers and decoded leaf values. Init has to
 * succeed before anything is read, because it builds the source and the block cache that cached
 * reads go through. A caller gets an element from ReadHeader and hands it to one of the value
 * readers, which fetch its data with ReadExact. Memory for texts and binary data comes from the
 * stream's own callbacks and goes back through Free.
 */
#include "containers/ebml/qvEbmlReader.h"

#include <cstring>

#include "frame/qvByteCursor.h"

namespace {

constexpr uint32 kMinCache = 512;
constexpr uint32 kMaxCache = 65536;
constexpr uint32 kMaxWidth = 8;

// The width of a variable-length integer from its first byte: the count of
// leading zero bits plus one; 0 for a zero byte, which would need more than 8.
uint32 VintWidth(uint8 aFirst) {
    for (uint32 width = 1; width <= kMaxWidth; ++width) {
        // 0x1A is 0001 1010 with three leading zeros, so the first hit is 0x80 >> 3 and the width
        // is 4; 0x81 gives width 1.
        if (aFirst & (0x80u >> (width - 1))) return width;
    }
    return 0;
}

}  // namespace

bool qvEbmlInputSource::ReadAt(qvuint64 aOffset, uint32 aCount, void* aBuffer, uint32* aRead) {
    *aRead = 0;
    // The callback counts in int, so a larger count would not survive the cast below.
    if (aCount > 0x7FFFFFFFu) return false;
    int got = mStream->read(mStream, aOffset, aBuffer, static_cast<int>(aCount));
    if (got < 0) return false;
    *aRead = static_cast<uint32>(got) < aCount ? static_cast<uint32>(got) : aCount;
    return true;
}

qvEbmlReader::qvEbmlReader(InputStream* aStream) : mStream(aStream) {}

qvEbmlReader::~qvEbmlReader() = default;

bool qvEbmlReader::Init() {
    if (!mStream || !mStream->read || !mStream->memalloc || !mStream->memfree) return false;
    uint32 capacity = mStream->getcachesize ? mStream->getcachesize(mStream) : 0;
    // A stream without a getcachesize callback arrives here with 0 and gets the minimum.
    if (capacity < kMinCache) capacity = kMinCache;
    if (capacity > kMaxCache) capacity = kMaxCache;
    qvint64 size = mStream->getfilesize ? mStream->getfilesize(mStream) : -1;
    // A size of 0 or less leaves mFileSize at kqvuint64_Max, the reader's mark for unknown; the
    // source marks the same case with 0.
    if (size > 0) mFileSize = static_cast<qvuint64>(size);
    mSource.emplace(mStream, mFileSize == kqvuint64_Max ? 0 : mFileSize);
    // The cache reads through mSource, so the source must exist first.
    mCache.emplace(qvStreamWindow(*mSource), capacity);
    return true;
}

void qvEbmlReader::SetMaxWidths(uint32 aIdLength, uint32 aSizeLength) {
    mMaxIdLength = aIdLength;
    mMaxSizeLength = aSizeLength;
}

void* qvEbmlReader::Alloc(size_t aSize) {
    // An empty value still asks for one byte, so that NULL keeps meaning a failed allocation.
    return mStream->memalloc(mStream, aSize ? aSize : 1);
}

void* qvEbmlReader::Realloc(void* aMemory, size_t aSize) {
    // On this path aMemory is untouched and still belongs to the caller.
    if (!mStream->memrealloc) return nullptr;
    return mStream->memrealloc(mStream, aMemory, aSize ? aSize : 1);
}

void qvEbmlReader::Free(void* aMemory) {
    if (aMemory) mStream->memfree(mStream, aMemory);
}

uint32 qvEbmlReader::ReadSome(qvuint64 aPosition, void* aBuffer, uint32 aCount) {
    uint32 got = aCount;
    return mCache->ReadSome(aPosition, &got, aBuffer) ? got : 0;
}

uint32 qvEbmlReader::ReadUncached(qvuint64 aPosition, void* aBuffer, uint32 aCount) {
    if (aCount > 0x7FFFFFFFu) return 0;
    int got = mStream->read(mStream, aPosition, aBuffer, static_cast<int>(aCount));
    if (got <= 0) return 0;
    return static_cast<uint32>(got) < aCount ? static_cast<uint32>(got) : aCount;
}

bool qvEbmlReader::ReadExact(qvuint64 aPosition, void* aBuffer, uint32 aCount) {
    return ReadSome(aPosition, aBuffer, aCount) == aCount;
}

qvEbmlStatus qvEbmlReader::ReadHeader(qvuint64 aPosition, qvuint64 aLimit, qvEbmlElement& aElement,
                                      bool afHeaderOnly) {
    if (aPosition >= aLimit) return qvEbmlStatus::kEnd;
    uint8 bytes[2 * kMaxWidth];
    uint32 want = sizeof bytes;
    // Near the end of the parent fewer than 16 bytes are asked for, so a header cannot borrow
    // bytes from beyond aLimit.
    if (aLimit - aPosition < want) want = static_cast<uint32>(aLimit - aPosition);
    bool cached = mCache->Holds(aPosition, want);
    // Stepping over large elements would otherwise fill the cache with content that nobody reads.
    uint32 got = (afHeaderOnly && !cached) ? ReadUncached(aPosition, bytes, want)
                                           : ReadSome(aPosition, bytes, want);
    if (got == 0) return qvEbmlStatus::kEnd;

    qvByteCursor cursor(bytes, got);
    uint32 idLength = VintWidth(bytes[0]);
    if (idLength == 0 || idLength > mMaxIdLength) return qvEbmlStatus::kDamaged;
    qvuint64 id = 0;
    // The ID keeps its width marker bits, so it compares directly with constants such as
    // 0x1A45DFA3.
    if (!cursor.BEN(idLength, id)) return qvEbmlStatus::kDamaged;
    uint8 first = 0;
    // The first size byte must really have been read, or bytes[idLength] would be uninitialised.
    if (!cursor.Has(1)) return qvEbmlStatus::kDamaged;
    first = bytes[idLength];
    uint32 sizeLength = VintWidth(first);
    if (sizeLength == 0 || sizeLength > mMaxSizeLength) return qvEbmlStatus::kDamaged;
    qvuint64 raw = 0;
    if (!cursor.BEN(sizeLength, raw)) return qvEbmlStatus::kDamaged;
    qvuint64 valueBits = 7 * static_cast<qvuint64>(sizeLength);
    // The marker bit is masked off the size: 0x40 0x02 has width 2, mask 0x3FFF and size 2. The
    // single byte 0xFF leaves 0x7F, equal to its mask, and so means unknown.
    qvuint64 mask = (valueBits >= 64) ? kqvuint64_Max : ((qvuint64(1) << valueBits) - 1);
    qvuint64 size = raw & mask;

    aElement.mId = id;
    aElement.mIdLength = idLength;
    aElement.mStart = aPosition;
    aElement.mDataStart = aPosition + idLength + sizeLength;
    if (aElement.mDataStart > aLimit) return qvEbmlStatus::kDamaged;
    // All value bits set marks a size that the writer did not know.
    aElement.mfUnknownSize = size == mask;
    if (aElement.mfUnknownSize) {
        aElement.mSize = aLimit - aElement.mDataStart;
        return qvEbmlStatus::kOk;
    }
    // Comparing with the space left, instead of adding size to mDataStart, cannot overflow.
    if (size > aLimit - aElement.mDataStart) return qvEbmlStatus::kDamaged;
    aElement.mSize = size;
    return qvEbmlStatus::kOk;
}

bool qvEbmlReader::ReadUInt(const qvEbmlElement& aElement, qvuint64& aValue) {
    if (aElement.mfUnknownSize || aElement.mSize > 8) return false;
    uint8 bytes[8];
    uint32 count = static_cast<uint32>(aElement.mSize);
    if (!ReadExact(aElement.mDataStart, bytes, count)) return false;
    qvuint64 value = 0;
    // Big-endian: the bytes 0x01 0x2C give 300. An element without data gives 0.
    for (uint32 i = 0; i < count; ++i) value = (value << 8) | bytes[i];
    aValue = value;
    return true;
}

bool qvEbmlReader::ReadFloat(const qvEbmlElement& aElement, double& aValue) {
    if (aElement.mfUnknownSize) return false;
    if (aElement.mSize == 0) {
        aValue = 0.0;
        return true;
    }
    if (aElement.mSize != 4 && aElement.mSize != 8) return false;
    qvuint64 bits = 0;
    if (!ReadUInt(aElement, bits)) return false;
    // The width decides how the bits are read: 0x3F800000 in four bytes is 1.0 as a float and is
    // then widened to double.
    if (aElement.mSize == 4) {
        uint32 narrow = static_cast<uint32>(bits);
        float value;
        std::memcpy(&value, &narrow, sizeof value);
        aValue = value;
    } else {
        std::memcpy(&aValue, &bits, sizeof aValue);
    }
    return true;
}

char* qvEbmlReader::ReadText(const qvEbmlElement& aElement, uint32 aMaxLength) {
    // The limit is checked before allocating, so a huge declared size costs no memory.
    if (aElement.mfUnknownSize || aElement.mSize > aMaxLength) return nullptr;
    uint32 count = static_cast<uint32>(aElement.mSize);
    char* text = static_cast<char*>(Alloc(static_cast<size_t>(count) + 1));
    if (!text) return nullptr;
    if (!ReadExact(aElement.mDataStart, text, count)) {
        Free(text);
        return nullptr;
    }
    text[count] = '\0';
    return text;
}

void* qvEbmlReader::ReadBinary(const qvEbmlElement& aElement, uint32 aMaxLength) {
    if (aElement.mfUnknownSize || aElement.mSize > aMaxLength) return nullptr;
    uint32 count = static_cast<uint32>(aElement.mSize);
    void* data = Alloc(count);
    if (!data) return nullptr;
    if (!ReadExact(aElement.mDataStart, data, count)) {
        Free(data);
        return nullptr;
    }
    return data;
}

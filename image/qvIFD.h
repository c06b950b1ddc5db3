// Image file directories (TIFF 6.0, section 2), as found in TIFF files and in
// the EXIF block of a JPEG APP1 segment: a chain of directories of 12-byte
// entries, all offsets counted from the start of the TIFF header.
#pragma once

#include "frame/qvBlockCache.h"
#include "platform/util/qvTypes.h"

enum qvTIFFDataFormat {
    qvTIFFDataFormat_Uint8 = 1,
    qvTIFFDataFormat_String = 2,
    qvTIFFDataFormat_Uint16 = 3,
    qvTIFFDataFormat_Uint32 = 4,
    qvTIFFDataFormat_UnsignedRational = 5,
    qvTIFFDataFormat_Int8 = 6,
    qvTIFFDataFormat_Undefined = 7,
    qvTIFFDataFormat_Int16 = 8,
    qvTIFFDataFormat_Int32 = 9,
    qvTIFFDataFormat_SignedRational = 10,
    qvTIFFDataFormat_Float = 11,
    qvTIFFDataFormat_DoubleFloat = 12,
};

// Bytes per component, indexed by data format - 1.
extern const uint8 qvBytePerComponent[12];

enum qvTIFFTag {
    qvTIFFTag_ImageCompression = 259,
    qvTIFFTag_Orientation = 274,
    qvTIFFTag_Artist = 315,
    qvTIFFTag_ThumbnailOffset = 513,
    qvTIFFTag_ThumbnailSize = 514,
    qvTIFFTag_ExifOffset = 34665,
    qvTIFFTag_DateTimeOriginal = 36867,
    qvTIFFTag_Padding = 59932,
};

constexpr uint32 kIFDEntrySize = 12;
// BigTIFF's entries: the count and the value field are 8 bytes each.
constexpr uint32 kBigIFDEntrySize = 20;

// One directory entry in host order; mDirOffset is the 4-byte value field read
// as a 32-bit number, mValue the same 4 bytes as stored. A BigTIFF entry gives
// the first 4 bytes of its 8-byte field there (where a value of up to 4
// bytes sits), and its count cut to 32 bits.
struct TIFFDirEntry {
    uint16 mDirTag = 0;
    uint16 mDirType = 0;
    uint32 mDirCount = 0;
    uint32 mDirOffset = 0;
    uint8 mValue[4] = {0, 0, 0, 0};
};

// Receives the entries of one directory; false stops the directory.
class qvIFDVisitor {
  public:
    virtual ~qvIFDVisitor() = default;
    virtual bool OnEntry(const TIFFDirEntry& aEntry) = 0;
};

// The 8-byte TIFF header (TIFF 6.0, section 2) that opens a TIFF file and an
// EXIF block: "MM" (big-endian) or "II" (little-endian), 42 in that order,
// and the offset of the first directory.
constexpr uint32 kTIFFHeaderSize = 8;
constexpr uint16 kTIFFHeaderMagic = 42;
// BigTIFF: magic 43, then the offset size (8) and a zero 16-bit word, then
// the 64-bit offset of the first directory, whose entry count is 64 bits and
// whose entries and next link use 8-byte fields.
constexpr uint32 kBigTIFFHeaderSize = 16;
constexpr uint16 kBigTIFFHeaderMagic = 43;

struct qvTIFFHeader {
    bool mfBigEndian = false;
    bool mfBigTIFF = false;
    qvuint64 mFirstDirectory = 0;
};

// False for a byte-order mark other than "MM" or "II", a magic other than 42
// (or 43 with afAllowBigTIFF and the offset size 8), or too few bytes.
bool qvTIFF_DecodeHeader(qvByteCursor aBytes, qvTIFFHeader& aHeader, bool afAllowBigTIFF = false);

// Reads directories inside a window of a block cache that starts at the TIFF
// header and ends where the structure may end (the APP1 segment, the file).
// Offsets are relative to the TIFF header; every read comes from the cache
// (or, for data larger than its block, from the stream in one read).
class qvIFDReader {
  public:
    // [aStart, aStart + aSize) inside the cache's window, as the structure
    // claims it: reads past the file fail in the cache.
    qvIFDReader(qvBlockCache& aCache, qvuint64 aStart, qvuint64 aSize, bool afBigEndian,
                bool afBigTIFF = false);

    // The window, in absolute stream offsets.
    const qvStreamWindow& Window() const { return mWindow; }
    bool IsBigEndian() const { return mfBigEndian; }
    bool IsBigTIFF() const { return mfBigTIFF; }
    uint32 EntrySize() const { return mfBigTIFF ? kBigIFDEntrySize : kIFDEntrySize; }
    // A cursor over bytes already read, in the block's byte order.
    qvByteCursor Cursor(const uint8* aBytes, size_t aSize) const;

    [[nodiscard]] bool Read16(qvuint64 aOffset, uint16& aValue) const;
    [[nodiscard]] bool Read32(qvuint64 aOffset, uint32& aValue) const;
    [[nodiscard]] bool Read64(qvuint64 aOffset, qvuint64& aValue) const;
    // A directory's entry count and the offset of its first entry: 16 bits
    // in TIFF, 64 in BigTIFF.
    [[nodiscard]] bool ReadCount(qvuint64 aOffset, qvuint64& aCount, qvuint64& aEntries) const;
    // The link to the next directory after aCount entries at aEntries: 32
    // bits in TIFF, 64 in BigTIFF. False when it cannot be read.
    [[nodiscard]] bool ReadNextLink(qvuint64 aEntries, qvuint64 aCount, qvuint64& aNext) const;
    [[nodiscard]] bool ReadBytes(qvuint64 aOffset, uint32 aCount, void* aOut) const;
    // The aCount entries that start at aOffset, in order, read a few at a time.
    // False when they do not all lie inside the window, one could not be read
    // or the visitor stopped.
    [[nodiscard]] bool ReadEntries(qvuint64 aOffset, qvuint64 aCount, qvIFDVisitor& aVisitor) const;

  private:
    // aCount bytes at aOffset as a cursor in the block's order.
    bool Fetch(qvuint64 aOffset, uint32 aCount, qvByteCursor& aOut) const;

    qvBlockCache& mCache;
    qvuint64 mBase;  // the window's start inside the cache's window
    qvStreamWindow mWindow;
    bool mfBigEndian;
    bool mfBigTIFF;
};

// The directories of one chain already entered, so that a chain which points
// back at itself, or runs on and on, ends.
class qvIFDChain {
  public:
    static constexpr uint32 kMaxDirectories = 64;

    explicit qvIFDChain(uint32 aMaxDirectories)
        : mMax(aMaxDirectories < kMaxDirectories ? aMaxDirectories : kMaxDirectories) {}
    // True, and aOffset recorded, when it was not entered before and the cap
    // is not reached.
    bool Enter(qvuint64 aOffset);
    uint32 Count() const { return mCount; }

  private:
    qvuint64 mOffsets[kMaxDirectories] = {};
    uint32 mCount = 0;
    uint32 mMax;
};

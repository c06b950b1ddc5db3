#include "image/qvExif.h"

#include <vector>

#include "image/qvIFD.h"
#include "platform/log/qvLog.h"

namespace {

// Entries with more data than this are not ours to read (maker notes).
constexpr qvuint64 kMaxExifDataSize = 32768;
// Directories read from one EXIF block's chain.
constexpr uint32 kMaxExifDirectories = 8;
constexpr uint16 kCompression_JPEG = 6;
constexpr uint32 kMaxOrientation = 8;

// One EXIF block: the TIFF structure and what its thumbnail directory says.
struct qvExifBlock {
    qvExifBlock(qvBlockCache& aCache, qvuint64 aStart, qvuint64 aSize, bool afBigEndian)
        : mReader(aCache, aStart, aSize, afBigEndian) {}

    qvIFDReader mReader;
    bool mfExifDirectoryFollowed = false;
    bool mfJPEGThumbnail = false;
    bool mfThumbnailOffset = false;
    bool mfThumbnailSize = false;
    uint32 mThumbnailOffset = 0;  // from the TIFF header
    uint32 mThumbnailSize = 0;
};

qvCString TextOf(const uint8* aData, size_t aSize) {
    size_t length = 0;
    while (length < aSize && aData[length] != 0) ++length;
    qvCString text(reinterpret_cast<const char*>(aData), length);
    text.ValidateUTF8();
    return text;
}

bool IsTagUsed(uint16 aTag) {
    switch (aTag) {
        case qvTIFFTag_ImageCompression:
        case qvTIFFTag_Artist:
        case qvTIFFTag_ThumbnailOffset:
        case qvTIFFTag_ThumbnailSize:
        case qvTIFFTag_DateTimeOriginal:
            return true;
        default:
            return false;
    }
}

class ExifDirectory : public qvIFDVisitor {
  public:
    ExifDirectory(qvExifBlock& aBlock, qvExifFacts& aFacts, uint32 aIndex, bool afSubDirectory)
        : mBlock(aBlock), mFacts(aFacts), mIndex(aIndex), mfSubDirectory(afSubDirectory) {}

    // The aCount entries at aOffset (just after the entry count).
    bool Parse(qvuint64 aOffset, uint32 aCount);
    bool OnEntry(const TIFFDirEntry& aEntry) override;

  private:
    bool FollowExifDirectory(uint32 aOffset);
    // aSize bytes of value at aData; at least 4 bytes can be read there, and a
    // zero follows them.
    void NewTagFound(uint16 aTag, const uint8* aData, size_t aSize);

    qvExifBlock& mBlock;
    qvExifFacts& mFacts;
    uint32 mIndex;
    bool mfSubDirectory;  // the EXIF sub-directory, not one of the chain
};

bool ParseExifDirectory(qvExifBlock& aBlock, qvExifFacts& aFacts, uint32 aIndex,
                        bool afSubDirectory, qvuint64 aOffset, uint32 aCount) {
    ExifDirectory directory(aBlock, aFacts, aIndex, afSubDirectory);
    return directory.Parse(aOffset, aCount);
}

bool ExifDirectory::Parse(qvuint64 aOffset, uint32 aCount) {
    const qvStreamWindow& window = mBlock.mReader.Window();
    qvuint64 room = aOffset <= window.Size() ? window.Size() - aOffset : 0;
    qvuint64 max = room / kIFDEntrySize;
    if (aCount > max) {
        QV_LOG_WARNING(
            "EXIF Parser: Inconsistent number of Directory Entries %u (max was %llu). Abort\n",
            static_cast<unsigned>(aCount), static_cast<unsigned long long>(max));
        return false;
    }
    return mBlock.mReader.ReadEntries(aOffset, aCount, *this);
}

bool ExifDirectory::OnEntry(const TIFFDirEntry& aEntry) {
    if (aEntry.mDirType == 0 || aEntry.mDirType > qvTIFFDataFormat_Float) return true;
    qvuint64 size =
        static_cast<qvuint64>(aEntry.mDirCount) * qvBytePerComponent[aEntry.mDirType - 1];
    if (size > kMaxExifDataSize || aEntry.mDirTag == qvTIFFTag_Padding) return true;

    bool fExif = aEntry.mDirTag == qvTIFFTag_ExifOffset;
    if (size < 5 && !fExif) {
        uint8 value[5] = {aEntry.mValue[0], aEntry.mValue[1], aEntry.mValue[2], aEntry.mValue[3],
                          0};
        NewTagFound(aEntry.mDirTag, value, static_cast<size_t>(size));
        return true;
    }
    const qvStreamWindow& window = mBlock.mReader.Window();
    if (!window.Contains(aEntry.mDirOffset, size)) {
        qvuint64 end = window.End();
        QV_LOG_WARNING("EXIF Parser: DirEntry data offset too big %llu (max was %llu). Abort\n",
                       static_cast<unsigned long long>(window.Start() + aEntry.mDirOffset),
                       static_cast<unsigned long long>(end >= size ? end - size : 0));
        return false;
    }
    if (fExif) {
        FollowExifDirectory(aEntry.mDirOffset);
        return true;
    }
    // Data of tags that are not acted on is checked but not read.
    if (!IsTagUsed(aEntry.mDirTag)) return true;
    std::vector<uint8> data(static_cast<size_t>(size) + 1, 0);
    if (mBlock.mReader.ReadBytes(aEntry.mDirOffset, static_cast<uint32>(size), data.data()))
        NewTagFound(aEntry.mDirTag, data.data(), static_cast<size_t>(size));
    return true;
}

// The EXIF sub-directory is read once per block whatever the directories
// claim, so a pointer back into the chain cannot recurse.
bool ExifDirectory::FollowExifDirectory(uint32 aOffset) {
    if (mBlock.mfExifDirectoryFollowed) return false;
    mBlock.mfExifDirectoryFollowed = true;
    uint16 count = 0;
    if (!mBlock.mReader.Read16(aOffset, count)) return false;
    return ParseExifDirectory(mBlock, mFacts, mIndex + 1, true, static_cast<qvuint64>(aOffset) + 2,
                              count);
}

void ExifDirectory::NewTagFound(uint16 aTag, const uint8* aData, size_t aSize) {
    // At least 4 bytes can be read at aData, whatever the entry's size.
    qvByteCursor value = mBlock.mReader.Cursor(aData, aSize < 4 ? 4 : aSize);
    uint16 value16 = 0;
    uint32 value32 = 0;
    switch (aTag) {
        case qvTIFFTag_Artist:
            mFacts.mfArtist = true;
            mFacts.mArtist = TextOf(aData, aSize);
            break;
        case qvTIFFTag_DateTimeOriginal:
            mFacts.mfDate = true;
            mFacts.mDate = qvExif_Date(TextOf(aData, aSize));
            break;
        // The main picture's orientation stands in IFD0 alone; IFD1 may give
        // the thumbnail's own.
        case qvTIFFTag_Orientation:
            if (mIndex != 0 || mfSubDirectory || !value.Get16(value16)) break;
            if (value16 < 1 || value16 > kMaxOrientation) break;
            mFacts.mfOrientation = true;
            mFacts.mOrientation = value16;
            break;
        // The first directory describes the main picture; the thumbnail is
        // described by the ones after it.
        case qvTIFFTag_ImageCompression:
            if (mIndex != 0 && value.Get16(value16) && value16 == kCompression_JPEG)
                mBlock.mfJPEGThumbnail = true;
            break;
        case qvTIFFTag_ThumbnailOffset:
            if (mIndex == 0 || !value.Get32(value32)) break;
            mBlock.mfThumbnailOffset = true;
            mBlock.mThumbnailOffset = value32;
            break;
        case qvTIFFTag_ThumbnailSize:
            if (mIndex == 0 || !value.Get32(value32)) break;
            mBlock.mfThumbnailSize = true;
            mBlock.mThumbnailSize = value32;
            break;
        default:
            break;
    }
}

// The directory chain from the first directory; false when it could not be
// read at all.
bool WalkExifChain(qvExifBlock& aBlock, qvuint64 aFirst, qvExifFacts& aFacts) {
    const qvIFDReader& reader = aBlock.mReader;
    qvIFDChain chain(kMaxExifDirectories);
    qvuint64 offset = aFirst;
    for (uint32 index = 0;; ++index) {
        // A link outside the block, back to a directory already read or past
        // the cap ends the chain.
        if (!chain.Enter(offset)) return true;
        uint16 count = 0;
        if (!reader.Read16(offset, count)) return index > 0;
        if (count == 0) return true;
        if (!ParseExifDirectory(aBlock, aFacts, index, false, offset + 2, count)) return index > 0;
        uint32 next = 0;
        if (!reader.Read32(offset + 2 + static_cast<qvuint64>(count) * kIFDEntrySize, next))
            return true;
        if (next == 0) return true;
        offset = next;
    }
}

void KeepThumbnail(const qvExifBlock& aBlock, qvExifFacts& aFacts) {
    if (!aBlock.mfThumbnailOffset || !aBlock.mfThumbnailSize || aBlock.mThumbnailSize == 0) return;
    const qvStreamWindow& window = aBlock.mReader.Window();
    if (!window.Contains(aBlock.mThumbnailOffset, aBlock.mThumbnailSize)) return;
    aFacts.mfThumbnail = true;
    aFacts.mThumbnailMimeType = aBlock.mfJPEGThumbnail ? "image/jpeg" : "";
    aFacts.mThumbnailOffset = window.Start() + aBlock.mThumbnailOffset;
    aFacts.mThumbnailSize = aBlock.mThumbnailSize;
}

}  // namespace

bool qvExif_Read(qvBlockCache& aCache, qvuint64 aStart, qvuint64 aSize, qvExifFacts& aFacts,
                 bool afFirstAfterHeader) {
    qvByteCursor bytes;
    qvTIFFHeader header;
    if (aSize < kTIFFHeaderSize || !aCache.Fetch(aStart, kTIFFHeaderSize, bytes)) return false;
    if (!qvTIFF_DecodeHeader(bytes, header)) return false;
    if (afFirstAfterHeader ? header.mFirstDirectory != kTIFFHeaderSize
                           : header.mFirstDirectory < kTIFFHeaderSize)
        return false;
    qvExifBlock block(aCache, aStart, aSize, header.mfBigEndian);
    bool ok = WalkExifChain(block, header.mFirstDirectory, aFacts);
    KeepThumbnail(block, aFacts);
    return ok;
}

int qvExif_OrientationRotation(uint32 aOrientation) {
    switch (aOrientation) {
        case 1:
            return 0;
        case 6:
            return 90;
        case 3:
            return 180;
        case 8:
            return 270;
        default:
            return -1;
    }
}

qvCString qvExif_Date(const qvCString& aText) {
    qvCString year = aText.BeforeFirst(':');
    qvCString afterYear = aText.AfterFirst(':');
    qvCString month = afterYear.BeforeFirst(':');
    qvCString day = afterYear.AfterFirst(':').BeforeFirst(' ');
    qvCString time = aText.AfterFirst(' ');
    return qvCString::Format("%s;%s;%s;%s", year.CStr(), month.CStr(), day.CStr(), time.CStr());
}

#include "containers/isobmff/qvIsoFile.h"

#include <atomic>
#include <new>

#include "platform/log/qvLog.h"

namespace {

// Largest box payload read into memory ("moov", "ftyp", "moof"): a two-hour
// movie's sample tables take a few megabytes.
constexpr qvuint64 kMaxBoxPayload = 32u * 1024u * 1024u;
constexpr qvuint64 kProbeBeforeAllocating = 64u * 1024u;
// A file type box lists a handful of brands.
constexpr qvuint64 kMaxFileTypePayload = 4096;
// Top-level boxes kept in the file's list.
constexpr size_t kMaxChildren = 1024;
// The walk's budget before "moov", so that a file of a million tiny boxes, or
// of boxes each a block apart, cannot hold the reader for long: boxes walked,
// and blocks read for their headers (at most this many times the cache's
// block of bytes). Real files hold a handful of boxes before "moov".
constexpr uint32 kMaxStepsBeforeMovie = 1024;
constexpr uint32 kMaxHeaderBlocksBeforeMovie = 48;

}  // namespace

qvIsoFile::qvIsoFile(const qvStreamWindow& aWindow)
    : mCache(aWindow), mFileSize(aWindow.Size() == kqvuint64_Max ? 0 : aWindow.Size()) {}

bool qvIsoFile::ReadPayload(const qvIsoTopLevelBox& aBox, qvIsoBoxBytes& aBytes) {
    qvuint64 size = aBox.mSize - aBox.mHeaderSize;
    qvuint64 start = aBox.mOffset + aBox.mHeaderSize;
    if (size > kMaxBoxPayload) return false;
    qvByteCursor cached;
    bool fFromCache =
        size <= mCache.BlockSize() && mCache.Fetch(start, static_cast<uint32>(size), cached);
    if (!fFromCache && size > kProbeBeforeAllocating && mFileSize == 0 &&
        !mCache.Reaches(aBox.mOffset, aBox.mSize))
        return false;
    aBytes.mData.reset(new (std::nothrow) uint8[size ? static_cast<size_t>(size) : 1]);
    if (!aBytes.mData) return false;
    aBytes.mSize = static_cast<size_t>(size);
    aBytes.mFileOffset = mCache.Window().Start() + start;
    if (fFromCache) return cached.Bytes(aBytes.mData.get(), aBytes.mSize);
    return mCache.Window().ReadAt(start, static_cast<uint32>(size), aBytes.mData.get());
}

bool qvIsoFile::ReadTopLevelHeader(qvuint64 aOffset, qvIsoTopLevelBox& aBox) {
    if (mFileSize != 0 && (aOffset > mFileSize || mFileSize - aOffset < 8)) return false;
    // The longest header: 64-bit size and user type.
    constexpr uint32 kLongestHeader = 32;
    qvByteCursor cursor;
    qvIsoBoxHeader header;
    if (!mCache.Holds(aOffset, 8)) ++mHeaderBlocks;
    if (!mCache.FetchSome(aOffset, kLongestHeader, cursor) || cursor.Size() < 8) return false;
    if (!qvIsoDecodeBoxHeader(cursor, header) || !qvIsoIsPlausibleType(header.mType)) return false;
    aBox.mType = header.mType;
    aBox.mOffset = aOffset;
    aBox.mHeaderSize = header.mHeaderSize;
    aBox.mSize = header.mSize;
    if (header.mfToEnd) {
        // The last box runs to the end of the file.
        if (mFileSize == 0) return false;
        aBox.mSize = mFileSize - aOffset;
        if (aBox.mSize < aBox.mHeaderSize) return false;
    }
    if (mFileSize != 0 && aBox.mSize > mFileSize - aOffset) return false;
    return aBox.mSize <= kqvuint64_Max - aOffset;
}

bool qvIsoFile::ReadFileType(const qvIsoTopLevelBox& aBox) {
    if (mfHasFileType || aBox.mSize - aBox.mHeaderSize > kMaxFileTypePayload) return false;
    qvIsoBoxBytes bytes;
    if (!ReadPayload(aBox, bytes)) return false;
    qvByteCursor cursor = bytes.Cursor();
    qvIsoFileType type;
    if (!cursor.BE32(type.mMajorBrand) || !cursor.BE32(type.mMinorVersion)) return false;
    uint32 brand = 0;
    while (cursor.Remaining() >= 4 && cursor.BE32(brand)) type.mCompatibleBrands.push_back(brand);
    mFileType = type;
    mfHasFileType = true;
    return true;
}

bool qvIsoFile::ReadMovie(const qvIsoTopLevelBox& aBox) {
    qvIsoBoxBytes bytes;
    if (!ReadPayload(aBox, bytes)) {
        QV_LOG_WARNING("MP4Parser: cannot read moov (offset %llu, size %llu)\n",
                       static_cast<unsigned long long>(aBox.mOffset),
                       static_cast<unsigned long long>(aBox.mSize));
        return false;
    }
    mfHasMovie = mMovie.Parse(bytes.Cursor(), aBox.mOffset + aBox.mHeaderSize);
    return mfHasMovie;
}

bool qvIsoFile::Open(bool afMoovOnly) {
    qvuint64 offset = 0;
    qvIsoTopLevelBox box;
    for (uint32 step = 0; ReadTopLevelHeader(offset, box); ++step) {
        if (!mfHasMovie &&
            (step >= kMaxStepsBeforeMovie || mHeaderBlocks > kMaxHeaderBlocksBeforeMovie)) {
            QV_LOG_WARNING("MP4Parser: no moov within %u top-level boxes (%llu bytes)\n",
                           static_cast<unsigned>(step), static_cast<unsigned long long>(offset));
            break;
        }
        if (mChildren.size() < kMaxChildren) mChildren.push_back(box);
        if (box.mType == qvIsoFourCC("ftyp")) {
            ReadFileType(box);
        } else if (box.mType == qvIsoFourCC("moov") && !mfHasMovie) {
            if (!ReadMovie(box)) return !mChildren.empty();
            if (afMoovOnly) break;
        }
        offset = box.mOffset + box.mSize;
    }
    return !mChildren.empty();
}

namespace {
std::atomic<bool> sfInitialized(false);
}  // namespace

void qvIso_Initialize() {
    sfInitialized.store(true);
}
void qvIso_Terminate() {
    sfInitialized.store(false);
}
bool qvIso_IsInitialized() {
    return sfInitialized.load();
}

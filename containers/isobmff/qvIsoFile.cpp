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

// Box types are four printable characters (the © of QuickTime user data
// included); anything else means we are not looking at a box.
bool IsPlausibleType(uint32 aType) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        uint8 c = static_cast<uint8>(aType >> shift);
        if ((c < 0x20 || c > 0x7E) && c != 0xA9) return false;
    }
    return true;
}

}  // namespace

bool qvIsoReadAt(qvIsoByteStream& aStream, qvuint64 aOffset, uint32 aCount, void* aBuffer) {
    if (aStream.Seek(aOffset) != AP4_SUCCESS) return false;
    uint8* out = static_cast<uint8*>(aBuffer);
    uint32 done = 0;
    while (done < aCount) {
        uint32 got = 0;
        if (aStream.ReadPartial(out + done, aCount - done, got) != AP4_SUCCESS || got == 0)
            return false;
        done += got;
    }
    return true;
}

bool qvIsoBoxBytes::Read(qvIsoByteStream& aStream, const qvIsoTopLevelBox& aBox) {
    qvuint64 size = aBox.mSize - aBox.mHeaderSize;
    if (size > kMaxBoxPayload) return false;
    // A stream that cannot tell its size must show the box's last byte before
    // the claimed size is allocated.
    qvuint64 known = 0;
    uint8 last = 0;
    if (size > kProbeBeforeAllocating && aStream.GetSize(known) != AP4_SUCCESS &&
        !qvIsoReadAt(aStream, aBox.mOffset + aBox.mSize - 1, 1, &last))
        return false;
    mData.reset(new (std::nothrow) uint8[size ? static_cast<size_t>(size) : 1]);
    if (!mData) return false;
    mSize = static_cast<size_t>(size);
    return qvIsoReadAt(aStream, aBox.mOffset + aBox.mHeaderSize, static_cast<uint32>(size),
                       mData.get());
}

qvIsoFile::qvIsoFile(qvIsoByteStream& aStream) : mStream(aStream) {
    mStream.AddReference();
    if (mStream.GetSize(mFileSize) != AP4_SUCCESS) mFileSize = 0;
}

qvIsoFile::~qvIsoFile() {
    mStream.Release();
}

bool qvIsoFile::ReadTopLevelHeader(qvuint64 aOffset, qvIsoTopLevelBox& aBox) {
    if (mFileSize != 0 && (aOffset > mFileSize || mFileSize - aOffset < 8)) return false;
    uint8 header[16];
    if (!qvIsoReadAt(mStream, aOffset, 8, header)) return false;
    qvByteCursor cursor(header, 8);
    uint32 size32 = 0;
    if (!cursor.BE32(size32) || !cursor.BE32(aBox.mType) || !IsPlausibleType(aBox.mType))
        return false;
    aBox.mOffset = aOffset;
    aBox.mHeaderSize = 8;
    aBox.mSize = size32;
    if (size32 == 1) {
        if (!qvIsoReadAt(mStream, aOffset + 8, 8, header + 8)) return false;
        qvByteCursor large(header + 8, 8);
        if (!large.BE64(aBox.mSize)) return false;
        aBox.mHeaderSize = 16;
    } else if (size32 == 0) {
        // The last box runs to the end of the file.
        if (mFileSize == 0) return false;
        aBox.mSize = mFileSize - aOffset;
    }
    if (aBox.mSize < aBox.mHeaderSize) return false;
    if (mFileSize != 0 && aBox.mSize > mFileSize - aOffset) return false;
    return aBox.mSize <= kqvuint64_Max - aOffset;
}

bool qvIsoFile::ReadFileType(const qvIsoTopLevelBox& aBox) {
    if (mfHasFileType || aBox.mSize - aBox.mHeaderSize > kMaxFileTypePayload) return false;
    qvIsoBoxBytes bytes;
    if (!bytes.Read(mStream, aBox)) return false;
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
    if (!bytes.Read(mStream, aBox)) {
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
    while (ReadTopLevelHeader(offset, box)) {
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

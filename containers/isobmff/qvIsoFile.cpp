#include "containers/isobmff/qvIsoFile.h"

#include <algorithm>
#include <atomic>
#include <cstring>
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

// A movie of at most this many bytes is read whole, in one call. A larger
// one (the sample tables of a long movie) is read box by box: the payloads of
// the tables no record value comes from are stepped over unread, and what
// the movie reader does not look at stays zero in the movie's image. Over a
// share where a read call costs as much as 10 KB of transfer (1 ms against
// 10 MB/s), reading a movie by boxes takes four or five calls and about a
// third of its bytes, so it pays only from about this size on.
constexpr qvuint64 kMaxMovieReadWhole = 96u * 1024u;
// What a read of a movie read by boxes takes after the bytes it needs, so
// that the headers and small boxes that follow come with it.
constexpr uint32 kMovieReadAhead = 4u * 1024u;
// Containers of the movie are walked at most this deep (moov, trak, mdia,
// minf, stbl; moov, udta, meta, ilst, covr).
constexpr uint32 kMaxMovieDepth = 5;
// Of a cover picture's "data" box the reader takes the type indicator, the
// locale and the first bytes of the value; the picture stays where it is.
constexpr qvuint64 kCoverValueHead = 8 + qvIsoMetaEntry::kMaxBytes;
// Time-to-sample entries summed to foresee the sample-size table's length.
constexpr uint32 kMaxTimeToSampleEntries = 4096;

// kBox_Meta: a container that is a full box in ISO files and a plain one in
// QuickTime files; kBox_Head: the first kCoverValueHead bytes only.
enum MovieBoxUse { kBox_Skip, kBox_Copy, kBox_Walk, kBox_Meta, kBox_Head };

// Any child of the parent (the items of an item list).
constexpr uint32 kAnyBox = 0;

// What the movie reader takes from each box, by its parent: the headers and
// descriptions it decodes, the sample sizes behind the rates, the tags and
// where each cover lies; not the chunk offsets, sample-to-chunk,
// time-to-sample, sync-sample or composition-offset tables, nor the cover
// pictures. The first rule that matches holds.
struct MovieBoxRule {
    uint32 mParent;
    uint32 mType;
    MovieBoxUse mUse;
};

constexpr MovieBoxRule sMovieBoxRules[] = {
    {qvIsoFourCC("moov"), qvIsoFourCC("mvhd"), kBox_Copy},
    {qvIsoFourCC("moov"), qvIsoFourCC("mvex"), kBox_Copy},
    {qvIsoFourCC("moov"), qvIsoFourCC("ainf"), kBox_Copy},
    {qvIsoFourCC("moov"), qvIsoFourCC("udta"), kBox_Walk},
    {qvIsoFourCC("moov"), qvIsoFourCC("trak"), kBox_Walk},
    {qvIsoFourCC("trak"), qvIsoFourCC("tkhd"), kBox_Copy},
    {qvIsoFourCC("trak"), qvIsoFourCC("mdia"), kBox_Walk},
    {qvIsoFourCC("mdia"), qvIsoFourCC("mdhd"), kBox_Copy},
    {qvIsoFourCC("mdia"), qvIsoFourCC("elng"), kBox_Copy},
    {qvIsoFourCC("mdia"), qvIsoFourCC("hdlr"), kBox_Copy},
    {qvIsoFourCC("mdia"), qvIsoFourCC("minf"), kBox_Walk},
    {qvIsoFourCC("minf"), qvIsoFourCC("stbl"), kBox_Walk},
    {qvIsoFourCC("stbl"), qvIsoFourCC("stsd"), kBox_Copy},
    {qvIsoFourCC("stbl"), qvIsoFourCC("stsz"), kBox_Copy},
    {qvIsoFourCC("stbl"), qvIsoFourCC("stz2"), kBox_Copy},
    // User data: the item list and the 3GPP assets (3GPP TS 26.244 8).
    {qvIsoFourCC("udta"), qvIsoFourCC("meta"), kBox_Meta},
    {qvIsoFourCC("udta"), qvIsoFourCC("titl"), kBox_Copy},
    {qvIsoFourCC("udta"), qvIsoFourCC("auth"), kBox_Copy},
    {qvIsoFourCC("udta"), qvIsoFourCC("albm"), kBox_Copy},
    {qvIsoFourCC("udta"), qvIsoFourCC("gnre"), kBox_Copy},
    {qvIsoFourCC("udta"), qvIsoFourCC("perf"), kBox_Copy},
    {qvIsoFourCC("udta"), qvIsoFourCC("dscp"), kBox_Copy},
    {qvIsoFourCC("udta"), qvIsoFourCC("cprt"), kBox_Copy},
    {qvIsoFourCC("meta"), qvIsoFourCC("hdlr"), kBox_Copy},
    {qvIsoFourCC("meta"), qvIsoFourCC("ilst"), kBox_Walk},
    {qvIsoFourCC("ilst"), qvIsoFourCC("covr"), kBox_Walk},
    {qvIsoFourCC("ilst"), kAnyBox, kBox_Copy},
    {qvIsoFourCC("covr"), qvIsoFourCC("data"), kBox_Head},
};

MovieBoxUse UseOf(uint32 aParent, uint32 aType) {
    for (const MovieBoxRule& rule : sMovieBoxRules) {
        if (rule.mParent == aParent && (rule.mType == aType || rule.mType == kAnyBox))
            return rule.mUse;
    }
    return kBox_Skip;
}

// The image of a movie's payload, filled as its walk goes: every read lands
// in place, and the bytes of the last read serve the headers and small boxes
// that follow. It starts with what the file's block cache already holds.
class MovieImage {
  public:
    MovieImage(qvBlockCache& aCache, uint8* anImage, qvuint64 aBase, qvuint64 anEnd)
        : mWindow(aCache.Window()), mImage(anImage), mBase(aBase), mEnd(anEnd) {
        const uint32 held = aCache.HeldFrom(
            aBase, static_cast<uint32>(std::min<qvuint64>(anEnd - aBase, aCache.BlockSize())));
        qvByteCursor bytes;
        if (held && aCache.Fetch(aBase, held, bytes) && bytes.Bytes(anImage, held)) {
            mFrom = aBase;
            mTo = aBase + held;
        }
    }

    // Makes [aPos, aPos + aCount) present. A read takes at least aWant bytes
    // (what the walk expects to need from here), then reads on a little.
    bool Ensure(qvuint64 aPos, qvuint64 aCount, qvuint64 aWant = 0) {
        if (aPos >= mFrom && aPos - mFrom <= mTo - mFrom && aCount <= mTo - aPos) return true;
        if (aPos > mEnd || aCount > mEnd - aPos) return false;
        const qvuint64 length =
            std::min<qvuint64>(mEnd - aPos, std::max(aCount, aWant) + kMovieReadAhead);
        uint32 got = static_cast<uint32>(length);
        if (!mWindow.ReadSomeAt(aPos, &got, At(aPos))) return false;
        mFrom = aPos;
        mTo = aPos + got;
        return got >= aCount;
    }
    uint8* At(qvuint64 aPos) { return mImage + (aPos - mBase); }
    qvuint64 Present(qvuint64 aPos) const { return aPos >= mFrom && aPos < mTo ? mTo - aPos : 0; }

  private:
    const qvStreamWindow& mWindow;
    uint8* mImage;
    qvuint64 mBase, mEnd;
    qvuint64 mFrom = 0, mTo = 0;
};

// The bytes a sample-size table of the samples a time-to-sample table counts
// takes (ISO/IEC 14496-12 8.6.1.2 and 8.7.3.2: 32-bit sizes after a full box
// header, the constant size and the count); 0 when the table is not at hand.
// Only a foresight for the read's length: nothing in the record comes from it.
qvuint64 ExpectedSampleSizeBytes(MovieImage& anImage, qvuint64 aPos, qvuint64 aSize,
                                 uint32 aHeaderSize) {
    if (anImage.Present(aPos) < aSize) return 0;
    qvByteCursor table(anImage.At(aPos + aHeaderSize), static_cast<size_t>(aSize - aHeaderSize));
    uint8 version = 0;
    uint32 flags = 0, entries = 0;
    // A count the table cannot hold tells nothing of the samples.
    if (!qvIsoFullBoxHeader(table, version, flags) || !table.BE32(entries) ||
        entries > kMaxTimeToSampleEntries || entries > table.Remaining() / 8)
        return 0;
    qvuint64 samples = 0;
    for (uint32 i = 0; i < entries; ++i) {
        uint32 count = 0, delta = 0;
        if (!table.BE32(count) || !table.BE32(delta)) return 0;
        samples += count;
    }
    return 20 + 4 * samples;
}

// Fills the image with the boxes of [aStart, aEnd), children of a box of
// type aParent: every header, and the payloads the reader uses. Each box
// moves the walk to its end whatever its payload held; a header that cannot
// be read ends the walk of its parent, and the zeros after it are the end of
// that parent to the reader.
void FillMovieImage(MovieImage& anImage, uint32 aParent, qvuint64 aStart, qvuint64 aEnd,
                    uint32 aDepth) {
    constexpr qvuint64 kLongestHeader = 32;
    // In a sample table: the sample sizes' length while they are still ahead.
    qvuint64 sampleSizes = 0;
    qvuint64 pos = aStart;
    while (aEnd - pos >= 8) {
        const qvuint64 headerBytes = std::min<qvuint64>(kLongestHeader, aEnd - pos);
        // The sample sizes come with the read that reaches their header when
        // they are about half of what is left of the table (the chunk offsets
        // after them are about as long); the margin takes the small tables
        // written before them.
        qvuint64 want = 0;
        if (sampleSizes != 0 && aEnd - pos <= 2 * sampleSizes + 2 * kMovieReadAhead)
            want = sampleSizes + sampleSizes / 16;
        if (!anImage.Ensure(pos, headerBytes, want)) return;
        qvByteCursor cursor(anImage.At(pos),
                            static_cast<size_t>(std::min(headerBytes, anImage.Present(pos))));
        qvIsoBoxHeader header;
        if (!qvIsoDecodeBoxHeader(cursor, header)) return;
        const qvuint64 size = header.mfToEnd ? aEnd - pos : header.mSize;
        if (size < header.mHeaderSize || size > aEnd - pos) return;
        const qvuint64 payload = pos + header.mHeaderSize;
        if (aParent == qvIsoFourCC("stbl")) {
            if (header.mType == qvIsoFourCC("stts"))
                sampleSizes = ExpectedSampleSizeBytes(anImage, pos, size, header.mHeaderSize);
            if (header.mType == qvIsoFourCC("stsz") || header.mType == qvIsoFourCC("stz2"))
                sampleSizes = 0;
        }
        const MovieBoxUse use = UseOf(aParent, header.mType);
        if (use == kBox_Walk && aDepth < kMaxMovieDepth) {
            FillMovieImage(anImage, header.mType, payload, pos + size, aDepth + 1);
        } else if (use == kBox_Meta && aDepth < kMaxMovieDepth) {
            // ISO "meta" is a full box; QuickTime's starts with its "hdlr" child.
            qvuint64 children = payload;
            if (size - header.mHeaderSize >= 8 && anImage.Ensure(payload, 8) &&
                std::memcmp(anImage.At(payload) + 4, "hdlr", 4) != 0)
                children += 4;
            FillMovieImage(anImage, header.mType, children, pos + size, aDepth + 1);
        } else if (use == kBox_Copy && !anImage.Ensure(payload, size - header.mHeaderSize)) {
            return;
        } else if (use == kBox_Head &&
                   !anImage.Ensure(payload, std::min(kCoverValueHead, size - header.mHeaderSize))) {
            return;
        }
        pos += size;
    }
}

}  // namespace

qvIsoFile::qvIsoFile(const qvStreamWindow& aWindow)
    : mCache(aWindow), mFileSize(aWindow.Size() == kqvuint64_Max ? 0 : aWindow.Size()) {}

bool qvIsoFile::ReadPayload(const qvIsoTopLevelBox& aBox, qvIsoBoxBytes& aBytes) {
    qvuint64 size = aBox.mSize - aBox.mHeaderSize;
    qvuint64 start = aBox.mOffset + aBox.mHeaderSize;
    if (size > kMaxBoxPayload) return false;
    if (size > kProbeBeforeAllocating && mFileSize == 0 &&
        !mCache.Reaches(aBox.mOffset, aBox.mSize))
        return false;
    aBytes.mData.reset(new (std::nothrow) uint8[size ? static_cast<size_t>(size) : 1]);
    if (!aBytes.mData) return false;
    aBytes.mSize = static_cast<size_t>(size);
    aBytes.mFileOffset = mCache.Window().Start() + start;
    return mCache.Read(start, static_cast<uint32>(size), aBytes.mData.get());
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

bool qvIsoFile::ReadMovieByBoxes(const qvIsoTopLevelBox& aBox, qvIsoBoxBytes& aBytes) {
    const qvuint64 size = aBox.mSize - aBox.mHeaderSize;
    const qvuint64 start = aBox.mOffset + aBox.mHeaderSize;
    if (size > kMaxBoxPayload) return false;
    aBytes.mData.reset(new (std::nothrow) uint8[static_cast<size_t>(size)]());
    if (!aBytes.mData) return false;
    aBytes.mSize = static_cast<size_t>(size);
    aBytes.mFileOffset = mCache.Window().Start() + start;
    MovieImage image(mCache, aBytes.mData.get(), start, start + size);
    FillMovieImage(image, aBox.mType, start, start + size, 1);
    return true;
}

bool qvIsoFile::ReadMovie(const qvIsoTopLevelBox& aBox) {
    qvIsoBoxBytes bytes;
    const bool byBoxes = aBox.mSize - aBox.mHeaderSize > kMaxMovieReadWhole && mFileSize != 0;
    if (!(byBoxes ? ReadMovieByBoxes(aBox, bytes) : ReadPayload(aBox, bytes))) {
        QV_LOG_WARNING("MP4Parser: cannot read moov (offset %llu, size %llu)\n",
                       static_cast<unsigned long long>(aBox.mOffset),
                       static_cast<unsigned long long>(aBox.mSize));
        return false;
    }
    mfHasMovie = mMovie.Parse(bytes.Cursor(), aBox.mOffset + aBox.mHeaderSize);
    return mfHasMovie;
}

void qvIsoFile::TakeSmallTail(qvuint64 anOffset) {
    // The longest top-level header: 64-bit size and user type.
    constexpr qvuint64 kLongestHeader = 32;
    // Only past a box whose payload the walk stepped over (the media data).
    if (mfHasMovie || mChildren.empty() || mChildren.back().mSize <= mCache.BlockSize() ||
        mFileSize == 0 || anOffset >= mFileSize || mCache.Holds(anOffset, 8))
        return;
    const qvuint64 rest = mFileSize - anOffset;
    if (rest <= mCache.BlockSize() || rest > kMaxMovieReadWhole + kLongestHeader) return;
    mCache = qvBlockCache(mCache.Window(), static_cast<uint32>(rest));
}

bool qvIsoFile::Open(bool afMoovOnly) {
    qvuint64 offset = 0;
    qvIsoTopLevelBox box;
    for (uint32 step = 0; TakeSmallTail(offset), ReadTopLevelHeader(offset, box); ++step) {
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

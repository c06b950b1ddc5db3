#include "image/PNGParser.h"

#include <cstring>
#include <new>

#include "frame/qvBlockCache.h"
#include "frame/qvInfoKeys.h"
#include "image/qvImageRecord.h"
#include "platform/util/qvDateTime.h"
#include "platform/util/qvUTF.h"

namespace {

constexpr uint8 kPNGSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
// IHDR and tEXt chunks longer than this are skipped unread.
constexpr uint32 kMaxReadChunk = 4096;
// A chunk length is at most 2^31 - 1 (ISO/IEC 15948, 5.3); anything larger is
// not a chunk header.
constexpr uint32 kMaxChunkLength = 0x7FFFFFFF;
constexpr uint32 kChunkHeaderSize = 8;
constexpr uint32 kChunkCRCSize = 4;
// The walk's budget, so that a file of millions of empty chunks, or of
// chunks each a block apart, cannot hold the reader for long: chunks walked
// in all, and blocks read past the last chunk the record used (IHDR, tEXt),
// that is at most this many times the cache's block of bytes.
constexpr uint32 kMaxChunkSteps = 4096;
constexpr uint32 kMaxBlocksPastRecord = 8;
// Text after the image data (ImageMagick writes its dates there) is looked
// for in the file's last bytes once the walk stopped short of IEND: first in
// this many, which hold IEND, the few small chunks written after the data and
// more than the longest chunk decoded, so that a chain that breaks inside them
// broke at a chunk the record does not read; at most in kMaxTailSize.
constexpr uint32 kFirstTailSize = 5 * 1024;
constexpr uint32 kMaxTailSize = 64 * 1024;
// The tail's chain is found backwards from IEND; the bytes whose CRC is
// checked on the way are capped, so that a tail built to offer a candidate
// chunk at every position cannot cost more than a few passes over it.
constexpr uint32 kMaxTailCheckedBytes = 4 * kMaxTailSize;
constexpr uint8 kIEND[kChunkHeaderSize + kChunkCRCSize] = {0,   0,   0,    0,    'I',  'E',
                                                           'N', 'D', 0xAE, 0x42, 0x60, 0x82};

struct qvPNGColourType {
    uint8 mType;
    uint8 mSamples;  // "cd" is bit depth times this
};

// Grey and palette pictures count one sample, the others three, alpha or not.
constexpr qvPNGColourType sColourTypes[] = {{0, 1}, {2, 3}, {3, 1}, {4, 3}, {6, 3}};

struct qvPNGFacts {
    bool mfSize = false;
    uint32 mWidth = 0;
    uint32 mHeight = 0;
    bool mfDepth = false;
    uint32 mDepth = 0;
    bool mfTitle = false;
    qvCString mTitle;
    bool mfAuthor = false;
    qvCString mAuthor;
    bool mfDate = false;
    qvCString mDate;

    // How many of the record's keys are known.
    uint32 Known() const { return mfSize + mfDepth + mfTitle + mfAuthor + mfDate; }
};

void DecodeIHDR(qvByteCursor cursor, qvPNGFacts& aFacts) {
    uint32 width = 0, height = 0;
    uint8 depth = 0, colourType = 0;
    if (!cursor.BE32(width) || !cursor.BE32(height) || !cursor.U8(depth) || !cursor.U8(colourType))
        return;
    aFacts.mfSize = true;
    aFacts.mWidth = width;
    aFacts.mHeight = height;
    for (const qvPNGColourType& row : sColourTypes) {
        if (row.mType == colourType) {
            aFacts.mfDepth = true;
            aFacts.mDepth = static_cast<uint32>(depth) * row.mSamples;
        }
    }
}

// Year, month, day and time of day, leaving out the fields that are 0.
bool FormatDate(const qvDateTime& aDate, qvCString& aOut) {
    if (aDate.GetYear() < 1) return false;
    aOut = qvCString::Format("%d;", aDate.GetYear());
    if (aDate.GetMonth() != 0) aOut.AppendFormat("%d", aDate.GetMonth());
    aOut += ";";
    if (aDate.GetDay() != 0) aOut.AppendFormat("%d", aDate.GetDay());
    aOut += ";";
    if (aDate.GetHour() != 0 || aDate.GetMinute() != 0 || aDate.GetSecond() != 0)
        aOut.AppendFormat("%d:%d:%d", aDate.GetHour(), aDate.GetMinute(), aDate.GetSecond());
    return true;
}

// tEXt: a Latin-1 keyword, a zero byte, then Latin-1 text. A chunk without the
// separator is all keyword.
void DecodeTEXt(qvByteCursor aData, qvPNGFacts& aFacts) {
    // An empty chunk has no buffer to search.
    if (aData.Size() == 0) return;
    const char* bytes = reinterpret_cast<const char*>(aData.Data());
    const void* zero = std::memchr(bytes, 0, aData.Size());
    size_t keywordLength = zero ? static_cast<const char*>(zero) - bytes : aData.Size();
    qvCString keyword(bytes, keywordLength);
    qvCString text;
    if (zero)
        text = qvUTF_ISO88591ToCString(bytes + keywordLength + 1, aData.Size() - keywordLength - 1);

    if (keyword == "date:create" || keyword == "Creation Time") {
        qvDateTime date;
        bool ok =
            keyword == "date:create" ? date.ParseISO(text.CStr()) : date.ParseRFC1123(text.CStr());
        if (ok && FormatDate(date, aFacts.mDate)) aFacts.mfDate = true;
    } else if (keyword == "Title") {
        aFacts.mfTitle = true;
        aFacts.mTitle = text;
    } else if (keyword == "Author") {
        aFacts.mfAuthor = true;
        aFacts.mAuthor = text;
    }
}

// aCount bytes at aOffset from the cache; a fetch that has to read counts
// against the walk's budget of blocks.
bool FetchCounted(qvBlockCache& aCache, qvuint64 aOffset, uint32 aCount, uint32& aBlocksRead,
                  qvByteCursor& aOut) {
    if (!aCache.Holds(aOffset, aCount)) ++aBlocksRead;
    return aCache.Fetch(aOffset, aCount, aOut);
}

// Where the walk from the signature stopped: at IEND, or before the chunk at
// mNext.
struct qvPNGWalkEnd {
    bool mfEnd = false;
    qvuint64 mNext = 0;
};

// Chunk headers and the chunks decoded come from one block cache, so a walk
// over small chunks costs a read call per block, not per chunk. The walk ends
// at IEND: nothing after it belongs to the picture (ISO/IEC 15948, 11.2.5);
// and after an image data chunk whose successor the block does not hold: the
// image data chunks follow one another (5.6), and what comes after them is
// looked for in the tail rather than read through the data.
qvPNGWalkEnd WalkChunks(qvBlockCache& aCache, qvuint64 aStart, qvPNGFacts& aFacts) {
    qvPNGWalkEnd end;
    qvuint64& position = end.mNext;
    position = aStart;
    uint32 blocksPastRecord = 0;
    for (uint32 step = 0; step < kMaxChunkSteps && blocksPastRecord <= kMaxBlocksPastRecord;
         ++step) {
        qvByteCursor header;
        uint32 length = 0;
        if (!FetchCounted(aCache, position, kChunkHeaderSize, blocksPastRecord, header) ||
            !header.BE32(length))
            return end;
        if (length > kMaxChunkLength) return end;
        if (header.Peek("IEND", 4)) {
            end.mfEnd = true;
            return end;
        }
        qvuint64 dataStart = position + kChunkHeaderSize;
        bool fIHDR = header.Peek("IHDR", 4);
        bool fTEXt = header.Peek("tEXt", 4);
        if (length <= kMaxReadChunk && (fIHDR || fTEXt)) {
            qvByteCursor data;
            if (!FetchCounted(aCache, dataStart, length, blocksPastRecord, data)) return end;
            uint32 known = aFacts.Known();
            if (fIHDR) DecodeIHDR(data, aFacts);
            if (fTEXt) DecodeTEXt(data, aFacts);
            // Only a chunk that gave the record a new key renews the budget.
            if (aFacts.Known() != known) blocksPastRecord = 0;
        }
        position = dataStart + length + kChunkCRCSize;
        if (header.Peek("IDAT", 4) && !aCache.Holds(position, kChunkHeaderSize)) return end;
    }
    return end;
}

// CRC-32 of ISO 3309 as PNG uses it (ISO/IEC 15948, 5.5).
struct qvPNGCrcTable {
    uint32 mEntries[256];
    constexpr qvPNGCrcTable() : mEntries() {
        for (uint32 n = 0; n < 256; ++n) {
            uint32 c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            mEntries[n] = c;
        }
    }
};
constexpr qvPNGCrcTable sCrcTable;

uint32 ChunkCrc(const uint8* aBytes, size_t aCount) {
    uint32 crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < aCount; ++i)
        crc = sCrcTable.mEntries[(crc ^ aBytes[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

uint32 BE32At(const uint8* aBytes) {
    return (static_cast<uint32>(aBytes[0]) << 24) | (static_cast<uint32>(aBytes[1]) << 16) |
           (static_cast<uint32>(aBytes[2]) << 8) | aBytes[3];
}

bool IsChunkType(const uint8* aType) {
    for (int i = 0; i < 4; ++i) {
        uint8 c = static_cast<uint8>(aType[i] | 0x20);
        if (c < 'a' || c > 'z') return false;
    }
    return true;
}

// The start of the whole chunk that ends at aEnd in aBytes (its CRC checked),
// searched from the nearest candidate back; false when there is none.
bool ChunkEndingAt(const uint8* aBytes, size_t aEnd, uint32& aChecked, size_t& aStart) {
    const size_t overhead = kChunkHeaderSize + kChunkCRCSize;
    if (aEnd < overhead) return false;
    for (size_t start = aEnd - overhead + 1; start-- > 0;) {
        size_t length = aEnd - start - overhead;
        if (BE32At(aBytes + start) != length || !IsChunkType(aBytes + start + 4)) continue;
        size_t covered = 4 + length;  // the type and the data
        if (covered > kMaxTailCheckedBytes - aChecked) return false;
        aChecked += static_cast<uint32>(covered);
        if (ChunkCrc(aBytes + start + 4, covered) != BE32At(aBytes + aEnd - kChunkCRCSize))
            continue;
        aStart = start;
        return true;
    }
    return false;
}

// Where the chain of whole chunks that ends at IEND begins in a tail, and
// where IEND is; false without IEND.
struct qvPNGTailChain {
    size_t mFirst = 0;
    size_t mEnd = 0;
    bool mfImageData = false;  // the first chunk of the chain is image data
};

bool FindTailChain(const uint8* aBytes, size_t aSize, qvPNGTailChain& aChain) {
    // The last IEND of the tail; bytes after it belong to no chunk.
    size_t iend = aSize;
    while (iend >= sizeof kIEND &&
           std::memcmp(aBytes + iend - sizeof kIEND, kIEND, sizeof kIEND) != 0)
        --iend;
    if (iend < sizeof kIEND) return false;
    aChain.mEnd = iend - sizeof kIEND;
    aChain.mFirst = aChain.mEnd;
    uint32 checked = 0;
    size_t start = 0;
    while (!aChain.mfImageData && ChunkEndingAt(aBytes, aChain.mFirst, checked, start)) {
        aChain.mFirst = start;
        aChain.mfImageData = std::memcmp(aBytes + start + 4, "IDAT", 4) == 0;
    }
    return true;
}

// The metadata chunks after the image data: the file's last bytes are read,
// and the whole chunks that chain, each CRC-checked, back from IEND are
// decoded as the walk decodes them, in file order, those the walk already
// passed left out. A first small tail serves unless its chain may have
// broken at a chunk the walk would decode, or it holds no IEND; then the
// tail is widened once, its bytes kept.
void ReadTail(qvBlockCache& aCache, const qvPNGWalkEnd& aWalk, qvPNGFacts& aFacts) {
    const qvStreamWindow& window = aCache.Window();
    qvuint64 size = window.Size();
    if (aWalk.mfEnd || size == kqvuint64_Max || aWalk.mNext >= size) return;
    qvuint64 wanted = size - aWalk.mNext;
    const uint32 widest = wanted < kMaxTailSize ? static_cast<uint32>(wanted) : kMaxTailSize;
    uint32 tailSize = widest < kFirstTailSize ? widest : kFirstTailSize;
    // A small file's tail may be in the walk's block already.
    qvBlockCache first(window, tailSize);
    qvBlockCache wide(window, widest);
    qvByteCursor tail;
    qvPNGTailChain chain;
    for (;;) {
        if (aCache.Holds(size - tailSize, tailSize)) {
            if (!aCache.Fetch(size - tailSize, tailSize, tail)) return;
        } else {
            qvBlockCache& cache = tailSize == first.BlockSize() ? first : wide;
            if (&cache == &wide && tail.Size() != 0)
                wide.Adopt(size - tail.Size(), tail.Data(), static_cast<uint32>(tail.Size()));
            if (!cache.FetchBefore(size, tailSize, tail)) return;
        }
        const bool found = FindTailChain(tail.Data(), tail.Size(), chain);
        // The chain reached the image data, or where the walk stopped, or
        // broke at a chunk longer than any the walk decodes.
        const bool fComplete =
            found && (chain.mfImageData ||
                      chain.mFirst >= kChunkHeaderSize + kMaxReadChunk + kChunkCRCSize ||
                      size - tail.Size() + chain.mFirst <= aWalk.mNext);
        if (fComplete || tailSize == widest) {
            if (!found) return;
            break;
        }
        tailSize = widest;
    }
    const uint8* bytes = tail.Data();
    qvuint64 tailStart = size - tail.Size();
    for (size_t at = chain.mFirst; at < chain.mEnd;) {
        uint32 length = BE32At(bytes + at);
        bool fTEXt = std::memcmp(bytes + at + 4, "tEXt", 4) == 0;
        if (fTEXt && length <= kMaxReadChunk && tailStart + at >= aWalk.mNext)
            DecodeTEXt(qvByteCursor(bytes + at + kChunkHeaderSize, length), aFacts);
        at += kChunkHeaderSize + static_cast<size_t>(length) + kChunkCRCSize;
    }
}

void WriteRecord(qvMediaInfo* aInfo, const qvPNGFacts& aFacts) {
    if (aFacts.mfSize) {
        aInfo->Set(kqvInfo_Width, aFacts.mWidth);
        aInfo->Set(kqvInfo_Height, aFacts.mHeight);
    }
    if (aFacts.mfDepth) aInfo->Set(kqvInfo_ColorDepth, aFacts.mDepth);
    if (aFacts.mfTitle) aInfo->Set(kqvInfo_Title, aFacts.mTitle);
    if (aFacts.mfAuthor) aInfo->Set(kqvInfo_Creator, aFacts.mAuthor);
    if (aFacts.mfDate) aInfo->Set(kqvInfo_MediaReleasedDateTime, aFacts.mDate);
    aInfo->Set(kqvInfo_MimeType, "image/png");
}

}  // namespace

PNGParser::PNGParser(qvPropertyList* aProperties)
    : qvMediaParser(kqvMediaType_PNG, aProperties, false) {}

qvMediaInfo* PNGParser::Parse(qvMediaParserStream& aStream) {
    // The picture starts at the stream's position (the start of the file).
    qvBlockCache cache(qvStreamWindow(aStream).ChildClamped(aStream.Tell(), kqvuint64_Max));
    qvByteCursor signature;
    if (!cache.Fetch(0, sizeof kPNGSignature, signature) ||
        !signature.Peek(reinterpret_cast<const char*>(kPNGSignature), sizeof kPNGSignature))
        return nullptr;
    qvPNGFacts facts;
    ReadTail(cache, WalkChunks(cache, sizeof kPNGSignature, facts), facts);
    qvMediaInfo* info = new (std::nothrow) qvMediaInfo();
    if (!info) return nullptr;
    WriteRecord(info, facts);
    AdjustDLNAInfo(info);
    return info;
}

bool PNGParser::AdjustDLNAInfo(qvMediaInfo* aInfo) {
    if (!qvImage_ClaimRecord(aInfo, "image/png")) return false;
    aInfo->Set(kqvInfo_DLNA, kqvDLNA_ProfilePrefix "PNG_LRG");
    return true;
}

qvCString PNGParser::GetDLNAInfo() {
    return qvCString("image/png:" kqvDLNA_ProfilePrefix "PNG_LRG");
}

qvProbeScore PNGParser::Probe(qvByteCursor aHead, qvuint64) {
    return aHead.Peek(reinterpret_cast<const char*>(kPNGSignature), sizeof kPNGSignature)
               ? kqvProbe_Yes
               : kqvProbe_No;
}

#include "containers/webp/WebPParser.h"

#include <cstring>
#include <new>

#include "audio/riff/qvRiffChunk.h"
#include "frame/qvBlockCache.h"
#include "frame/qvInfoKeys.h"
#include "image/qvExif.h"
#include "image/qvImageRecord.h"
#include "platform/log/qvLog.h"

namespace {

constexpr char kMimeType[] = "image/webp";
// "RIFF", the size, "WEBP".
constexpr uint32 kWebPHeaderSize = 12;
// The walk's budget: chunks looked at, and blocks read for their headers. A
// still picture has its header chunk first and its EXIF chunk a few chunks
// on; an animation's frames stand between them, one block read each.
constexpr uint32 kMaxChunks = 64;
constexpr uint32 kMaxChunkBlocks = 16;

// VP8X flags (RFC 9649, 2.7): ICC profile, alpha, EXIF, XMP, animation.
constexpr uint8 kVP8X_Alpha = 0x10;
constexpr uint8 kVP8X_Exif = 0x08;
constexpr uint8 kVP8X_Animation = 0x02;
constexpr uint32 kVP8XSize = 10;
// A VP8 key frame: a 3-byte frame tag, the start code 9D 01 2A, then 14-bit
// width and height, each with 2 bits of scale above (RFC 6386, 9.1).
constexpr uint32 kVP8HeaderSize = 10;
constexpr uint8 kVP8StartCode[3] = {0x9D, 0x01, 0x2A};
// A VP8L stream: the signature byte 0x2F, then 14 bits of width - 1, 14 of
// height - 1, 1 alpha bit and a 3-bit version that must be 0 (RFC 9649, 3.2).
constexpr uint32 kVP8LHeaderSize = 5;
constexpr uint8 kVP8LSignature = 0x2F;
// Some writers put the JPEG APP1 signature before the TIFF header.
constexpr char kExifSignature[6] = {'E', 'x', 'i', 'f', 0, 0};

struct qvWebPFacts {
    bool mfSize = false;
    uint32 mWidth = 0;
    uint32 mHeight = 0;
    bool mfAlpha = false;
    bool mfAnimated = false;
    bool mfExtended = false;  // a VP8X chunk came first
    bool mfExifFlag = false;  // it announces an EXIF chunk
    bool mfImage = false;     // the first VP8 or VP8L chunk was met
    qvExifFacts mExif;
};

void SetSize(qvWebPFacts& aFacts, uint32 aWidth, uint32 aHeight) {
    if (aWidth == 0 || aHeight == 0) return;
    aFacts.mfSize = true;
    aFacts.mWidth = aWidth;
    aFacts.mHeight = aHeight;
}

void DecodeVP8X(qvByteCursor aData, qvWebPFacts& aFacts) {
    uint8 flags = 0;
    uint32 width = 0, height = 0;
    if (!aData.U8(flags) || !aData.Skip(3) || !aData.LE24(width) || !aData.LE24(height)) return;
    aFacts.mfExtended = true;
    aFacts.mfAlpha = (flags & kVP8X_Alpha) != 0;
    aFacts.mfAnimated = (flags & kVP8X_Animation) != 0;
    aFacts.mfExifFlag = (flags & kVP8X_Exif) != 0;
    // The canvas: the size a viewer shows, whatever the frames inside it.
    SetSize(aFacts, width + 1, height + 1);
}

void DecodeVP8(qvByteCursor aData, qvWebPFacts& aFacts) {
    uint8 tag = 0;
    uint16 width = 0, height = 0;
    if (!aData.U8(tag) || !aData.Skip(2) ||
        !aData.Peek(reinterpret_cast<const char*>(kVP8StartCode), 3) || !aData.Skip(3) ||
        !aData.LE16(width) || !aData.LE16(height))
        return;
    // Bit 0 of the frame tag is clear on a key frame, the only kind with a size.
    if (tag & 1) return;
    if (!aFacts.mfExtended) SetSize(aFacts, width & 0x3FFFu, height & 0x3FFFu);
}

void DecodeVP8L(qvByteCursor aData, qvWebPFacts& aFacts) {
    uint8 signature = 0;
    uint32 bits = 0;
    if (!aData.U8(signature) || !aData.LE32(bits) || signature != kVP8LSignature) return;
    if ((bits >> 29) != 0) return;  // an unknown version
    if (aFacts.mfExtended) return;
    aFacts.mfAlpha = ((bits >> 28) & 1u) != 0;
    SetSize(aFacts, (bits & 0x3FFFu) + 1, ((bits >> 14) & 0x3FFFu) + 1);
}

// The EXIF chunk's TIFF structure, after the APP1 signature when a writer put
// one there.
void ReadExif(qvBlockCache& aCache, const qvRiffChunk& aChunk, qvWebPFacts& aFacts) {
    qvuint64 start = aChunk.PayloadOffset();
    qvuint64 size = aChunk.mSize;
    qvByteCursor signature;
    if (size >= sizeof kExifSignature && aCache.Fetch(start, sizeof kExifSignature, signature) &&
        signature.Peek(kExifSignature, sizeof kExifSignature)) {
        start += sizeof kExifSignature;
        size -= sizeof kExifSignature;
    }
    // The chunk must lie in the file: the thumbnail it locates is checked
    // only against the chunk.
    if (!aCache.Reaches(start, size)) return;
    if (!qvExif_Read(aCache, start, size, aFacts.mExif, false))
        QV_LOG_WARNING("WebPParser: damaged EXIF chunk at %llu skipped\n",
                       static_cast<unsigned long long>(aCache.Window().Start() + aChunk.mOffset));
}

// The chunk's first aCount bytes, when it has them.
bool ChunkHead(qvBlockCache& aCache, const qvRiffChunk& aChunk, uint32 aCount, qvByteCursor& aOut) {
    return aChunk.mSize >= aCount && aCache.Fetch(aChunk.PayloadOffset(), aCount, aOut);
}

// Walks the chunks after the RIFF header up to the picture's header chunk,
// and on to the EXIF chunk when the extended header announces one.
void WalkChunks(qvBlockCache& aCache, qvWebPFacts& aFacts) {
    qvRiffChunkWalk walk(aCache, kWebPHeaderSize);
    uint32 blocks = 0;
    for (uint32 step = 0; step < kMaxChunks && blocks <= kMaxChunkBlocks; ++step) {
        if (!aCache.Holds(walk.Position(), kqvRiffChunkHeaderSize)) ++blocks;
        qvRiffChunk chunk;
        if (!walk.Next(chunk)) return;
        qvByteCursor data;
        if (step == 0 && chunk.Is("VP8X")) {
            if (ChunkHead(aCache, chunk, kVP8XSize, data)) DecodeVP8X(data, aFacts);
        } else if (chunk.Is("VP8 ") && !aFacts.mfImage) {
            aFacts.mfImage = true;
            if (ChunkHead(aCache, chunk, kVP8HeaderSize, data)) DecodeVP8(data, aFacts);
        } else if (chunk.Is("VP8L") && !aFacts.mfImage) {
            aFacts.mfImage = true;
            if (ChunkHead(aCache, chunk, kVP8LHeaderSize, data)) DecodeVP8L(data, aFacts);
        } else if (chunk.Is("ANMF") || chunk.Is("ALPH")) {
            // Frames of an animation, and a lossy picture's alpha plane.
            aFacts.mfImage = true;
        } else if (chunk.Is("EXIF")) {
            ReadExif(aCache, chunk, aFacts);
            return;
        }
        // A simple file holds its picture alone; an extended one says
        // whether an EXIF chunk follows.
        if (aFacts.mfImage && !(aFacts.mfExtended && aFacts.mfExifFlag)) return;
        // A chunk that runs past the file ends the walk.
        if (!aCache.Window().Contains(chunk.PayloadOffset(), chunk.mSize)) return;
        walk.Skip(chunk);
    }
}

void WriteRecord(qvMediaInfo* aInfo, const qvWebPFacts& aFacts) {
    if (aFacts.mfSize) {
        aInfo->Set(kqvInfo_Width, aFacts.mWidth);
        aInfo->Set(kqvInfo_Height, aFacts.mHeight);
    }
    if (aFacts.mfImage || aFacts.mfExtended) {
        // Eight bits per channel, with or without an alpha channel.
        aInfo->Set(kqvInfo_ColorDepth, aFacts.mfAlpha ? 32u : 24u);
    }
    if (aFacts.mfAnimated) aInfo->Set(kqvInfo_Animated, 1u);
    const qvExifFacts& exif = aFacts.mExif;
    if (exif.mfArtist) aInfo->Set(kqvInfo_Creator, exif.mArtist);
    if (exif.mfDate) aInfo->Set(kqvInfo_MediaReleasedDateTime, exif.mDate);
    if (exif.mfOrientation) qvImage_SetOrientation(aInfo, exif.mOrientation);
    if (exif.mfThumbnail) {
        aInfo->mPictureMimeType = exif.mThumbnailMimeType;
        aInfo->mPictureOffset = exif.mThumbnailOffset;
        aInfo->mPictureSize = exif.mThumbnailSize;
    }
    aInfo->Set(kqvInfo_MimeType, kMimeType);
}

bool IsWebPHeader(qvByteCursor aHead) {
    qvByteCursor form = aHead;
    return aHead.Peek("RIFF", 4) && form.Skip(8) && form.Peek("WEBP", 4);
}

}  // namespace

WebPParser::WebPParser(qvPropertyList* aProperties)
    : qvMediaParser(kqvMediaType_WEBP, aProperties, true) {}

qvMediaInfo* WebPParser::Parse(qvMediaParserStream& aStream) {
    // The picture starts at the stream's position (the start of the file).
    qvBlockCache cache(qvStreamWindow(aStream).ChildClamped(aStream.Tell(), kqvuint64_Max));
    qvByteCursor header;
    if (!cache.Fetch(0, kWebPHeaderSize, header) || !IsWebPHeader(header)) return nullptr;
    qvWebPFacts facts;
    WalkChunks(cache, facts);
    qvMediaInfo* info = new (std::nothrow) qvMediaInfo();
    if (!info) return nullptr;
    WriteRecord(info, facts);
    AdjustDLNAInfo(info);
    return info;
}

bool WebPParser::AdjustDLNAInfo(qvMediaInfo* aInfo) {
    return qvImage_ClaimRecord(aInfo, kMimeType);
}

qvCString WebPParser::GetDLNAInfo() {
    return qvCString("image/webp:*");
}

// "RIFF", a size and "WEBP": the parser refuses anything else.
qvProbeScore WebPParser::Probe(qvByteCursor aHead, qvuint64) {
    return IsWebPHeader(aHead) ? kqvProbe_Yes : kqvProbe_No;
}

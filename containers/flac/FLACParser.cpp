#include "containers/flac/FLACParser.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "audio/id3/qvID3Record.h"
#include "containers/ogg/qvPictureBlock.h"
#include "containers/ogg/qvVorbisComment.h"
#include "frame/qvBlockCache.h"
#include "frame/qvInfoKeys.h"
#include "frame/qvNumeric.h"
#include "frame/qvStreamWindow.h"
#include "platform/log/qvLog.h"

#define kAudioCodec_FLAC "FLAC"

namespace {

constexpr const char* kMimeFLAC = "audio/x-flac";
constexpr char sFLACSignature[] = {'f', 'L', 'a', 'C'};
constexpr uint32 kBlockHeaderSize = 4;
constexpr uint32 kStreamInfoSize = 34;
constexpr uint8 kLastBlockFlag = 0x80;
constexpr uint8 kMaxBlockType = FLAC_BLOCK_TYPE_PICTURE;
// Each block takes at least its header, but a file of padding blocks should
// not keep the walk going for ever.
constexpr uint32 kMaxBlocks = 4096;
// Past the first block of the file, block headers are read through a cache
// of this size, so that the headers of many small blocks come from one read;
// padding bodies are never read.
constexpr uint32 kMetadataBlockSize = 64 * 1024;
// A block header outside the cached bytes costs a read call (a layout of
// blocks spread a cache apart): the walk ends after this many of them. The
// first few (the header after a picture, before the padding) are read
// through the small block; only a walk that keeps leaving it widens it.
constexpr uint32 kMaxFarBlockHeaders = 32;
constexpr uint32 kNarrowFarBlockHeaders = 2;
// A picture header whose MIME text and description run past the head block
// is read again, whole, at most this many times.
constexpr uint32 kMaxPictureHeaderReads = 3;

// An ID3v2 tag in front of the stream, as some taggers write it: its end,
// where "fLaC" must stand. A file without one starts at 0; false when the
// tag runs past the file.
bool SkipID3v2(qvBlockCache& aCache, qvuint64& aStart) {
    qvByteCursor head;
    qvID3TagHeader header;
    if (!aCache.Fetch(0, kqvID3_TagHeaderSize, head) || !qvID3_DecodeTagHeader(head, header))
        return true;
    aStart = qvID3_TagEnd(header);
    return aCache.Reaches(aStart, sizeof sFLACSignature);
}

}  // namespace

FLACParser::FLACParser(qvPropertyList* aProperties)
    : qvMediaParser(kqvMediaType_FLAC, aProperties, true) {}

qvProbeScore FLACParser::Probe(qvByteCursor aHead, qvuint64 aMediaSize) {
    if (aHead.Peek(sFLACSignature, sizeof sFLACSignature)) return kqvProbe_Yes;
    qvID3TagHeader header;
    if (!qvID3_DecodeTagHeader(aHead, header)) return kqvProbe_No;
    // The stream starts after the tag: beyond the head, only a parse can tell.
    qvuint64 start = qvID3_TagEnd(header);
    if (aMediaSize != 0 && (start > aMediaSize || aMediaSize - start < sizeof sFLACSignature))
        return kqvProbe_No;
    if (start > aHead.Size() || aHead.Size() - start < sizeof sFLACSignature) return kqvProbe_Maybe;
    qvByteCursor at = aHead;
    return at.Skip(static_cast<size_t>(start)) && at.Peek(sFLACSignature, sizeof sFLACSignature)
               ? kqvProbe_Yes
               : kqvProbe_No;
}

qvMediaInfo* FLACParser::Parse(qvMediaParserStream& aStream) {
    qvStreamWindow window(aStream);
    qvBlockCache cache(window);
    qvuint64 start = 0;
    if (!SkipID3v2(cache, start)) return nullptr;
    qvByteCursor signature;
    if (!cache.Fetch(start, sizeof sFLACSignature, signature) ||
        !signature.Peek(sFLACSignature, sizeof sFLACSignature))
        return nullptr;
    std::unique_ptr<qvMediaInfo> info(new (std::nothrow) qvMediaInfo());
    if (!info) return nullptr;
    qvuint64 position = start + sizeof sFLACSignature;
    qvBlockCache wide(window, kMetadataBlockSize);
    qvBlockCache* blocks = &cache;
    uint32 farHeaders = 0;
    for (uint32 block = 0; block < kMaxBlocks; ++block) {
        if (!blocks->Holds(position, kBlockHeaderSize)) {
            if (++farHeaders > kMaxFarBlockHeaders) {
                QV_LOG_DEBUG("FLAC: metadata walk ends at %llu\n",
                             static_cast<unsigned long long>(position));
                break;
            }
            if (farHeaders > kNarrowFarBlockHeaders) blocks = &wide;
        }
        if (!ReadMetaDataBlock(*blocks, info.get(), position, &position)) break;
    }
    if (info->GetInt(kqvInfo_AudioTrackCount, 0) == 0) return nullptr;
    // The Vorbis comments and picture blocks are the stream's own: the tag
    // only fills what they left empty.
    qvID3Tags id3;
    if (start != 0 && qvID3_ReadTagAt(aStream, 0, start, id3)) qvID3Tags_Write(id3, *info, false);

    qvuint64 size = aStream.GetMediaSize();
    uint32 duration = info->GetUInt32(kqvInfo_Duration, 0);
    if (size != 0 && size > position && duration != 0) {
        info->Set(kqvInfo_AudioEstimatedBitRate, qvSatMulDiv32(size - position, 8, duration), true);
    }
    info->Set(kqvInfo_MimeType, kMimeFLAC, true);
    AdjustDLNAInfo(info.get());
    return info.release();
}

bool FLACParser::ReadMetaDataBlock(qvBlockCache& aCache, qvMediaInfo* aInfo, qvuint64 aOffset,
                                   qvuint64* aPosition) {
    qvByteCursor header;
    uint8 flags = 0;
    uint32 length = 0;
    if (!aCache.Fetch(aOffset, kBlockHeaderSize, header) || !header.U8(flags) ||
        !header.BE24(length))
        return false;
    *aPosition = aOffset + kBlockHeaderSize;
    uint8 type = flags & 0x7F;
    if (type > kMaxBlockType) return false;
    qvuint64 body = aOffset + kBlockHeaderSize;
    bool ok = false;
    switch (type) {
        case FLAC_BLOCK_TYPE_STREAMINFO:
            ok = ReadStreamInfo(aCache, aInfo, body, length);
            break;
        case FLAC_BLOCK_TYPE_VORBIS_COMMENT:
            ok = qvVorbisComment_Parse(aCache, body, length, aInfo) &&
                 aCache.Window().Contains(body, length);
            break;
        case FLAC_BLOCK_TYPE_PICTURE:
            ok = ReadPicture(aCache, aInfo, body, length);
            break;
        default:  // padding, application, seek table, cue sheet
            ok = aCache.Window().Contains(body, length);
            break;
    }
    if (!ok) return false;
    // The next block starts where this one's length says, whatever its fields said.
    *aPosition = body + length;
    return (flags & kLastBlockFlag) == 0;
}

bool FLACParser::ReadStreamInfo(qvBlockCache& aCache, qvMediaInfo* aInfo, qvuint64 aOffset,
                                uint32 aLength) {
    qvByteCursor block;
    if (aLength != kStreamInfoSize || !aCache.Fetch(aOffset, kStreamInfoSize, block)) return false;
    // After the block and frame sizes (80 bits): rate (20), channels - 1 (3),
    // bits per sample - 1 (5), total samples (36), in one 64-bit field.
    qvuint64 fields = 0;
    if (!block.Skip(10) || !block.BE64(fields)) return false;
    uint32 rate = static_cast<uint32>(fields >> 44);
    uint32 channels = static_cast<uint32>((fields >> 41) & 0x07) + 1;
    uint32 bits = static_cast<uint32>((fields >> 36) & 0x1F) + 1;
    qvuint64 samples = fields & 0xFFFFFFFFFull;
    aInfo->Set(kqvInfo_AudioTrackCount, 1, true);
    aInfo->Set(kqvInfo_AudioCodec, kAudioCodec_FLAC, true);
    aInfo->Set(kqvInfo_AudioSamplingRate, rate, true);
    aInfo->Set(kqvInfo_AudioChannelCount, channels, true);
    aInfo->Set(kqvInfo_AudioBitsPerSample, bits, true);
    if (rate != 0) aInfo->Set(kqvInfo_Duration, qvClampU32((samples + rate / 2) / rate), true);
    // A total of 0 is unknown (FLAC format, STREAMINFO).
    if (rate != 0 && samples != 0)
        aInfo->Set(kqvInfo_DurationMs, qvMillisecondsOf(samples, rate), true);
    return true;
}

bool FLACParser::ReadPicture(qvBlockCache& aCache, qvMediaInfo* aInfo, qvuint64 aOffset,
                             uint32 aLength) {
    const qvStreamWindow& window = aCache.Window();
    if (!window.Contains(aOffset, aLength)) return false;
    qvPictureBlock picture;
    qvPictureField field = kqvPictureField_Type;
    qvByteCursor head;
    std::vector<uint8> buffer;
    if (aLength > 0 && aCache.FetchSome(aOffset, aLength, head))
        field = qvPictureBlock_Read(head, picture);
    // MIME text or a description longer than the head block: read the
    // fields again from one buffer as long as the block needs.
    for (uint32 read = 0; read < kMaxPictureHeaderReads && field != kqvPictureField_Complete &&
                          head.Size() < aLength && picture.mNeeded > head.Size();
         ++read) {
        // The fields that follow a length: up to 24 more bytes before the data.
        uint32 want = static_cast<uint32>(std::min<qvuint64>(aLength, picture.mNeeded + 24));
        buffer.resize(want);
        if (!aCache.Read(aOffset, want, buffer.data())) return false;
        head = qvByteCursor(buffer.data(), want, window.Start() + aOffset);
        field = qvPictureBlock_Read(head, picture);
    }
    if (field != kqvPictureField_Complete) return true;
    // The picture data must lie inside the block.
    if (picture.mDataLength > aLength - picture.mDataPosition) {
        QV_LOG_WARNING("FLAC: picture data (%u bytes) runs past its block at %llu\n",
                       static_cast<unsigned>(picture.mDataLength),
                       static_cast<unsigned long long>(window.Start() + aOffset));
        return true;
    }
    qvMediaPicture listed;
    listed.mType = picture.mType;
    listed.mMimeType = picture.mMimeType;
    listed.mOffset = window.Start() + aOffset + picture.mDataPosition;
    listed.mSize = picture.mDataLength;
    aInfo->AddPicture(listed);
    if (picture.mType != FLAC_IMAGE_TYPE_COVER_FRONT) return true;
    if (!qvPictureBlock_Takes(*aInfo, picture.mMimeType, picture.mDataLength)) return true;
    aInfo->mPictureMimeType = picture.mMimeType;
    aInfo->mPictureOffset = window.Start() + aOffset + picture.mDataPosition;
    aInfo->mPictureSize = picture.mDataLength;
    // The image bytes themselves, not base64 text of a picture block.
    aInfo->mPictureEncoding = 0;
    aInfo->mPictureDataOffset = 0;
    return true;
}

bool FLACParser::AdjustDLNAInfo(qvMediaInfo* aInfo) {
    if (!aInfo || aInfo->GetCString(kqvInfo_MimeType, "") != kMimeFLAC) return false;
    aInfo->Set(kqvInfo_ClassName, kqvClassName_AudioItem, true);
    return true;
}

qvCString FLACParser::GetDLNAInfo() {
    return kMimeFLAC;
}

#include "containers/ogg/OGGParser.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "containers/ogg/qvOggPage.h"
#include "containers/ogg/qvVorbisComment.h"
#include "frame/qvBlockCache.h"
#include "frame/qvInfoKeys.h"
#include "frame/qvNumeric.h"
#include "frame/qvStreamWindow.h"
#include "platform/log/qvLog.h"

#define kAudioCodec_VORBIS "VORBIS"
#define kAudioCodec_OPUS "OPUS"
#define kAudioCodec_FLAC "FLAC"
#define kAudioCodec_SPEEX "SPEEX"

namespace {

constexpr const char* kMimeAudio = "audio/ogg";
constexpr const char* kMimeAudioOpus = "audio/ogg; codecs=opus";
constexpr const char* kMimeVideo = "video/ogg";

// The header pages are small: one block usually holds them all.
constexpr uint32 kHeadBlockSize = 16384;
// Header pages walked before the first data page; Skeleton adds one per stream.
constexpr uint32 kMaxHeaderPages = 256;
// The tail is read backwards, a first block of kFirstTailBlockSize (Ogg pages
// are at most 65307 bytes, and most are 4 to 8 KiB) and then blocks of
// kTailBlockSize, until a page of the stream that gives the duration is
// found, and never more than kMaxTailBlocks blocks.
constexpr uint32 kFirstTailBlockSize = 16384;
constexpr uint32 kTailBlockSize = 65536;
constexpr uint32 kMaxTailBlocks = 16;

constexpr uint32 kVorbisHeaderSize = 7;  // packet type and "vorbis"
constexpr uint32 kVorbisIdentificationSize = 23;
constexpr uint32 kTheoraHeaderSize = 7;  // packet type and "theora"
constexpr uint32 kTheoraIdentificationSize = 35;
constexpr uint32 kOpusTagsMagicSize = 8;
constexpr uint32 kOpusRate = 48000;
// Ogg FLAC mapping: 0x7F "FLAC", version (2), header count (2), "fLaC", the
// STREAMINFO block header (4), then STREAMINFO, whose sampling rate starts at
// its byte 10.
constexpr uint32 kOggFlacRateOffset = 13 + 4 + 10;
// The first mapping (FLAC 1.0 to 1.1.0, still written by VLC): a packet of
// "fLaC" alone, then the metadata blocks as they stand in a native file,
// STREAMINFO first.
constexpr uint32 kOldFlacMarkerSize = 4;
constexpr uint32 kFlacBlockHeaderSize = 4;
constexpr uint32 kFlacStreamInfoSize = 34;
constexpr uint32 kFlacStreamInfoRateOffset = 10;
constexpr uint8 kFlacLastBlock = 0x80;
constexpr uint8 kFlacVorbisComment = 4;
constexpr uint8 kFlacMaxBlockType = 6;
// The Speex header (the Speex codec manual, Ogg mapping): "Speex   ",
// the version text (20 bytes), then 32-bit little-endian fields from the
// version id to the reserved words; 80 bytes in all.
constexpr uint32 kSpeexHeaderSize = 80;
constexpr uint32 kSpeexFieldsOffset = 28;
constexpr uint32 kSpeexModeCount = 3;  // narrowband, wideband, ultra-wideband

enum PacketKind {
    kPacket_Vorbis,
    kPacket_Theora,
    kPacket_Flac,
    kPacket_Skeleton,
    kPacket_OpusHead,
    kPacket_OpusTags,
    kPacket_Speex,
    kPacket_OldFlac,
};

struct PacketSignature {
    const char* mBytes;
    uint8 mAt;
    uint8 mLength;
    PacketKind mKind;
};

// The first packet of a page against the codecs' header signatures; first
// match wins.
constexpr PacketSignature sPacketSignatures[] = {
    {"vorbis", 1, 6, kPacket_Vorbis},     {"theora", 1, 6, kPacket_Theora},
    {"FLAC", 1, 4, kPacket_Flac},         {"fishead", 0, 7, kPacket_Skeleton},
    {"fisbone", 0, 7, kPacket_Skeleton},  {"OpusHead", 0, 8, kPacket_OpusHead},
    {"OpusTags", 0, 8, kPacket_OpusTags}, {"Speex   ", 0, 8, kPacket_Speex},
    {"fLaC", 0, 4, kPacket_OldFlac},
};

enum StreamCodec {
    kStream_None,
    kStream_Vorbis,
    kStream_Opus,
    kStream_Flac,
    kStream_Theora,
    kStream_Speex,
};

// A header packet that carries no signature of its own, expected as the
// first packet of the stream's next page.
enum PendingHeader {
    kPending_None,
    kPending_SpeexComments,
    kPending_FlacStreamInfo,
    kPending_FlacMetadata,  // further blocks of the first FLAC mapping
};

// What the duration needs of one logical stream.
struct StreamFacts {
    StreamCodec mCodec = kStream_None;
    uint32 mSerial = 0;
    uint32 mRate = 0;          // Vorbis, FLAC: samples per second
    uint32 mPreSkip = 0;       // Opus
    uint32 mFpsNumerator = 0;  // Theora
    uint32 mFpsDenominator = 0;
    uint32 mGranuleShift = 0;
    bool mfFramesFromOne = true;  // Theora 3.2.1 and later count frames from 1
};

struct OggFacts {
    StreamFacts mAudio;
    StreamFacts mVideo;
    PendingHeader mPending = kPending_None;
    qvuint64 mHeadEnd = 0;  // where the header walk stopped
};

class OggWalk {
  public:
    OggWalk(qvBlockCache& aCache, qvMediaInfo* aInfo, OggFacts& aFacts)
        : mCache(aCache), mInfo(aInfo), mFacts(aFacts) {}

    // The page's first packet; false ends the walk.
    bool ParseOggSegment(const qvOggPage& aPage);

  private:
    bool ParseVorbis(const qvOggPage& aPage);
    bool ParseVorbisIdentification(const qvOggPage& aPage, qvuint64 aOffset, qvuint64 aSize);
    bool ParseTheora(const qvOggPage& aPage);
    bool ParseTheoraIdentification(const qvOggPage& aPage, qvuint64 aOffset, qvuint64 aSize);
    void NoteOpusHead(const qvOggPage& aPage);
    void NoteFlac(const qvOggPage& aPage);
    bool ParseSpeex(const qvOggPage& aPage);
    void NoteOldFlac(const qvOggPage& aPage);
    bool ReadFlacStreamInfo(const qvOggPage& aPage, qvuint64 aBlock);
    bool ParsePending(const qvOggPage& aPage);
    bool ParseOldFlacBlock(const qvOggPage& aPage);
    StreamFacts* NewAudioStream(const qvOggPage& aPage, StreamCodec aCodec);

    qvBlockCache& mCache;
    qvMediaInfo* mInfo;
    OggFacts& mFacts;
};

const PacketSignature* MatchPacket(const qvByteCursor& aHead) {
    for (const PacketSignature& signature : sPacketSignatures) {
        if (aHead.Size() < static_cast<size_t>(signature.mAt) + signature.mLength) continue;
        if (std::memcmp(aHead.Data() + signature.mAt, signature.mBytes, signature.mLength) == 0)
            return &signature;
    }
    return nullptr;
}

StreamFacts* OggWalk::NewAudioStream(const qvOggPage& aPage, StreamCodec aCodec) {
    if (mFacts.mAudio.mCodec != kStream_None) return nullptr;
    mFacts.mAudio.mCodec = aCodec;
    mFacts.mAudio.mSerial = aPage.mSerial;
    return &mFacts.mAudio;
}

bool OggWalk::ParseOggSegment(const qvOggPage& aPage) {
    if (mFacts.mPending != kPending_None && aPage.mSerial == mFacts.mAudio.mSerial)
        return ParsePending(aPage);
    qvByteCursor head;
    uint32 look = std::min<uint32>(aPage.mPayloadSize, 8);
    if (!mCache.Fetch(aPage.mPayloadOffset, look, head)) return false;
    const PacketSignature* signature = MatchPacket(head);
    if (!signature) return false;
    switch (signature->mKind) {
        case kPacket_Vorbis:
            mInfo->Set(kqvInfo_AudioCodec, kAudioCodec_VORBIS, true);
            return ParseVorbis(aPage);
        case kPacket_Theora:
            mInfo->Set(kqvInfo_VideoCodec, kVideoCodec_THEORA, true);
            return ParseTheora(aPage);
        case kPacket_Flac:
            mInfo->Set(kqvInfo_AudioCodec, kAudioCodec_FLAC, true);
            NoteFlac(aPage);
            return true;
        case kPacket_Skeleton:
            return true;
        case kPacket_OpusHead:
            mInfo->Set(kqvInfo_AudioCodec, kAudioCodec_OPUS, true);
            NoteOpusHead(aPage);
            return true;
        case kPacket_OpusTags:
            return qvVorbisComment_Parse(mCache, aPage.mPayloadOffset + kOpusTagsMagicSize,
                                         aPage.mPayloadSize - kOpusTagsMagicSize, mInfo);
        case kPacket_Speex:
            mInfo->Set(kqvInfo_AudioCodec, kAudioCodec_SPEEX, true);
            return ParseSpeex(aPage);
        case kPacket_OldFlac:
            mInfo->Set(kqvInfo_AudioCodec, kAudioCodec_FLAC, true);
            NoteOldFlac(aPage);
            return true;
    }
    return false;
}

bool OggWalk::ParseVorbis(const qvOggPage& aPage) {
    if (aPage.mPayloadSize < kVorbisHeaderSize) return false;
    qvByteCursor header;
    uint8 type = 0;
    if (!mCache.Fetch(aPage.mPayloadOffset, kVorbisHeaderSize, header) || !header.U8(type))
        return false;
    qvuint64 offset = aPage.mPayloadOffset + kVorbisHeaderSize;
    qvuint64 size = aPage.mPayloadSize - kVorbisHeaderSize;
    if (type == 1) return ParseVorbisIdentification(aPage, offset, size);
    if (type == 3) return qvVorbisComment_Parse(mCache, offset, size, mInfo);
    return true;  // the setup header
}

bool OggWalk::ParseVorbisIdentification(const qvOggPage& aPage, qvuint64 aOffset, qvuint64 aSize) {
    if (aSize < kVorbisIdentificationSize) return false;
    qvByteCursor id;
    if (!mCache.Fetch(aOffset, kVorbisIdentificationSize, id)) return false;
    uint32 version = 0, rate = 0, maximum = 0, nominal = 0, minimum = 0;
    uint8 channels = 0, blockSizes = 0, framing = 0;
    if (!id.LE32(version) || !id.U8(channels) || !id.LE32(rate) || !id.LE32(maximum) ||
        !id.LE32(nominal) || !id.LE32(minimum) || !id.U8(blockSizes) || !id.U8(framing))
        return false;
    mInfo->Set(kqvInfo_AudioChannelCount, static_cast<uint32>(channels), true);
    mInfo->Set(kqvInfo_AudioBitRate, nominal, true);
    mInfo->Set(kqvInfo_AudioSamplingRate, rate, true);
    if (StreamFacts* stream = NewAudioStream(aPage, kStream_Vorbis)) stream->mRate = rate;
    return true;
}

bool OggWalk::ParseTheora(const qvOggPage& aPage) {
    if (aPage.mPayloadSize < kTheoraHeaderSize) return false;
    qvByteCursor header;
    uint8 type = 0;
    if (!mCache.Fetch(aPage.mPayloadOffset, kTheoraHeaderSize, header) || !header.U8(type))
        return false;
    qvuint64 offset = aPage.mPayloadOffset + kTheoraHeaderSize;
    qvuint64 size = aPage.mPayloadSize - kTheoraHeaderSize;
    if (type == 0x80) return ParseTheoraIdentification(aPage, offset, size);
    // The comments of a Theora stream are not recorded, but their lengths are
    // checked against the page like any other comment list's.
    if (type == 0x81) return qvVorbisComment_Skip(mCache, offset, size);
    return true;
}

bool OggWalk::ParseTheoraIdentification(const qvOggPage& aPage, qvuint64 aOffset, qvuint64 aSize) {
    if (aSize < kTheoraIdentificationSize) return false;
    qvByteCursor id;
    if (!mCache.Fetch(aOffset, kTheoraIdentificationSize, id)) return false;
    uint8 major = 0, minor = 0, revision = 0, x = 0, y = 0, colorSpace = 0;
    uint16 frameWidth = 0, frameHeight = 0, flags = 0;
    uint32 width = 0, height = 0, fpsNumerator = 0, fpsDenominator = 0, aspectNumerator = 0,
           aspectDenominator = 0, bitRate = 0;
    // Theora I, 6.2: big-endian fields.
    if (!id.U8(major) || !id.U8(minor) || !id.U8(revision) || !id.BE16(frameWidth) ||
        !id.BE16(frameHeight) || !id.BE24(width) || !id.BE24(height) || !id.U8(x) || !id.U8(y) ||
        !id.BE32(fpsNumerator) || !id.BE32(fpsDenominator) || !id.BE24(aspectNumerator) ||
        !id.BE24(aspectDenominator) || !id.U8(colorSpace) || !id.BE24(bitRate) || !id.BE16(flags))
        return false;
    mInfo->Set(kqvInfo_Width, width, true);
    mInfo->Set(kqvInfo_Height, height, true);
    mInfo->Set(kqvInfo_VideoBitRate, bitRate, true);
    if (mFacts.mVideo.mCodec == kStream_None) {
        StreamFacts& video = mFacts.mVideo;
        video.mCodec = kStream_Theora;
        video.mSerial = aPage.mSerial;
        video.mFpsNumerator = fpsNumerator;
        video.mFpsDenominator = fpsDenominator;
        // QUAL (6 bits), KFGSHIFT (5), PF (2), reserved (3).
        video.mGranuleShift = (flags >> 5) & 0x1F;
        uint32 version = (uint32(major) << 16) | (uint32(minor) << 8) | revision;
        video.mfFramesFromOne = version >= 0x030201;
    }
    return true;
}

void OggWalk::NoteOpusHead(const qvOggPage& aPage) {
    // RFC 7845, 5.1: "OpusHead", version, channel count, pre-skip (16-bit LE).
    qvByteCursor head;
    uint16 preSkip = 0;
    if (aPage.mPayloadSize < 12 || !mCache.Fetch(aPage.mPayloadOffset, 12, head) ||
        !head.Skip(10) || !head.LE16(preSkip))
        return;
    if (StreamFacts* stream = NewAudioStream(aPage, kStream_Opus)) {
        stream->mRate = kOpusRate;
        stream->mPreSkip = preSkip;
    }
}

void OggWalk::NoteFlac(const qvOggPage& aPage) {
    qvByteCursor head;
    uint32 rateBits = 0;
    if (aPage.mPayloadSize < kOggFlacRateOffset + 3 ||
        !mCache.Fetch(aPage.mPayloadOffset, kOggFlacRateOffset + 3, head) ||
        !head.Skip(kOggFlacRateOffset) || !head.BE24(rateBits))
        return;
    if (StreamFacts* stream = NewAudioStream(aPage, kStream_Flac)) stream->mRate = rateBits >> 4;
}

bool OggWalk::ParseSpeex(const qvOggPage& aPage) {
    qvByteCursor header;
    uint32 versionId = 0, headerSize = 0, rate = 0, mode = 0, modeVersion = 0, channels = 0,
           bitRate = 0, frameSize = 0, vbr = 0;
    if (aPage.mPayloadSize < kSpeexHeaderSize ||
        !mCache.Fetch(aPage.mPayloadOffset, kSpeexHeaderSize, header) ||
        !header.Skip(kSpeexFieldsOffset) ||
        !(header.LE32(versionId) && header.LE32(headerSize) && header.LE32(rate) &&
          header.LE32(mode) && header.LE32(modeVersion) && header.LE32(channels) &&
          header.LE32(bitRate) && header.LE32(frameSize) && header.LE32(vbr)))
        return false;
    mInfo->Set(kqvInfo_AudioSamplingRate, rate, true);
    mInfo->Set(kqvInfo_AudioChannelCount, channels, true);
    // The coding mode (0 narrowband, 1 wideband, 2 ultra-wideband) as the
    // codec's format code; -1 marks an unknown bit rate.
    if (mode < kSpeexModeCount) mInfo->Set(kqvInfo_AudioFormatTag, mode, true);
    mInfo->Set(kqvInfo_AudioBitRate, vbr ? kqvBitRate_Variable : bitRate, true);
    if (StreamFacts* stream = NewAudioStream(aPage, kStream_Speex)) {
        stream->mRate = rate;
        // The comments follow in the next packet, with no signature.
        mFacts.mPending = kPending_SpeexComments;
    }
    return true;
}

void OggWalk::NoteOldFlac(const qvOggPage& aPage) {
    StreamFacts* stream = NewAudioStream(aPage, kStream_Flac);
    if (!stream) return;
    // STREAMINFO in the same page, right after the marker, or in the next.
    if (aPage.mPayloadSize >= kOldFlacMarkerSize + kFlacBlockHeaderSize + kFlacStreamInfoSize) {
        (void)ReadFlacStreamInfo(aPage, aPage.mPayloadOffset + kOldFlacMarkerSize);
        return;
    }
    mFacts.mPending = kPending_FlacStreamInfo;
}

// A STREAMINFO block (FLAC format) at aBlock: its rate for the duration,
// channels and sample width for the record.
bool OggWalk::ReadFlacStreamInfo(const qvOggPage& aPage, qvuint64 aBlock) {
    qvByteCursor block;
    uint8 type = 0;
    uint32 length = 0;
    qvuint64 fields = 0;
    qvuint64 end = aPage.mPayloadOffset + aPage.mPayloadSize;
    if (aBlock > end || end - aBlock < kFlacBlockHeaderSize + kFlacStreamInfoSize ||
        !mCache.Fetch(aBlock, kFlacBlockHeaderSize + kFlacStreamInfoSize, block) ||
        !block.U8(type) || !block.BE24(length) || (type & 0x7F) != 0 ||
        length != kFlacStreamInfoSize || !block.Skip(kFlacStreamInfoRateOffset) ||
        !block.BEN(4, fields))
        return false;
    // Rate (20 bits), channels - 1 (3), bits per sample - 1 (5).
    uint32 rate = static_cast<uint32>(fields >> 12);
    mInfo->Set(kqvInfo_AudioSamplingRate, rate, true);
    mInfo->Set(kqvInfo_AudioChannelCount, static_cast<uint32>(((fields >> 9) & 0x7) + 1), true);
    mInfo->Set(kqvInfo_AudioBitsPerSample, static_cast<uint32>(((fields >> 4) & 0x1F) + 1), true);
    mFacts.mAudio.mRate = rate;
    if (!(type & kFlacLastBlock)) mFacts.mPending = kPending_FlacMetadata;
    return true;
}

// A metadata block of the first FLAC mapping: the comments are read, the
// others stepped over; a packet that is no block (audio) ends the walk.
bool OggWalk::ParseOldFlacBlock(const qvOggPage& aPage) {
    qvByteCursor header;
    uint8 type = 0;
    uint32 length = 0;
    if (aPage.mPayloadSize < kFlacBlockHeaderSize ||
        !mCache.Fetch(aPage.mPayloadOffset, kFlacBlockHeaderSize, header) || !header.U8(type) ||
        !header.BE24(length) || (type & 0x7F) > kFlacMaxBlockType)
        return false;
    if (!(type & kFlacLastBlock)) mFacts.mPending = kPending_FlacMetadata;
    if ((type & 0x7F) != kFlacVorbisComment) return true;
    qvuint64 room = aPage.mPayloadSize - kFlacBlockHeaderSize;
    return qvVorbisComment_Parse(mCache, aPage.mPayloadOffset + kFlacBlockHeaderSize,
                                 length < room ? length : room, mInfo);
}

bool OggWalk::ParsePending(const qvOggPage& aPage) {
    PendingHeader pending = mFacts.mPending;
    mFacts.mPending = kPending_None;
    if (pending == kPending_SpeexComments)
        return qvVorbisComment_Parse(mCache, aPage.mPayloadOffset, aPage.mPayloadSize, mInfo);
    if (pending == kPending_FlacMetadata) return ParseOldFlacBlock(aPage);
    return ReadFlacStreamInfo(aPage, aPage.mPayloadOffset);
}

// The time a granule position stands for, in whole seconds rounded half up.
bool DurationOf(const StreamFacts& aStream, qvuint64 aGranule, uint32& aSeconds) {
    qvuint64 units = aGranule, perSecond = aStream.mRate, scale = 1;
    switch (aStream.mCodec) {
        case kStream_Vorbis:
        case kStream_Flac:
        case kStream_Speex:
            break;
        case kStream_Opus:
            units = aGranule > aStream.mPreSkip ? aGranule - aStream.mPreSkip : 0;
            break;
        case kStream_Theora: {
            if (aStream.mFpsNumerator == 0 || aStream.mGranuleShift >= 64) return false;
            qvuint64 mask = aStream.mGranuleShift ? (qvuint64(1) << aStream.mGranuleShift) - 1 : 0;
            units = qvSatAdd64(aGranule >> aStream.mGranuleShift, aGranule & mask);
            if (!aStream.mfFramesFromOne) units = qvSatAdd64(units, 1);
            perSecond = aStream.mFpsNumerator;
            scale = aStream.mFpsDenominator;
            break;
        }
        case kStream_None:
            return false;
    }
    if (perSecond == 0) return false;
    qvuint64 halves = qvSatMulDiv64(units, qvSatMul64(scale, 2), perSecond);
    aSeconds = qvClampU32(halves / 2 + (halves & 1));
    return true;
}

// The granule position of the stream's last complete page, from blocks read
// backwards from the end, down to where the header walk stopped.
bool FindLastGranule(qvBlockCache& aHead, qvuint64 aFloor, uint32 aSerial, qvuint64& aGranule) {
    const qvStreamWindow& window = aHead.Window();
    qvuint64 end = window.Size();
    // A small file needs no more than what lies after its headers.
    qvBlockCache first(window,
                       static_cast<uint32>(std::min<qvuint64>(kFirstTailBlockSize, end - aFloor)));
    qvBlockCache wide(window,
                      static_cast<uint32>(std::min<qvuint64>(kTailBlockSize, end - aFloor)));
    for (uint32 block = 0; block < kMaxTailBlocks && end > aFloor; ++block) {
        qvBlockCache& tail = block == 0 ? first : wide;
        qvuint64 start = end - aFloor > tail.BlockSize() ? end - tail.BlockSize() : aFloor;
        // When the rest of the file fits in the head block, the bytes it
        // already holds are not read again.
        qvBlockCache& cache = end - start <= aHead.BlockSize() ? aHead : tail;
        qvByteCursor bytes;
        if (!cache.FetchBefore(end, static_cast<uint32>(end - start), bytes)) return false;
        for (size_t at = bytes.Size(); at >= kqvOggPageHeaderSize; --at) {
            size_t pos = at - kqvOggPageHeaderSize;
            if (bytes.Data()[pos] != 'O') continue;
            qvOggPage page;
            qvByteCursor header(bytes.Data() + pos, kqvOggPageHeaderSize);
            if (!qvOggPage_ReadHeader(header, page) || page.mVersion != 0 ||
                page.mSerial != aSerial || page.mGranule == kqvOggNoGranule)
                continue;
            // Only a page that the file holds whole: its lacing values say how
            // long it is. A page whose lacing lies past this block continues
            // into bytes already passed, so the file holds it.
            qvuint64 pageOffset = start + pos;
            size_t lacingEnd = at + page.mSegments;
            if (lacingEnd <= bytes.Size()) {
                qvuint64 payload = 0;
                for (size_t i = at; i < lacingEnd; ++i) payload += bytes.Data()[i];
                if (!window.Contains(pageOffset + kqvOggPageHeaderSize + page.mSegments, payload))
                    continue;
            }
            aGranule = page.mGranule;
            return true;
        }
        if (start <= aFloor) break;
        end = start + kqvOggPageHeaderSize - 1;
    }
    return false;
}

void SetDuration(qvBlockCache& aHead, const OggFacts& aFacts, qvMediaInfo* aInfo) {
    const StreamFacts& stream =
        aFacts.mAudio.mCodec != kStream_None ? aFacts.mAudio : aFacts.mVideo;
    if (stream.mCodec == kStream_None || aHead.Window().Stream().GetMediaSize() == 0) return;
    qvuint64 granule = 0;
    uint32 seconds = 0;
    if (!FindLastGranule(aHead, aFacts.mHeadEnd, stream.mSerial, granule)) return;
    if (DurationOf(stream, granule, seconds)) aInfo->Set(kqvInfo_Duration, seconds, true);
}

const char* MimeTypeOf(const qvMediaInfo& aInfo) {
    if (!aInfo.GetCString(kqvInfo_VideoCodec, "").IsEmpty()) return kMimeVideo;
    qvCString audio = aInfo.GetCString(kqvInfo_AudioCodec, "");
    if (audio.IsEmpty()) return nullptr;
    return audio == kAudioCodec_OPUS ? kMimeAudioOpus : kMimeAudio;
}

}  // namespace

OGGParser::OGGParser(qvPropertyList* aProperties)
    : qvMediaParser(kqvMediaType_OGG, aProperties, true) {}

qvProbeScore OGGParser::Probe(qvByteCursor aHead, qvuint64) {
    return aHead.Peek("OggS", 4) ? kqvProbe_Yes : kqvProbe_No;
}

qvMediaInfo* OGGParser::Parse(qvMediaParserStream& aStream) {
    qvStreamWindow window(aStream);
    qvBlockCache cache(window,
                       static_cast<uint32>(std::min<qvuint64>(kHeadBlockSize, window.Size())));
    std::unique_ptr<qvMediaInfo> info;
    OggFacts facts;
    qvuint64 offset = 0;
    for (uint32 pages = 0; pages < kMaxHeaderPages; ++pages) {
        qvOggPage page;
        if (!qvOggPage_Read(cache, offset, page)) break;
        if (!info) info.reset(new (std::nothrow) qvMediaInfo());
        if (!info) return nullptr;
        OggWalk walk(cache, info.get(), facts);
        if (!walk.ParseOggSegment(page)) break;
        offset = page.mPayloadOffset + page.mPayloadSize;
        facts.mHeadEnd = offset;
        if (!window.Contains(offset, 0)) break;
    }
    if (!info) return nullptr;
    const char* mime = MimeTypeOf(*info);
    if (!mime) {
        QV_LOG_DEBUG("OGG: no known codec header\n");
        return nullptr;
    }
    SetDuration(cache, facts, info.get());
    info->Set(kqvInfo_MimeType, mime, true);
    AdjustDLNAInfo(info.get());
    return info.release();
}

bool OGGParser::AdjustDLNAInfo(qvMediaInfo* aInfo) {
    if (!aInfo) return false;
    qvCString mime = aInfo->GetCString(kqvInfo_MimeType, "");
    if (mime == kMimeAudio || mime == kMimeAudioOpus) {
        aInfo->Set(kqvInfo_ClassName, kqvClassName_AudioItem, true);
        return true;
    }
    if (mime == kMimeVideo) {
        aInfo->Set(kqvInfo_ClassName, kqvClassName_VideoItem, true);
        return true;
    }
    return false;
}

qvCString OGGParser::GetDLNAInfo() {
    return "audio/ogg:,audio/ogg; codecs=opus:,audio/x-flac:,video/ogg";
}

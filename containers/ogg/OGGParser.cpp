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
constexpr qvuint64 kMicrosecondsPerSecond = 1000000;
// Chained files (RFC 3533, 4: links one after the other): links summed, and
// the reads spent finding where each link ends.
constexpr uint32 kMaxChainLinks = 64;
constexpr uint32 kMaxChainReads = 256;
// A bisection step reads this much to find a page header; pages up to
// 65307 bytes may hide one, and the step then counts as inside the link.
constexpr uint32 kChainProbeSize = 16384;
// Pages walked forward over the last stretch before a link's end.
constexpr uint32 kMaxChainWalkPages = 256;
constexpr uint8 kOggFlag_Continued = 0x01;
constexpr uint8 kOggFlag_FirstPage = 0x02;
// A comment packet (with a large cover) followed over at most this many
// pages and bytes; pages of other streams between them count.
constexpr uint32 kMaxCommentPages = 64;
constexpr qvuint64 kMaxCommentPacket = 16u << 20;
constexpr uint8 kOggFlag_LastPage = 0x04;
// The headers of the pages that continue a comment packet are read through
// a block of their own, so that the packet's bytes in the walk's block stay
// there; a page header with its lacing is at most 282 bytes.
constexpr uint32 kContinuationBlockSize = 4096;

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

// mAt passes over the byte that precedes the name in Vorbis, Theora and FLAC packets. No signature
// reaches past the 8 bytes ParseOggSegment fetches; a longer one could not match unless that fetch
// grows too.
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
    // How many low bits of a Theora granule position count frames since the last key frame; the
    // bits above them give the key frame's number.
    uint32 mGranuleShift = 0;
    bool mfFramesFromOne = true;  // Theora 3.2.1 and later count frames from 1
};

// Serials of the header pages kept; a file's first link rarely has more
// logical streams than this.
constexpr uint32 kMaxHeadSerials = 16;

struct OggFacts {
    StreamFacts mAudio;
    StreamFacts mVideo;
    PendingHeader mPending = kPending_None;
    qvuint64 mHeadEnd = 0;  // where the header walk stopped
    uint32 mSerials[kMaxHeadSerials] = {};
    uint32 mSerialCount = 0;

    void NoteSerial(uint32 aSerial) {
        for (uint32 i = 0; i < mSerialCount; ++i) {
            if (mSerials[i] == aSerial) return;
        }
        if (mSerialCount < kMaxHeadSerials) mSerials[mSerialCount++] = aSerial;
    }
    bool SawSerial(uint32 aSerial) const {
        for (uint32 i = 0; i < mSerialCount; ++i) {
            if (mSerials[i] == aSerial) return true;
        }
        return false;
    }
};

class OggWalk {
  public:
    OggWalk(qvBlockCache& aCache, qvMediaInfo* aInfo, OggFacts& aFacts)
        : mCache(aCache), mInfo(aInfo), mFacts(aFacts) {}

    // The page's first packet; false ends the walk.
    bool ParseOggSegment(const qvOggPage& aPage);

  private:
    bool ParseVorbis(const qvOggPage& aPage);
    bool ParseComments(const qvOggPage& aPage, qvuint64 aOffset);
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

// Claims the audio slot, or returns null when an earlier stream holds it. Callers then drop their
// values, so codec, serial and rate come from one stream.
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
            return ParseComments(aPage, aPage.mPayloadOffset + kOpusTagsMagicSize);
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

// The lacing values of a page: the sum up to the first below 255 is its
// first packet's part there, and all 255 means that packet goes on to the
// stream's next page (RFC 3533, 5).
bool FirstPacketPart(qvBlockCache& aCache, const qvOggPage& aPage, qvuint64& aPart,
                     bool& afContinues) {
    qvByteCursor lacing;
    if (!aCache.Fetch(aPage.mOffset + kqvOggPageHeaderSize, aPage.mSegments, lacing)) return false;
    aPart = 0;
    afContinues = aPage.mSegments != 0;
    for (uint32 i = 0; i < aPage.mSegments; ++i) {
        aPart += lacing.Data()[i];
        if (lacing.Data()[i] != 255) {
            afContinues = false;
            break;
        }
    }
    return true;
}

// The pieces of the packet that starts at aOffset on aPage, over the pages
// of its stream that continue it; stops at a cap or a page that does not.
uint32 CollectPacket(qvBlockCache& aCache, const qvOggPage& aPage, qvuint64 aOffset,
                     qvOggPacketSpan* aSpans) {
    aSpans[0] = {aOffset, aPage.mPayloadOffset + aPage.mPayloadSize - aOffset, aPage.mOffset,
                 aPage.mPayloadOffset};
    uint32 count = 1;
    qvuint64 total = aSpans[0].mSize;
    qvuint64 next = aPage.mPayloadOffset + aPage.mPayloadSize;
    bool continues = true;
    for (uint32 pages = 0; continues && pages < kMaxCommentPages && count < kMaxCommentPages &&
                           total <= kMaxCommentPacket;
         ++pages) {
        qvOggPage page;
        if (!qvOggPage_Read(aCache, next, page)) break;
        next = page.mPayloadOffset + page.mPayloadSize;
        if (page.mSerial != aPage.mSerial) continue;
        qvuint64 part = 0;
        if (!(page.mHeaderType & kOggFlag_Continued) ||
            !FirstPacketPart(aCache, page, part, continues) ||
            !aCache.Window().Contains(page.mPayloadOffset, part))
            break;
        aSpans[count++] = {page.mPayloadOffset, part, page.mOffset, page.mPayloadOffset};
        total += part;
    }
    return count;
}

// A comment list, read across pages when its packet goes on past this one.
bool OggWalk::ParseComments(const qvOggPage& aPage, qvuint64 aOffset) {
    qvuint64 part = 0;
    bool continues = false;
    qvuint64 available = aPage.mPayloadOffset + aPage.mPayloadSize - aOffset;
    if (!FirstPacketPart(mCache, aPage, part, continues) || !continues)
        return qvVorbisComment_Parse(mCache, aOffset, available, mInfo);
    qvOggPacketSpan spans[kMaxCommentPages];
    qvBlockCache pages(mCache.Window(), kContinuationBlockSize);
    uint32 count = CollectPacket(pages, aPage, aOffset, spans);
    const bool ok = qvVorbisComment_ParseSpans(mCache, spans, count, mInfo);
    // The walk goes on with the next page, whose header that block holds.
    const qvuint64 next = aPage.mPayloadOffset + aPage.mPayloadSize;
    const uint32 bytes = pages.HeldFrom(next, pages.BlockSize());
    qvByteCursor held;
    if (bytes >= kqvOggPageHeaderSize && pages.Fetch(next, bytes, held))
        mCache.Adopt(next, held.Data(), bytes);
    return ok;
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
    if (type == 3) return ParseComments(aPage, offset);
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
    // The picture size is recorded, not the frame size, which counts 16-pixel macroblocks and may
    // cover more than is shown.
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
        // Packed this way, versions compare as plain numbers: 3.2.0 gives 0x030200 and stays below
        // the limit, 3.2.1 gives 0x030201 and meets it.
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
        // A decoder discards this many samples at the start, but the granule position counts them,
        // so DurationOf takes them off.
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
    // The rate has 20 bits; the low 4 bits of the three bytes belong to the fields after it. Bytes
    // 0A C4 42 give 0x0AC442 >> 4 = 0xAC44 = 44100.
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

// The time a granule position stands for, in microseconds.
bool DurationOf(const StreamFacts& aStream, qvuint64 aGranule, qvuint64& aMicroseconds) {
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
    aMicroseconds = qvSatMulDiv64(units, qvSatMul64(scale, kMicrosecondsPerSecond), perSecond);
    return true;
}

// A last page of a stream the first link did not open, ending its stream,
// is the last page of a later link (RFC 3533, 4: a chained file). Only
// audio-only files are followed through their links.
bool EndsLaterLink(const OggFacts& aFacts, const qvOggPage& aPage) {
    return aFacts.mAudio.mCodec != kStream_None && aFacts.mVideo.mCodec == kStream_None &&
           !aFacts.SawSerial(aPage.mSerial) && (aPage.mHeaderType & kOggFlag_LastPage);
}

// The stream's last complete page, from blocks read backwards from the end,
// down to where the header walk stopped; or, when the file's last complete
// page ends a later link, that page (afChained).
bool FindLastPage(qvBlockCache& aHead, const OggFacts& aFacts, uint32 aSerial, qvOggPage& aLast,
                  bool& afChained) {
    const qvuint64 floor = aFacts.mHeadEnd;
    bool first = true;
    afChained = false;
    const qvStreamWindow& window = aHead.Window();
    qvuint64 end = window.Size();
    // A small file needs no more than what lies after its headers.
    qvBlockCache narrow(window,
                        static_cast<uint32>(std::min<qvuint64>(kFirstTailBlockSize, end - floor)));
    qvBlockCache wide(window, static_cast<uint32>(std::min<qvuint64>(kTailBlockSize, end - floor)));
    for (uint32 block = 0; block < kMaxTailBlocks && end > floor; ++block) {
        qvBlockCache& tail = block == 0 ? narrow : wide;
        qvuint64 start = end - floor > tail.BlockSize() ? end - tail.BlockSize() : floor;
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
                page.mGranule == kqvOggNoGranule)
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
            page.mOffset = pageOffset;
            bool chained = first && EndsLaterLink(aFacts, page);
            first = false;
            if (page.mSerial != aSerial && !chained) continue;
            afChained = chained;
            aLast = page;
            return true;
        }
        if (start <= floor) break;
        end = start + kqvOggPageHeaderSize - 1;
    }
    return false;
}

// Where each link of a chained file ends: a bisection on the pages' serial
// numbers, then a forward walk over the last stretch, as a player seeking
// in such a file does.
class ChainWalk {
  public:
    explicit ChainWalk(const qvStreamWindow& aWindow)
        : mWindow(aWindow), mProbe(aWindow, kChainProbeSize) {}

    // The time of every link before the last, whose serial is aLastSerial,
    // and that link's stream facts; false when a link's end or the next
    // link's first page cannot be found.
    bool LinksBefore(const StreamFacts& aFirst, qvuint64 aFirstEnd, uint32 aLastSerial,
                     qvuint64& aMicroseconds, StreamFacts& aLast);

  private:
    bool Budget() { return mReads++ < kMaxChainReads; }
    bool FirstPageFrom(qvuint64 aOffset, qvOggPage& aPage);
    bool LinkEnd(const StreamFacts& aLink, qvuint64& aLow, qvuint64& aGranule, qvOggPage& aNext);
    bool NextLinkFacts(const qvOggPage& aFirstPage, StreamFacts& aFacts);

    const qvStreamWindow& mWindow;
    qvBlockCache mProbe;
    uint32 mReads = 0;
};

// The first page header at or after aOffset within one probe block.
bool ChainWalk::FirstPageFrom(qvuint64 aOffset, qvOggPage& aPage) {
    if (!Budget()) return false;
    qvByteCursor bytes;
    if (!mProbe.FetchSome(aOffset, kChainProbeSize, bytes)) return false;
    for (size_t pos = 0; pos + kqvOggPageHeaderSize <= bytes.Size(); ++pos) {
        if (bytes.Data()[pos] != 'O') continue;
        qvByteCursor header(bytes.Data() + pos, kqvOggPageHeaderSize);
        if (!qvOggPage_ReadHeader(header, aPage) || aPage.mVersion != 0) continue;
        aPage.mOffset = aOffset + pos;
        return true;
    }
    return false;
}

// The last granule of aLink's pages after aLow (page-aligned, inside the
// link), and the page that follows them; aLow moves to that page.
bool ChainWalk::LinkEnd(const StreamFacts& aLink, qvuint64& aLow, qvuint64& aGranule,
                        qvOggPage& aNext) {
    qvuint64 high = mWindow.Size();
    while (high - aLow > kChainProbeSize) {
        qvuint64 middle = aLow + (high - aLow) / 2;
        qvOggPage page;
        if (!FirstPageFrom(middle, page)) {
            if (mReads > kMaxChainReads) return false;
            aLow = middle;  // inside one large page
            continue;
        }
        if (page.mOffset >= high) {
            high = middle;  // no page starts before the end of the range
        } else if (page.mSerial == aLink.mSerial) {
            if (page.mGranule != kqvOggNoGranule) aGranule = page.mGranule;
            aLow = page.mOffset;
        } else {
            high = page.mOffset;
        }
    }
    for (uint32 pages = 0; pages < kMaxChainWalkPages && Budget(); ++pages) {
        qvOggPage page;
        if (!qvOggPage_Read(mProbe, aLow, page)) return false;
        if (page.mSerial != aLink.mSerial) {
            aNext = page;
            return true;
        }
        if (page.mGranule != kqvOggNoGranule) aGranule = page.mGranule;
        aLow = page.mPayloadOffset + page.mPayloadSize;
    }
    return false;
}

// The codec facts of a link from its first page's identification header.
bool ChainWalk::NextLinkFacts(const qvOggPage& aFirstPage, StreamFacts& aFacts) {
    if (!(aFirstPage.mHeaderType & kOggFlag_FirstPage)) return false;
    qvMediaInfo scratch;
    OggFacts facts;
    OggWalk walk(mProbe, &scratch, facts);
    if (!walk.ParseOggSegment(aFirstPage) || facts.mAudio.mCodec == kStream_None) return false;
    aFacts = facts.mAudio;
    return true;
}

bool ChainWalk::LinksBefore(const StreamFacts& aFirst, qvuint64 aFirstEnd, uint32 aLastSerial,
                            qvuint64& aMicroseconds, StreamFacts& aLast) {
    StreamFacts link = aFirst;
    qvuint64 low = aFirstEnd;
    aMicroseconds = 0;
    for (uint32 links = 0; links < kMaxChainLinks; ++links) {
        if (link.mSerial == aLastSerial) {
            aLast = link;
            return true;
        }
        qvuint64 granule = 0, time = 0;
        qvOggPage next;
        if (!LinkEnd(link, low, granule, next) || !DurationOf(link, granule, time) ||
            !NextLinkFacts(next, link))
            return false;
        aMicroseconds = qvSatAdd64(aMicroseconds, time);
        low = next.mPayloadOffset + next.mPayloadSize;
    }
    return false;
}

void SetDurationFrom(qvuint64 aMicroseconds, qvMediaInfo* aInfo) {
    aInfo->Set(kqvInfo_Duration,
               qvClampU32((aMicroseconds + kMicrosecondsPerSecond / 2) / kMicrosecondsPerSecond),
               true);
    aInfo->Set(kqvInfo_DurationMs, qvClampU32((aMicroseconds + 500) / 1000), true);
}

// The links' times summed.
bool SetChainedDuration(qvBlockCache& aHead, const OggFacts& aFacts, const qvOggPage& aLast,
                        qvMediaInfo* aInfo) {
    ChainWalk chain(aHead.Window());
    qvuint64 before = 0, last = 0;
    StreamFacts lastLink;
    if (!chain.LinksBefore(aFacts.mAudio, aFacts.mHeadEnd, aLast.mSerial, before, lastLink) ||
        !DurationOf(lastLink, aLast.mGranule, last)) {
        QV_LOG_WARNING("OGG: links of the chained file not found: no duration\n");
        return false;
    }
    SetDurationFrom(qvSatAdd64(before, last), aInfo);
    return true;
}

void SetDuration(qvBlockCache& aHead, const OggFacts& aFacts, qvMediaInfo* aInfo) {
    const StreamFacts& stream =
        aFacts.mAudio.mCodec != kStream_None ? aFacts.mAudio : aFacts.mVideo;
    if (stream.mCodec == kStream_None || aHead.Window().Stream().GetMediaSize() == 0) return;
    qvOggPage last;
    bool chained = false;
    if (!FindLastPage(aHead, aFacts, stream.mSerial, last, chained)) return;
    if (chained && SetChainedDuration(aHead, aFacts, last, aInfo)) return;
    if (chained) return;
    qvuint64 microseconds = 0;
    if (DurationOf(stream, last.mGranule, microseconds)) SetDurationFrom(microseconds, aInfo);
}

const char* MimeTypeOf(const qvMediaInfo& aInfo) {
    // Video wins over audio, so Theora with a Vorbis track is video/ogg. Null, when neither codec
    // was recorded, makes Parse reject the file.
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
        facts.NoteSerial(page.mSerial);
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

// Works from the recorded MIME type alone. Null or a type other than these three gives false and
// changes nothing.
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

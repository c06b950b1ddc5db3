/*
 * Reads a DSDIFF file, a tree of big-endian chunks, into one media record. Parse checks the form
 * header and works out where the form ends; Walk goes over the top-level chunks and hands
 * containers to ReadProp, ReadDst and ReadDiin, which find their children with the same ReadChunk.
 * All of them fill one facts struct. WriteRecord chooses from it after the walk, because the
 * compression named in the property chunk decides which figures give the duration. Without a sound
 * property chunk there is no record.
 */
#include "audio/dsd/DFFParser.h"

#include <cstring>
#include <memory>
#include <new>

#include "audio/dsd/qvDsdRate.h"
#include "audio/id3/qvID3Record.h"
#include "audio/qvSampleDuration.h"
#include "frame/qvBlockCache.h"
#include "frame/qvInfoKeys.h"
#include "frame/qvNumeric.h"
#include "platform/log/qvLog.h"

namespace {

constexpr const char* kMimeDff = "audio/x-dff";
constexpr uint32 kFileHeaderSize = 16;  // "FRM8", 64-bit size, "DSD "
constexpr uint32 kChunkHeaderSize = 12;
// Chunks looked at on the top level and inside PROP, DST and DIIN.
constexpr uint32 kMaxChunks = 64;
constexpr uint32 kMaxPropChunks = 32;
// Top-level chunk headers outside the block already read: each costs a
// read call.
constexpr uint32 kMaxFarChunks = 8;
// Bytes of text kept from an artist or title chunk.
constexpr uint32 kMaxText = 1024;

struct qvDffFacts {
    bool mfProp = false;
    uint32 mRate = 0;
    uint32 mChannels = 0;
    // Plain DSD is assumed unless a "CMPR" chunk says otherwise.
    char mCompression[4] = {'D', 'S', 'D', ' '};
    bool mfSound = false;
    qvuint64 mSoundBytes = 0;  // "DSD " sound data, cut to the file
    bool mfDstFrames = false;
    uint32 mDstFrames = 0;
    uint16 mDstFrameRate = 0;
    qvCString mTitle;
    qvCString mArtist;
    qvID3Tags mId3;
    bool mfId3 = false;
};

struct qvDffChunk {
    char mId[4];
    qvuint64 mPayload;  // offset
    qvuint64 mSize;     // as written
    qvuint64 mPresent;  // of it inside the parent
    // mId has no terminating NUL, so exactly four bytes are compared and the padding spaces count:
    // "DSD " and not "DSD".
    bool Is(const char* aId) const { return std::memcmp(mId, aId, 4) == 0; }
};

// The chunk at aPosition inside a parent ending at aEnd; false when no
// header fits there.
bool ReadChunk(qvBlockCache& aCache, qvuint64 aPosition, qvuint64 aEnd, qvDffChunk& aChunk) {
    qvByteCursor header;
    // The first test keeps the unsigned subtraction in the second from wrapping. Together they
    // also turn down the maximum value NextChunk returns, which is how the loops end after a cut
    // chunk.
    if (aPosition > aEnd || aEnd - aPosition < kChunkHeaderSize ||
        !aCache.Fetch(aPosition, kChunkHeaderSize, header) || !header.Bytes(aChunk.mId, 4) ||
        !header.BE64(aChunk.mSize))
        return false;
    aChunk.mPayload = aPosition + kChunkHeaderSize;
    // Cannot wrap, as the header was found to fit. With aEnd at 100 and a header at 80, the
    // payload starts at 92 and has room for 8 bytes, so a size of 20 gives an mPresent of 8.
    qvuint64 room = aEnd - aChunk.mPayload;
    aChunk.mPresent = aChunk.mSize < room ? aChunk.mSize : room;
    return true;
}

// Where the next chunk starts (chunks are padded to even), or past aEnd.
qvuint64 NextChunk(const qvDffChunk& aChunk) {
    // A chunk cut off by its parent has no successor.
    if (aChunk.mSize != aChunk.mPresent) return kqvuint64_Max;
    // The padding byte is not counted in the size: a payload at 100 with size 5 puts the next
    // chunk at 106.
    return aChunk.mPayload + aChunk.mSize + (aChunk.mSize & 1u);
}

void ReadProp(qvBlockCache& aCache, const qvDffChunk& aProp, qvDffFacts& aFacts) {
    qvByteCursor type;
    // The payload opens with a property type. Any type but sound leaves mfProp false, so a later
    // "PROP" can still be used.
    if (aProp.mPresent < 4 || !aCache.Fetch(aProp.mPayload, 4, type) || !type.Peek("SND ", 4))
        return;
    // Set before the children are read: a missing rate or channel count stays 0 and does not
    // reject the file.
    aFacts.mfProp = true;
    qvuint64 end = aProp.mPayload + aProp.mPresent;
    qvuint64 position = aProp.mPayload + 4;
    for (uint32 i = 0; i < kMaxPropChunks; ++i) {
        qvDffChunk chunk;
        if (!ReadChunk(aCache, position, end, chunk)) return;
        qvByteCursor payload;
        // The tests use mPresent so that a fetch stays inside both chunk and parent. Only the
        // leading fields are read; the channel names in "CHNL" and the compression name in "CMPR"
        // are stepped over by NextChunk.
        if (chunk.Is("FS  ") && chunk.mPresent >= 4 && aCache.Fetch(chunk.mPayload, 4, payload)) {
            (void)payload.BE32(aFacts.mRate);
        } else if (chunk.Is("CHNL") && chunk.mPresent >= 2 &&
                   aCache.Fetch(chunk.mPayload, 2, payload)) {
            uint16 channels = 0;
            if (payload.BE16(channels)) aFacts.mChannels = channels;
        } else if (chunk.Is("CMPR") && chunk.mPresent >= 4 &&
                   aCache.Fetch(chunk.mPayload, 4, payload)) {
            (void)payload.Bytes(aFacts.mCompression, 4);
        }
        position = NextChunk(chunk);
    }
}

// The DST frame count and rate: "FRTE" is the first chunk inside "DST ".
void ReadDst(qvBlockCache& aCache, const qvDffChunk& aDst, qvDffFacts& aFacts) {
    qvDffChunk frte;
    qvByteCursor payload;
    if (!ReadChunk(aCache, aDst.mPayload, aDst.mPayload + aDst.mPresent, frte) ||
        !frte.Is("FRTE") || frte.mPresent < 6 || !aCache.Fetch(frte.mPayload, 6, payload))
        return;
    // True only if both fields were read, since the count means nothing without its rate.
    aFacts.mfDstFrames = payload.BE32(aFacts.mDstFrames) && payload.BE16(aFacts.mDstFrameRate);
}

qvCString ReadText(qvBlockCache& aCache, const qvDffChunk& aChunk) {
    // A 32-bit count, then the text (not terminated).
    qvByteCursor payload;
    uint32 count = 0;
    if (aChunk.mPresent < 4 || !aCache.Fetch(aChunk.mPayload, 4, payload) || !payload.BE32(count))
        return qvCString();
    qvuint64 available = aChunk.mPresent - 4;
    // The cast loses nothing, because available is smaller than a 32-bit count here.
    if (count > available) count = static_cast<uint32>(available);
    // The cut may fall inside a multibyte character, so the text is validated after it and not
    // before.
    if (count > kMaxText) count = kMaxText;
    qvByteCursor text;
    if (count == 0 || !aCache.Fetch(aChunk.mPayload + 4, count, text)) return qvCString();
    qvCString value(reinterpret_cast<const char*>(text.Data()), text.Size());
    value.TrimLeftRight();
    value.ValidateUTF8();
    return value;
}

void ReadDiin(qvBlockCache& aCache, const qvDffChunk& aDiin, qvDffFacts& aFacts) {
    qvuint64 end = aDiin.mPayload + aDiin.mPresent;
    // Children start right at the payload; there is no type word to step over as in "PROP".
    qvuint64 position = aDiin.mPayload;
    for (uint32 i = 0; i < kMaxPropChunks; ++i) {
        qvDffChunk chunk;
        if (!ReadChunk(aCache, position, end, chunk)) return;
        // Tests the text and not a flag, so an empty title chunk does not shut out a later one.
        if (chunk.Is("DITI") && aFacts.mTitle.IsEmpty()) aFacts.mTitle = ReadText(aCache, chunk);
        if (chunk.Is("DIAR") && aFacts.mArtist.IsEmpty()) aFacts.mArtist = ReadText(aCache, chunk);
        position = NextChunk(chunk);
    }
}

bool Walk(qvMediaParserStream& aStream, qvBlockCache& aCache, qvuint64 aEnd, qvDffFacts& aFacts) {
    qvuint64 position = kFileHeaderSize;
    uint32 far = 0;
    for (uint32 i = 0; i < kMaxChunks; ++i) {
        qvDffChunk chunk;
        // Has to come before ReadChunk, whose fetch could bring the header into the cache and hide
        // that a read was needed.
        if (!aCache.Holds(position, kChunkHeaderSize) && ++far > kMaxFarChunks) break;
        if (!ReadChunk(aCache, position, aEnd, chunk)) break;
        if (chunk.Is("PROP") && !aFacts.mfProp) {
            ReadProp(aCache, chunk, aFacts);
        } else if (chunk.Is("DSD ") && !aFacts.mfSound) {
            aFacts.mfSound = true;
            aFacts.mSoundBytes = chunk.mPresent;
        } else if (chunk.Is("DST ") && !aFacts.mfDstFrames) {
            ReadDst(aCache, chunk, aFacts);
        } else if (chunk.Is("DIIN")) {
            ReadDiin(aCache, chunk, aFacts);
        } else if ((chunk.Is("ID3 ") || chunk.Is("id3 ")) && !aFacts.mfId3) {
            // The tag is read from the stream and not through the cache, so the chunk's offset in
            // the window is first turned into a stream position. If that fails, a later tag chunk
            // can still be tried.
            aFacts.mfId3 = qvID3_ReadTagAt(aStream, aCache.Window().Start() + chunk.mPayload,
                                           chunk.mPresent, aFacts.mId3);
        }
        position = NextChunk(chunk);
    }
    return aFacts.mfProp;
}

void WriteRecord(const qvDffFacts& aFacts, qvMediaInfo& aInfo) {
    bool dst = std::memcmp(aFacts.mCompression, "DST ", 4) == 0;
    aInfo.Set(kqvInfo_AudioCodec, qvDsd_RateName(dst ? "DST" : "DSD", aFacts.mRate));
    aInfo.Set(kqvInfo_AudioChannelCount, aFacts.mChannels);
    aInfo.Set(kqvInfo_AudioSamplingRate, aFacts.mRate);
    aInfo.Set(kqvInfo_AudioBitsPerSample, 1u);
    // One bit a sample, so rate times channels is the bit rate: 2822400 Hz in stereo gives
    // 5644800. DST is compressed and this product would not be its rate.
    if (!dst)
        aInfo.Set(kqvInfo_AudioBitRate,
                  qvClampU32(static_cast<qvuint64>(aFacts.mRate) * aFacts.mChannels));
    aInfo.Set(kqvInfo_AudioTrackCount, 1u);
    // The frame rate stands in for the sample rate: 7500 frames at 75 are 100 seconds. For plain
    // DSD, 705600 bytes in 2 channels are 352800 bytes each, times 8 is 2822400 samples, one
    // second at that rate. The channel test guards the division.
    if (dst && aFacts.mfDstFrames) {
        // DST frames each stand for 1/frame-rate seconds (75 a second).
        qvSampleDuration_Write(aFacts.mDstFrames, aFacts.mDstFrameRate, aInfo);
    } else if (!dst && aFacts.mfSound && aFacts.mChannels != 0) {
        // Eight one-bit samples of one channel a byte, channels interleaved.
        qvSampleDuration_Write(qvSatMul64(aFacts.mSoundBytes / aFacts.mChannels, 8), aFacts.mRate,
                               aInfo);
    }
    aInfo.mTitle = aFacts.mTitle;
    aInfo.mCreator = aFacts.mArtist;
    if (aFacts.mfId3) qvID3Tags_Write(aFacts.mId3, aInfo, true);
    aInfo.Set(kqvInfo_MimeType, kMimeDff);
}

bool ReadFileHeader(qvByteCursor aHeader, qvuint64& aSize) {
    // The cursor is a copy, so the caller's stays where it was. aSize may be set even when the
    // form type then fails to match.
    return aHeader.Peek("FRM8", 4) && aHeader.Skip(4) && aHeader.BE64(aSize) &&
           aHeader.Peek("DSD ", 4);
}

}  // namespace

DFFParser::DFFParser(qvPropertyList* aProperties)
    : qvMediaParser(kqvMediaType_DFF, aProperties, true) {}

qvProbeScore DFFParser::Probe(qvByteCursor aHead, qvuint64) {
    // An empty head tells nothing.
    if (aHead.Size() == 0) return kqvProbe_Maybe;
    qvuint64 size = 0;
    // The form type lies behind the size, in bytes 12 to 15, so a firm answer takes all 16. "FRM8"
    // alone could head a form of another type.
    if (aHead.Size() >= kFileHeaderSize)
        return ReadFileHeader(aHead, size) ? kqvProbe_Yes : kqvProbe_No;
    size_t magic = aHead.Size() < 4 ? aHead.Size() : 4;
    return aHead.Peek("FRM8", magic) ? kqvProbe_Maybe : kqvProbe_No;
}

qvMediaInfo* DFFParser::Parse(qvMediaParserStream& aStream) {
    qvStreamWindow window(aStream);
    qvBlockCache cache(window);
    qvByteCursor header;
    qvuint64 formSize = 0;
    if (!cache.Fetch(0, kFileHeaderSize, header) || !ReadFileHeader(header, formSize))
        return nullptr;
    // The walk ends at the form's end or the file's, whichever comes first.
    qvuint64 end = qvSatAdd64(formSize, 12);
    qvuint64 mediaSize = aStream.GetMediaSize();
    // A media size of 0 means unknown, and the form's own end then stands.
    if (mediaSize != 0 && mediaSize < end) end = mediaSize;
    qvDffFacts facts;
    if (!Walk(aStream, cache, end, facts)) {
        QV_LOG_DEBUG("DFF: no PROP chunk\n");
        return nullptr;
    }
    std::unique_ptr<qvMediaInfo> info(new (std::nothrow) qvMediaInfo());
    if (!info) return nullptr;
    WriteRecord(facts, *info);
    AdjustDLNAInfo(info.get());
    return info.release();
}

bool DFFParser::AdjustDLNAInfo(qvMediaInfo* aInfo) {
    return qvAudio_ClaimRecord(aInfo, kMimeDff);
}

qvCString DFFParser::GetDLNAInfo() {
    return kMimeDff;
}

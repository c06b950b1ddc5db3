#include "audio/aiff/AIFFParser.h"

#include <cstring>
#include <memory>
#include <new>

#include "audio/id3/qvID3Record.h"
#include "audio/qvSampleDuration.h"
#include "frame/qvBlockCache.h"
#include "frame/qvInfoKeys.h"
#include "frame/qvNumeric.h"
#include "platform/log/qvLog.h"

namespace {

constexpr const char* kMimeAIFF = "audio/aiff";
constexpr uint32 kFileHeaderSize = 12;
constexpr uint32 kChunkHeaderSize = 8;
constexpr uint32 kCommSize = 18;   // channels, frames, sample size, rate
constexpr uint32 kCommCSize = 22;  // and the compression type (AIFF-C)
// Chunk headers looked at: a real file has a handful (FVER, COMM, text,
// markers, SSND, ID3); each may cost a read call when they lie far apart.
constexpr uint32 kMaxChunks = 64;
// Chunk headers that lie outside the block already read: each costs a read
// call, so a file of chunks a block apart stops the walk early.
constexpr uint32 kMaxFarChunks = 8;
// Bytes of text kept from a NAME or AUTH chunk.
constexpr uint32 kMaxText = 1024;

// How many bits each sample frame takes per channel for a compression type;
// 0: as COMM's sample size says, rounded up to whole bytes.
struct qvAiffCompression {
    char mType[5];
    uint32 mCodedBits;  // per sample; kIma4 for IMA ADPCM's blocks
};
constexpr uint32 kFromSampleSize = 0;
constexpr uint32 kIma4 = 0xFFFFFFFFu;
// IMA ADPCM in AIFF-C: 34-byte packets of 64 samples per channel.
constexpr uint32 kIma4PacketBytes = 34;
constexpr uint32 kIma4PacketFrames = 64;

constexpr qvAiffCompression sCompressions[] = {
    {"NONE", kFromSampleSize},
    {"twos", kFromSampleSize},
    {"sowt", kFromSampleSize},
    {"raw ", kFromSampleSize},
    {"in24", 24},
    {"in32", 32},
    {"fl32", 32},
    {"FL32", 32},
    {"fl64", 64},
    {"FL64", 64},
    {"ulaw", 8},
    {"ULAW", 8},
    {"alaw", 8},
    {"ALAW", 8},
    {"ima4", kIma4},
};

struct qvAiffFacts {
    bool mfAifc = false;
    bool mfComm = false;
    uint16 mChannels = 0;
    uint32 mFrames = 0;
    uint16 mSampleSize = 0;
    uint32 mRate = 0;
    char mCompression[5] = "NONE";
    bool mfSound = false;
    qvuint64 mSoundBytes = 0;  // SSND payload after its offset fields, cut to the file
    qvCString mName;
    qvCString mAuthor;
    qvID3Tags mId3;
    bool mfId3 = false;
};

bool ReadFileHeader(qvByteCursor aHeader, bool& afAifc) {
    if (!aHeader.Peek("FORM", 4) || !aHeader.Skip(8)) return false;
    if (aHeader.Peek("AIFF", 4)) {
        afAifc = false;
        return true;
    }
    if (aHeader.Peek("AIFC", 4)) {
        afAifc = true;
        return true;
    }
    return false;
}

const qvAiffCompression* FindCompression(const char* aType) {
    for (const qvAiffCompression& c : sCompressions) {
        if (std::memcmp(c.mType, aType, 4) == 0) return &c;
    }
    return nullptr;
}

// A four-character code shown as text only when it is printable ASCII.
bool IsPrintableCode(const char* aCode) {
    for (int i = 0; i < 4; ++i) {
        if (aCode[i] < 0x20 || aCode[i] > 0x7E) return false;
    }
    return true;
}

bool ReadComm(qvBlockCache& aCache, qvuint64 aPayload, uint32 aSize, qvAiffFacts& aFacts) {
    uint32 want = aFacts.mfAifc && aSize >= kCommCSize ? kCommCSize : kCommSize;
    qvByteCursor comm;
    if (aSize < kCommSize || !aCache.Fetch(aPayload, want, comm)) return false;
    uint8 rate[10];
    if (!(comm.BE16(aFacts.mChannels) && comm.BE32(aFacts.mFrames) &&
          comm.BE16(aFacts.mSampleSize) && comm.Bytes(rate, sizeof rate)))
        return false;
    aFacts.mRate = qvAIFF_ExtendedToRate(rate);
    // An AIFF-C file whose COMM is too short for the type is taken as
    // uncompressed, as a plain AIFF COMM.
    if (want == kCommCSize) {
        char type[4];
        if (!comm.Bytes(type, sizeof type)) return false;
        std::memcpy(aFacts.mCompression, IsPrintableCode(type) ? type : "????", 4);
    }
    aFacts.mfComm = true;
    return true;
}

qvCString ReadText(qvBlockCache& aCache, qvuint64 aPayload, uint32 aSize) {
    uint32 count = aSize < kMaxText ? aSize : kMaxText;
    qvByteCursor text;
    if (count == 0 || !aCache.FetchSome(aPayload, count, text)) return qvCString();
    // The chunk is plain ASCII by the standard; writers put Latin-1 or UTF-8
    // there, and a NUL may end it early.
    const void* zero = std::memchr(text.Data(), 0, text.Size());
    size_t length = zero ? static_cast<const uint8*>(zero) - text.Data() : text.Size();
    qvCString value(reinterpret_cast<const char*>(text.Data()), length);
    value.TrimLeftRight();
    value.ValidateUTF8();
    return value;
}

// The chunk walk from the file header to the end of the FORM chunk (cut to
// the file): headers only, payloads read for COMM, the text chunks and the
// ID3 tag.
bool Walk(qvMediaParserStream& aStream, qvBlockCache& aCache, qvuint64 aEnd, qvAiffFacts& aFacts) {
    qvuint64 position = kFileHeaderSize;
    uint32 far = 0;
    for (uint32 chunks = 0; chunks < kMaxChunks; ++chunks) {
        if (position > aEnd || aEnd - position < kChunkHeaderSize) break;
        if (!aCache.Holds(position, kChunkHeaderSize) && ++far > kMaxFarChunks) break;
        qvByteCursor header;
        char id[4];
        uint32 size = 0;
        if (!aCache.Fetch(position, kChunkHeaderSize, header) || !header.Bytes(id, 4) ||
            !header.BE32(size))
            break;
        qvuint64 payload = position + kChunkHeaderSize;
        qvuint64 present = aEnd - payload;
        // Text is read from what the FORM chunk holds, never past it.
        uint32 textSize = static_cast<uint32>(size < present ? size : present);
        if (std::memcmp(id, "COMM", 4) == 0 && !aFacts.mfComm) {
            if (!ReadComm(aCache, payload, size, aFacts)) {
                QV_LOG_WARNING("AIFF: COMM chunk at %llu cannot be read\n",
                               static_cast<unsigned long long>(position));
                return false;
            }
        } else if (std::memcmp(id, "SSND", 4) == 0 && !aFacts.mfSound && size >= 8) {
            aFacts.mfSound = true;
            qvuint64 bytes = size < present ? size : present;
            aFacts.mSoundBytes = bytes > 8 ? bytes - 8 : 0;
        } else if (std::memcmp(id, "NAME", 4) == 0 && aFacts.mName.IsEmpty()) {
            aFacts.mName = ReadText(aCache, payload, textSize);
        } else if (std::memcmp(id, "AUTH", 4) == 0 && aFacts.mAuthor.IsEmpty()) {
            aFacts.mAuthor = ReadText(aCache, payload, textSize);
        } else if ((std::memcmp(id, "ID3 ", 4) == 0 || std::memcmp(id, "id3 ", 4) == 0) &&
                   !aFacts.mfId3) {
            aFacts.mfId3 = qvID3_ReadTagAt(aStream, aCache.Window().Start() + payload,
                                           size < present ? size : present, aFacts.mId3);
        }
        // IFF pads odd-sized chunks to an even length.
        qvuint64 next = payload + size + (size & 1u);
        if (next > aEnd) break;
        position = next;
    }
    return aFacts.mfComm;
}

// Bits each second of sound takes, where the compression type tells it.
qvuint64 BitRate(const qvAiffFacts& aFacts) {
    const qvAiffCompression* c = FindCompression(aFacts.mCompression);
    if (!c) return 0;
    qvuint64 perSecond = static_cast<qvuint64>(aFacts.mRate) * aFacts.mChannels;
    if (c->mCodedBits == kIma4)
        return qvSatMulDiv64(perSecond, kIma4PacketBytes * 8, kIma4PacketFrames);
    uint32 bits =
        c->mCodedBits != kFromSampleSize ? c->mCodedBits : (aFacts.mSampleSize + 7u) / 8u * 8u;
    return qvSatMul64(perSecond, bits);
}

// COMM's frame count; a writer that could not go back to fill it in (a
// pipe) leaves 0, and the sound data tells it for fixed-size samples.
qvuint64 Frames(const qvAiffFacts& aFacts) {
    if (aFacts.mFrames != 0 || !aFacts.mfSound) return aFacts.mFrames;
    const qvAiffCompression* c = FindCompression(aFacts.mCompression);
    if (!c || c->mCodedBits == kIma4 || aFacts.mChannels == 0) return 0;
    uint32 bits =
        c->mCodedBits != kFromSampleSize ? c->mCodedBits : (aFacts.mSampleSize + 7u) / 8u * 8u;
    qvuint64 frameBytes = static_cast<qvuint64>(aFacts.mChannels) * (bits / 8u);
    return frameBytes ? aFacts.mSoundBytes / frameBytes : 0;
}

void WriteRecord(const qvAiffFacts& aFacts, qvMediaInfo& aInfo) {
    aInfo.Set(kqvInfo_AudioCodec, qvCString(aFacts.mCompression, 4).Trim());
    aInfo.Set(kqvInfo_AudioChannelCount, static_cast<uint32>(aFacts.mChannels));
    aInfo.Set(kqvInfo_AudioSamplingRate, aFacts.mRate);
    aInfo.Set(kqvInfo_AudioBitsPerSample, static_cast<uint32>(aFacts.mSampleSize));
    qvuint64 bitRate = BitRate(aFacts);
    if (bitRate != 0) aInfo.Set(kqvInfo_AudioBitRate, qvClampU32(bitRate));
    aInfo.Set(kqvInfo_AudioTrackCount, 1u);
    qvSampleDuration_Write(Frames(aFacts), aFacts.mRate, aInfo);
    aInfo.mTitle = aFacts.mName;
    aInfo.mCreator = aFacts.mAuthor;
    // The ID3 tag is the richer record: its fields win over the text chunks.
    if (aFacts.mfId3) qvID3Tags_Write(aFacts.mId3, aInfo, true);
    aInfo.Set(kqvInfo_MimeType, kMimeAIFF);
}

}  // namespace

uint32 qvAIFF_ExtendedToRate(const uint8 (&aBytes)[10]) {
    uint32 exponent = (static_cast<uint32>(aBytes[0] & 0x7F) << 8) | aBytes[1];
    qvuint64 mantissa = 0;
    for (int i = 2; i < 10; ++i) mantissa = (mantissa << 8) | aBytes[i];
    if ((aBytes[0] & 0x80) || exponent == 0x7FFF || mantissa == 0) return 0;
    // value = mantissa * 2^(exponent - 16383 - 63)
    const int kBias = 16383;
    int power = static_cast<int>(exponent) - kBias;
    if (power > 31 || power < -1) return 0;
    // A value in [0.5, 1) rounds up to 1 Hz.
    if (power == -1) return (mantissa >> 63) ? 1 : 0;
    int shift = 63 - power;
    // Round half up: the bit below the last one kept.
    qvuint64 whole = mantissa >> shift;
    qvuint64 half = (mantissa >> (shift - 1)) & 1u;
    qvuint64 rate = whole + half;
    return rate > 0xFFFFFFFFull ? 0 : static_cast<uint32>(rate);
}

AIFFParser::AIFFParser(qvPropertyList* aProperties)
    : qvMediaParser(kqvMediaType_AIFF, aProperties, true) {}

qvProbeScore AIFFParser::Probe(qvByteCursor aHead, qvuint64 aMediaSize) {
    if (aHead.Size() >= kFileHeaderSize) {
        bool fAifc = false;
        return ReadFileHeader(aHead, fAifc) ? kqvProbe_Yes : kqvProbe_No;
    }
    // A shorter head is the whole file when its size is known.
    if (aMediaSize != 0) return kqvProbe_No;
    size_t present = aHead.Size();
    if (present == 0) return kqvProbe_Maybe;
    size_t magic = present < 4 ? present : 4;
    if (!aHead.Peek("FORM", magic)) return kqvProbe_No;
    if (present <= 8) return kqvProbe_Maybe;
    qvByteCursor form = aHead;
    if (form.Skip(8) && (form.Peek("AIFF", present - 8) || form.Peek("AIFC", present - 8)))
        return kqvProbe_Maybe;
    return kqvProbe_No;
}

qvMediaInfo* AIFFParser::Parse(qvMediaParserStream& aStream) {
    qvStreamWindow window(aStream);
    qvBlockCache cache(window);
    qvByteCursor header;
    qvAiffFacts facts;
    if (!cache.Fetch(0, kFileHeaderSize, header) || !ReadFileHeader(header, facts.mfAifc))
        return nullptr;
    uint32 formSize = 0;
    if (!header.Skip(4) || !header.BE32(formSize)) return nullptr;
    // The walk ends at the FORM chunk's end or the file's, whichever comes first.
    qvuint64 end = 8 + static_cast<qvuint64>(formSize);
    qvuint64 mediaSize = aStream.GetMediaSize();
    if (mediaSize != 0 && mediaSize < end) end = mediaSize;
    if (!Walk(aStream, cache, end, facts)) {
        QV_LOG_DEBUG("AIFF: no COMM chunk\n");
        return nullptr;
    }
    std::unique_ptr<qvMediaInfo> info(new (std::nothrow) qvMediaInfo());
    if (!info) return nullptr;
    WriteRecord(facts, *info);
    AdjustDLNAInfo(info.get());
    return info.release();
}

bool AIFFParser::AdjustDLNAInfo(qvMediaInfo* aInfo) {
    return qvAudio_ClaimRecord(aInfo, kMimeAIFF);
}

qvCString AIFFParser::GetDLNAInfo() {
    return kMimeAIFF;
}

/*
 * Reads the chunks of a Core Audio Format file into a plain facts struct and turns that struct
 * into a media record. Parse checks the file header, lets Walk gather facts through one block
 * cache, and calls WriteRecord only if a description chunk was read. Choices that need several
 * chunks, such as where the duration comes from, wait until the walk is over. One step depends on
 * chunk order: the magic cookie is read only after the description has named the format as ALAC.
 */
#include "audio/caf/CAFParser.h"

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

constexpr const char* kMimeCaf = "audio/x-caf";
constexpr uint32 kFileHeaderSize = 8;  // "caff", version, flags
constexpr uint16 kVersion = 1;
// A four-character type and a 64-bit big-endian size, which does not count these 12 bytes.
constexpr uint32 kChunkHeaderSize = 12;
constexpr uint32 kDescSize = 32;
constexpr uint32 kPaktHeadSize = 24;
// Chunks looked at, and bytes of an "info" chunk read (one fetch).
constexpr uint32 kMaxChunks = 64;
// Chunk headers outside the block already read: each costs a read call.
constexpr uint32 kMaxFarChunks = 8;
constexpr uint32 kMaxInfoBytes = 4096;
constexpr uint32 kMaxInfoEntries = 64;
// A "data" chunk of size -1 runs to the end of the file.
constexpr qvuint64 kSizeToEnd = 0xFFFFFFFFFFFFFFFFull;

struct qvCafCodec {
    char mFormat[5];
    const char* mName;
};

// Names as the MP4 parser writes them for the same codings.
constexpr qvCafCodec sCodecs[] = {
    {"lpcm", "PCM"},  {"alac", "ALAC"}, {"aac ", "AAC"}, {"opus", "OPUS"},
    {"flac", "FLAC"}, {".mp3", "MP3"},  {"ac-3", "AC3"}, {"ec-3", "AC3+"},
};

// ALAC's sample width in the format flags, as Apple's Core Audio Format defines them.
constexpr uint32 sAlacBits[] = {0, 16, 20, 24, 32};
// Bytes of a magic cookie looked at: the ALAC configuration (24 bytes),
// with or without the "frma" and "alac" atoms some writers put around it.
constexpr uint32 kMaxCookie = 64;
constexpr uint32 kAlacConfigSize = 24;
constexpr uint32 kAlacBitDepthAt = 5;

struct qvCafFacts {
    bool mfDesc = false;
    uint32 mRate = 0;
    // Has no terminating NUL, so it is compared with memcmp and copied with an explicit length.
    char mFormat[4] = {};
    uint32 mFlags = 0;
    // Zero here or in mFramesPerPacket means the figure varies by packet, and the data size then
    // gives no duration.
    uint32 mBytesPerPacket = 0;
    uint32 mFramesPerPacket = 0;
    uint32 mChannels = 0;
    uint32 mBits = 0;
    // Set only when the amount of sound is known: a chunk running to the end of a file of unknown
    // length leaves it false.
    bool mfData = false;
    qvuint64 mDataBytes = 0;
    bool mfPakt = false;
    qvuint64 mValidFrames = 0;
    uint32 mCookieBits = 0;  // the ALAC configuration's bit depth
    qvID3Tags mTags;
};

bool ReadDesc(qvBlockCache& aCache, qvuint64 aPayload, qvCafFacts& aFacts) {
    qvByteCursor desc;
    qvuint64 rate = 0;
    // The reads follow the order of the fields in the chunk, and each moves the cursor on, so none
    // can be dropped or swapped. A failure partway may leave some fields filled, but mfDesc stays
    // false and Walk rejects the file.
    if (!aCache.Fetch(aPayload, kDescSize, desc) ||
        !(desc.BE64(rate) && desc.Bytes(aFacts.mFormat, 4) && desc.BE32(aFacts.mFlags) &&
          desc.BE32(aFacts.mBytesPerPacket) && desc.BE32(aFacts.mFramesPerPacket) &&
          desc.BE32(aFacts.mChannels) && desc.BE32(aFacts.mBits)))
        return false;
    aFacts.mRate = qvCAF_DoubleToRate(rate);
    aFacts.mfDesc = true;
    return true;
}

// The ALAC magic cookie's bit depth: ffmpeg's cookie wraps the
// configuration in a "frma" atom and an "alac" atom with a version field.
uint32 ReadAlacCookie(qvBlockCache& aCache, qvuint64 aPayload, qvuint64 aSize) {
    qvByteCursor cookie;
    // The limit is applied in 64 bits before the cast, so a huge size cannot wrap to a small one.
    uint32 want = static_cast<uint32>(aSize < kMaxCookie ? aSize : kMaxCookie);
    if (want < kAlacConfigSize || !aCache.Fetch(aPayload, want, cookie)) return 0;
    // The look ahead happens on a copy: reading a size moves atom but leaves cookie on the first
    // byte of a bare configuration.
    qvByteCursor atom = cookie;
    uint32 size = 0;
    if (atom.BE32(size) && atom.Peek("frma", 4)) {
        // An atom's size includes its own eight-byte header, so a smaller one is damage and could
        // not move past the atom.
        if (size < 8 || !cookie.Skip(size)) return 0;
        atom = cookie;
    }
    // The 12 bytes are the atom's size, type and version field. After a 12-byte "frma" atom the
    // configuration starts at 24 and its depth is byte 29 of the cookie; in a bare configuration
    // it is byte 5.
    if (atom.BE32(size) && atom.Peek("alac", 4) && !cookie.Skip(12)) return 0;
    uint8 bits = 0;
    if (!cookie.Has(kAlacConfigSize) || !cookie.Skip(kAlacBitDepthAt) || !cookie.U8(bits)) return 0;
    return bits;
}

void ApplyInfo(const qvCString& aKey, const qvCString& aValue, qvID3Tags& aTags) {
    // An empty value must not wipe out a tag set by an earlier entry.
    if (aValue.IsEmpty()) return;
    uint32 number = 0;
    if (aKey == "title") {
        aTags.mTitle = aValue;
    } else if (aKey == "artist") {
        aTags.mCreator = aValue;
    } else if (aKey == "album") {
        aTags.mAlbum = aValue;
    } else if (aKey == "genre") {
        aTags.mGenre = aValue;
    } else if (aKey == "year" || (aKey == "recorded date" && aTags.mDate.IsEmpty())) {
        // "year" overwrites a date while "recorded date" only fills an empty one, so "year" wins
        // whichever comes first. A value of 2004 is stored as "2004;;;".
        aTags.mDate = qvCString::Format("%s;;;", aValue.CStr());
    } else if ((aKey == "track number" || aKey == "track") &&
               aValue.BeforeFirst('/').ToUInt32(number) && number && number <= 65535) {
        // Text from a slash on was dropped, so "3/12" gives 3. The range test above makes this
        // cast exact.
        aTags.mTrackNumber = static_cast<uint16>(number);
        aTags.mfHasTrackNumber = true;
    }
}

// A count, then key and value strings, each ending in a NUL; what lies in
// the first kMaxInfoBytes of the chunk. Apple writes "track number",
// ffmpeg "track".
void ReadInfo(qvBlockCache& aCache, qvuint64 aPayload, qvuint64 aSize, qvID3Tags& aTags) {
    qvByteCursor info;
    uint32 want = static_cast<uint32>(aSize < kMaxInfoBytes ? aSize : kMaxInfoBytes);
    uint32 count = 0;
    if (want < 4 || !aCache.FetchSome(aPayload, want, info) || !info.BE32(count)) return;
    for (uint32 i = 0; i < count && i < kMaxInfoEntries; ++i) {
        qvCString strings[2];
        for (qvCString& text : strings) {
            // A string with no NUL in the bytes read ends the loop. Pairs already applied stay,
            // and a key whose value is cut off is dropped.
            const void* zero = std::memchr(info.Here(), 0, info.Remaining());
            if (!zero) return;
            size_t length = static_cast<const uint8*>(zero) - info.Here();
            text = qvCString(reinterpret_cast<const char*>(info.Here()), length);
            if (!info.Skip(length + 1)) return;
        }
        strings[1].TrimLeftRight();
        strings[1].ValidateUTF8();
        ApplyInfo(strings[0], strings[1], aTags);
    }
}

// Returns whether a description was read. Damage or a failed read further on ends the loop but
// keeps the facts gathered so far; only a "desc" chunk that is too short or unreadable fails at
// once.
bool Walk(qvBlockCache& aCache, qvuint64 aMediaSize, qvCafFacts& aFacts) {
    qvuint64 position = kFileHeaderSize;
    uint32 far = 0;
    for (uint32 i = 0; i < kMaxChunks; ++i) {
        // Headers in the block at hand are free; the ninth one that would need a read ends the
        // walk.
        if (!aCache.Holds(position, kChunkHeaderSize) && ++far > kMaxFarChunks) break;
        qvByteCursor header;
        char type[4];
        qvuint64 size = 0;
        if (!aCache.Fetch(position, kChunkHeaderSize, header) || !header.Bytes(type, 4) ||
            !header.BE64(size))
            break;
        qvuint64 payload = position + kChunkHeaderSize;
        bool toEnd = size == kSizeToEnd && std::memcmp(type, "data", 4) == 0;
        // Sizes are signed: any other negative one is damage.
        if (!toEnd && (size >> 63)) {
            QV_LOG_WARNING("CAF: chunk at %llu has a negative size\n",
                           static_cast<unsigned long long>(position));
            break;
        }
        // size is what the header claims, present what the file can hold: with 1000 bytes in the
        // file, a payload at 900 and a size of 500, present is 100. A media size of 0 means
        // unknown, and present then stays equal to size.
        qvuint64 present = size;
        if (aMediaSize != 0) {
            qvuint64 room = aMediaSize > payload ? aMediaSize - payload : 0;
            if (toEnd || present > room) present = room;
        }
        if (std::memcmp(type, "desc", 4) == 0 && !aFacts.mfDesc) {
            if (size < kDescSize || !ReadDesc(aCache, payload, aFacts)) return false;
        } else if (std::memcmp(type, "data", 4) == 0 && !aFacts.mfData) {
            // The edit count comes first.
            aFacts.mfData = !(toEnd && aMediaSize == 0);
            // The test keeps the subtraction from wrapping when the chunk has no room for more
            // than the edit count.
            aFacts.mDataBytes = present > 4 ? present - 4 : 0;
        } else if (std::memcmp(type, "pakt", 4) == 0 && !aFacts.mfPakt && size >= kPaktHeadSize) {
            qvByteCursor pakt;
            qvuint64 packets = 0;
            // The packet count is read only to bring the cursor to the valid frame count behind
            // it. The flag is set only if both reads succeed.
            aFacts.mfPakt = aCache.Fetch(payload, 16, pakt) && pakt.BE64(packets) &&
                            pakt.BE64(aFacts.mValidFrames);
        } else if (std::memcmp(type, "kuki", 4) == 0 && aFacts.mfDesc &&
                   std::memcmp(aFacts.mFormat, "alac", 4) == 0) {
            aFacts.mCookieBits = ReadAlacCookie(aCache, payload, present);
        } else if (std::memcmp(type, "info", 4) == 0) {
            ReadInfo(aCache, payload, present, aFacts.mTags);
        }
        // A chunk that runs to the end of the file, or is cut off by it, has no successor. The
        // test comes last so that its own facts are still taken.
        if (toEnd || present != size) break;
        position = payload + size;
    }
    return aFacts.mfDesc;
}

// Needs four readable characters and no NUL. Returns null for a format that is not in the table,
// which WriteRecord handles.
const char* CodecName(const char* aFormat) {
    for (const qvCafCodec& codec : sCodecs) {
        if (std::memcmp(codec.mFormat, aFormat, 4) == 0) return codec.mName;
    }
    return nullptr;
}

void WriteRecord(const qvCafFacts& aFacts, qvMediaInfo& aInfo) {
    const char* name = CodecName(aFacts.mFormat);
    bool printable = true;
    // An unlisted format is shown by its own code if all four characters are printable ASCII, so
    // "ima4" stays "ima4"; a code with a control byte becomes "UNKNOWN".
    for (char c : aFacts.mFormat) printable = printable && c >= 0x20 && c <= 0x7E;
    aInfo.Set(kqvInfo_AudioCodec, name        ? qvCString(name)
                                  : printable ? qvCString(aFacts.mFormat, 4).Trim()
                                              : qvCString("UNKNOWN"));
    bool alac = std::memcmp(aFacts.mFormat, "alac", 4) == 0;
    bool pcm = std::memcmp(aFacts.mFormat, "lpcm", 4) == 0;
    uint32 bits = aFacts.mBits;
    // For ALAC the flags are an index into the table and not a width: 3 gives 24 bits. Index 0
    // gives 0, which lets the cookie's depth step in below.
    if (alac && aFacts.mFlags < sizeof sAlacBits / sizeof sAlacBits[0])
        bits = sAlacBits[aFacts.mFlags];
    if (alac && bits == 0) bits = aFacts.mCookieBits;
    aInfo.Set(kqvInfo_AudioChannelCount, aFacts.mChannels);
    aInfo.Set(kqvInfo_AudioSamplingRate, aFacts.mRate);
    if (bits) aInfo.Set(kqvInfo_AudioBitsPerSample, bits);
    // 44100 Hz, 2 channels and 16 bits give 1411200 bits a second. The cast makes the first
    // product exact in 64 bits; the second could overflow, so it saturates before the clamp.
    if (pcm)
        aInfo.Set(
            kqvInfo_AudioBitRate,
            qvClampU32(qvSatMul64(static_cast<qvuint64>(aFacts.mRate) * aFacts.mChannels, bits)));
    aInfo.Set(kqvInfo_AudioTrackCount, 1u);
    bool known = false;
    qvuint64 frames = 0;
    // The packet table goes first because its count leaves out priming and padding frames and also
    // covers packets of varying size. Otherwise whole packets are counted: 1764000 bytes at 4
    // bytes and 1 frame a packet are 441000 frames, ten seconds at 44100 Hz.
    if (aFacts.mfPakt) {
        frames = aFacts.mValidFrames;
        known = true;
    } else if (aFacts.mfData && aFacts.mBytesPerPacket && aFacts.mFramesPerPacket) {
        frames = qvSatMul64(aFacts.mDataBytes / aFacts.mBytesPerPacket, aFacts.mFramesPerPacket);
        known = true;
    }
    if (known) qvSampleDuration_Write(frames, aFacts.mRate, aInfo);
    // This call is handed the record but no duration, so it has to stay after the duration is
    // written.
    if (!pcm && aFacts.mfData) qvSampleDuration_WriteEstimatedRate(aFacts.mDataBytes, aInfo);
    qvID3Tags_Write(aFacts.mTags, aInfo, true);
    aInfo.Set(kqvInfo_MimeType, kMimeCaf);
}

}  // namespace

uint32 qvCAF_DoubleToRate(qvuint64 aBits) {
    double value = 0;
    static_assert(sizeof value == sizeof aBits, "IEEE 754 double");
    // Copying the bytes reads the bit pattern as a double without breaking the aliasing rules:
    // 0x40E5888000000000 becomes 44100.0.
    std::memcpy(&value, &aBits, sizeof value);
    // NaN fails both comparisons.
    if (!(value >= 0.0 && value + 0.5 < 4294967296.0)) return 0;
    // The cast truncates, so adding a half rounds: 44099.6 becomes 44100. The same sum was tested
    // above, which keeps the cast in range.
    return static_cast<uint32>(value + 0.5);
}

CAFParser::CAFParser(qvPropertyList* aProperties)
    : qvMediaParser(kqvMediaType_CAF, aProperties, false) {}

qvProbeScore CAFParser::Probe(qvByteCursor aHead, qvuint64) {
    // An empty head tells nothing.
    if (aHead.Size() == 0) return kqvProbe_Maybe;
    // The magic and the version take six bytes. With fewer, matching characters can only make the
    // format possible.
    if (aHead.Size() < 6)
        return aHead.Peek("caff", aHead.Size() < 4 ? aHead.Size() : 4) ? kqvProbe_Maybe
                                                                       : kqvProbe_No;
    qvByteCursor head = aHead;
    uint16 version = 0;
    return head.Peek("caff", 4) && head.Skip(4) && head.BE16(version) && version == kVersion
               ? kqvProbe_Yes
               : kqvProbe_No;
}

qvMediaInfo* CAFParser::Parse(qvMediaParserStream& aStream) {
    qvStreamWindow window(aStream);
    qvBlockCache cache(window);
    qvByteCursor header;
    uint16 version = 0;
    // The header is checked in full here too, so Parse does not depend on Probe having run.
    if (!cache.Fetch(0, kFileHeaderSize, header) || !header.Peek("caff", 4) || !header.Skip(4) ||
        !header.BE16(version) || version != kVersion)
        return nullptr;
    qvCafFacts facts;
    if (!Walk(cache, aStream.GetMediaSize(), facts)) {
        QV_LOG_DEBUG("CAF: no audio description\n");
        return nullptr;
    }
    // The pointer owns the record until release hands it to the caller, who then has to free it.
    std::unique_ptr<qvMediaInfo> info(new (std::nothrow) qvMediaInfo());
    if (!info) return nullptr;
    WriteRecord(facts, *info);
    AdjustDLNAInfo(info.get());
    return info.release();
}

bool CAFParser::AdjustDLNAInfo(qvMediaInfo* aInfo) {
    return qvAudio_ClaimRecord(aInfo, kMimeCaf);
}

qvCString CAFParser::GetDLNAInfo() {
    return kMimeCaf;
}

/*
 * Reads the blocks of the first WavPack frame at offset 0 and turns their header flags and
 * metadata into a media record. Walk gathers a qvWvFacts, using ReadBlockHeader for each block and
 * ReadSubBlocks for the first one, and WriteRecord derives the record's entries from it. Parse
 * runs the two in that order and then adds a tag from the end of the media. Probe works apart from
 * them, on head bytes alone.
 */
#include "audio/wavpack/WavPackParser.h"

#include <memory>
#include <new>

#include "audio/apev2/qvApeTag.h"
#include "audio/id3/qvID3Record.h"
#include "audio/qvSampleDuration.h"
#include "frame/qvBlockCache.h"
#include "frame/qvInfoKeys.h"
#include "frame/qvNumeric.h"
#include "platform/log/qvLog.h"

namespace {

constexpr const char* kMimeWavPack = "audio/x-wavpack";
constexpr const char* kCodecWavPack = "WAVPACK";
constexpr uint32 kBlockHeaderSize = 32;
// Stream versions of WavPack 4 and 5.
constexpr uint16 kMinVersion = 0x402;
constexpr uint16 kMaxVersion = 0x410;
// Blocks of the first frame looked at (one per mono channel or stereo
// pair) when its metadata gives no channel count, and of them those outside
// the block already read (each a read call).
constexpr uint32 kMaxFrameBlocks = 16;
constexpr uint32 kMaxFarBlocks = 8;
// Metadata sub-blocks of one block looked at for the channel count and rate.
constexpr uint32 kMaxSubBlocks = 32;
constexpr uint32 kUnknownSamples = 0xFFFFFFFFu;

// Block flags.
constexpr uint32 kFlag_BytesPerSample = 0x3;
constexpr uint32 kFlag_Mono = 0x4;
constexpr uint32 kFlag_Hybrid = 0x8;
constexpr uint32 kFlag_Float = 0x80;
constexpr uint32 kFlag_FinalBlock = 0x1000;
constexpr uint32 kFlag_RateShift = 23;
constexpr uint32 kFlag_RateMask = 0xF;
constexpr uint32 kFlag_FalseStereo = 0x40000000;
constexpr uint32 kFlag_Dsd = 0x80000000;
// One past the last index of sRates, so this value must be ruled out before the table is indexed.
constexpr uint32 kCustomRate = 15;

constexpr uint32 sRates[] = {6000,  8000,  9600,  11025, 12000, 16000, 22050, 24000,
                             32000, 44100, 48000, 64000, 88200, 96000, 192000};

// Metadata sub-block ids: the low 6 bits (bit 5 "optional").
constexpr uint8 kId_Mask = 0x3F;
constexpr uint8 kId_ChannelInfo = 0x0D;
constexpr uint8 kId_SampleRate = 0x27;
// The audio itself, its correction and extension streams, and DSD audio
// follow the metadata: the walk ends there.
constexpr uint8 kId_Bitstream = 0x0A;
constexpr uint8 kId_CorrectionBitstream = 0x0B;
constexpr uint8 kId_ExtensionBitstream = 0x0C;
constexpr uint8 kId_DsdBlock = 0x0E;

bool IsAudio(uint8 aId) {
    uint8 id = aId & kId_Mask;
    return id == kId_Bitstream || id == kId_CorrectionBitstream || id == kId_ExtensionBitstream ||
           id == kId_DsdBlock;
}
// The data is one byte shorter than its size in words says; the last byte is padding.
constexpr uint8 kId_OddSize = 0x40;
// The size field takes three bytes instead of one.
constexpr uint8 kId_LargeSize = 0x80;

struct qvWvBlock {
    uint32 mSize = 0;  // after the id and size fields
    uint16 mVersion = 0;
    qvuint64 mTotalSamples = kqvuint64_Max;
    uint32 mFlags = 0;
};

// mRate stays 0 when neither the flags nor the metadata give a rate. mChannels is the sum over the
// blocks walked, used only when mChannelInfo is 0.
struct qvWvFacts {
    qvWvBlock mFirst;
    uint32 mRate = 0;
    uint32 mChannels = 0;
    uint32 mChannelInfo = 0;  // from the metadata, 0 when absent
};

// The fields are read in their stored order; the block index and its sample count are read only to
// reach the flags. On failure aBlock may be partly filled.
bool ReadBlockHeader(qvByteCursor aHeader, qvWvBlock& aBlock) {
    uint8 indexHigh = 0, totalHigh = 0;
    uint32 total = 0, index = 0, samples = 0;
    if (!aHeader.Peek("wvpk", 4) || !aHeader.Skip(4) || !aHeader.LE32(aBlock.mSize) ||
        !aHeader.LE16(aBlock.mVersion) || !aHeader.U8(indexHigh) || !aHeader.U8(totalHigh) ||
        !aHeader.LE32(total) || !aHeader.LE32(index) || !aHeader.LE32(samples) ||
        !aHeader.LE32(aBlock.mFlags))
        return false;
    if (aBlock.mVersion < kMinVersion || aBlock.mVersion > kMaxVersion) return false;
    // mSize leaves out the first 8 bytes, so 24 is a block with a header alone. The check also
    // makes Walk advance by at least 32 bytes a block.
    if (aBlock.mSize < kBlockHeaderSize - 8) return false;
    // 40 bits of total samples since WavPack 5; all ones in the low 32 bits
    // stand for unknown.
    aBlock.mTotalSamples =
        total == kUnknownSamples ? kqvuint64_Max : (static_cast<qvuint64>(totalHigh) << 32) | total;
    return true;
}

// The channel count and a rate outside the table, from the metadata of the
// first block.
void ReadSubBlocks(qvBlockCache& aCache, qvuint64 aStart, qvuint64 aEnd, qvWvFacts& aFacts) {
    qvuint64 position = aStart;
    // Testing position < aEnd first keeps the unsigned subtraction from wrapping. Two bytes are
    // the smallest sub-block: an id and a size.
    for (uint32 i = 0; i < kMaxSubBlocks && position < aEnd && aEnd - position >= 2; ++i) {
        qvByteCursor header;
        uint8 id = 0;
        uint32 words = 0;
        if (!aCache.Fetch(position, 2, header) || !header.U8(id)) return;
        if (IsAudio(id)) return;
        uint32 headerSize = 2;
        // The longer header is fetched again from the same position, so the id has to be skipped a
        // second time.
        if (id & kId_LargeSize) {
            if (aEnd - position < 4 || !aCache.Fetch(position, 4, header) || !header.Skip(1) ||
                !header.LE24(words))
                return;
            headerSize = 4;
        } else {
            uint8 small = 0;
            if (!header.U8(small)) return;
            words = small;
        }
        // Sizes count 16-bit words: 3 words are 6 bytes, or 5 bytes of payload with the odd-size
        // bit set.
        qvuint64 size = static_cast<qvuint64>(words) * 2;
        qvuint64 data = position + headerSize;
        // data cannot pass aEnd here, so the subtraction holds; a sub-block running over the
        // block's end stops the walk, keeping what was found before it.
        if (size > aEnd - data) return;
        qvuint64 length = (id & kId_OddSize) && size ? size - 1 : size;
        qvByteCursor payload;
        if ((id & kId_Mask) == kId_ChannelInfo && length >= 1 && aCache.Fetch(data, 1, payload)) {
            uint8 channels = 0;
            if (payload.U8(channels)) aFacts.mChannelInfo = channels;
        } else if ((id & kId_Mask) == kId_SampleRate && length >= 3 &&
                   aCache.Fetch(data, 3, payload)) {
            uint32 rate = 0;
            if (payload.LE24(rate)) aFacts.mRate = rate;
        }
        // Steps by the padded size, not by length, or the next id would be read from a padding
        // byte.
        position = data + size;
    }
}

// Flags 0x4 give 1 channel; 0x40000004, mono with false stereo, gives 2, as does neither flag.
uint32 BlockChannels(uint32 aFlags) {
    return (aFlags & kFlag_Mono) && !(aFlags & kFlag_FalseStereo) ? 1 : 2;
}

// The first frame: its blocks from the initial one to the one flagged
// final, each a mono channel or a stereo pair.
bool Walk(qvBlockCache& aCache, qvWvFacts& aFacts) {
    qvuint64 position = 0;
    uint32 far = 0;
    for (uint32 i = 0; i < kMaxFrameBlocks; ++i) {
        // Only blocks outside the cache count, so the ninth of them ends the walk. Once one block
        // has been read, stopping early still succeeds, with the channels summed so far.
        if (!aCache.Holds(position, kBlockHeaderSize) && ++far > kMaxFarBlocks) return i > 0;
        qvByteCursor header;
        qvWvBlock block;
        if (!aCache.Fetch(position, kBlockHeaderSize, header) || !ReadBlockHeader(header, block))
            return i > 0;
        qvuint64 end = position + 8 + block.mSize;
        if (i == 0) {
            aFacts.mFirst = block;
            // Index 9 gives 44100. Index 15 leaves the rate at 0 for ReadSubBlocks to fill, which
            // is why the metadata is read after this.
            uint32 index = (block.mFlags >> kFlag_RateShift) & kFlag_RateMask;
            if (index != kCustomRate) aFacts.mRate = sRates[index];
            ReadSubBlocks(aCache, position + kBlockHeaderSize, end, aFacts);
        }
        aFacts.mChannels += BlockChannels(block.mFlags);
        // A channel count from the metadata overrides the sum, so further blocks need not be read.
        // Otherwise stereo, mono, mono and stereo blocks add up to 6.
        if ((block.mFlags & kFlag_FinalBlock) || aFacts.mChannelInfo != 0) return true;
        position = end;
    }
    return true;
}

void WriteRecord(const qvWvFacts& aFacts, qvuint64 aMediaSize, qvMediaInfo& aInfo) {
    uint32 flags = aFacts.mFirst.mFlags;
    uint32 channels = aFacts.mChannelInfo ? aFacts.mChannelInfo : aFacts.mChannels;
    // DSD audio is stored a byte (8 one-bit samples) per sample.
    uint32 rate =
        (flags & kFlag_Dsd) ? qvClampU32(static_cast<qvuint64>(aFacts.mRate) * 8) : aFacts.mRate;
    // The field holds bytes per sample less one: 1 gives 16 bits. For DSD, a stored rate of 352800
    // becomes 2822400 at 1 bit.
    uint32 bits = (flags & kFlag_Dsd) ? 1 : ((flags & kFlag_BytesPerSample) + 1) * 8;
    aInfo.Set(kqvInfo_AudioCodec, kCodecWavPack);
    if (flags & kFlag_Hybrid)
        aInfo.Set(kqvInfo_AudioSubCodec, static_cast<uint32>(kAudioSubCodec_WavPack_Hybrid));
    aInfo.Set(kqvInfo_AudioFormatTag, static_cast<uint32>(aFacts.mFirst.mVersion));
    aInfo.Set(kqvInfo_AudioChannelCount, channels);
    aInfo.Set(kqvInfo_AudioSamplingRate, rate);
    aInfo.Set(kqvInfo_AudioBitsPerSample, (flags & kFlag_Float) ? 32u : bits);
    aInfo.Set(kqvInfo_AudioTrackCount, 1u);
    qvuint64 samples = aFacts.mFirst.mTotalSamples;
    // The duration takes the stored rate, not the one multiplied for DSD, because the total counts
    // stored samples: 2646000 at 44100 last 60 seconds. An unknown total or rate leaves it out.
    if (samples != kqvuint64_Max && aFacts.mRate != 0) {
        qvSampleDuration_Write(samples, aFacts.mRate, aInfo);
        qvSampleDuration_WriteEstimatedRate(aMediaSize, aInfo);
    }
    aInfo.Set(kqvInfo_MimeType, kMimeWavPack);
}

}  // namespace

WavPackParser::WavPackParser(qvPropertyList* aProperties)
    : qvMediaParser(kqvMediaType_WV, aProperties, true) {}

qvProbeScore WavPackParser::Probe(qvByteCursor aHead, qvuint64) {
    // An empty head tells nothing.
    if (aHead.Size() == 0) return kqvProbe_Maybe;
    // The version ends at byte 10, so a shorter head can at best match the signature, or as much
    // of it as is there.
    if (aHead.Size() < 10)
        return aHead.Peek("wvpk", aHead.Size() < 4 ? aHead.Size() : 4) ? kqvProbe_Maybe
                                                                       : kqvProbe_No;
    qvByteCursor head = aHead;
    uint16 version = 0;
    if (!head.Peek("wvpk", 4) || !head.Skip(8) || !head.LE16(version)) return kqvProbe_No;
    return version >= kMinVersion && version <= kMaxVersion ? kqvProbe_Yes : kqvProbe_No;
}

// Returns a record the caller owns, or nullptr when no valid block starts at 0 or memory runs out.
qvMediaInfo* WavPackParser::Parse(qvMediaParserStream& aStream) {
    qvStreamWindow window(aStream);
    qvBlockCache cache(window);
    qvWvFacts facts;
    if (!Walk(cache, facts)) {
        QV_LOG_DEBUG("WavPack: no block at 0\n");
        return nullptr;
    }
    std::unique_ptr<qvMediaInfo> info(new (std::nothrow) qvMediaInfo());
    if (!info) return nullptr;
    qvuint64 size = aStream.GetMediaSize();
    WriteRecord(facts, size, *info);
    // A second cache over the same window, with its block size chosen for the tag at the end.
    qvBlockCache tail(window, kqvApeTag_TailBlockSize);
    qvID3Tags tags;
    // With a size of 0 the end cannot be located, so the tag is skipped. A missing tag does not
    // fail the parse.
    if (size != 0 && qvApeTag_Read(tail, size, tags)) qvID3Tags_Write(tags, *info, true);
    AdjustDLNAInfo(info.get());
    return info.release();
}

bool WavPackParser::AdjustDLNAInfo(qvMediaInfo* aInfo) {
    return qvAudio_ClaimRecord(aInfo, kMimeWavPack);
}

qvCString WavPackParser::GetDLNAInfo() {
    return kMimeWavPack;
}

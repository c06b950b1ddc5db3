/*
 * Builds a media record from the two chunks at the front of a DSF file, whose numbers are
 * little-endian. Parse fetches them at fixed offsets; ReadDsdChunk takes the tag offset from the
 * first and ReadFmtChunk the sound's figures from the second, both into one facts struct. If
 * either is refused there is no record, while a missing or unreadable tag only leaves the tag
 * fields out.
 */
#include "audio/dsd/DSFParser.h"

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

constexpr const char* kMimeDsf = "audio/x-dsf";
constexpr uint32 kDsdChunkSize = 28;  // "DSD ", size, file size, metadata offset
constexpr uint32 kFmtChunkSize = 52;
constexpr uint32 kFormatVersion = 1;
constexpr uint32 kFormatDsdRaw = 0;

struct qvDsfFacts {
    // Where the ID3v2 tag starts; 0 when the file has none.
    qvuint64 mMetadata = 0;
    uint32 mChannels = 0;
    uint32 mRate = 0;
    uint32 mBits = 0;
    // Counted for one channel, so the duration needs no division by mChannels: 5644800 samples at
    // 2822400 Hz are two seconds in mono and stereo alike.
    qvuint64 mSamples = 0;
};

bool ReadDsdChunk(qvByteCursor aChunk, qvDsfFacts& aFacts) {
    qvuint64 size = 0, fileSize = 0;
    // The file size is read only to bring the cursor to the metadata offset at byte 20.
    if (!aChunk.Peek("DSD ", 4) || !aChunk.Skip(4) || !aChunk.LE64(size) ||
        !aChunk.LE64(fileSize) || !aChunk.LE64(aFacts.mMetadata))
        return false;
    // The match has to be exact, because Parse expects the next chunk right at byte 28.
    return size == kDsdChunkSize;
}

bool ReadFmtChunk(qvByteCursor aChunk, qvDsfFacts& aFacts) {
    qvuint64 size = 0;
    uint32 version = 0, format = 0, channelType = 0;
    if (!(aChunk.Peek("fmt ", 4) && aChunk.Skip(4) && aChunk.LE64(size) && aChunk.LE32(version) &&
          aChunk.LE32(format) && aChunk.LE32(channelType) && aChunk.LE32(aFacts.mChannels) &&
          aChunk.LE32(aFacts.mRate) && aChunk.LE32(aFacts.mBits) && aChunk.LE64(aFacts.mSamples)))
        return false;
    // A larger chunk is accepted: the fields used lie in its first 44 bytes, and nothing else is
    // located by its size.
    if (size < kFmtChunkSize || version != kFormatVersion || format != kFormatDsdRaw) {
        QV_LOG_WARNING("DSF: fmt chunk of %llu bytes, version %u, format %u is not read\n",
                       static_cast<unsigned long long>(size), static_cast<unsigned>(version),
                       static_cast<unsigned>(format));
        return false;
    }
    return true;
}

void WriteRecord(const qvDsfFacts& aFacts, qvMediaInfo& aInfo) {
    aInfo.Set(kqvInfo_AudioCodec, qvDsd_RateName("DSD", aFacts.mRate));
    aInfo.Set(kqvInfo_AudioChannelCount, aFacts.mChannels);
    aInfo.Set(kqvInfo_AudioSamplingRate, aFacts.mRate);
    // One bit a sample; the field's 8 only tells the bit order in a byte.
    aInfo.Set(kqvInfo_AudioBitsPerSample, 1u);
    // Two 32-bit factors cannot overflow 64 bits, so only the result needs a limit.
    aInfo.Set(kqvInfo_AudioBitRate,
              qvClampU32(static_cast<qvuint64>(aFacts.mRate) * aFacts.mChannels));
    aInfo.Set(kqvInfo_AudioTrackCount, 1u);
    qvSampleDuration_Write(aFacts.mSamples, aFacts.mRate, aInfo);
    aInfo.Set(kqvInfo_MimeType, kMimeDsf);
}

}  // namespace

DSFParser::DSFParser(qvPropertyList* aProperties)
    : qvMediaParser(kqvMediaType_DSF, aProperties, true) {}

qvProbeScore DSFParser::Probe(qvByteCursor aHead, qvuint64) {
    // An empty head tells nothing.
    if (aHead.Size() == 0) return kqvProbe_Maybe;
    // The magic and the chunk size take 12 bytes; a shorter head can match only in part.
    if (aHead.Size() < 12)
        return aHead.Peek("DSD ", aHead.Size() < 4 ? aHead.Size() : 4) ? kqvProbe_Maybe
                                                                       : kqvProbe_No;
    qvByteCursor head = aHead;
    qvuint64 size = 0;
    return head.Peek("DSD ", 4) && head.Skip(4) && head.LE64(size) && size == kDsdChunkSize
               ? kqvProbe_Yes
               : kqvProbe_No;
}

qvMediaInfo* DSFParser::Parse(qvMediaParserStream& aStream) {
    qvStreamWindow window(aStream);
    qvBlockCache cache(window);
    qvByteCursor chunk;
    qvDsfFacts facts;
    if (!cache.Fetch(0, kDsdChunkSize, chunk) || !ReadDsdChunk(chunk, facts)) return nullptr;
    // The cursor is reused, which is fine because the tag offset has already been copied into
    // facts.
    if (!cache.Fetch(kDsdChunkSize, kFmtChunkSize, chunk) || !ReadFmtChunk(chunk, facts))
        return nullptr;
    std::unique_ptr<qvMediaInfo> info(new (std::nothrow) qvMediaInfo());
    if (!info) return nullptr;
    WriteRecord(facts, *info);
    // The tag runs from its offset to the end of the file.
    qvuint64 size = aStream.GetMediaSize();
    qvID3Tags tags;
    // Testing the offset against a known size keeps the subtraction from wrapping: a tag at 9000
    // in a file of 10000 bytes may take 1000. With an unknown size the limit is whatever 64-bit
    // offsets are left.
    if (facts.mMetadata != 0 && (size == 0 || facts.mMetadata < size) &&
        qvID3_ReadTagAt(aStream, facts.mMetadata,
                        size ? size - facts.mMetadata : kqvuint64_Max - facts.mMetadata, tags))
        qvID3Tags_Write(tags, *info, true);
    AdjustDLNAInfo(info.get());
    return info.release();
}

bool DSFParser::AdjustDLNAInfo(qvMediaInfo* aInfo) {
    return qvAudio_ClaimRecord(aInfo, kMimeDsf);
}

qvCString DSFParser::GetDLNAInfo() {
    return kMimeDsf;
}

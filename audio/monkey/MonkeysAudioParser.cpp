/*
 * Recognises Monkey's Audio files and builds a media record from their fixed header fields,
 * without decoding audio. The version number after the "MAC " mark picks one of two header
 * layouts, and both fill the same set of facts. The sample total is worked out from those facts,
 * and the duration is written from it. Tag values from the end of the file are added last, and a
 * file without a readable tag still gives a record.
 */
#include "audio/monkey/MonkeysAudioParser.h"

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

constexpr const char* kMimeApe = "audio/x-ape";
constexpr const char* kCodecApe = "APE";
// Versions are held as thousandths, so 3800 stands for 3.80 and 3999 for 3.999.
constexpr uint16 kMinVersion = 3800;
constexpr uint16 kMaxVersion = 3999;
// From 3.98 on, a descriptor of at least 52 bytes precedes the header.
constexpr uint16 kDescriptorVersion = 3980;
constexpr uint32 kDescriptorSize = 52;
// A descriptor that claims more than this is damage, not a future field.
constexpr uint32 kMaxDescriptorSize = 1024;
constexpr uint32 kHeaderSize = 24;     // after the descriptor
constexpr uint32 kOldHeaderSize = 32;  // before 3.98, from the file's start

// Format flags of the old header.
constexpr uint16 kFlag_8Bit = 0x1;
constexpr uint16 kFlag_24Bit = 0x8;

// What either header layout yields. A failed read may leave it partly filled, so it is to be used
// only after ReadHeader returns true.
struct qvApeFacts {
    uint16 mVersion = 0;
    uint16 mChannels = 0;
    uint32 mRate = 0;
    uint32 mBits = 0;
    uint32 mBlocksPerFrame = 0;
    uint32 mFinalFrameBlocks = 0;
    uint32 mTotalFrames = 0;
};

// Blocks (samples per channel) of each frame before 3.98, by version and
// compression level.
uint32 OldBlocksPerFrame(uint16 aVersion, uint16 aCompression) {
    if (aVersion >= 3950) return 73728 * 4;
    // Below 3900 the level decides: version 3850 has 73728 blocks at level 4000 but 9216 at 3000.
    // From 3900 to 3949 the level plays no part.
    if (aVersion >= 3900 || aCompression >= 4000) return 73728;
    return 9216;
}

bool ReadOldHeader(qvByteCursor aHeader, qvApeFacts& aFacts) {
    uint16 compression = 0, flags = 0;
    uint32 wavHeader = 0, wavTail = 0;
    // The skip passes the mark and the version, which ReadHeader has already taken. With it the
    // fields add up to the 32 bytes of kOldHeaderSize. The total frame count comes before the
    // final frame's blocks here, the reverse of the newer layout.
    if (!(aHeader.Skip(6) && aHeader.LE16(compression) && aHeader.LE16(flags) &&
          aHeader.LE16(aFacts.mChannels) && aHeader.LE32(aFacts.mRate) && aHeader.LE32(wavHeader) &&
          aHeader.LE32(wavTail) && aHeader.LE32(aFacts.mTotalFrames) &&
          aHeader.LE32(aFacts.mFinalFrameBlocks)))
        return false;
    // The 8-bit flag wins if both are set, and neither means 16 bits.
    aFacts.mBits = (flags & kFlag_8Bit) ? 8 : (flags & kFlag_24Bit) ? 24 : 16;
    aFacts.mBlocksPerFrame = OldBlocksPerFrame(aFacts.mVersion, compression);
    return true;
}

bool ReadHeader(qvBlockCache& aCache, qvApeFacts& aFacts) {
    qvByteCursor head;
    if (!aCache.Fetch(0, 6, head) || !head.Peek("MAC ", 4) || !head.Skip(4) ||
        !head.LE16(aFacts.mVersion))
        return false;
    if (aFacts.mVersion < kMinVersion || aFacts.mVersion > kMaxVersion) {
        QV_LOG_DEBUG("APE: version %u is not read\n", static_cast<unsigned>(aFacts.mVersion));
        return false;
    }
    // The cursor is fetched again from offset 0, since the old layout is counted from the file's
    // start and the first fetch held only 6 bytes.
    if (aFacts.mVersion < kDescriptorVersion)
        return aCache.Fetch(0, kOldHeaderSize, head) && ReadOldHeader(head, aFacts);
    qvByteCursor descriptor;
    uint32 descriptorSize = 0;
    if (!aCache.Fetch(0, kDescriptorSize, descriptor) || !descriptor.Skip(8) ||
        !descriptor.LE32(descriptorSize))
        return false;
    // A descriptor longer than 52 bytes is accepted, and its stated size tells where the header
    // begins: one of 60 bytes puts the header at bytes 60 to 83.
    if (descriptorSize < kDescriptorSize || descriptorSize > kMaxDescriptorSize) {
        QV_LOG_WARNING("APE: descriptor of %u bytes\n", static_cast<unsigned>(descriptorSize));
        return false;
    }
    qvByteCursor header;
    uint16 compression = 0, flags = 0, bits = 0;
    // These eight fields fill kHeaderSize exactly: 2 + 2 + 4 + 4 + 4 + 2 + 2 + 4 = 24. A new field
    // needs a larger fetch.
    if (!aCache.Fetch(descriptorSize, kHeaderSize, header) ||
        !(header.LE16(compression) && header.LE16(flags) && header.LE32(aFacts.mBlocksPerFrame) &&
          header.LE32(aFacts.mFinalFrameBlocks) && header.LE32(aFacts.mTotalFrames) &&
          header.LE16(bits) && header.LE16(aFacts.mChannels) && header.LE32(aFacts.mRate)))
        return false;
    aFacts.mBits = bits;
    return true;
}

qvuint64 TotalSamples(const qvApeFacts& aFacts) {
    // Without this test the subtraction below would wrap to 4294967295 frames.
    if (aFacts.mTotalFrames == 0) return 0;
    // Only the last frame may be short: 11 frames of 73728 blocks with 1000 in the last give 10 ×
    // 73728 + 1000 = 738280. The cast comes before the product so that it is formed in 64 bits.
    return static_cast<qvuint64>(aFacts.mTotalFrames - 1) * aFacts.mBlocksPerFrame +
           aFacts.mFinalFrameBlocks;
}

void WriteRecord(const qvApeFacts& aFacts, qvuint64 aMediaSize, qvMediaInfo& aInfo) {
    aInfo.Set(kqvInfo_AudioCodec, kCodecApe);
    aInfo.Set(kqvInfo_AudioFormatTag, static_cast<uint32>(aFacts.mVersion));
    aInfo.Set(kqvInfo_AudioChannelCount, static_cast<uint32>(aFacts.mChannels));
    aInfo.Set(kqvInfo_AudioSamplingRate, aFacts.mRate);
    aInfo.Set(kqvInfo_AudioBitsPerSample, aFacts.mBits);
    aInfo.Set(kqvInfo_AudioTrackCount, 1u);
    qvSampleDuration_Write(TotalSamples(aFacts), aFacts.mRate, aInfo);
    // This call gets no sample count, only the file size and the record, so it stays after the
    // duration is written.
    qvSampleDuration_WriteEstimatedRate(aMediaSize, aInfo);
    aInfo.Set(kqvInfo_MimeType, kMimeApe);
}

}  // namespace

MonkeysAudioParser::MonkeysAudioParser(qvPropertyList* aProperties)
    : qvMediaParser(kqvMediaType_APE, aProperties, true) {}

qvProbeScore MonkeysAudioParser::Probe(qvByteCursor aHead, qvuint64) {
    // An empty head tells nothing.
    if (aHead.Size() == 0) return kqvProbe_Maybe;
    // Too short to hold the version, so the bytes present are compared with the start of the mark:
    // "MA" is still a maybe, "MP" a no.
    if (aHead.Size() < 6)
        return aHead.Peek("MAC ", aHead.Size() < 4 ? aHead.Size() : 4) ? kqvProbe_Maybe
                                                                       : kqvProbe_No;
    qvByteCursor head = aHead;
    uint16 version = 0;
    if (!head.Peek("MAC ", 4) || !head.Skip(4) || !head.LE16(version)) return kqvProbe_No;
    // The range is the one ReadHeader applies, so a version refused there never scores a yes here.
    return version >= kMinVersion && version <= kMaxVersion ? kqvProbe_Yes : kqvProbe_No;
}

qvMediaInfo* MonkeysAudioParser::Parse(qvMediaParserStream& aStream) {
    qvStreamWindow window(aStream);
    qvBlockCache cache(window);
    qvApeFacts facts;
    if (!ReadHeader(cache, facts)) return nullptr;
    // The record is freed by its owner on an early return; release() at the end hands it to the
    // caller.
    std::unique_ptr<qvMediaInfo> info(new (std::nothrow) qvMediaInfo());
    if (!info) return nullptr;
    qvuint64 size = aStream.GetMediaSize();
    WriteRecord(facts, size, *info);
    qvBlockCache tail(window, kqvApeTag_TailBlockSize);
    qvID3Tags tags;
    // A size of 0 gives no end to look for a tag at. Replacing is harmless here because
    // WriteRecord sets no title, artist or other tag text.
    if (size != 0 && qvApeTag_Read(tail, size, tags)) qvID3Tags_Write(tags, *info, true);
    AdjustDLNAInfo(info.get());
    return info.release();
}

bool MonkeysAudioParser::AdjustDLNAInfo(qvMediaInfo* aInfo) {
    return qvAudio_ClaimRecord(aInfo, kMimeApe);
}

qvCString MonkeysAudioParser::GetDLNAInfo() {
    return kMimeApe;
}

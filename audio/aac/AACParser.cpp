/*
 * Decodes ADTS headers and follows them through the head of a file to estimate bit rate and
 * duration. Read steps over an ID3v2 tag, WalkFrames chains frames by their lengths, and
 * AACParser_GetFrameInfo checks each header and fills the record, from whose rates Read then
 * derives the totals and the DLNA profile. Probe runs the same walk and keeps only the verdict.
 * mTagEnd carries the tag's end from Read back to Parse, which reads the tag's fields last.
 */
#include "audio/aac/AACParser.h"

#include <new>

#include "audio/aac/AACAudioConfig.h"
#include "audio/aac/ADTSHeader.h"
#include "audio/id3/ID3TagReader.h"
#include "audio/id3/qvID3Record.h"
#include "frame/qvInfoKeys.h"
#include "frame/qvNumeric.h"
#include "platform/log/qvLog.h"
#include "platform/util/qvBitString.h"

const char* const ADTS_AAC_Codec[4] = {"AAC", "AAC_LC", "AAC", "AAC_LTP"};
const char* const ADTS_Format_Profile[4] = {"Main", "LC", "SSR", "LTP"};

namespace {

constexpr uint32 kHeadSize = 0x10000;
constexpr uint32 kMinHeadSize = 8;
constexpr uint32 kNoFrame = 0xFFFFFFFFu;
// A run of false frames this long means the buffer is not ADTS.
constexpr uint32 kMaxFalseFrames = 63;
constexpr uint32 kSamplesPerBlock = 1024;
// All ones in the 11-bit buffer fullness field marks a variable bit rate.
constexpr uint32 kBufferFullnessVBR = 0x7FF;
constexpr const char* kMimeType = "audio/vnd.dlna.adts";

struct qvADTSHeader {
    uint32 mSync, mID, mLayer, mProtectionAbsent, mProfile, mSamplingIndex, mPrivate, mChannels;
    uint32 mFrameLength, mBufferFullness, mBlocks;
};

// Reads 7 bytes without a check, so the caller must have made sure they are there. The reads
// follow the bit order of the header and add up to exactly 56 bits; none can be moved or dropped.
qvADTSHeader DecodeHeader(const uint8* aHeader) {
    qvBitString bits(aHeader, kAAC_HeaderSize);
    qvADTSHeader h;
    h.mSync = bits.Get(12);
    h.mID = bits.Get(1);
    h.mLayer = bits.Get(2);
    h.mProtectionAbsent = bits.Get(1);
    h.mProfile = bits.Get(2);
    h.mSamplingIndex = bits.Get(4);
    h.mPrivate = bits.Get(1);
    h.mChannels = bits.Get(3);
    bits.Skip(4);  // original/copy, home, the two copyright identification bits
    h.mFrameLength = bits.Get(13);
    h.mBufferFullness = bits.Get(11);
    h.mBlocks = bits.Get(2);
    return h;
}

// What the frame walk found.
struct qvADTSWalk {
    // Owned by whoever receives the walk: the struct has no destructor, so the caller must delete
    // the record or pass it on.
    qvMediaInfo* mInfo = nullptr;
    uint32 mFrames = 0;
    qvuint64 mSum = 0;
    uint32 mMax = 0;
    uint32 mFalseFrames = 0;
};

// A false frame throws away the run before it.
void DiscardRun(qvADTSWalk& aWalk) {
    // The pointer has to be null afterwards, as the next good header creates a new record only
    // then. mFalseFrames is not reset, because it limits the walk as a whole.
    delete aWalk.mInfo;
    aWalk.mInfo = nullptr;
    ++aWalk.mFalseFrames;
    aWalk.mFrames = 0;
    aWalk.mSum = 0;
    aWalk.mMax = 0;
}

// Decodes runs of frames from each sync until one run reaches the end of the
// buffer.
qvADTSWalk WalkFrames(const uint8* aBegin, uint32 aBeginSize, uint32 aStart) {
    qvADTSWalk walk;
    uint32 offset = aStart;
    // The count goes on across runs, and the 64th false frame ends the walk without a record.
    while (walk.mFalseFrames <= kMaxFalseFrames) {
        offset = AACParser::NextFrame(aBegin, aBeginSize, offset);
        if (offset == kNoFrame) break;
        for (;;) {
            uint32 length = 0, bitRate = 0;
            bool ok =
                AACParser_GetFrameInfo(aBegin, aBeginSize, offset, &length, &walk.mInfo, &bitRate);
            qvuint64 next = static_cast<qvuint64>(offset) + length;
            // A lone header whose frame runs past the buffer is no run either:
            // any 7 bytes with a sync pattern near the end would pass.
            if (!ok || (walk.mFrames == 0 && next > aBeginSize)) {
                // The search resumes 6 bytes past the false header, not at the start of the lost
                // run, or at the end of the buffer when fewer than 6 bytes remain. The subtraction
                // cannot wrap, since Read and Probe both refuse heads under 8 bytes.
                DiscardRun(walk);
                offset = offset > aBeginSize - 6 ? aBeginSize : offset + 6;
                break;
            }
            if (bitRate > walk.mMax) walk.mMax = bitRate;
            ++walk.mFrames;
            walk.mSum += bitRate;
            // Fewer than 7 bytes are left, so no further header fits and the run has succeeded: in
            // 65536 bytes a frame ending at 65530 stops here, one ending at 65529 goes on. A last
            // frame cut by the buffer still counts if another came before it.
            if (next + 6 >= aBeginSize) break;
            offset = static_cast<uint32>(next);
        }
        // The record is null here only after DiscardRun, which sends the search on to the next
        // sync.
        if (walk.mInfo) break;
    }
    return walk;
}

// Where the frames begin: after an ID3v2 tag in front of them, else at 0.
uint32 TagEnd(qvByteCursor aHead) {
    qvID3TagHeader tag;
    if (!qvID3_DecodeTagHeader(aHead, tag)) return 0;
    // Clamped so that a huge tag size cannot wrap to a small offset; callers refuse a start at or
    // past the end of the head.
    return qvClampU32(kqvID3_TagHeaderSize + tag.mSize);
}

}  // namespace

bool AACParser_GetFrameInfo(const uint8* aBegin, uint32 aBeginSize, uint32 anOffset,
                            uint32* aFrameLength, qvMediaInfo** anInfo, uint32* aBitrate) {
    // The offset is compared first, which keeps the subtraction from wrapping.
    if (!aBegin || anOffset > aBeginSize || aBeginSize - anOffset < kAAC_HeaderSize) return false;
    qvADTSHeader h = DecodeHeader(aBegin + anOffset);
    if (h.mSync != 0xFFF || h.mLayer != 0) return false;
    if (aFrameLength) *aFrameLength = h.mFrameLength;
    uint32 rate = AAC_SamplingRate[h.mSamplingIndex];
    uint32 channels = AAC_ChannelCount[h.mChannels];
    // The length includes the 7 header bytes, so a smaller one is false; a length of 0 would also
    // hold WalkFrames at the same offset for good.
    if (h.mFrameLength <= 6 || rate == 0 || channels == 0) return false;
    // The field is the number of blocks minus one, so 0 stands for 1024 samples. A 400-byte frame
    // at 48000 Hz then gives 3200 bits * 46.875 frames per second = 150000 bits/s.
    uint32 samples = (h.mBlocks + 1) * kSamplesPerBlock;
    // Single precision, truncated: the rate the DLNA profile limits are met with.
    uint32 bitRate = static_cast<uint32>(static_cast<float>(h.mFrameLength * 8) *
                                         (static_cast<float>(rate) / static_cast<float>(samples)));
    if (aBitrate) *aBitrate = bitRate;
    if (!anInfo) return true;
    if (!*anInfo) *anInfo = new (std::nothrow) qvMediaInfo();
    qvMediaInfo* info = *anInfo;
    if (!info) return false;
    // Each frame of a run overwrites these keys, so the record describes the latest one. The
    // variable marker lasts until Read has looked at it.
    info->Set(kqvInfo_AudioBitRate,
              h.mBufferFullness == kBufferFullnessVBR ? kqvBitRate_Variable : bitRate);
    // The object type is the profile plus one: profile 1 is stored as 2, LC.
    info->Set(kqvInfo_AudioFormatTag, h.mProfile + 1);
    info->Set(kqvInfo_AudioCodec, ADTS_AAC_Codec[h.mProfile]);
    info->Set(kqvInfo_AudioTrackCount, 1u);
    info->Set(kqvInfo_AudioChannelCount, channels);
    info->Set(kqvInfo_AudioSamplingRate, rate);
    info->Set(kqvInfo_AudioBitsPerSample, 16u);
    return true;
}

AACParser::AACParser(qvPropertyList* aProperties)
    : qvMediaParser(kqvMediaType_AAC, aProperties, false) {}

qvMediaInfo* AACParser::Parse(qvMediaParserStream& aStream) {
    QV_LOG_DEBUG("AACParser: starting...\n");
    // Read sets this only once it has found where the frames start, so a value from an earlier
    // file must not survive.
    mTagEnd = 0;
    qvMediaInfo* info = ParseFromStream(aStream, kHeadSize, 0);
    // A tag in front of the frames gives the record its fields.
    qvID3Tags tags;
    if (info && mTagEnd != 0 && qvID3_ReadTagAt(aStream, 0, mTagEnd, tags))
        qvID3Tags_Write(tags, *info, true);
    return info;
}

uint32 AACParser::NextFrame(const uint8* aBegin, uint32 aBeginSize, uint32 anOffset) {
    if (!aBegin) return kNoFrame;
    // The test for two remaining bytes keeps at + 1 inside the buffer. Only the sync bits are
    // compared: FF FB is returned too, and the layer check in AACParser_GetFrameInfo turns it
    // down.
    for (uint32 at = anOffset; at < aBeginSize && aBeginSize - at >= 2; ++at) {
        if (aBegin[at] == 0xFF && (aBegin[at + 1] & 0xF0) == 0xF0) return at;
    }
    return kNoFrame;
}

qvMediaInfo* AACParser::Read(const uint8* aBegin, uint32 aBeginSize, const uint8* anEnd,
                             uint32 anEndSize, qvuint64 aMediaSize) {
    (void)anEnd;
    (void)anEndSize;
    if (!aBegin || aBeginSize < kMinHeadSize) return nullptr;
    const uint32 start = TagEnd(qvByteCursor(aBegin, aBeginSize));
    if (start >= aBeginSize) return nullptr;
    mTagEnd = start;
    qvADTSWalk walk = WalkFrames(aBegin, aBeginSize, start);
    qvMediaInfo* info = walk.mInfo;
    if (!info || walk.mFrames == 0) {
        delete info;
        return nullptr;
    }
    // The plain mean of the frames' rates; the check above rules out a division by zero.
    qvuint64 average = walk.mSum / walk.mFrames;
    // Has to be read before the average replaces the marker below.
    bool vbr = info->GetUInt32(kqvInfo_AudioBitRate, 0) == kqvBitRate_Variable;
    // An unknown media size (0) gives no duration rather than a duration of 0.
    if (aMediaSize > start && average / 8 != 0) {
        // Bytes after the tag over bytes per second: 4800000 bytes at 128000 bits/s give 4800000 /
        // 16000 = 300 seconds.
        info->Set(kqvInfo_Duration, qvClampU32((aMediaSize - start) / (average / 8)));
        info->Set(kqvInfo_DurationMs, qvMillisecondsOf(aMediaSize - start, average / 8));
    }
    info->Set(kqvInfo_AudioBitRate, qvClampU32(average));
    info->Set(kqvInfo_AudioEstimatedBitRate, qvClampU32(average));
    info->Set(kqvInfo_AudioMaxBitRate, vbr ? walk.mMax : qvClampU32(average));
    info->Set(kqvInfo_MimeType, kMimeType);
    // Comes last because it depends on the MIME type and the rates set above.
    AdjustDLNAInfo(info);
    return info;
}

bool AACParser::AdjustDLNAInfo(qvMediaInfo* anInfo) {
    if (!anInfo) return false;
    uint32 channels = anInfo->GetUInt32(kqvInfo_AudioChannelCount, 0);
    uint32 rate = anInfo->GetUInt32(kqvInfo_AudioSamplingRate, 0);
    uint32 bitRate = anInfo->GetUInt32(kqvInfo_AudioBitRate, 0);
    uint32 type = anInfo->GetUInt32(kqvInfo_AudioFormatTag, 0);
    // The marker is no rate and cannot be held against the limits below, so the estimate takes its
    // place.
    if (bitRate == kqvBitRate_Variable)
        bitRate = anInfo->GetUInt32(kqvInfo_AudioEstimatedBitRate, 0);
    if (anInfo->GetCString(kqvInfo_MimeType) != kMimeType) return false;
    anInfo->Set(kqvInfo_ClassName, kqvClassName_AudioItem);
    // SSR and LTP, and rates above 48 kHz, have no ADTS profile.
    if (rate > 48000 || type > 2) return true;
    const char* profile = nullptr;
    if (channels <= 2) {
        // The limits are inclusive and tested from the smallest up: 192000 gets AAC_ADTS_192,
        // 192001 gets AAC_ADTS_320. Stereo above 576000 keeps its class name but gets no profile.
        if (bitRate <= 192000) {
            profile = "AAC_ADTS_192";
        } else if (bitRate <= 320000) {
            profile = "AAC_ADTS_320";
        } else if (bitRate <= 576000) {
            profile = "AAC_ADTS";
        }
    } else if (channels <= 6 && bitRate <= 1440000) {
        profile = "AAC_MULT5_ADTS";
    }
    if (profile) anInfo->Set(kqvInfo_DLNA, qvCString(kqvDLNA_ProfilePrefix) + profile);
    return true;
}

qvCString AACParser::GetDLNAInfo() {
    return "audio/vnd.dlna.adts:DLNA.ORG_PN=AAC_ADTS,audio/vnd.dlna.adts:DLNA.ORG_PN=AAC_ADTS_320,"
           "audio/vnd.dlna.adts:DLNA.ORG_PN=AAC_ADTS_192,audio/"
           "vnd.dlna.adts:DLNA.ORG_PN=AAC_MULT5_ADTS";
}

qvProbeScore AACParser::Probe(qvByteCursor aHead, qvuint64 aMediaSize) {
    // Without a size it cannot be told how much of the head is needed, so the file is not ruled
    // out.
    if (aMediaSize == 0) return kqvProbe_Maybe;
    // The parser walks the first kHeadSize bytes: a head that holds them (or
    // the whole file) gets the walk's answer.
    const qvuint64 need = std::min<qvuint64>(aMediaSize, kHeadSize);
    if (aHead.Size() < need) return kqvProbe_Beyond;
    const uint32 size = static_cast<uint32>(need);
    if (size < kMinHeadSize) return kqvProbe_No;
    const uint32 start = TagEnd(qvByteCursor(aHead.Data(), size));
    if (start >= size) return kqvProbe_No;
    qvADTSWalk walk = WalkFrames(aHead.Data(), size, start);
    bool found = walk.mInfo && walk.mFrames != 0;
    // Only the verdict is wanted, so the record built by the walk is freed here.
    delete walk.mInfo;
    return found ? kqvProbe_Maybe : kqvProbe_No;
}

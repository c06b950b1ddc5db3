#include "audio/mpega/MPEGAudioParser.h"

#include <memory>
#include <new>
#include <string>

#include "audio/id3/ID3TagReader.h"
#include "audio/id3/qvID3Record.h"
#include "audio/mpega/MPEGAudioHeader.h"
#include "frame/qvInfoKeys.h"
#include "frame/qvNumeric.h"
#include "platform/log/qvLog.h"

namespace {

constexpr uint32 kNotFound = 0xFFFFFFFFu;
constexpr uint32 kMinHeadSize = 10;
constexpr uint32 kHeaderSize = 4;
constexpr uint32 kMaxChainSteps = 32;
// Frames that must follow the first one before a file is taken: a sync
// pattern with a plausible header turns up by chance every few kilobytes of
// any data, and one near the end of the head would otherwise need no chain.
constexpr uint32 kMinChainSteps = 2;
constexpr uint32 kID3v1Size = 128;
// Xing and Info: the tag, its flags, then the optional fields; the frame must
// hold this much after the tag for it to be read.
constexpr uint32 kXingSpan = 128;
constexpr uint32 kXingFlag_Frames = 1;
constexpr uint32 kXingFlag_Bytes = 2;
constexpr uint32 kXingFlag_Toc = 4;
constexpr uint32 kXingFlag_Quality = 8;
constexpr uint32 kXingTocSize = 100;
constexpr uint32 kVBRISpan = 68;

// A second header byte: the rest of the sync, a version and a layer that are
// not reserved.
bool IsSecondHeaderByte(uint8 aByte) {
    return (aByte & 0xE0) == 0xE0 && (aByte & 0x18) != 0x08 && (aByte & 0x06) != 0;
}

}  // namespace

MPEGAudioParser::MPEGAudioParser(qvPropertyList* aProperties)
    : qvMediaParser(kqvMediaType_MPEGA, aProperties, false) {}

qvMediaInfo* MPEGAudioParser::Parse(qvMediaParserStream& aStream) {
    QV_LOG_DEBUG("MPEGAudioParser: starting...\n");
    // Read looks at the head only: no tail is read. A tag in front of the
    // frames gives the record its fields.
    qvMediaInfo* info = ParseFromStream(aStream, kHeadSize, 0);
    qvID3Tags tags;
    if (info && mTagSize != 0 && qvID3_ReadTagAt(aStream, 0, mTagSize, tags))
        qvID3Tags_Write(tags, *info, true);
    return info;
}

uint32 MPEGAudioParser::GetFrameSize(uint32 aValue) {
    const qvMPEGAudioHeader header = qvMPEGAudio_Decode(aValue);
    // Free format and index 15 have no length to step by: a length of 0 would
    // stall every walk that steps from frame to frame.
    if (!qvMPEGAudio_IsComplete(header)) return kNotFound;
    return qvMPEGAudio_FrameLength(header);
}

uint32 MPEGAudioParser::NextFrame() {
    const uint32 start = mOffset;
    uint32 level = 0;
    for (uint32 i = start; i + kHeaderSize < mBeginSize; ++i) {
        const uint8 byte = mBegin[i];
        if (level == 1) {
            if (IsSecondHeaderByte(byte)) {
                level = 2;
            } else {
                level = 0;
                continue;
            }
        } else if (byte == 0xFF) {
            level = 1;
            continue;
        } else if (i > 0 && mBegin[i - 1] == 0xFF && IsSecondHeaderByte(byte)) {
            // The 0xFF before this byte was passed over: a level-1 byte that
            // was not a header byte, or the byte just before the search start
            // when the previous frame was one byte shorter than its header says.
            level = 2;
        } else {
            continue;
        }
        const uint32 header = i - 1;
        const uint32 size = GetFrameSize(qvMPEGAudio_Word(mBegin + header));
        if (size == kNotFound) return kNotFound;
        mFrameSize = size;
        mOffset = header;
        return header >= start ? header - start : start - header;
    }
    return kNotFound;
}

uint32 MPEGAudioParser::ParseXingHeader() {
    const qvMPEGAudioHeader header = qvMPEGAudio_Decode(qvMPEGAudio_Word(mBegin + mOffset));
    const qvuint64 tag = static_cast<qvuint64>(mOffset) + qvMPEGAudio_XingOffset(header);
    if (tag + kXingSpan >= mBeginSize) return 0;
    qvByteCursor cursor(mBegin + tag, kXingSpan, tag);
    const bool info = cursor.Peek("Info", 4);
    if (!info && !cursor.Peek("Xing", 4)) return 0;
    uint32 flags = 0, value = 0;
    if (!cursor.Skip(4) || !cursor.BE32(flags)) return 0;
    if ((flags & kXingFlag_Frames) && cursor.BE32(value)) mVBRFrames = value;
    if ((flags & kXingFlag_Bytes) && cursor.BE32(value)) mVBRFileSize = value;
    // The table of contents and the quality field are not used.
    (void)((flags & kXingFlag_Toc) && cursor.Skip(kXingTocSize));
    (void)((flags & kXingFlag_Quality) && cursor.Skip(4));
    // "Info" is LAME's tag for a constant rate: its counts give no average.
    if (info) mVBRFrames = 0;
    mOffset += mFrameSize;
    return 1;
}

uint32 MPEGAudioParser::ParseVBRIHeader() {
    if (static_cast<qvuint64>(mOffset) + kVBRISpan >= mBeginSize) return 0;
    qvByteCursor cursor(mBegin + mOffset + kqvMPEGAudio_VBRIOffset,
                        kVBRISpan - kqvMPEGAudio_VBRIOffset);
    uint16 version = 0;
    uint32 bytes = 0, frames = 0;
    if (!cursor.Peek("VBRI", 4) || !cursor.Skip(4) || !cursor.BE16(version) || version != 1)
        return 0;
    // Delay and quality, then the byte and frame counts.
    if (!cursor.Skip(4) || !cursor.BE32(bytes) || !cursor.BE32(frames)) return 0;
    mVBRFileSize = bytes;
    mVBRFrames = frames;
    mOffset += mFrameSize;
    return 1;
}

void MPEGAudioParser::SetBitRate() {
    const uint32 tableRate = MPEGAudioParser_BitRate[mMPEGVersion][mLayer][mBitRate] * 1000;
    if (mVBRFrames == 0) {
        mBitRate = tableRate;
        mBitRateMode = "CBR";
        return;
    }
    const qvuint64 bytes = mVBRFileSize != 0 ? mVBRFileSize : mFileSize;
    const uint32 average = qvClampU32(bytes / mVBRFrames);
    if (average == 0) {
        // No average to go by: the first frame's rate, the mode unknown.
        mBitRate = tableRate;
        return;
    }
    const uint32 divider =
        mLayer == kqvMPEGAudio_Layer1                                              ? 48
        : (mLayer == kqvMPEGAudio_Layer3 && mMPEGVersion != kqvMPEGAudio_Version1) ? 72
                                                                                   : 144;
    const float samplingRate =
        static_cast<float>(MPEGAudioParser_SamplingRate[mMPEGVersion][mSamplingRate]);
    // A frame count far below the byte count gives a rate past 32 bits:
    // it saturates, so that every target writes the same value.
    const float rate = samplingRate * static_cast<float>(average) / static_cast<float>(divider);
    mBitRate = rate >= 4294967295.0f ? 0xFFFFFFFFu : static_cast<uint32>(rate);
    mBitRateMode = "VBR";
}

bool MPEGAudioParser::ChainFrames() {
    uint32 counted = 0, steps = 0;
    while (counted < kMaxChainSteps &&
           static_cast<qvuint64>(mOffset) + mFrameSize + kHeaderSize < mBeginSize) {
        mOffset += mFrameSize;
        const uint32 skipped = NextFrame();
        if (skipped == kNotFound || skipped >= 2) return false;
        ++steps;
        if (skipped == 0) ++counted;
        // An ID3v1 block fills the rest of the head.
        const qvuint64 end = static_cast<qvuint64>(mOffset) + mFrameSize;
        if (end + kID3v1Size == mBeginSize && mBegin[end] == 'T' && mBegin[end + 1] == 'A' &&
            mBegin[end + 2] == 'G')
            return true;
    }
    // Fewer frames are enough only where they are the whole file.
    return steps >= kMinChainSteps || static_cast<qvuint64>(mOffset) + mFrameSize == mFileSize;
}

qvMediaInfo* MPEGAudioParser::Read(const uint8* aBegin, uint32 aBeginSize, const uint8* anEnd,
                                   uint32 anEndSize, qvuint64 aMediaSize) {
    (void)anEnd;
    (void)anEndSize;
    mBegin = aBegin;
    mBeginSize = aBegin ? aBeginSize : 0;
    mOffset = 0;
    mFileSize = aMediaSize;
    mTagSize = 0;
    if (mBeginSize < kMinHeadSize) return nullptr;
    mFrameSize = 0;
    mVBRFrames = 0;
    mVBRFileSize = mFileSize;
    mBitRateMode = "";

    qvID3TagHeader tag;
    if (qvID3_DecodeTagHeader(qvByteCursor(mBegin, mBeginSize), tag)) {
        // A tag larger than the head leaves no frame to find in it.
        const qvuint64 end = kqvID3_TagHeaderSize + tag.mSize;
        if (end + kHeaderSize >= mBeginSize) return nullptr;
        mOffset = mTagSize = static_cast<uint32>(end);
    }
    if (NextFrame() == kNotFound) return nullptr;
    const qvMPEGAudioHeader first = qvMPEGAudio_Decode(qvMPEGAudio_Word(mBegin + mOffset));
    mMPEGVersion = first.mVersion;
    mLayer = first.mLayer;
    mBitRate = first.mBitRateIndex;
    mSamplingRate = first.mSamplingIndex;
    mChannels = first.mChannelMode;

    while (ParseXingHeader() || ParseVBRIHeader()) {
        // The tag's frame is no audio: the next frame must follow it.
        if (NextFrame() == kNotFound && mOffset != mBeginSize && mOffset + 1 != mBeginSize)
            return nullptr;
        if (mOffset + kHeaderSize > mBeginSize) break;
    }
    SetBitRate();
    if (!ChainFrames()) return nullptr;
    qvMediaInfo* info = WriteRecord();
    if (info) AdjustDLNAInfo(info);
    return info;
}

qvMediaInfo* MPEGAudioParser::WriteRecord() const {
    qvMediaInfo* info = new (std::nothrow) qvMediaInfo();
    if (!info) return nullptr;
    const uint32 samplingRate = MPEGAudioParser_SamplingRate[mMPEGVersion][mSamplingRate];
    info->Set(kqvInfo_AudioTrackCount, 1u);
    info->Set(kqvInfo_AudioSamplingRate, samplingRate);
    info->Set(kqvInfo_AudioEstimatedBitRate, mBitRate);
    info->Set(kqvInfo_AudioBitRate, mBitRateMode == "CBR" ? mBitRate : kqvBitRate_Variable);
    info->Set(kqvInfo_AudioChannelCount, mChannels == kqvMPEGAudio_ChannelModeMono ? 1u : 2u);
    info->Set(kqvInfo_AudioCodec, MPEGAudioParser_Layer[mMPEGVersion * 4 + mLayer]);
    info->Set(kqvInfo_AudioBitsPerSample, 16u);
    info->Set(kqvInfo_MimeType, "audio/mpeg");
    // Duration: from the tag's frame count, else from the bytes after the
    // ID3v2 tag at the constant rate; none when a term is unknown.
    qvMPEGAudioHeader header;
    header.mVersion = mMPEGVersion;
    header.mLayer = mLayer;
    if (mVBRFrames != 0 && samplingRate != 0) {
        const qvuint64 samples = qvSatMul64(mVBRFrames, qvMPEGAudio_SamplesPerFrame(header));
        info->Set(kqvInfo_Duration, qvClampU32(samples / samplingRate));
        info->Set(kqvInfo_DurationMs, qvMillisecondsOf(samples, samplingRate));
    } else if (mVBRFrames == 0 && mBitRateMode == "CBR" && mBitRate != 0 && mFileSize > mTagSize) {
        info->Set(kqvInfo_Duration, qvSatMulDiv32(mFileSize - mTagSize, 8, mBitRate));
        info->Set(kqvInfo_DurationMs,
                  qvMillisecondsOf(qvSatMul64(mFileSize - mTagSize, 8), mBitRate));
    }
    return info;
}

bool MPEGAudioParser::AdjustDLNAInfo(qvMediaInfo* aInfo) {
    if (!aInfo || aInfo->GetCString(kqvInfo_MimeType) != "audio/mpeg") return false;
    aInfo->Set(kqvInfo_ClassName, kqvClassName_AudioItem);
    // The guidelines' MP3 profile is Layer III: a renderer told MP3 would
    // decode Layer I or II as Layer III, so those get no profile.
    const std::string codec = aInfo->GetCString(kqvInfo_AudioCodec).Str();
    const bool layer3 = codec.size() > 3 && codec.compare(codec.size() - 3, 3, "-L3") == 0;
    if (layer3) aInfo->Set(kqvInfo_DLNA, "DLNA.ORG_PN=MP3");
    return true;
}

qvProbeScore MPEGAudioParser::Probe(qvByteCursor aHead, qvuint64 aMediaSize) {
    if (aHead.Size() < kMinHeadSize) return kqvProbe_No;
    // Read sees the first kHeadSize bytes: a head that holds them (or the
    // whole file) is judged as the parser would judge it.
    if (aMediaSize == 0) return kqvProbe_Maybe;
    const qvuint64 need = std::min<qvuint64>(aMediaSize, kHeadSize);
    if (aHead.Size() < need) return kqvProbe_Beyond;
    MPEGAudioParser parser(nullptr);
    std::unique_ptr<qvMediaInfo> info(
        parser.Read(aHead.Data(), static_cast<uint32>(need), nullptr, 0, aMediaSize));
    return info ? kqvProbe_Maybe : kqvProbe_No;
}

#include "audio/ac3/AC3Parser.h"

#include <memory>
#include <new>

#include "audio/ac3/AC3Header.h"
#include "audio/ac3/qvAC3Frame.h"
#include "audio/id3/ID3TagReader.h"
#include "frame/qvInfoKeys.h"
#include "frame/qvNumeric.h"
#include "platform/log/qvLog.h"

namespace {
constexpr uint32 kHeadSize = 0x10000;
constexpr uint32 kMinHeadSize = 7;
constexpr uint32 kSyncSize = 2;
// Frames that must follow one another from the first header, each sync word
// exactly where the frame before it ends, before a file is taken: a sync
// word and a header of a known size turn up by chance in any data, and a DTS
// or TrueHD stream holds them too.
constexpr uint32 kMinChainedFrames = 3;
}  // namespace

// The frames chained from the file's first header, as far as the head goes.
struct AC3Parser::Walk {
    qvuint64 mStart = 0;  // the first frame: 0, or the end of an ID3v2 tag
    uint32 mFrames = 0;
    uint32 mPeriods = 0;
    qvuint64 mSamples = 0;
    uint32 mSamplingRate = 0;
    uint32 mPeriodSize = 0;  // bytes of the first period
    uint32 mPeriodSamples = 0;
    bool mfConstantPeriod = true;
    bool mfWholeFile = false;  // the chain ends exactly at the end of the file
};

AC3Parser::AC3Parser(qvPropertyList* aProperties)
    : qvMediaParser(kqvMediaType_AC3, aProperties, false) {}

qvMediaInfo* AC3Parser::Parse(qvMediaParserStream& aStream) {
    QV_LOG_DEBUG("AC3Parser: starting...\n");
    // Read leaves the class and the profile out; nothing after Parse would
    // add them, and without them the file is listed as no audio item.
    qvMediaInfo* info = ParseFromStream(aStream, kHeadSize, 0);
    // The result is ignored: a record with another MIME type is still returned, without class or
    // profile.
    if (info) AdjustDLNAInfo(info);
    return info;
}

bool AC3Parser::ChainFrames(qvByteCursor aHead, qvuint64 aMediaSize, Walk& aWalk) {
    qvID3TagHeader tag;
    if (qvID3_DecodeTagHeader(aHead, tag)) aWalk.mStart = kqvID3_TagHeaderSize + tag.mSize;
    if (aWalk.mStart >= aHead.Size()) return false;
    qvByteCursor first;
    if (!aHead.SeekTo(static_cast<size_t>(aWalk.mStart)) || !aHead.Sub(aHead.Remaining(), first))
        return false;
    if (qvAC3_IsMLPMajorSync(first)) return false;
    qvuint64 at = aWalk.mStart;
    uint32 periodSize = 0, periodSamples = 0;
    bool open = false;
    auto closePeriod = [&]() {
        if (!open) return;
        if (aWalk.mPeriods == 0) {
            aWalk.mPeriodSize = periodSize;
            aWalk.mPeriodSamples = periodSamples;
        } else if (periodSize != aWalk.mPeriodSize || periodSamples != aWalk.mPeriodSamples) {
            aWalk.mfConstantPeriod = false;
        }
        ++aWalk.mPeriods;
        aWalk.mSamples += periodSamples;
        open = false;
    };
    for (;;) {
        if (aMediaSize != 0 && at == aMediaSize) {
            aWalk.mfWholeFile = true;
            break;
        }
        qvByteCursor bytes;
        qvAC3Frame frame;
        if (!aHead.SeekTo(static_cast<size_t>(at)) || !aHead.Sub(aHead.Remaining(), bytes) ||
            !qvAC3_DecodeFrame(bytes, frame))
            break;
        // The first frame sets the rate; a frame of another rate is not part
        // of the same stream.
        if (aWalk.mFrames == 0) aWalk.mSamplingRate = frame.mSamplingRate;
        if (frame.mSamplingRate != aWalk.mSamplingRate ||
            (aWalk.mFrames == 0 && !frame.mfStartsPeriod))
            break;
        // A frame that runs past the end of the file is not whole.
        if (aMediaSize != 0 && at + frame.mSize > aMediaSize) break;
        if (frame.mfStartsPeriod) {
            closePeriod();
            periodSize = 0;
            periodSamples = frame.mSamples;
            open = true;
        }
        periodSize += frame.mSize;
        ++aWalk.mFrames;
        at += frame.mSize;
        // The last frame's end with no room for another header in the head:
        // the chain can go no further here.
        if (at + kSyncSize + kAC3FrameHeaderSize > aHead.Size() &&
            !(aMediaSize != 0 && at == aMediaSize))
            break;
    }
    // A period cut by the end of the head counts only where its last frame
    // is whole; its size is then unknown, so it takes no part in the check.
    if (aWalk.mfWholeFile) closePeriod();
    return aWalk.mFrames >= kMinChainedFrames || (aWalk.mfWholeFile && aWalk.mFrames > 0);
}

void AC3Parser::WriteTiming(const Walk& aWalk, qvuint64 aMediaSize, qvMediaInfo* anInfo) {
    if (aWalk.mSamplingRate == 0) return;
    qvuint64 samples = 0;
    if (aWalk.mfWholeFile) {
        samples = aWalk.mSamples;
    } else if (aWalk.mfConstantPeriod && aWalk.mPeriods > 0 && aWalk.mPeriodSize != 0 &&
               aMediaSize > aWalk.mStart) {
        // At a constant period size the file holds its size over it periods.
        samples = qvSatMul64((aMediaSize - aWalk.mStart) / aWalk.mPeriodSize, aWalk.mPeriodSamples);
    }
    if (samples != 0) {
        anInfo->Set(kqvInfo_Duration, qvClampU32(samples / aWalk.mSamplingRate));
        anInfo->Set(kqvInfo_DurationMs,
                    qvClampU32((qvSatMul64(samples, 1000) + aWalk.mSamplingRate / 2) /
                               aWalk.mSamplingRate));
    }
    // E-AC-3 is marked variable by its header; where every period has the
    // same size the rate is that size over the period's time.
    if (anInfo->GetCString(kqvInfo_AudioCodec) == "AC3+" && aWalk.mfConstantPeriod &&
        aWalk.mPeriods > 0 && aWalk.mPeriodSamples != 0) {
        const qvuint64 bits = qvSatMul64(aWalk.mPeriodSize, 8ull * aWalk.mSamplingRate);
        anInfo->Set(kqvInfo_AudioBitRate, qvClampU32(bits / aWalk.mPeriodSamples));
    }
}

qvMediaInfo* AC3Parser::Read(const uint8* aBegin, uint32 aBeginSize, const uint8* anEnd,
                             uint32 anEndSize, qvuint64 aMediaSize) {
    (void)anEnd;
    (void)anEndSize;
    if (!aBegin || aBeginSize < kMinHeadSize) return nullptr;
    const qvByteCursor head(aBegin, aBeginSize);
    Walk walk;
    if (!ChainFrames(head, aMediaSize, walk)) return nullptr;
    std::unique_ptr<qvMediaInfo> info(new (std::nothrow) qvMediaInfo());
    if (!info) return nullptr;
    const size_t start = static_cast<size_t>(walk.mStart) + kSyncSize;
    if (ParseAC3PacketHeader(aBegin + start, info.get()) == 0) return nullptr;
    WriteTiming(walk, aMediaSize, info.get());
    return info.release();
}

bool AC3Parser::AdjustDLNAInfo(qvMediaInfo* anInfo) {
    if (!anInfo || anInfo->GetCString(kqvInfo_MimeType) != kAC3MimeType) return false;
    anInfo->Set(kqvInfo_ClassName, kqvClassName_AudioItem);
    anInfo->Set(kqvInfo_DLNA, kqvDLNA_ProfilePrefix "AC3");
    return true;
}

qvCString AC3Parser::GetDLNAInfo() {
    return "audio/vnd.dolby.dd-raw:DLNA.ORG_PN=AC3";
}

qvProbeScore AC3Parser::Probe(qvByteCursor aHead, qvuint64 aMediaSize) {
    if (aMediaSize == 0) return kqvProbe_Maybe;
    // The parser walks the first kHeadSize bytes: a head that holds them (or
    // the whole file) gets the walk's answer.
    const qvuint64 need = std::min<qvuint64>(aMediaSize, kHeadSize);
    if (aHead.Size() < need) return kqvProbe_Beyond;
    const uint32 size = static_cast<uint32>(need);
    if (size < kMinHeadSize) return kqvProbe_No;
    Walk walk;
    qvByteCursor walked;
    return aHead.Sub(size, walked) && ChainFrames(walked, aMediaSize, walk) ? kqvProbe_Maybe
                                                                            : kqvProbe_No;
}

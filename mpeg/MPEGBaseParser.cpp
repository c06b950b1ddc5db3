#include "mpeg/MPEGBaseParser.h"

#include <cstring>
#include <new>

#include "frame/qvInfoKeys.h"
#include "frame/qvNumeric.h"
#include "mpeg/qvEltStreamMerge.h"
#include "mpeg/qvMPEGStreamCache.h"
#include "mpeg/qvPESHeader.h"
#include "platform/log/qvLog.h"

namespace {

// A subclass that hands out packets without moving through the file (a
// damaged length read as 0, say) is stopped after this many in a row: more
// than one window can hold, as a packet takes at least 4 bytes.
constexpr uint32 kMaxStalledPackets = 65536;

// The profile whose streams may not be byte-seeked (ARIB, DLNA).
constexpr const char* kProfile_NoByteSeek = "MPEG_TS_JP_T";

}  // namespace

// A window size of 0 becomes 1, since ParseEnd steps back by this amount and would otherwise never
// move.
MPEGBaseParser::MPEGBaseParser(const char* aType, uint32 aEndBufferSize, uint32 aEndMaxBuffer,
                               uint32 aAvgStreamPercent, qvPropertyList* aProperties)
    : qvMediaParser(aType, aProperties, false),
      mEndBufferSize(aEndBufferSize ? aEndBufferSize : 1),
      mEndMaxBuffer(aEndMaxBuffer),
      mAvgStreamPercent(aAvgStreamPercent) {}

MPEGBaseParser::~MPEGBaseParser() {
    DeleteElementaryStreamParsers();
}

qvuint64 MPEGBaseParser::StartBudget(qvuint64 aMediaSize) {
    // Dividing first keeps the product from overflowing for very large sizes. Below 100 bytes the
    // share is 0, so the minimum applies; the maximum is applied last.
    qvuint64 share = aMediaSize / 100 * kMPEGBase_StartBudgetPercent;
    qvuint64 budget = share > kMPEGBase_StartMinBudget ? share : kMPEGBase_StartMinBudget;
    return budget < kMPEGBase_StartMaxBudget ? budget : kMPEGBase_StartMaxBudget;
}

void MPEGBaseParser::Reset() {
    mPayload = qvByteCursor();
    mFirstPCRStamp = mLastPCRStamp = mFirstPTSStamp = mLastPTSStamp = mMaxLastPTSStamp = 0;
    mfFirstPCR = mfLastPCR = mfFirstPTS = mfLastPTS = mfMaxLastPTS = false;
    DeleteElementaryStreamParsers();
}

qvMediaInfo* MPEGBaseParser::Parse(qvMediaParserStream& aStream) {
    const qvCString type = GetType();
    QV_LOG_DEBUG("MPEGParser(%s): starting...\n", type.CStr());
    qvMPEGStreamCache cache(aStream, mEndBufferSize, StartPhaseMinimum());
    Reset();
    qvMediaInfo* info = new (std::nothrow) qvMediaInfo();
    if (!info) return nullptr;
    if (!ParseStart(cache, info) || !ParseEltStreams(cache, info)) {
        QV_LOG_DEBUG("MPEGParser(%s): Failed\n", type.CStr());
        delete info;
        return nullptr;
    }
    ParseEnd(cache, info);
    FinishParsing(info);
    if (info->mPath.IsEmpty()) info->mPath = aStream.GetFullPath();
    (void)AdjustDLNAInfo(info);
    SetClassName(info);
    qvCString profile = info->GetCString(kqvInfo_DLNA).AfterFirst("=");
    if (profile == kProfile_NoByteSeek)
        info->Set(kqvInfo_DLNAHTTPRestrictions,
                  static_cast<int>(kDLNAHTTPRequestRestrictions_NoByteSeek));
    QV_LOG_DEBUG("MPEGParser(%s): Done\n", type.CStr());
    return info;
}

// A server lists items by class: a multiplex with a video stream is a video
// item, one with audio only an audio item. A class the profile rules set stays.
void MPEGBaseParser::SetClassName(qvMediaInfo* aInfo) {
    if (aInfo->Has(kqvInfo_ClassName)) return;
    if (aInfo->GetInt(kqvInfo_HasVideoTrack, 0) > 0)
        aInfo->Set(kqvInfo_ClassName, kqvClassName_VideoItem);
    else if (aInfo->GetInt(kqvInfo_AudioTrackCount, 0) > 0)
        aInfo->Set(kqvInfo_ClassName, kqvClassName_AudioItem);
}

void MPEGBaseParser::OpenParsers() {
    for (Stream& stream : mStreams) stream.mParser->Open();
}

// Counted from the parsers themselves, so that a stream the subclass adds
// while packets are fed (a program stream's) is counted like the others.
uint32 MPEGBaseParser::CompletedCount() const {
    uint32 completed = 0;
    for (const Stream& stream : mStreams) {
        // Any status other than Parsing counts, so a parser that gave up does not hold up the
        // loop.
        if (stream.mParser->GetParserStatus() != qvElementaryStreamParser::kStatus_Parsing)
            ++completed;
    }
    return completed;
}

bool MPEGBaseParser::InBudget(const qvMPEGStreamCache& aCache, qvuint64 aFirst,
                              qvuint64 aBudget) const {
    qvuint64 at = aCache.Tell();
    // A position before the start counts as within budget; without that test the unsigned
    // difference would wrap to a huge value.
    return at < aFirst || at - aFirst <= aBudget;
}

bool MPEGBaseParser::FeedPacket(qvMPEGStreamCache& aCache, uint32 aOffset) {
    const uint32 size = static_cast<uint32>(mPayload.Size());
    if (!PESHasPayload(aOffset) || aOffset >= size) return false;
    for (Stream& stream : mStreams) {
        if (!PESIsRelated(stream.mInfo.get())) continue;
        qvElementaryStreamParser& parser = *stream.mParser;
        if (parser.GetParserStatus() != qvElementaryStreamParser::kStatus_Parsing) return false;
        if (!PESIsUsable(stream.mInfo.get())) return false;
        bool lost = PESHasLostPacket(stream.mInfo.get());
        int status = parser.AddPacket(mPayload.Data() + aOffset, size - aOffset, lost);
        if (status == qvElementaryStreamParser::kStatus_Parsing) return true;
        QV_LOG_DEBUG("MPEGBaseParser: Substream parsing of %s completed at offset %llu / %llu. \n",
                     parser.GetName(), static_cast<unsigned long long>(aCache.Tell()),
                     static_cast<unsigned long long>(aCache.GetMediaSize()));
        QV_LOG_DEBUG("MPEGBaseParser: Substream Completed Count %u / %u\n", CompletedCount(),
                     StreamCount());
        return true;
    }
    return false;
}

bool MPEGBaseParser::ParseEltStreams(qvMPEGStreamCache& aCache, qvMediaInfo* aInfo) {
    OpenParsers();
    QV_LOG_DEBUG("MPEGBaseParser: Start Substream parsing of %u streams\n", StreamCount());
    const qvuint64 first = aCache.Tell();
    const qvuint64 budget = StartPhaseBudget(aCache.GetMediaSize());
    qvuint64 last = first;
    qvuint64 fed = first;
    uint32 stalled = 0;
    while (InBudget(aCache, first, budget) && stalled < kMaxStalledPackets) {
        if (StreamCount() <= CompletedCount() && EnoughParsed(aCache)) break;
        if (aCache.Tell() > fed && aCache.Tell() - fed > kMPEGBase_IdleBudget) break;
        uint32 offset = 0;
        if (!GetPacketStreamPayloadStart(aCache, offset, false)) break;
        stalled = aCache.Tell() == last ? stalled + 1 : 0;
        last = aCache.Tell();
        if (FeedPacket(aCache, offset)) fed = aCache.Tell();
    }
    bool success = CompletedCount() != 0;
    // The duration needs a first stamp: read on to one, within the budget.
    while (success && !mfFirstPCR && !mfFirstPTS && InBudget(aCache, first, budget) &&
           stalled < kMaxStalledPackets) {
        uint32 offset = 0;
        if (!GetPacketStreamPayloadStart(aCache, offset, false)) break;
        stalled = aCache.Tell() == last ? stalled + 1 : 0;
        last = aCache.Tell();
    }
    MergeRecords(aInfo, success);
    return success;
}

void MPEGBaseParser::MergeRecords(qvMediaInfo* aInfo, bool afMerge) {
    qvEltStreamMerger merger(*aInfo);
    for (Stream& stream : mStreams) {
        // Close hands over a record owned here, and it may be null.
        std::unique_ptr<qvMediaInfo> record(stream.mParser->Close());
        if (record && afMerge) merger.Add(*record);
    }
}

void MPEGBaseParser::ParseEnd(qvMPEGStreamCache& aCache, qvMediaInfo* aInfo) {
    const qvuint64 size = aCache.GetMediaSize();
    if (size == 0 || size == kqvuint64_Max) return;
    // Files shorter than the reach of the scan are scanned whole from the end.
    const qvuint64 limit = size > mEndMaxBuffer ? size - mEndMaxBuffer : 0;
    qvuint64 pos = size;
    aCache.Lock();
    while (pos > limit) {
        qvuint64 end = pos;
        pos = pos > mEndBufferSize ? pos - mEndBufferSize : 0;
        if (!aCache.FillBefore(end)) break;
        if (PrepareEndParsing(aCache)) {
            FindEndTimestamp(aCache);
        } else {
            QV_LOG_WARNING(
                "MPEGBaseParser: : PrepareEndParsing failed, skip this stream section (%u KB)\n",
                mEndBufferSize / 1024);
        }
        if (mfLastPCR || mfLastPTS) break;
    }
    aCache.Unlock();
    uint32 ticks = 0;
    if (!ElapsedTicks(ticks)) return;
    SetDurationMs(aInfo, ticks);
    const uint32 duration = ticks / kMPEGBase_StampRate;
    if (duration == 0) return;
    aInfo->Set(kqvInfo_Duration, duration);
    qvuint64 overall = qvSatMul64(size, 8) / duration;
    aInfo->Set(kqvInfo_EstimatedBitRate, qvSatMulDiv32(overall, mAvgStreamPercent, 100));
}

// Differences are taken modulo 2^32, so a clock that wrapped between the
// first and the last stamp still gives the time between them. A last stamp
// behind the first by more than kMPEGBase_MaxBackwardStep is no wrap but a
// discontinuity (a clock reset where two recordings were joined, or a
// broadcaster's clock step): the head and the tail are all these phases read,
// so the runs between the discontinuities are not measured, and no duration
// is given rather than the 26-hour span a wrap would make of it. A smaller
// step back (the stamps of reordered pictures in a clip shorter than its
// reordering) gives none either, without the warning.
bool MPEGBaseParser::ElapsedTicks(uint32& aTicks) const {
    aTicks = 0;
    uint32 first = 0, last = 0;
    if (mfLastPCR && mfFirstPCR) {
        first = mFirstPCRStamp, last = mLastPCRStamp;
    } else if (mfLastPTS && mfFirstPTS) {
        first = mFirstPTSStamp, last = mLastPTSStamp;
    } else if (mfLastPTS && mfFirstPCR) {
        first = mFirstPCRStamp, last = mLastPTSStamp;
    } else if (mfLastPCR && mfFirstPTS) {
        first = mFirstPTSStamp, last = mLastPCRStamp;
    } else {
        return false;
    }
    const uint32 forward = last - first;
    if (forward >= kMPEGBase_HalfClock) {
        const uint32 back = first - last;
        if (back > kMPEGBase_MaxBackwardStep) {
            QV_LOG_WARNING("MPEGBaseParser: clock steps back %u s: a discontinuity, no duration\n",
                           back / kMPEGBase_StampRate);
        }
        return false;
    }
    aTicks = forward;
    return true;
}

// "dm": the clock span plus one frame (the span runs from the first frame's
// start to the last frame's start), to the nearest millisecond. The latest
// presentation stamp of the tail section is taken when it lies beyond the
// clock references, so that the stream that lasts longest decides.
void MPEGBaseParser::SetDurationMs(qvMediaInfo* aInfo, uint32 aTicks) const {
    qvuint64 ticks = aTicks;
    if (mfMaxLastPTS && mfFirstPTS) {
        const uint32 span = mMaxLastPTSStamp - mFirstPTSStamp;
        if (span < kMPEGBase_HalfClock && span > ticks) ticks = span;
    }
    qvuint64 ms = (ticks * 1000 + kMPEGBase_StampRate / 2) / kMPEGBase_StampRate;
    const float rate = aInfo->GetFloat(kqvInfo_VideoFrameRate, 0);
    if (rate > 0 && rate < 1000) ms += static_cast<qvuint64>(1000 / rate + 0.5f);
    if (ms == 0) return;
    aInfo->Set(kqvInfo_DurationMs, static_cast<uint32>(ms > 0xFFFFFFFFu ? 0xFFFFFFFFu : ms));
}

void MPEGBaseParser::FindEndTimestamp(qvMPEGStreamCache& aCache) {
    uint32 count = 0;
    qvuint64 last = aCache.Tell();
    uint32 stalled = 0;
    uint32 offset = 0;
    // Passing true sends stamps to the last-stamp fields, where later ones overwrite earlier ones.
    // The count is only logged.
    while (stalled < kMaxStalledPackets && GetPacketStreamPayloadStart(aCache, offset, true)) {
        ++count;
        stalled = aCache.Tell() == last ? stalled + 1 : 0;
        last = aCache.Tell();
    }
    QV_LOG_DEBUG("MPEGBaseParser: FindEndTimestamp %u packet read\n", count);
}

uint32 MPEGBaseParser::ParsePESHeader(const qvByteCursor& aBytes, bool afAtEnd,
                                      qvPESHeader& aHeader) {
    uint32 pts = 0;
    bool hasPTS = false;
    uint32 length = qvPES_ParseHeader(aBytes.Here(), static_cast<uint32>(aBytes.Remaining()),
                                      aHeader, pts, &hasPTS);
    if (!hasPTS) return length;
    if (afAtEnd) {
        mLastPTSStamp = pts;
        mfLastPTS = true;
        // The latest of the section, by its distance from the first stamp.
        if (!mfMaxLastPTS || pts - mFirstPTSStamp > mMaxLastPTSStamp - mFirstPTSStamp) {
            if (pts - mFirstPTSStamp < kMPEGBase_HalfClock) {
                mMaxLastPTSStamp = pts;
                mfMaxLastPTS = true;
            }
        }
    } else if (!mfFirstPTS) {
        mFirstPTSStamp = pts;
        mfFirstPTS = true;
    }
    return length;
}

void MPEGBaseParser::NoteClockReference(uint32 aStamp, bool afAtEnd) {
    if (afAtEnd) {
        mLastPCRStamp = aStamp;
        mfLastPCR = true;
    } else if (!mfFirstPCR) {
        mFirstPCRStamp = aStamp;
        mfFirstPCR = true;
    }
}

bool MPEGBaseParser::AddEltStream(std::unique_ptr<qvElementaryStreamInfo> aInfo,
                                  qvElementaryStreamParser* aParser, bool afOpen) {
    // Ownership is taken before the checks, so a refused parser is deleted here and the caller
    // must not use it again.
    std::unique_ptr<qvElementaryStreamParser> parser(aParser);
    if (!aInfo || !parser) return false;
    // For streams added once OpenParsers has already run, which would otherwise stay unopened.
    if (afOpen) parser->Open();
    mStreams.push_back(Stream{std::move(aInfo), std::move(parser)});
    return true;
}

// Takes ownership in every case. The old parser is destroyed and the stream info kept; the new one
// is not opened here, so a replacement made after OpenParsers must be opened by the caller.
void MPEGBaseParser::ReplaceEltStreamParser(uint32 aIndex, qvElementaryStreamParser* aParser) {
    if (aIndex >= mStreams.size() || !aParser) {
        delete aParser;
        return;
    }
    mStreams[aIndex].mParser.reset(aParser);
}

// The pointer stays owned by the stream and is dangling after a replacement or Reset.
qvElementaryStreamParser* MPEGBaseParser::EltStreamParser(uint32 aIndex) const {
    return aIndex < mStreams.size() ? mStreams[aIndex].mParser.get() : nullptr;
}

qvElementaryStreamInfo* MPEGBaseParser::EltStreamInfo(uint32 aIndex) const {
    return aIndex < mStreams.size() ? mStreams[aIndex].mInfo.get() : nullptr;
}

void MPEGBaseParser::DeleteElementaryStreamParsers() {
    // Parsers first: they point at their stream info.
    for (Stream& stream : mStreams) stream.mParser.reset();
    mStreams.clear();
}

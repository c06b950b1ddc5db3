// Drives every registered parser over arbitrary bytes. Shared by the libFuzzer
// targets and by the test that replays stored regression inputs, so a crash
// found by the fuzzer is replayed in the suite exactly as it was found.
//
// Parsers join through the registry tables alone: a parser registered in
// registry/qvParserRegistry.cpp (or, for an elementary-stream
// parser, in mpeg/qvEltStreamTypes.cpp) is fuzzed without any change here.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "frame/qvInfoKeys.h"
#include "mpeg/qvEltStreamTypes.h"
#include "platform/framework/qvElementaryStreamParser.h"
#include "platform/framework/qvMediaParserManager.h"
#include "platform/log/qvLog.h"
#include "platform/streams/qvMemoryMediaStream.h"
#include "registry/qvParserRegistry.h"

namespace qvFuzz {

// Formats every record and drops it: a bad format argument in a log line is
// found like any other fault, without flooding the fuzzer's output.
inline void DiscardLog(int, int, const char*, int, const char*, void*) {}
inline void QuietLogging() {
    qvLog_SetSink(&DiscardLog, nullptr);
    qvLog_SetLevel(kqvLogLevel_Debug + 1);
}

// Small generator for packet cuts and request scripts; the fuzzer controls its
// seed, so a finding replays exactly.
class Random {
  public:
    explicit Random(uint32 aSeed) : mState(aSeed * 2654435761u + 0x9E3779B9u) {}
    uint32 Next() {
        mState ^= mState << 13;
        mState ^= mState >> 17;
        mState ^= mState << 5;
        return mState;
    }
    uint32 Below(uint32 aLimit) { return aLimit ? Next() % aLimit : 0; }

  private:
    uint32 mState;
};

// Reads every value back so that a record holding a dangling or unterminated
// string is caught where it was written.
inline size_t TouchRecord(const qvMediaInfo& aInfo) {
    size_t sum = 0;
    for (const qvMediaInfo::Entry& entry : aInfo.GetEntries()) {
        sum += std::strlen(entry.mKey) + entry.mUInt32 + static_cast<size_t>(entry.mUInt64);
        sum += std::strlen(entry.mString.CStr());
    }
    sum += std::strlen(aInfo.mPath.CStr()) + std::strlen(aInfo.mPictureMimeType.CStr());
    std::unique_ptr<qvMediaInfo> copy(aInfo.Duplicate());
    if (copy) sum += copy->GetEntries().size();
    return sum;
}

// A memory stream whose last quarter cannot be read, as a file on a network
// share whose connection drops: every read touching it fails.
class FailingTailStream : public qvMemoryMediaStream {
  public:
    FailingTailStream(const uint8* aData, size_t aSize, bool afReportSize)
        : qvMemoryMediaStream(aData, aSize, afReportSize, "fuzz.bin"),
          mFailFrom(static_cast<qvuint64>(aSize) - aSize / 4) {}

  protected:
    bool ReadAt(qvuint64 aOffset, uint32 aCount, void* aBuffer, uint32* aRead) override {
        if (aOffset >= mFailFrom || aCount > mFailFrom - aOffset) {
            *aRead = 0;
            return false;
        }
        return qvMemoryMediaStream::ReadAt(aOffset, aCount, aBuffer, aRead);
    }

  private:
    qvuint64 mFailFrom;
};

struct PropertySet {
    uint32 mSpecsLevel;
    bool mfWavAsPCM;     // also "WMDRMN": the switches that widen what a parser reports
    bool mfReportSize;   // false: the stream answers 0 for its size
    bool mfFullVBRScan;  // MIME-type settings asking for a full scan of VBR files
    bool mfFailingTail;  // reads of the last quarter fail
};

// Levels 0 and 2 select different profile sets; 7 is out of range and must be
// treated as the highest level.
constexpr PropertySet kPropertySets[] = {
    {0, false, true, false, false},
    {2, true, true, true, true},
    {7, true, false, false, false},
};

inline void RunParser(const qvParserEntry& aEntry, const PropertySet& aSet, const uint8* aData,
                      size_t aSize) {
    qvPropertyList properties;
    properties.SetUInt32(kProperty_Parser_SpecsLevel, aSet.mSpecsLevel);
    if (aSet.mfWavAsPCM) {
        properties.SetUInt32("HandleWavAsPCM", 1);
        properties.SetUInt32("WMDRMN", 1);
    }
    qvMediaParserManager manager;
    if (aSet.mfFullVBRScan) {
        qvMimeTypesDotIniParser settings;
        settings.SetParseFullFileIfVBR(true);
        manager.SetMimeTypes(settings);
    }
    std::unique_ptr<qvMediaParser> parser(aEntry.mCreate(&properties));
    if (!parser) return;
    parser->SetParserManager(&manager);
    std::unique_ptr<qvMemoryMediaStream> stream(
        aSet.mfFailingTail ? new FailingTailStream(aData, aSize, aSet.mfReportSize)
                           : new qvMemoryMediaStream(aData, aSize, aSet.mfReportSize, "fuzz.bin"));
    std::unique_ptr<qvMediaInfo> info(parser->Parse(*stream));
    volatile size_t sink = parser->GetDLNAInfo().Length();
    if (info) {
        parser->AdjustDLNAInfo(info.get());
        sink = sink + TouchRecord(*info);
    }
    (void)sink;
}

// Every file parser, with every property set, over the same bytes.
inline void ParseAll(const uint8* aData, size_t aSize) {
    size_t count = 0;
    const qvParserEntry* entries = qvParserRegistry_Entries(&count);
    for (size_t i = 0; i < count; ++i) {
        for (const PropertySet& set : kPropertySets) RunParser(entries[i], set, aData, aSize);
    }
}

// One file parser and one property set, chosen by the first byte; the rest
// is the file. Each input then costs one parse instead of one per parser, and
// the fuzzer can steer the choice like any other byte.
inline void ParseOne(const uint8* aData, size_t aSize) {
    if (aSize == 0) return;
    size_t count = 0;
    const qvParserEntry* entries = qvParserRegistry_Entries(&count);
    constexpr size_t kSets = sizeof kPropertySets / sizeof kPropertySets[0];
    if (count == 0) return;
    size_t choice = aData[0] % (count * kSets);
    RunParser(entries[choice / kSets], kPropertySets[choice % kSets], aData + 1, aSize - 1);
}

// Cuts a payload into packets as a multiplex would: mostly transport-stream
// sized pieces, some tiny, some large, and now and then a few bytes dropped,
// the packet after them marked as following a lost packet.
class PacketCutter {
  public:
    PacketCutter(const uint8* aData, size_t aSize, uint32 aSeed)
        : mData(aData), mSize(aSize), mRandom(aSeed) {}

    bool AtEnd() const { return mPos >= mSize; }
    // The next packet as its own exactly sized buffer, so that a read past its
    // end is caught by the address sanitizer; aStart gets its payload offset.
    std::vector<uint8> Next(bool& afLost, size_t& aStart) {
        static constexpr uint32 kSizes[] = {1, 2, 7, 184, 184, 184, 176, 2048, 4096, 65536};
        afLost = mPos != 0 && mRandom.Below(16) == 0;
        if (afLost) {
            size_t dropped = 1 + mRandom.Below(184);
            mPos += dropped < mSize - mPos ? dropped : 0;
        }
        uint32 size = kSizes[mRandom.Below(sizeof kSizes / sizeof kSizes[0])];
        if (mRandom.Below(4) == 0) size = 1 + mRandom.Below(size);
        size_t left = mSize - mPos;
        if (size > left) size = static_cast<uint32>(left);
        aStart = mPos;
        std::vector<uint8> packet(mData + mPos, mData + mPos + size);
        mPos += size;
        return packet;
    }

  private:
    const uint8* mData;
    size_t mSize;
    size_t mPos = 0;
    Random mRandom;
};

// The last four bytes, when there are more than four, seed the packet cuts;
// the rest is payload.
inline uint32 SplitSeed(const uint8* aData, size_t& aSize) {
    if (aSize <= 4) return 0;
    aSize -= 4;
    return static_cast<uint32>(aData[aSize]) | static_cast<uint32>(aData[aSize + 1]) << 8 |
           static_cast<uint32>(aData[aSize + 2]) << 16 |
           static_cast<uint32>(aData[aSize + 3]) << 24;
}

// Feeds the payload to one parser until it stops asking, then closes it.
inline void Feed(qvElementaryStreamParser& aParser, const uint8* aData, size_t aSize,
                 uint32 aSeed) {
    PacketCutter cutter(aData, aSize, aSeed);
    int status = aParser.Open();
    while (status == qvElementaryStreamParser::kStatus_Parsing && !cutter.AtEnd()) {
        bool lost = false;
        size_t start = 0;
        std::vector<uint8> packet = cutter.Next(lost, start);
        status = aParser.AddPacket(packet.data(), static_cast<uint32>(packet.size()), lost);
    }
    if (status == qvElementaryStreamParser::kStatus_Parsing) aParser.InterruptParsing();
}

inline void FeedEltStreams(const uint8* aData, size_t aSize) {
    uint32 seed = SplitSeed(aData, aSize);
    size_t count = 0;
    const qvEltStreamParserEntry* entries = qvEltStreamRegistry_Entries(&count);
    for (size_t i = 0; i < count; ++i) {
        qvElementaryStreamInfo streamInfo("fuzz", 0xE0);
        qvMediaInfo* record = new qvMediaInfo();
        std::unique_ptr<qvElementaryStreamParser> parser(entries[i].mCreate(&streamInfo, record));
        if (!parser) {
            delete record;
            continue;
        }
        Feed(*parser, aData, aSize, seed);
        std::unique_ptr<qvMediaInfo> result(parser->Close());
        if (result) TouchRecord(*result);
    }
}

// A parser whose requests come from a script and which checks every delivery
// against the bytes that were fed, so the request machinery of the base class
// is exercised with sizes and cuts no real parser would choose.
class ScriptedEltStreamParser : public qvElementaryStreamParser {
  public:
    ScriptedEltStreamParser(uint32 aBufferSize, const uint8* aPayload, size_t aPayloadSize,
                            uint32 aSeed, qvElementaryStreamInfo* aInfo)
        : qvElementaryStreamParser("Scripted", aBufferSize, aInfo, new qvMediaInfo()),
          mPayload(aPayload),
          mPayloadSize(aPayloadSize),
          mScript(aSeed) {}

    // Where the packet about to be passed with the lost-packet flag starts.
    void SetResyncPosition(size_t aPos) { mResync = aPos; }
    bool Consistent() const { return mfConsistent; }
    bool OversizedRequestPending() const { return mfOversized; }

    int StartParsing(bool afFromError) override {
        if (afFromError) mPos = mResync;
        mDeliveredStart = mPos;
        mDeliveredSize = 0;
        return NextRequest();
    }

    int ContinueParsing(const uint8* aData, uint32 aSize) override {
        if (mPending == kSkip) {
            mfConsistent &= aSize == mPendingCount;
            mPos += aSize;
            mDeliveredSize = 0;
        } else {
            uint32 kept = mPending == kAppend ? mDeliveredSize : 0;
            mfConsistent &= aData != nullptr && aSize == kept + mPendingCount;
            if (!mfConsistent) return kStatus_Failed;
            if (!Matches(aData, mDeliveredStart, kept) ||
                !Matches(aData + kept, mPos, mPendingCount))
                mfConsistent = false;
            if (kept == 0) mDeliveredStart = mPos;
            mPos += mPendingCount;
            mDeliveredSize = aSize;
        }
        return mfConsistent ? NextRequest() : kStatus_Failed;
    }

  private:
    enum Kind { kRead, kSkip, kAppend };

    bool Matches(const uint8* aData, size_t aAt, uint32 aCount) const {
        return aAt <= mPayloadSize && aCount <= mPayloadSize - aAt &&
               std::memcmp(aData, mPayload + aAt, aCount) == 0;
    }

    int NextRequest() {
        if (++mSteps > 256 || mScript.Below(32) == 0) return kStatus_Finished;
        mPending = static_cast<Kind>(mScript.Below(3));
        uint32 limit = GetBufferSize() + 2;  // a little past the buffer now and then
        mPendingCount = mScript.Below(4) == 0 ? mScript.Below(limit) : mScript.Below(16);
        uint32 kept = mPending == kAppend ? mDeliveredSize : 0;
        mfOversized = mPending != kSkip && mPendingCount > GetBufferSize() - kept;
        RequestReadOrSkip(mPendingCount, mPending == kSkip, mPending == kAppend);
        return kStatus_Parsing;
    }

    const uint8* mPayload;
    size_t mPayloadSize;
    Random mScript;
    size_t mPos = 0;
    size_t mResync = 0;
    size_t mDeliveredStart = 0;
    uint32 mDeliveredSize = 0;
    Kind mPending = kRead;
    uint32 mPendingCount = 0;
    uint32 mSteps = 0;
    bool mfConsistent = true;
    bool mfOversized = false;
};

// True when every delivery matched the bytes fed and every request larger
// than the buffer failed the parser.
inline bool CheckRequestProtocol(const uint8* aData, size_t aSize, uint32 aSeed) {
    Random random(aSeed);
    uint32 bufferSize = 1 + random.Below(300);
    qvElementaryStreamInfo streamInfo("fuzz", 0xC0);
    ScriptedEltStreamParser parser(bufferSize, aData, aSize, random.Next(), &streamInfo);
    PacketCutter cutter(aData, aSize, random.Next());
    int status = parser.Open();
    while (status == qvElementaryStreamParser::kStatus_Parsing && !cutter.AtEnd()) {
        bool lost = false;
        size_t start = 0;
        std::vector<uint8> packet = cutter.Next(lost, start);
        parser.SetResyncPosition(start);
        status = parser.AddPacket(packet.data(), static_cast<uint32>(packet.size()), lost);
    }
    bool ok = parser.Consistent();
    if (parser.OversizedRequestPending() && status != qvElementaryStreamParser::kStatus_Failed)
        ok = false;
    std::unique_ptr<qvMediaInfo> record(parser.Close());
    return ok && record != nullptr;
}

}  // namespace qvFuzz

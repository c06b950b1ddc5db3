/*
 * Walks a DTS elementary stream as a state machine: each step requests the bytes it needs, and the
 * next ContinueParsing call hands them to the method for the current state. FindFrame reads a sync
 * word and picks the core or the extension path; both end in SkipFramePayload, which asks for the
 * next sync word. The walk finishes when a kind of frame turns up a second time, as its first
 * header has then been used. StartParsing must run first, because the initial state is DTS_DONE.
 */
#include "audio/dts/DTSEltStreamParser.h"

#include "audio/dts/DTSHeader.h"
#include "platform/log/qvLog.h"
#include "platform/util/qvBitString.h"

namespace {

constexpr uint32 kBufferSize = 16384;
// An unknown component word: the walk moves on by this many bytes.
constexpr uint32 kUnknownComponentStep = 5;

// Gets the bytes after a component's sync word and returns how far to advance; a result above
// aSize marks a broken component or one running past the data.
typedef uint32 (*qvDTSComponentParser)(const uint8* aHeader, uint32 aSize, qvMediaInfo* anInfo);

struct qvDTSComponent {
    uint32 mSyncWord;
    qvDTSComponentParser mParse;
};

constexpr qvDTSComponent sComponents[] = {
    {kDTSSyncWordExtXLL, ParseDTSExtXLL},   {kDTSSyncWordExtLBR, ParseDTSExtLBR},
    {kDTSSyncWordExtX96, ParseDTSExtX96},   {kDTSSyncWordEltStreamCore, ParseDTSExtSSCore},
    {kDTSSyncWordExtXCh, ParseDTSExtXCh},   {kDTSSyncWordExtXBR, ParseDTSExtXBR},
    {kDTSSyncWordExtXXCh, ParseDTSExtXXCh},
};

qvDTSComponentParser FindComponent(uint32 aSyncWord) {
    for (const qvDTSComponent& component : sComponents) {
        if (component.mSyncWord == aSyncWord) return component.mParse;
    }
    return nullptr;
}

}  // namespace

DTSEltStreamParser::DTSEltStreamParser(qvElementaryStreamInfo* anInfo, qvMediaInfo* aMediaInfo)
    : qvElementaryStreamParser("DTS", kBufferSize, anInfo, aMediaInfo) {}

int DTSEltStreamParser::StartParsing(bool afFromError) {
    (void)afFromError;
    mDTSStatus = DTS_FIND_FRAME;
    mDTSHeader = 0;
    mCoreFound = mExtensionFound = false;
    mAssetCount = 0;
    mSkipLeft = 0;
    RequestRead(kDTSSyncWordSize);
    return kStatus_Parsing;
}

int DTSEltStreamParser::ContinueParsing(const uint8* aData, uint32 aSize) {
    switch (mDTSStatus) {
        case DTS_FIND_FRAME:
            FindFrame(aData, aSize);
            break;
        case DTS_PARSE_CORE_FRAME:
            ParseCoreFrame(aData, aSize);
            break;
        case DTS_PARSE_EXTENSION_FRAME:
            ParseExtendedFrame(aData, aSize);
            break;
        case DTS_PARSE_EXTENSION_ASSET:
            ParseExtendedAssets(aData, aSize);
            break;
        case DTS_SKIP_FRAME_PAYLOAD:
            SkipFramePayload();
            break;
        // Both are final states, so a call made in one of them breaks the order of calls and fails
        // the stream.
        case DTS_DONE:
        case DTS_FAILED:
            qvLog_Assert("Wrong DTS Sub Stream parser state", __FILE__, __LINE__);
            mDTSStatus = DTS_FAILED;
            break;
    }
    if (mDTSStatus == DTS_DONE) return kStatus_Finished;
    if (mDTSStatus == DTS_FAILED) return kStatus_Failed;
    return kStatus_Parsing;
}

void DTSEltStreamParser::FindFrame(const uint8* aData, uint32 aSize) {
    QV_ASSERT(aSize == kDTSSyncWordSize);
    if (!aData || aSize != kDTSSyncWordSize) {
        mDTSStatus = DTS_FAILED;
        return;
    }
    mDTSHeader = qvBitString::LoadBE32(aData);
    // Frames follow each other exactly: there is no byte-wise resynchronisation.
    if (mDTSHeader == kDTSSyncWordEltStream) {
        // A second substream ends the walk. In the sequence core, extension, core it is the third
        // sync word that finishes it, through the core branch below.
        if (mExtensionFound) {
            mDTSStatus = DTS_DONE;
            return;
        }
        mExtensionFound = true;
        mDTSStatus = DTS_PARSE_EXTENSION_FRAME;
        RequestRead(kDTSExtendedFrameHeaderMinSize);
    } else if (mDTSHeader == kDTSSyncWordCoreStream) {
        if (mCoreFound) {
            mDTSStatus = DTS_DONE;
            return;
        }
        mCoreFound = true;
        mDTSStatus = DTS_PARSE_CORE_FRAME;
        RequestRead(kDTSCoreFrameHeaderSize);
    } else {
        mDTSStatus = DTS_FAILED;
    }
}

void DTSEltStreamParser::ParseCoreFrame(const uint8* aData, uint32 aSize) {
    QV_ASSERT(aSize == kDTSCoreFrameHeaderSize);
    if (!aData || aSize != kDTSCoreFrameHeaderSize) {
        mDTSStatus = DTS_FAILED;
        return;
    }
    uint32 payload = ParseDTSCorePacketHeader(aData, GetMediaInfo());
    if (payload == 0) {
        // An invalid core header clears both found flags, so frames seen before it no longer count
        // towards finishing.
        StartParsing(true);
        return;
    }
    Skip(payload);
}

void DTSEltStreamParser::Skip(uint32 aCount) {
    // The state is set before the request, so that the call following the skip lands in
    // SkipFramePayload.
    mDTSStatus = DTS_SKIP_FRAME_PAYLOAD;
    RequestSkip(aCount);
}

void DTSEltStreamParser::ParseExtendedFrame(const uint8* aData, uint32 aSize) {
    uint32 additional = 0;
    uint32 rest =
        ParseDTSExtendedPacketHeader(aData, aSize, GetMediaInfo(), additional, mAssetCount);
    if (rest == kDTSExtendedFrameBroken) {
        mDTSStatus = DTS_FAILED;
        return;
    }
    if (additional) {
        // The next call sees the whole header.
        RequestAppend(additional);
        return;
    }
    if (rest == 0) {
        // The header filled the whole substream, so the next sync word follows at once and there
        // is nothing to skip.
        SkipFramePayload();
        return;
    }
    if (mAssetCount == 0) {
        Skip(rest);
        return;
    }
    // At most a buffer of the substream; the rest is skipped after the walk.
    uint32 read = rest < GetBufferSize() ? rest : GetBufferSize();
    // With a 16384-byte buffer, a rest of 20000 bytes reads 16384 and leaves 3616 to skip.
    mSkipLeft = rest - read;
    mDTSStatus = DTS_PARSE_EXTENSION_ASSET;
    RequestRead(read);
}

// Looks at one component per counted asset, starting each where the last one's advance ended. A
// component that claims all remaining data puts position at aSize and ends the loop even when
// assets are still counted. The position has 64 bits so that adding an advance cannot wrap it.
void DTSEltStreamParser::ParseExtendedAssets(const uint8* aData, uint32 aSize) {
    qvuint64 position = 0;
    while (aData && mAssetCount != 0 && position < aSize && mDTSStatus != DTS_FAILED) {
        uint32 left = aSize - static_cast<uint32>(position);
        // An asset is still due, but too few bytes are left for its sync word.
        if (left < kDTSSyncWordSize) {
            mDTSStatus = DTS_FAILED;
            break;
        }
        uint32 word = qvBitString::LoadBE32(aData + position);
        qvDTSComponentParser parse = FindComponent(word);
        if (parse) {
            position += kDTSSyncWordSize;
            position += parse(aData + position, left - kDTSSyncWordSize, GetMediaInfo());
        } else {
            position += kUnknownComponentStep;
        }
        --mAssetCount;
        if (position > aSize) {
            // Past the bytes read but inside the substream: the rest is skipped.
            if (mSkipLeft == 0) mDTSStatus = DTS_FAILED;
            break;
        }
    }
    if (mDTSStatus == DTS_FAILED) return;
    if (mSkipLeft) {
        uint32 skip = mSkipLeft;
        // Cleared before the skip, so that the count is not applied again to a later substream.
        mSkipLeft = 0;
        Skip(skip);
        return;
    }
    SkipFramePayload();
}

void DTSEltStreamParser::SkipFramePayload() {
    mDTSStatus = DTS_FIND_FRAME;
    RequestRead(kDTSSyncWordSize);
}

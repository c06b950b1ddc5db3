#include "audio/mpega/MP3Parser.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "audio/apev2/qvApeTag.h"
#include "audio/id3/ID3TagReader.h"
#include "audio/id3/qvID3Record.h"
#include "audio/mpega/MPEGAudioHeader.h"
#include "frame/qvBlockCache.h"
#include "frame/qvInfoKeys.h"
#include "frame/qvNumeric.h"
#include "platform/framework/qvMediaParserManager.h"
#include "platform/log/qvLog.h"

namespace {

constexpr uint32 kSearchWindow = 2048;
// Windows overlap by the two bytes after a candidate's first one.
constexpr uint32 kSearchStep = kSearchWindow - 2;
constexpr qvuint64 kMaxSearchLength = 0x28000;
constexpr qvuint64 kMaxStartDistance = 0x80000;
constexpr uint32 kMaxRetries = 0x200;
constexpr uint32 kCBRFrames = 16;
constexpr uint32 kVBRFrames = 256;

bool HasSync(const uint8* aHeader) {
    return qvMPEGAudio_HasSync(qvMPEGAudio_Word(aHeader));
}

// What the search takes for a frame start: the sync, a bit-rate index other
// than 15 and a sampling index other than 3.
bool IsCandidate(const uint8* aBytes) {
    return aBytes[0] == 0xFF && (aBytes[1] & 0xE0) == 0xE0 && (aBytes[2] & 0xF0) != 0xF0 &&
           (aBytes[2] & 0x0C) != 0x0C;
}

// Bytes read ahead by the frame walk in one call: from the first frames on it
// takes 16, 256 or every frame of the file, and on a network stream each
// read is a round trip that costs far more than the bytes.
constexpr uint32 kReadAheadSize = 8192;

// A Xing or VBRI tag in the first frame of a variable-rate stream gives its
// frames and bytes, so the bytes the walk's frames take are known before it
// starts: they are read in one block of up to this size rather than
// kReadAheadSize at a time. (An Info tag marks a constant rate, whose walk
// ends after a few frames.)
constexpr uint32 kMaxTaggedWalkBlock = 256 * 1024;
constexpr uint32 kXingFramesFlag = 0x1;
constexpr uint32 kXingBytesFlag = 0x2;
// From a VBRI tag's start: version, delay and quality (2 bytes each), then
// the stream's bytes and frames (4 each).
constexpr uint32 kVBRIBytesAt = 10;

// The block the walk of the frame at aPos needs when that frame carries a
// Xing or VBRI tag with the stream's frames and bytes; 0 when it does not.
uint32 TaggedWalkBlock(qvBlockCache& aBlock, qvuint64 aPos, const uint8* aHeader, uint32 aFrames) {
    const qvMPEGAudioHeader header = qvMPEGAudio_Decode(qvMPEGAudio_Word(aHeader));
    if (!HasSync(aHeader) || !qvMPEGAudio_IsComplete(header)) return 0;
    uint32 frames = 0, bytes = 0;
    qvByteCursor tag;
    uint32 flags = 0;
    if (aBlock.Fetch(aPos + qvMPEGAudio_XingOffset(header), 16, tag) && tag.Peek("Xing", 4) &&
        tag.Skip(4) && tag.BE32(flags) &&
        (flags & (kXingFramesFlag | kXingBytesFlag)) == (kXingFramesFlag | kXingBytesFlag)) {
        if (!tag.BE32(frames) || !tag.BE32(bytes)) return 0;
    } else if (aBlock.Fetch(aPos + kqvMPEGAudio_VBRIOffset, kVBRIBytesAt + 8, tag) &&
               tag.Peek("VBRI", 4)) {
        if (!tag.Skip(kVBRIBytesAt) || !tag.BE32(bytes) || !tag.BE32(frames)) return 0;
    }
    if (frames == 0 || bytes == 0) return 0;
    const qvuint64 span = static_cast<qvuint64>(bytes) / frames * (aFrames + 2);
    return static_cast<uint32>(std::min<qvuint64>(kMaxTaggedWalkBlock, span));
}

// Hands the bytes aFrom holds from aPos on to aTo, so that they are not read
// again.
void AdoptHeld(qvBlockCache& aFrom, qvuint64 aPos, qvBlockCache& aTo) {
    uint32 low = 0, high = aFrom.BlockSize();
    while (low < high) {
        const uint32 middle = low + (high - low + 1) / 2;
        if (aFrom.Holds(aPos, middle))
            low = middle;
        else
            high = middle - 1;
    }
    qvByteCursor held;
    if (low != 0 && aFrom.Fetch(aPos, low, held))
        aTo.Adopt(aPos, held.Data(), static_cast<uint32>(held.Size()));
}

// A frame header from the walk's block. Where the block cannot be filled,
// the cache reads the 4 bytes on their own, as they would be read without
// the block, so that a read failure shows at the same offset with the same
// outcome.
bool ReadHeader(qvBlockCache& aBlock, qvuint64 aPos, uint8 (&aHeader)[4]) {
    if (aBlock.Read(aPos, sizeof aHeader, aHeader)) return true;
    qvID3_LogCannotRead(aPos, sizeof aHeader);
    return false;
}

// Frames that must follow one another, each header exactly where the frame
// before it ends, before a file is taken for MPEG audio: a sync pattern and
// a plausible header turn up by chance every few kilobytes of any data.
constexpr uint32 kChainedFrames = 3;

// State of the frame walk; the frame count, the sum, the VBR flag and the
// chained-frame count carry over resynchronisations.
struct qvWalk {
    qvuint64 mStart = 0;  // the tag's end
    qvuint64 mMediaSize = 0;
    qvuint64 mOffset = 0;
    uint32 mRetries = 0;
    uint32 mFrames = 0;
    qvuint64 mSum = 0;  // kbit/s
    bool mfVBR = false;
    uint32 mBitRate = 0;
    uint32 mSamplingRate = 0;
    uint32 mChannels = 0;
    uint32 mLayer = 0;
    // Frames whose next header sits where they end, or which end the file
    // or meet its closing tag.
    uint32 mChained = 0;
    // The last frame counted awaits what follows it.
    bool mfPending = false;
    // Every frame so far chained from the tag's end on, and the last one
    // ends the file or meets its closing tag: a file shorter than
    // kChainedFrames frames is whole.
    bool mfWholeChain = false;
    bool mfEndsClean = false;
    bool mfFirstFrameSeen = false;

    void BreakChain() { mfPending = false; }
    // The pending frame is followed by what the file should hold next.
    void Chain() {
        if (mfPending) ++mChained;
        mfPending = false;
    }
    bool Recognised() const { return mChained >= kChainedFrames || (mfWholeChain && mfEndsClean); }
};

enum qvFrameStep { kStep_Next, kStep_Resync, kStep_End, kStep_Fail };

// True when the frame at aPos carries an Info tag, the constant-rate form of
// the Xing tag.
bool IsInfoFrame(qvBlockCache& aBlock, qvuint64 aPos, const uint8* aHeader) {
    const qvMPEGAudioHeader header = qvMPEGAudio_Decode(qvMPEGAudio_Word(aHeader));
    if (!HasSync(aHeader) || !qvMPEGAudio_IsComplete(header)) return false;
    qvByteCursor tag;
    return aBlock.Fetch(aPos + qvMPEGAudio_XingOffset(header), 4, tag) && tag.Peek("Info", 4);
}

// Takes the frame whose header is aHeader at aWalk.mOffset. With afTagFrame,
// the frame carries an Info tag: it describes a constant-rate stream and
// holds no audio, and a writer gives it another bit rate than the audio when
// the tag does not fit in a frame of the audio's rate (72 bytes at 8 kbit/s
// and 8 kHz), so it is stepped over without being counted. A Xing frame
// stays in the average of a variable rate.
qvFrameStep CountFrame(const uint8* aHeader, bool afTagFrame, qvWalk& aWalk) {
    if (!HasSync(aHeader)) {
        if (std::memcmp(aHeader, "TAG", 3) == 0 || std::memcmp(aHeader, "APE", 3) == 0) {
            QV_LOG_DEBUG("MP3: EOF reached ('TAG' found)\n");
            if (aWalk.mfPending) aWalk.mfEndsClean = true;
            aWalk.Chain();
            return kStep_End;
        }
        aWalk.BreakChain();
        aWalk.mfWholeChain = false;
        if (aWalk.mFrames > kVBRFrames) return kStep_End;
        ++aWalk.mOffset;
        return kStep_Resync;
    }
    const qvMPEGAudioHeader header = qvMPEGAudio_Decode(qvMPEGAudio_Word(aHeader));
    if (header.mBitRateIndex == 15 && header.mSamplingIndex == 3) {
        aWalk.BreakChain();
        aWalk.mfWholeChain = false;
        ++aWalk.mOffset;
        return kStep_Resync;
    }
    if (!qvMPEGAudio_IsComplete(header)) {
        if (aWalk.mFrames > 0) {
            QV_LOG_WARNING("MP3: This is not a valid mp3\n");
            return kStep_Fail;
        }
        ++aWalk.mOffset;
        return kStep_Resync;
    }
    if (aWalk.mFrames == 0 && !aWalk.mfPending) aWalk.mfWholeChain = aWalk.mOffset == aWalk.mStart;
    aWalk.Chain();
    aWalk.mfPending = true;
    if (afTagFrame) {
        aWalk.mOffset += qvMPEGAudio_FrameLength(header);
        return kStep_Next;
    }
    ++aWalk.mFrames;
    const uint32 kbits = header.mBitRate;
    aWalk.mSum += kbits;
    if (aWalk.mSum / aWalk.mFrames != kbits) aWalk.mfVBR = true;
    aWalk.mBitRate = kbits * 1000;
    aWalk.mSamplingRate = header.mSamplingRate;
    aWalk.mChannels = qvMPEGAudio_ChannelCount(header);
    aWalk.mLayer = header.mLayer;
    if (!aWalk.mfVBR && aWalk.mFrames >= kCBRFrames) {
        QV_LOG_DEBUG("MP3: Found CBR\n");
        return kStep_End;
    }
    aWalk.mOffset += qvMPEGAudio_FrameLength(header);
    return kStep_Next;
}

// FindHeader's search, its windows taken through aBlock.
qvuint64 SearchHeader(qvMediaParserStream& aStream, qvuint64 aStart, bool* afEndReached,
                      qvBlockCache& aBlock) {
    bool endReached = false;
    const qvuint64 mediaSize = aStream.GetMediaSize();
    uint8 window[kSearchWindow];
    for (qvuint64 start = aStart; start - aStart < kMaxSearchLength; start += kSearchStep) {
        // The last window is cut at the end of the data, so that a frame in
        // the last bytes of the file is still found.
        uint32 count = kSearchWindow;
        if (mediaSize != 0 && start >= mediaSize) {
            count = 0;
        } else if (mediaSize != 0 && mediaSize - start < count) {
            count = static_cast<uint32>(mediaSize - start);
        }
        if (count != 0 && !aBlock.ReadSome(start, &count, window)) {
            QV_LOG_ERROR("MP3Parser::FindHeader: ReadAt failed at offset: %llu\n",
                         static_cast<unsigned long long>(start));
            return MP3Parser::kNoHeader;
        }
        for (uint32 i = 0; i + 2 < count; ++i) {
            if (!IsCandidate(window + i)) continue;
            if (!aStream.Seek(start + i, qvMediaParserStream::SeekFromStart))
                return MP3Parser::kNoHeader;
            return start + i;
        }
        if (count < kSearchWindow) {
            endReached = true;
            break;
        }
    }
    if (afEndReached) *afEndReached = endReached;
    return MP3Parser::kNoHeader;
}

}  // namespace

MP3Parser::MP3Parser(qvPropertyList* aProperties)
    : qvMediaParser(kqvMediaType_MP3, aProperties, true) {}

qvProbeScore MP3Parser::Probe(qvByteCursor aHead, qvuint64 aMediaSize) {
    if (aHead.Size() < 5) return kqvProbe_No;
    // A stream of unknown size is taken without a frame check, and a tag's
    // length frame stands for the walk.
    id3_version_t version = id3_v1;
    if (aMediaSize == 0 || qvID3_AcceptedVersion(aHead, version)) return kqvProbe_Maybe;
    // Without a tag the first search covers at most this much of the file; a
    // file with no candidate there is refused.
    constexpr qvuint64 kSearchSpan = kMaxSearchLength + kSearchWindow;
    const size_t span = static_cast<size_t>(std::min<qvuint64>(aMediaSize, kSearchSpan));
    const uint8* bytes = aHead.Data();
    for (size_t i = 0; i + 2 < aHead.Size() && i + 2 < span; ++i) {
        if (IsCandidate(bytes + i)) return kqvProbe_Maybe;
    }
    return aHead.Size() < span ? kqvProbe_Beyond : kqvProbe_No;
}

bool MP3Parser::IsParseFullFileIfVBR() const {
    qvMediaParserManager* manager = GetParserManager();
    qvMimeTypesDotIniParser* settings = manager ? manager->GetMimeTypesDotIniParser() : nullptr;
    return settings && settings->IsParseFullFileIfVBR();
}

qvMediaInfo* MP3Parser::Parse(qvMediaParserStream& aStream) {
    qvMediaInfo* info = new (std::nothrow) qvMediaInfo();
    if (!info) return nullptr;
    if (!MP3Extract(aStream, info)) {
        QV_LOG_DEBUG("MP3: Parsing failed\n");
        delete info;
        return nullptr;
    }
    AdjustDLNAInfo(info);
    return info;
}

bool MP3Parser::MP3Extract(qvMediaParserStream& aStream, qvMediaInfo* anInfo) {
    // The tag reader's block also serves the first bytes.
    qvBlockCache tagBlock(qvStreamWindow(aStream), ID3TagReader::kWorkBufferSize);
    qvByteCursor head;
    if (!tagBlock.Fetch(0, 5, head)) {
        qvID3_LogCannotRead(0, 5);
        return false;
    }
    // Only the versions the reader accepts are ID3v2 tags to it; a file that
    // has one is not looked at for an ID3v1 block.
    id3_version_t version = id3_v1;
    (void)qvID3_AcceptedVersion(head, version);
    qvID3Tags tags;
    ID3TagReader reader(tagBlock, tags);
    qvuint64 tagEnd = 0;
    // The tail (an APE tag, an ID3v1 block) is read once the frames show
    // the file is MP3: a file of no format costs no read of its tail.
    if (version != id3_v1) reader.GetTag(version, tagEnd);

    // A length frame stands for the whole walk. A stream of unknown size is
    // taken on the tag alone.
    qvuint64 mediaSize = aStream.GetMediaSize();
    qvMP3Frames frames;
    bool walked = false;
    if (mediaSize != 0 && mediaSize != kqvuint64_Max && tags.mDuration == 0) {
        if (!MP3Parse(aStream, tagEnd, frames)) return false;
        walked = true;
    }
    // An APE tag at the end, before any ID3v1 block: one read of the tail
    // serves both.
    qvBlockCache tail(qvStreamWindow(aStream), kqvApeTag_TailBlockSize);
    qvID3Tags ape;
    const bool fApe = mediaSize != 0 && qvApeTag_Read(tail, mediaSize, ape);
    if (version == id3_v1) {
        ID3TagReader tailReader(tail, tags);
        (void)tailReader.GetID3v1();
    }
    WriteRecord(anInfo, tags, walked ? &frames : nullptr);
    // An ID3v2 tag wins where both give a field; an ID3v1 block's 30-character
    // fields give way to the APE tag's.
    if (fApe) qvID3Tags_Write(ape, *anInfo, version == id3_v1);
    return true;
}

qvuint64 MP3Parser::FindHeader(qvMediaParserStream& aStream, qvuint64 aStart, bool* afEndReached) {
    qvBlockCache block(qvStreamWindow(aStream), kSearchWindow);
    return SearchHeader(aStream, aStart, afEndReached, block);
}

namespace {

enum qvChainEnd { kChain_SearchAgain, kChain_Done, kChain_Fail };

// Counts the frames chained from aWalk.mOffset, whose header is aHeader,
// until the chain breaks (search again), the walk has what it needs or the
// data ends (done), or a frame rules the file out (fail).
qvChainEnd WalkChain(qvBlockCache& aBlock, qvWalk& aWalk, uint8 (&aHeader)[4], bool afFullFile) {
    const qvuint64 mediaSize = aWalk.mMediaSize;
    for (;;) {
        // Only the file's first frame can be its tag frame.
        const bool tagFrame =
            !aWalk.mfFirstFrameSeen && IsInfoFrame(aBlock, aWalk.mOffset, aHeader);
        if (HasSync(aHeader)) aWalk.mfFirstFrameSeen = true;
        qvFrameStep step = CountFrame(aHeader, tagFrame, aWalk);
        if (step == kStep_Fail) return kChain_Fail;
        if (step == kStep_End) return kChain_Done;
        if (step != kStep_Next) return kChain_SearchAgain;
        if (aWalk.mOffset > mediaSize || mediaSize - aWalk.mOffset < sizeof aHeader) {
            QV_LOG_DEBUG("MP3: Found EOF\n");
            // A frame that ends exactly at the end of the file is whole.
            if (aWalk.mOffset == mediaSize) {
                aWalk.mfEndsClean = true;
                aWalk.Chain();
            }
            return kChain_Done;
        }
        if (!ReadHeader(aBlock, aWalk.mOffset, aHeader)) {
            // A file cut while it is read keeps the frames already seen.
            QV_LOG_WARNING("MP3: Unable to read offset: %llu\n",
                           static_cast<unsigned long long>(aWalk.mOffset));
            aWalk.BreakChain();
            return kChain_Done;
        }
        if (aWalk.mFrames >= kVBRFrames && !afFullFile) return kChain_SearchAgain;
    }
}

}  // namespace

bool MP3Parser::MP3Parse(qvMediaParserStream& aStream, qvuint64 aTagHeaderSize,
                         qvMP3Frames& aFrames) {
    const bool fullFile = IsParseFullFileIfVBR();
    qvBlockCache first(qvStreamWindow(aStream), kReadAheadSize);
    // Widened once the first frame shows a tag with the stream's size.
    std::unique_ptr<qvBlockCache> wide;
    qvBlockCache* blocks = &first;
    qvWalk walk;
    walk.mStart = aTagHeaderSize;
    walk.mMediaSize = aStream.GetMediaSize();
    walk.mOffset = aTagHeaderSize;
    bool done = false;
    while (!done) {
        if (++walk.mRetries > kMaxRetries) {
            QV_LOG_WARNING("MP3: Too many invalid frames start\n");
            return false;
        }
        if (walk.mOffset - aTagHeaderSize > kMaxStartDistance) {
            QV_LOG_WARNING("MP3: Start frame is too far\n");
            return false;
        }
        bool endReached = false;
        qvuint64 found = SearchHeader(aStream, walk.mOffset, &endReached, *blocks);
        uint8 header[4];
        if (found == kNoHeader || !ReadHeader(*blocks, found, header)) {
            // Frames already counted stand when the data ends before another one.
            if (walk.mFrames > 0 && (found != kNoHeader || endReached)) break;
            QV_LOG_WARNING("MP3: Start frame not found (too far or read failed)\n");
            return false;
        }
        walk.mOffset = found;
        if (!wide && !walk.mfFirstFrameSeen && !fullFile) {
            const uint32 size = TaggedWalkBlock(*blocks, found, header, kVBRFrames);
            if (size > kReadAheadSize) {
                wide.reset(new (std::nothrow) qvBlockCache(qvStreamWindow(aStream), size));
                if (wide) {
                    AdoptHeld(first, found, *wide);
                    blocks = wide.get();
                }
            }
        }
        qvChainEnd end = WalkChain(*blocks, walk, header, fullFile);
        if (end == kChain_Fail) return false;
        done = end == kChain_Done || (walk.mFrames >= kVBRFrames && !fullFile);
    }
    if (walk.mFrames == 0 || !walk.Recognised()) {
        QV_LOG_WARNING("MP3: No Valid frame\n");
        return false;
    }
    const qvuint64 average = walk.mSum / walk.mFrames;
    const qvuint64 audioBytes =
        walk.mMediaSize > aTagHeaderSize ? walk.mMediaSize - aTagHeaderSize : 0;
    // Bytes × 8 / (kbit/s × 1000), in whole seconds.
    aFrames.mChannels = walk.mChannels;
    aFrames.mLayer = walk.mLayer;
    aFrames.mSamplingRate = walk.mSamplingRate;
    aFrames.mDuration = qvClampU32(audioBytes / average / 125);
    aFrames.mDurationMs = qvMillisecondsOf(audioBytes, average * 125);
    aFrames.mBitRate = walk.mfVBR ? kqvBitRate_Variable : static_cast<uint32>(average * 1000);
    return true;
}

namespace {

// The artist shown is the album artist when there is one: the performer
// then stands beside it.

}  // namespace

void MP3Parser::WriteRecord(qvMediaInfo* anInfo, const qvID3Tags& aTags,
                            const qvMP3Frames* aFrames) {
    anInfo->Set(kqvInfo_Duration, aFrames ? aFrames->mDuration : aTags.mDuration);
    if (aFrames || aTags.mfHasLength)
        anInfo->Set(kqvInfo_DurationMs, aFrames ? aFrames->mDurationMs : aTags.mDurationMs);
    qvID3Tags_Write(aTags, *anInfo, true);
    if (aFrames) {
        anInfo->Set(kqvInfo_AudioChannelCount, aFrames->mChannels);
        anInfo->Set(kqvInfo_AudioSamplingRate, aFrames->mSamplingRate);
        anInfo->Set(kqvInfo_AudioBitRate, aFrames->mBitRate);
    }
    // Layers I and II are named by their layer and get no profile: the MP3
    // profile is Layer III's. Without a walk the layer is not known.
    const uint32 layer = aFrames ? aFrames->mLayer : static_cast<uint32>(kqvMPEGAudio_Layer3);
    if (layer == kqvMPEGAudio_Layer3) anInfo->Set(kqvInfo_DLNA, "DLNA.ORG_PN=MP3");
    anInfo->Set(kqvInfo_MimeType, "audio/mpeg");
    anInfo->Set(kqvInfo_AudioCodec, layer == kqvMPEGAudio_Layer2   ? "MP2"
                                    : layer == kqvMPEGAudio_Layer1 ? "MP1"
                                                                   : "MP3");
    anInfo->Set(kqvInfo_AudioTrackCount, 1u);
}

bool MP3Parser::AdjustDLNAInfo(qvMediaInfo* aInfo) {
    if (!aInfo || aInfo->GetCString(kqvInfo_MimeType) != "audio/mpeg") return false;
    aInfo->Set(kqvInfo_ClassName, kqvClassName_AudioItem);
    if (aInfo->GetCString(kqvInfo_AudioCodec, "MP3") == "MP3")
        aInfo->Set(kqvInfo_DLNA, "DLNA.ORG_PN=MP3");
    return true;
}

qvCString MP3Parser::GetDLNAInfo() {
    return qvCString("audio/mpeg:DLNA.ORG_PN=MP3");
}

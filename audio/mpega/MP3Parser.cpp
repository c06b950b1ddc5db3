#include "audio/mpega/MP3Parser.h"

#include <cstring>
#include <new>

#include "frame/qvInfoKeys.h"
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

// Bit rates in kbit/s by version id (MPEG-2.5, reserved, MPEG-2, MPEG-1),
// layer (reserved, III, II, I) and index: ISO/IEC 11172-3 2.4.2.3 and
// ISO/IEC 13818-3 2.4.2.3; MPEG-2.5 uses the MPEG-2 rows.
constexpr uint16 sMP3Parser_BitRate[4][4][16] = {
    {{0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0}},
    {{0}, {0}, {0}, {0}},
    {{0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0}},
    {{0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0}},
};
constexpr uint16 sMP3Parser_SamplingRate[4][4] = {
    {11025, 12000, 8000, 0}, {0, 0, 0, 0}, {22050, 24000, 16000, 0}, {44100, 48000, 32000, 0}};
constexpr uint8 sMP3Parser_Coefficient[4][4] = {
    {0, 72, 144, 12}, {0, 0, 0, 0}, {0, 72, 144, 12}, {0, 144, 144, 12}};
constexpr uint8 sMP3Parser_SlotSize[4] = {0, 1, 1, 4};
constexpr uint16 sMP3Parser_Channels[4] = {2, 2, 2, 1};

struct qvMPEGAudioHeader {
    uint32 mVersion;
    uint32 mLayer;
    uint32 mBitRateIndex;
    uint32 mSamplingIndex;
    uint32 mPadding;
    uint32 mChannelMode;
};

bool HasSync(const uint8* aHeader) {
    return aHeader[0] == 0xFF && (aHeader[1] & 0xE0) == 0xE0;
}

bool IsCandidate(const uint8* aBytes) {
    return HasSync(aBytes) && (aBytes[2] & 0xF0) != 0xF0 && (aBytes[2] & 0x0C) != 0x0C;
}

qvMPEGAudioHeader DecodeHeader(const uint8* aHeader) {
    qvMPEGAudioHeader header;
    header.mVersion = (aHeader[1] >> 3) & 3;
    header.mLayer = (aHeader[1] >> 1) & 3;
    header.mBitRateIndex = aHeader[2] >> 4;
    header.mSamplingIndex = (aHeader[2] >> 2) & 3;
    header.mPadding = (aHeader[2] >> 1) & 1;
    header.mChannelMode = aHeader[3] >> 6;
    return header;
}

qvCString ToDecimal(qvuint64 aValue) {
    return qvCString::Format("%llu", static_cast<unsigned long long>(aValue));
}

bool ReadAt(qvMediaParserStream& aStream, qvuint64 aPos, void* aBuffer, uint32 aReadSize) {
    if (!aStream.ReadFrom(aPos, aReadSize, aBuffer)) {
        QV_LOG_DEBUG("MP3: cannot read %lu bytes at position %s\n",
                     static_cast<unsigned long>(aReadSize), ToDecimal(aPos).CStr());
        return false;
    }
    return true;
}

// Bytes read ahead by the frame walk in one call once the rate is known to
// vary: from there on it takes 256 frames or every frame of the file, and on a
// network stream each read is a round trip that costs far more than the bytes.
constexpr uint32 kReadAheadSize = 8192;

// The last block read by the walk and its search, cut at the media size. A
// refill that fails or comes back short is dropped and the caller reads the
// bytes itself, as it did without the block, so that a read failure shows at
// the same offset with the same outcome.
class qvReadAhead {
  public:
    qvReadAhead(qvMediaParserStream& aStream, qvuint64 aMediaSize)
        : mStream(aStream), mMediaSize(aMediaSize) {}

    // aCount bytes at aPos; when they are not in the block, it is refilled
    // with aFillSize bytes at aPos (none for 0). nullptr when they cannot be
    // given from the block.
    const uint8* Take(qvuint64 aPos, uint32 aCount, uint32 aFillSize) {
        if (!Holds(aPos, aCount)) {
            if (aFillSize < aCount) return nullptr;
            Fill(aPos, aFillSize);
        }
        return Holds(aPos, aCount) ? mBlock + (aPos - mStart) : nullptr;
    }

  private:
    bool Holds(qvuint64 aPos, uint32 aCount) const {
        return aPos >= mStart && aPos - mStart <= mLength && mLength - (aPos - mStart) >= aCount;
    }

    void Fill(qvuint64 aPos, uint32 aSize) {
        mStart = aPos;
        mLength = 0;
        if (aPos >= mMediaSize) return;
        uint32 count = aSize < kReadAheadSize ? aSize : kReadAheadSize;
        if (mMediaSize - aPos < count) count = static_cast<uint32>(mMediaSize - aPos);
        if (mStream.ReadFrom(aPos, &count, mBlock)) mLength = count;
    }

    qvMediaParserStream& mStream;
    const qvuint64 mMediaSize;
    qvuint64 mStart = 0;
    uint32 mLength = 0;
    uint8 mBlock[kReadAheadSize];
};

// A frame header from the block, or read on its own where the block cannot
// give it. On a network stream a read call costs a round trip, so one block
// read that covers the next frames beats a read per header.
bool ReadHeader(qvMediaParserStream& aStream, qvReadAhead& aBlock, qvuint64 aPos,
                uint8 (&aHeader)[4]) {
    const uint8* bytes = aBlock.Take(aPos, sizeof aHeader, kReadAheadSize);
    if (bytes) {
        std::memcpy(aHeader, bytes, sizeof aHeader);
        return true;
    }
    return ReadAt(aStream, aPos, aHeader, sizeof aHeader);
}

// State of the frame walk; the frame count, the sum and the VBR flag carry
// over resynchronisations.
struct qvWalk {
    qvuint64 mOffset = 0;
    uint32 mRetries = 0;
    uint32 mFrames = 0;
    qvuint64 mSum = 0;  // kbit/s
    bool mfVBR = false;
    uint32 mBitRate = 0;
    uint32 mSamplingRate = 0;
    uint32 mChannels = 0;
};

enum qvFrameStep { kStep_Next, kStep_Resync, kStep_End, kStep_Fail };

// Takes the frame whose header is aHeader at aWalk.mOffset.
qvFrameStep CountFrame(const uint8* aHeader, qvWalk& aWalk) {
    if (!HasSync(aHeader)) {
        if (std::memcmp(aHeader, "TAG", 3) == 0 || std::memcmp(aHeader, "APE", 3) == 0) {
            QV_LOG_DEBUG("MP3: EOF reached ('TAG' found)\n");
            return kStep_End;
        }
        if (aWalk.mFrames > kVBRFrames) return kStep_End;
        ++aWalk.mOffset;
        return kStep_Resync;
    }
    qvMPEGAudioHeader header = DecodeHeader(aHeader);
    if (header.mBitRateIndex == 15 && header.mSamplingIndex == 3) {
        ++aWalk.mOffset;
        return kStep_Resync;
    }
    uint32 bitRate =
        sMP3Parser_BitRate[header.mVersion][header.mLayer][header.mBitRateIndex] * 1000u;
    uint32 samplingRate = sMP3Parser_SamplingRate[header.mVersion][header.mSamplingIndex];
    uint32 coefficient = sMP3Parser_Coefficient[header.mVersion][header.mLayer];
    uint32 slotSize = sMP3Parser_SlotSize[header.mLayer];
    if (bitRate == 0 || samplingRate == 0 || coefficient == 0 || slotSize == 0) {
        if (aWalk.mFrames > 0) {
            QV_LOG_WARNING("MP3: This is not a valid mp3\n");
            return kStep_Fail;
        }
        ++aWalk.mOffset;
        return kStep_Resync;
    }
    ++aWalk.mFrames;
    uint32 kbits = bitRate / 1000;
    aWalk.mSum += kbits;
    if (aWalk.mSum / aWalk.mFrames != kbits) aWalk.mfVBR = true;
    aWalk.mBitRate = bitRate;
    aWalk.mSamplingRate = samplingRate;
    aWalk.mChannels = sMP3Parser_Channels[header.mChannelMode];
    if (!aWalk.mfVBR && aWalk.mFrames >= kCBRFrames) {
        QV_LOG_DEBUG("MP3: Found CBR\n");
        return kStep_End;
    }
    aWalk.mOffset += slotSize * (bitRate * coefficient / samplingRate + header.mPadding);
    return kStep_Next;
}

// FindHeader's search; with aBlock, the windows are taken from it where it
// can serve them.
qvuint64 SearchHeader(qvMediaParserStream& aStream, qvuint64 aStart, bool* afEndReached,
                      qvReadAhead* aBlock) {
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
        const uint8* bytes = (aBlock && count != 0) ? aBlock->Take(start, count, count) : nullptr;
        if (!bytes) {
            if (count != 0 && !aStream.ReadFrom(start, &count, window)) {
                QV_LOG_ERROR("MP3Parser::FindHeader: ReadAt failed at offset: %llu\n",
                             static_cast<unsigned long long>(start));
                return MP3Parser::kNoHeader;
            }
            bytes = window;
        }
        for (uint32 i = 0; i + 2 < count; ++i) {
            if (!IsCandidate(bytes + i)) continue;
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
    uint8 head[5];
    if (!ReadAt(aStream, 0, head, sizeof head)) return false;
    qvID3Tags tags;
    ID3TagReader reader(aStream, tags);
    qvuint64 tagEnd = 0;
    // Only these versions, with revision 0, are ID3v2 tags to this reader;
    // a file that has one is not looked at for an ID3v1 block.
    if (std::memcmp(head, "ID3", 3) == 0 && head[4] == 0 && head[3] == 4) {
        reader.GetID3v24(tagEnd);
    } else if (std::memcmp(head, "ID3", 3) == 0 && head[4] == 0 && head[3] == 3) {
        reader.GetID3v23(tagEnd);
    } else if (std::memcmp(head, "ID3", 3) == 0 && head[4] == 0 && head[3] == 2) {
        reader.GetID3v2(tagEnd);
    } else {
        reader.GetID3v1();
    }

    // A length frame stands for the whole walk. A stream of unknown size is
    // taken on the tag alone.
    qvuint64 mediaSize = aStream.GetMediaSize();
    qvMP3Frames frames;
    bool walked = false;
    if (mediaSize != 0 && mediaSize != kqvuint64_Max && tags.mDuration == 0) {
        if (!MP3Parse(aStream, tagEnd, frames)) return false;
        walked = true;
    }
    WriteRecord(anInfo, tags, walked ? &frames : nullptr);
    return true;
}

qvuint64 MP3Parser::FindHeader(qvMediaParserStream& aStream, qvuint64 aStart, bool* afEndReached) {
    return SearchHeader(aStream, aStart, afEndReached, nullptr);
}

bool MP3Parser::MP3Parse(qvMediaParserStream& aStream, qvuint64 aTagHeaderSize,
                         qvMP3Frames& aFrames) {
    const bool fullFile = IsParseFullFileIfVBR();
    const qvuint64 mediaSize = aStream.GetMediaSize();
    qvReadAhead block(aStream, mediaSize);
    qvWalk walk;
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
        qvuint64 found = SearchHeader(aStream, walk.mOffset, &endReached, &block);
        uint8 header[4];
        if (found == kNoHeader || !ReadHeader(aStream, block, found, header)) {
            // Frames already counted stand when the data ends before another one.
            if (walk.mFrames > 0 && (found != kNoHeader || endReached)) break;
            QV_LOG_WARNING("MP3: Start frame not found (too far or read failed)\n");
            return false;
        }
        walk.mOffset = found;
        for (;;) {
            qvFrameStep step = CountFrame(header, walk);
            if (step == kStep_Fail) return false;
            if (step == kStep_End) done = true;
            if (step != kStep_Next) break;
            if (walk.mOffset > mediaSize || mediaSize - walk.mOffset < sizeof header) {
                QV_LOG_DEBUG("MP3: Found EOF\n");
                done = true;
                break;
            }
            if (!ReadHeader(aStream, block, walk.mOffset, header)) {
                QV_LOG_WARNING("MP3: Unable to read offset: %llu\n",
                               static_cast<unsigned long long>(walk.mOffset));
                return false;
            }
            if (walk.mFrames >= kVBRFrames && !fullFile) break;
        }
        if (walk.mFrames >= kVBRFrames && !fullFile) done = true;
    }
    if (walk.mFrames == 0) {
        QV_LOG_WARNING("MP3: No Valid frame\n");
        return false;
    }
    qvuint64 average = walk.mSum / walk.mFrames;
    qvuint64 audioBytes = mediaSize > aTagHeaderSize ? mediaSize - aTagHeaderSize : 0;
    // Bytes × 8 / (kbit/s × 1000), in whole seconds.
    qvuint64 duration = audioBytes / average / 125;
    aFrames.mChannels = walk.mChannels;
    aFrames.mSamplingRate = walk.mSamplingRate;
    aFrames.mDuration = duration > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32>(duration);
    aFrames.mBitRate = walk.mfVBR ? 0xFFFFFFFFu : static_cast<uint32>(average * 1000);
    return true;
}

void MP3Parser::WriteRecord(qvMediaInfo* anInfo, const qvID3Tags& aTags,
                            const qvMP3Frames* aFrames) {
    anInfo->Set(kqvInfo_Duration, aFrames ? aFrames->mDuration : aTags.mDuration);
    if (!aTags.mTitle.IsEmpty()) anInfo->mTitle = aTags.mTitle;
    if (!aTags.mCreator.IsEmpty()) anInfo->mCreator = aTags.mCreator;
    if (!aTags.mAlbum.IsEmpty()) anInfo->mAlbum = aTags.mAlbum;
    if (!aTags.mGenre.IsEmpty()) anInfo->mGenre = aTags.mGenre;
    if (!aTags.mDate.IsEmpty()) anInfo->Set(kqvInfo_MediaReleasedDateTime, aTags.mDate);
    if (aTags.mfHasTrackNumber) anInfo->SetTrackNumber(aTags.mTrackNumber);
    if (aTags.mfHasDiscNumber) anInfo->SetDiscNumber(aTags.mDiscNumber);
    if (aTags.mfHasPicture) {
        anInfo->mPictureMimeType = aTags.mPictureMimeType;
        anInfo->mPictureOffset = aTags.mPictureOffset;
        anInfo->mPictureSize = aTags.mPictureSize;
    }
    if (aFrames) {
        anInfo->Set(kqvInfo_AudioChannelCount, aFrames->mChannels);
        anInfo->Set(kqvInfo_AudioSamplingRate, aFrames->mSamplingRate);
        anInfo->Set(kqvInfo_AudioBitRate, aFrames->mBitRate);
    }
    anInfo->Set(kqvInfo_DLNA, "DLNA.ORG_PN=MP3");
    anInfo->Set(kqvInfo_MimeType, "audio/mpeg");
    anInfo->Set(kqvInfo_AudioCodec, "MP3");
    anInfo->Set(kqvInfo_AudioTrackCount, 1u);
}

bool MP3Parser::AdjustDLNAInfo(qvMediaInfo* aInfo) {
    if (!aInfo || aInfo->GetCString(kqvInfo_MimeType) != "audio/mpeg") return false;
    aInfo->Set(kqvInfo_ClassName, kqvClassName_AudioItem);
    aInfo->Set(kqvInfo_DLNA, "DLNA.ORG_PN=MP3");
    return true;
}

qvCString MP3Parser::GetDLNAInfo() {
    return qvCString("audio/mpeg:DLNA.ORG_PN=MP3");
}

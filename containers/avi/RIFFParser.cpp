#include "containers/avi/RIFFParser.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "audio/riff/qvRiffChunk.h"
#include "audio/riff/qvRiffInfo.h"
#include "audio/riff/qvWaveFormat.h"
#include "frame/qvBlockCache.h"
#include "frame/qvInfoKeys.h"
#include "frame/qvLanguage.h"
#include "frame/qvNumeric.h"
#include "platform/log/qvLog.h"

namespace {

// The head is read at most this much. The tail, which no record value comes
// from, is not read at all.
constexpr uint32 kBufferSize = 0x20000;
// The head's first read: AVI headers (the hdrl list, INFO, JUNK) mostly end
// within it; the rest of kBufferSize is read only when a chunk before the
// movi list (or a WAVE's data chunk) ends past it.
constexpr uint32 kFirstHeadSize = 16384;
// A head this short holds no RIFF file worth a record.
constexpr uint32 kMinHeadSize = 32;
// Bit-rate derivation: the container's own share of the overall rate, and the
// audio stream's framing (less for AC-3 over S/PDIF).
constexpr qvuint64 kContainerOverhead = 5000;
constexpr qvuint64 kAudioOverhead = 8000;
constexpr qvuint64 kAudioOverheadAC3 = 4750;
// At or below this overall rate the file is taken to carry no video rate.
constexpr qvuint64 kMinVideoOverall = 100000;
// A duration of audio from its rate needs at least a byte a second.
constexpr uint32 kMinAudioBitRate = 8;

// Payload sizes (rounded up to even) the handlers need.
constexpr size_t kMinAvihSize = 56;        // AVIMAINHEADER
constexpr size_t kMinStrhSize = 48;        // AVISTREAMHEADER
constexpr size_t kMinBitmapInfoSize = 40;  // BITMAPINFOHEADER
constexpr size_t kMinDvInfoSize = 32;      // DVINFO
constexpr size_t kMinWaveFormatSize = 16;  // WAVEFORMAT and wBitsPerSample
constexpr size_t kMinJunkMarkSize = 8;

// Field offsets in AVIMAINHEADER, AVISTREAMHEADER, BITMAPINFOHEADER and
// WAVEFORMATEX.
constexpr size_t kAvihTotalFrames = 16;
constexpr size_t kStrhHandler = 4;
constexpr size_t kStrhScale = 20;
constexpr size_t kBitmapWidth = 4;
constexpr size_t kBitmapCompression = 16;
constexpr size_t kWaveBitsPerSample = 14;

constexpr const char* kAny = "*";

constexpr uint32 FourCC(const char* aText) {
    return static_cast<uint32>(static_cast<uint8>(aText[0])) |
           static_cast<uint32>(static_cast<uint8>(aText[1])) << 8 |
           static_cast<uint32>(static_cast<uint8>(aText[2])) << 16 |
           static_cast<uint32>(static_cast<uint8>(aText[3])) << 24;
}

bool IsPrintable(const uint8* aBytes) {
    for (int i = 0; i < 4; ++i) {
        if (aBytes[i] < 0x20 || aBytes[i] > 0x7E) return false;
    }
    return true;
}

// biHeight is signed: a negative value marks a top-down bitmap, whose height
// is its magnitude.
uint32 Magnitude(uint32 aValue) {
    int64_t value = static_cast<int32>(aValue);
    return static_cast<uint32>(value < 0 ? -value : value);
}

uint32 ReadLE32At(qvByteCursor aCursor, size_t aOffset) {
    uint32 value = 0;
    if (!aCursor.SeekTo(aOffset) || !aCursor.LE32(value)) return 0;
    return value;
}

uint16 ReadLE16At(qvByteCursor aCursor, size_t aOffset) {
    uint16 value = 0;
    if (!aCursor.SeekTo(aOffset) || !aCursor.LE16(value)) return 0;
    return value;
}

// Where the chunks the walk reads end: the top-level chunks of the form up
// to the header of its movi list (or of a WAVE's data chunk), as far as the
// head shows them; past the head when one of them runs beyond it.
qvuint64 HeadersEnd(qvByteCursor aHead) {
    qvByteCursor at = aHead;
    qvRiffChunk chunk;
    if (!qvRiff_ReadChunk(at, chunk)) return 0;
    qvuint64 offset = kqvRiffListHeaderSize;
    while (offset + kqvRiffListHeaderSize <= aHead.Size()) {
        at = aHead;
        if (!at.SeekTo(static_cast<size_t>(offset)) || !qvRiff_ReadChunk(at, chunk)) break;
        chunk.mOffset = offset;
        if (chunk.IsListOf("movi") || chunk.Is("data")) return offset + kqvRiffListHeaderSize;
        offset = chunk.PaddedEnd();
    }
    return offset + kqvRiffListHeaderSize;
}

}  // namespace

const RIFFParser::Rule RIFFParser::sRules[] = {
    {kTop, "LIST", "AVI ", true, kAvi, kOnSkip, "AVI"},
    {kTop, "LIST", "AVIX", false, kTop, kOnSkip, nullptr},
    {kTop, "LIST", "movi", true, kMovi, kOnSkip, nullptr},
    {kTop, "idx1", nullptr, false, kTop, kOnSkip, nullptr},
    {kTop, "LIST", "PAL ", false, kTop, kOnSkip, "RIFF Palette"},
    {kTop, "LIST", "RDIB", false, kTop, kOnSkip, "RIFF DIB"},
    {kTop, "LIST", "RMID", false, kTop, kOnSkip, "RIFF MIDI"},
    {kTop, "LIST", "RMMP", false, kTop, kOnSkip, "RIFF MMP"},
    {kTop, "LIST", "WAVE", true, kWave, kOnSkip, "WAVE"},
    {kAvi, "LIST", "hdrl", true, kHdrl, kOnSkip, nullptr},
    {kAvi, "LIST", "INFO", true, kInfo, kOnSkip, nullptr},
    {kAvi, "LIST", "exif", true, kExif, kOnSkip, nullptr},
    {kAvi, "LIST", "movi", true, kMovi, kOnSkip, nullptr},
    {kAvi, "JUNK", nullptr, false, kAvi, kOnJunk, nullptr},
    {kAvi, "CSET", nullptr, false, kAvi, kOnSkip, nullptr},
    {kAvi, "idx1", nullptr, false, kAvi, kOnSkip, nullptr},
    {kHdrl, "avih", nullptr, false, kHdrl, kOnAvih, nullptr},
    {kHdrl, "LIST", "strl", true, kStrl, kOnStrl, nullptr},
    {kHdrl, "LIST", "odml", true, kOdml, kOnSkip, nullptr},
    {kHdrl, "JUNK", nullptr, false, kHdrl, kOnJunk, nullptr},
    {kHdrl, kAny, nullptr, false, kHdrl, kOnInfo, nullptr},
    {kStrl, "strh", nullptr, false, kStrl, kOnStrh, nullptr},
    {kStrl, "strf", nullptr, false, kStrl, kOnStrf, nullptr},
    {kStrl, "strd", nullptr, false, kStrl, kOnSkip, nullptr},
    {kStrl, "indx", nullptr, false, kStrl, kOnSkip, nullptr},
    {kStrl, "vprp", nullptr, false, kStrl, kOnSkip, nullptr},
    {kStrl, "strn", nullptr, false, kStrl, kOnStrn, nullptr},
    {kStrl, "JUNK", nullptr, false, kStrl, kOnJunk, nullptr},
    {kOdml, "dmlh", nullptr, false, kOdml, kOnDmlh, nullptr},
    {kInfo, kAny, nullptr, false, kInfo, kOnInfo, nullptr},
    {kExif, kAny, nullptr, false, kExif, kOnExif, nullptr},
    {kMovi, "LIST", "rec ", true, kRec, kOnSkip, nullptr},
    {kMovi, kAny, nullptr, false, kMovi, kOnMovi, nullptr},
    {kRec, kAny, nullptr, false, kRec, kOnMovi, nullptr},
    {kWave, "fmt ", nullptr, false, kWave, kOnWaveFmt, nullptr},
    {kWave, "fact", nullptr, false, kWave, kOnSkip, nullptr},
    {kWave, "data", nullptr, false, kWave, kOnWaveData, nullptr},
};

RIFFParser::RIFFParser(qvPropertyList* aProperties)
    : qvMediaParser(kqvMediaType_RIFF, aProperties, false) {}

qvCString RIFFParser::GetWaveFormat(uint16 aFormatTag) {
    return qvCString(qvWaveFormat_Name(aFormatTag));
}

qvProbeScore RIFFParser::Probe(qvByteCursor aHead, qvuint64 aMediaSize) {
    // Every RIFF form is this parser's to take or refuse but WAVE, which the
    // WAVE parser claims (this one reads it only when chosen by type).
    static const char kWaveForm[] = "WAVE";
    size_t present = aHead.Size();
    if (present == 0) return aMediaSize == 0 ? kqvProbe_Maybe : kqvProbe_No;
    if (!aHead.Peek("RIFF", present < 4 ? present : 4)) return kqvProbe_No;
    if (present < kMinHeadSize) return aMediaSize == 0 ? kqvProbe_Maybe : kqvProbe_No;
    qvByteCursor form = aHead;
    return form.Skip(8) && form.Peek(kWaveForm, 4) ? kqvProbe_Maybe : kqvProbe_Yes;
}

qvMediaInfo* RIFFParser::Parse(qvMediaParserStream& aStream) {
    QV_LOG_DEBUG("RIFFParser::Parse()\n");
    qvuint64 mediaSize = aStream.GetMediaSize();
    uint32 headSize = kBufferSize;
    if (mediaSize != 0 && mediaSize < kBufferSize) headSize = qvClampU32(mediaSize);
    qvStreamWindow window(aStream);
    std::vector<uint8> head(std::min(headSize, kFirstHeadSize));
    uint32 got = static_cast<uint32>(head.size());
    if (!window.ReadSomeAt(0, &got, head.data()) || got == 0) {
        QV_LOG_DEBUG("RIFFParser::Parse() - Read() returned false\n");
        return nullptr;
    }
    head.resize(got);
    if (got == kFirstHeadSize && headSize > got &&
        HeadersEnd(qvByteCursor(head.data(), head.size())) > got) {
        head.resize(headSize);
        uint32 more = headSize - got;
        if (!window.ReadSomeAt(got, &more, head.data() + got)) more = 0;
        head.resize(got + more);
    }
    // No value of the record comes from the tail: it is not read.
    if (mediaSize == 0) QV_LOG_DEBUG("RIFFParser::Parse() - ReadFromEnd() returned false\n");
    qvMediaInfo* info = Read(head.data(), static_cast<uint32>(head.size()), nullptr, 0, mediaSize);
    QV_LOG_DEBUG("RIFFParser::Parse() - returned %s\n", info ? "Succeed" : "Failed");
    return info;
}

qvMediaInfo* RIFFParser::Read(const uint8* aHead, uint32 aHeadSize, const uint8* aTail,
                              uint32 aTailSize, qvuint64 aMediaSize) {
    (void)aTail;
    (void)aTailSize;
    mHead = qvByteCursor(aHead, aHeadSize);
    mOffset = 0;
    if (aHeadSize < kMinHeadSize || !mHead.Peek("RIFF", 4)) return nullptr;
    // A form with no row of its own (WEBP, CDXA, ...) is another format's:
    // a record of zeros would only hide it.
    qvByteCursor top = mHead;
    qvRiffChunk file;
    if (!qvRiff_ReadChunk(top, file) || !FindRule(kTop, file)) {
        QV_LOG_DEBUG("RIFFParser::Read() - not a RIFF form of ours\n");
        return nullptr;
    }
    mAVIInfo = new (std::nothrow) qvMediaInfo();
    if (!mAVIInfo) return nullptr;
    mShouldStop = false;
    mLevel = 0;
    mFacts = Facts();
    mFacts.mMediaSize = aMediaSize;
    Walk();
    DeriveBitRates();
    FillInfo();
    qvMediaInfo* info = mAVIInfo;
    mAVIInfo = nullptr;
    return info;
}

const RIFFParser::Rule* RIFFParser::FindRule(Place aPlace, const qvRiffChunk& aChunk) const {
    for (const Rule& rule : sRules) {
        if (rule.mPlace != aPlace) continue;
        if (rule.mListType) {
            if (aChunk.IsListOf(rule.mListType)) return &rule;
        } else if (rule.mId == kAny || aChunk.Is(rule.mId)) {
            return &rule;
        }
    }
    return nullptr;
}

// A leaf is decoded only when it lies wholly in the head, with four bytes to
// spare: size + 12 <= head size - header offset, in 64 bits so that no size
// field can wrap the test.
bool RIFFParser::Fits(const Element& aElement) const {
    qvuint64 size = aElement.mEnd - aElement.mOffset - kqvRiffChunkHeaderSize;
    return aElement.mOffset <= mHead.Size() &&
           size + kqvRiffListHeaderSize <= mHead.Size() - aElement.mOffset;
}

void RIFFParser::Leave() {
    mOffset = mElements[mLevel].mEnd;
    --mLevel;
    if (mOffset >= mHead.Size()) mShouldStop = true;
}

// The chunk tree in the head buffer, walked with an explicit stack of open
// elements. Level 0 stands for the file as an element of size 0, so only the
// chunk at offset 0 is walked at the top. Every step moves at least 8 bytes
// on, so the walk ends within the head whatever the sizes say.
void RIFFParser::Walk() {
    mElements[0] = {0, kqvRiffChunkHeaderSize, kTop};
    for (;;) {
        const Element& parent = mElements[mLevel];
        bool fMore =
            !mShouldStop && mOffset < parent.mEnd && mOffset + kqvRiffListHeaderSize < mHead.Size();
        if (!fMore) {
            if (mLevel == 0) return;
            Leave();
            continue;
        }
        qvByteCursor at = mHead;
        qvRiffChunk chunk;
        if (!at.SeekTo(static_cast<size_t>(mOffset)) || !qvRiff_ReadChunk(at, chunk)) return;
        const Rule* rule = FindRule(parent.mPlace, chunk);
        Place place = parent.mPlace;
        if (mLevel + 1 >= kMaxLevel) rule = nullptr;
        ++mLevel;
        mElements[mLevel] = {mOffset, chunk.PaddedEnd(), place};
        if (rule && rule->mFormat) mFacts.mFormat = rule->mFormat;
        if (rule && rule->mfOpen) {
            mElements[mLevel].mPlace = rule->mChild;
            if (rule->mHandler == kOnStrl) Strl_Analyse();
            mOffset += kqvRiffListHeaderSize;
            continue;
        }
        if (rule && rule->mHandler == kOnWaveData) {
            // The sound runs to the end of what was read: nothing after it is
            // looked at.
            mShouldStop = true;
        } else if (rule && rule->mHandler != kOnSkip && Fits(mElements[mLevel])) {
            qvByteCursor payload;
            qvByteCursor from = mHead;
            if (from.SeekTo(static_cast<size_t>(chunk.PayloadOffset())) &&
                from.Sub(static_cast<size_t>(chunk.PaddedSize()), payload))
                RunHandler(rule->mHandler, chunk, payload);
        }
        Leave();
    }
}

void RIFFParser::RunHandler(Handler aHandler, const qvRiffChunk& aChunk, qvByteCursor aPayload) {
    switch (aHandler) {
        case kOnAvih:
            return Avih_Analyse(aPayload);
        case kOnDmlh:
            return Dmlh_Analyse(aPayload);
        case kOnStrh:
            return Strh_Analyse(aPayload);
        case kOnStrf:
            return Strf_Analyse(aPayload);
        case kOnJunk:
            return Junk_Analyse(aPayload);
        case kOnInfo:
            return Info_Analyse(aChunk, aPayload);
        case kOnWaveFmt:
            return Strf_Auds_Analyse(aPayload);
        case kOnStrn:
            return Strn_Analyse(aPayload);
        // EXIF items and the movie data reach no record.
        case kOnExif:
        case kOnMovi:
        case kOnStrl:
        case kOnSkip:
        case kOnWaveData:
            return;
    }
}

void RIFFParser::Avih_Analyse(qvByteCursor aPayload) {
    if (aPayload.Size() < kMinAvihSize) return;
    mFacts.mAvihOffset = aPayload.BaseOffset();
    mFacts.mMicroSecPerFrame = ReadLE32At(aPayload, 0);
    mFacts.mTotalFrame = ReadLE32At(aPayload, kAvihTotalFrames);
}

// The OpenDML extended header follows the main header in the file: its
// total frame count, over every RIFF-AVIX part, replaces the first part's.
void RIFFParser::Dmlh_Analyse(qvByteCursor aPayload) {
    uint32 total = 0;
    if (aPayload.LE32(total)) mFacts.mTotalFrame = total;
}

void RIFFParser::Strl_Analyse() {
    mFacts.mStrhOffset = kNone;
    mFacts.mStrhStreamType = kNoType;
    mFacts.mCurrentAudio = 0;
}

void RIFFParser::Strh_Analyse(qvByteCursor aPayload) {
    if (aPayload.Size() < kMinStrhSize) return;
    mFacts.mStrhOffset = aPayload.BaseOffset();
    mFacts.mStrhStreamType = ReadLE32At(aPayload, 0);
}

void RIFFParser::Strf_Analyse(qvByteCursor aPayload) {
    switch (mFacts.mStrhStreamType) {
        case FourCC("vids"):
            return Strf_Vids_Analyse(aPayload);
        case FourCC("iavs"):
            return Strf_Iavs_Analyse(aPayload);
        case FourCC("auds"):
            return Strf_Auds_Analyse(aPayload);
        default:
            // MIDI and text streams, and formats before any stream header.
            return;
    }
}

// The frame rate from the current stream header: dwRate / dwScale.
bool RIFFParser::ReadFrameRate() {
    mFacts.mFrameRate = 0;
    qvByteCursor strh = mHead;
    uint32 scale = 0;
    uint32 rate = 0;
    if (!strh.SeekTo(static_cast<size_t>(mFacts.mStrhOffset + kStrhScale)) || !strh.LE32(scale) ||
        !strh.LE32(rate))
        return false;
    if (scale != 0) mFacts.mFrameRate = static_cast<float>(rate) / static_cast<float>(scale);
    return true;
}

void RIFFParser::Strf_Vids_Analyse(qvByteCursor aPayload) {
    if (aPayload.Size() < kMinBitmapInfoSize || mFacts.mStrhOffset == kNone) return;
    const uint8* compression = aPayload.Data() + kBitmapCompression;
    uint32 width = ReadLE32At(aPayload, kBitmapWidth);
    uint32 height = ReadLE32At(aPayload, kBitmapWidth + 4);
    if (IsPrintable(compression)) {
        // DivX subtitles ("DXSB") ride in a video stream of their own.
        if (std::memcmp(compression, "DXSB", 4) == 0) {
            mFacts.mFormat = "DivX";
            return;
        }
        mFacts.mVideoCodec = qvCString(reinterpret_cast<const char*>(compression), 4);
    } else {
        // BI_RGB, BI_RLE8, BI_BITFIELDS and the like: no four-character code.
        mFacts.mVideoCodec = kVideoCodec_UNKNOWN;
    }
    mAVIInfo->Set(kqvInfo_HasVideoTrack, 1u);
    mFacts.mWidth = width;
    mFacts.mHeight = Magnitude(height);
    ReadFrameRate();
}

// A DV stream ("iavs"): the codec is the stream header's handler, the picture
// size follows from the DV system (625/50 or 525/60) and the frame rate.
void RIFFParser::Strf_Iavs_Analyse(qvByteCursor aPayload) {
    if (aPayload.Size() < kMinDvInfoSize || mFacts.mStrhOffset == kNone) return;
    qvByteCursor handler = mHead;
    char fourcc[4] = {};
    if (!handler.SeekTo(static_cast<size_t>(mFacts.mStrhOffset + kStrhHandler)) ||
        !handler.Bytes(fourcc, sizeof fourcc))
        return;
    mFacts.mVideoCodec = qvCString(fourcc, sizeof fourcc);
    mAVIInfo->Set(kqvInfo_HasVideoTrack, 1u);
    ReadFrameRate();
    float rate = mFacts.mFrameRate;
    if (std::memcmp(fourcc, "dvsd", 4) == 0) {
        mFacts.mWidth = 720;
        if (rate == 25.0f) mFacts.mHeight = 576;
        if (rate == 29.97f) mFacts.mHeight = 480;
    } else if (std::memcmp(fourcc, "dvhd", 4) == 0) {
        mFacts.mWidth = 1440;
        if (rate == 25.0f) mFacts.mHeight = 1152;
        if (rate == 30.0f) mFacts.mHeight = 960;
    }
}

void RIFFParser::Strf_Auds_Analyse(qvByteCursor aPayload) {
    if (aPayload.Size() < kMinWaveFormatSize) return;
    uint16 tag = 0;
    uint16 channels = 0;
    uint32 rate = 0;
    uint32 bytesPerSecond = 0;
    if (!aPayload.LE16(tag) || !aPayload.LE16(channels) || !aPayload.LE32(rate) ||
        !aPayload.LE32(bytesPerSecond))
        return;
    // WAVE_FORMAT_EXTENSIBLE is named by its SubFormat, as in a WAV file.
    const uint16 codecTag = qvWaveFormat_EffectiveTag(tag, aPayload);
    uint16 bits = ReadLE16At(aPayload, kWaveBitsPerSample);
    // PCM's rate follows from its sample format; any other codec's is the
    // stream's average byte rate (192 kbit/s AC-3 is not 48000 x 2 x 16).
    qvuint64 bitRate = static_cast<qvuint64>(bytesPerSecond) * 8u;
    if (codecTag == kqvWaveFormat_PCM) {
        uint32 resolution = bits != 0 ? bits : mFacts.mResolution;
        uint32 outChannels = channels == 5 ? 6u : channels;
        // In 64 bits, saturating: a rate that does not fit is no rate at all.
        bitRate = qvSatMul64(qvSatMul64(resolution, outChannels), rate);
    }
    ++mFacts.mAudioCount;
    mFacts.mCurrentAudio = mFacts.mStrhStreamType == FourCC("auds") ? mFacts.mAudioCount : 0;
    mAVIInfo->Set(kqvInfo_AudioTrackCount, mFacts.mAudioCount);
    if (mFacts.mAudioCount > 1) {
        // The first audio stream is the one a player starts with; the others
        // go under the per-track keys.
        mFacts.mOtherAudioBitRate = qvSatAdd64(mFacts.mOtherAudioBitRate, bitRate);
        const uint32 track = mFacts.mAudioCount;
        if (track > kqvAudioMaxTrack) return;
        mAVIInfo->Set(qvInfoAudioID(track, kqvInfo_AudioCodec), GetWaveFormat(codecTag));
        mAVIInfo->Set(qvInfoAudioID(track, kqvInfo_AudioChannelCount),
                      static_cast<uint32>(channels == 5 ? 6u : channels));
        mAVIInfo->Set(qvInfoAudioID(track, kqvInfo_AudioSamplingRate), rate);
        mAVIInfo->Set(qvInfoAudioID(track, kqvInfo_AudioBitRate), qvClampU32(bitRate));
        if (GetWaveFormat(codecTag) == "UNKNOWN")
            mAVIInfo->Set(qvInfoAudioID(track, kqvInfo_AudioFormatTag),
                          static_cast<uint32>(codecTag));
        return;
    }
    mFacts.mAudioFormatTag = codecTag;
    mFacts.mAudioCodec = GetWaveFormat(codecTag);
    mFacts.mChannels = channels == 5 ? 6u : channels;
    mFacts.mSamplingRate = rate;
    if (bits != 0) mFacts.mResolution = bits;
    mFacts.mAudioBitRate = qvClampU32(bitRate);
}

// A stream name that is a language code ("eng", "fr") is the audio
// stream's language; any other name reaches no record.
void RIFFParser::Strn_Analyse(qvByteCursor aPayload) {
    const uint32 track = mFacts.mCurrentAudio;
    if (track == 0 || track > kqvAudioMaxTrack) return;
    uint32 length = 0;
    while (length < aPayload.Size() && aPayload.Data()[length] != 0) ++length;
    const char* name = reinterpret_cast<const char*>(aPayload.Data());
    char language[4];
    if (!qvLanguage_IsKnown(name, length) || !qvLanguage_ToISO639_2(name, length, language)) return;
    mAVIInfo->Set(qvInfoAudioID(track, kqvInfo_AudioLanguage), language);
}

// The main header's frame count times its frame period, to the nearest
// second; false when either is 0.
bool RIFFParser::DurationFromFrames(uint32& aSeconds) const {
    if (mFacts.mTotalFrame == 0 || mFacts.mMicroSecPerFrame == 0) return false;
    qvuint64 us = static_cast<qvuint64>(mFacts.mTotalFrame) * mFacts.mMicroSecPerFrame;
    aSeconds = qvClampU32((us + 500000) / 1000000);
    return true;
}

void RIFFParser::Junk_Analyse(qvByteCursor aPayload) {
    if (aPayload.Size() >= kMinJunkMarkSize && aPayload.Peek("DivX", 4)) mFacts.mFormat = "DivX";
}

void RIFFParser::Info_Analyse(const qvRiffChunk& aChunk, qvByteCursor aPayload) {
    qvByteCursor text;
    if (!aPayload.Sub(aChunk.mSize, text)) return;
    qvRiffInfo_Apply(aChunk.mId, text, *mAVIInfo, kqvRiffInfo_Basic);
}

// The overall rate from the file size and the duration the frame count and
// rate give; the video rate is what remains after the audio and the overheads.
void RIFFParser::DeriveBitRates() {
    uint32 durationMs = 0;
    if (mFacts.mFrameRate != 0) {
        double ms = static_cast<float>(mFacts.mTotalFrame) / mFacts.mFrameRate * 1000.0;
        // A duration beyond 32 bits of milliseconds (a rate of 1 per 10^9) is
        // unknown, not a wrapped value.
        if (ms >= 0 && ms < 4294967296.0) durationMs = static_cast<uint32>(ms);
    }
    if (durationMs == 0) return;
    mFacts.mOverAllBitRate = qvSatMulDiv32(mFacts.mMediaSize, 8000, durationMs);
    if (mFacts.mOverAllBitRate <= kMinVideoOverall) return;
    qvuint64 audioOverhead =
        mFacts.mAudioCodec == "AC3_DOLBY_SPDIF" ? kAudioOverheadAC3 : kAudioOverhead;
    qvuint64 rest = qvSatAdd64(kContainerOverhead + audioOverhead + mFacts.mAudioBitRate,
                               mFacts.mOtherAudioBitRate);
    // A truncated file's overall rate may not cover the audio: no video rate.
    if (mFacts.mOverAllBitRate > rest)
        mFacts.mVideoBitrate = static_cast<uint32>(mFacts.mOverAllBitRate - rest);
}

void RIFFParser::FillInfo() {
    qvMediaInfo& info = *mAVIInfo;
    info.Set(kqvInfo_Width, mFacts.mWidth);
    info.Set(kqvInfo_Height, mFacts.mHeight);
    // A duration from the audio rate alone needs a rate of a byte a second or
    // more; from frames, any overall rate will do.
    bool fFromFrames = mFacts.mOverAllBitRate != 0;
    if (!fFromFrames)
        mFacts.mOverAllBitRate = qvClampU32(qvSatAdd64(mFacts.mVideoBitrate, mFacts.mAudioBitRate));
    bool fRateUsable = fFromFrames || mFacts.mOverAllBitRate >= kMinAudioBitRate;
    // A stream of unknown size has no duration to derive.
    fRateUsable = fRateUsable && mFacts.mMediaSize != 0;
    if (mFacts.mOverAllBitRate != 0 && fRateUsable)
        info.Set(kqvInfo_Duration, qvSatMulDiv32(mFacts.mMediaSize, 8, mFacts.mOverAllBitRate));
    if (mFacts.mAudioBitRate >= kMinAudioBitRate && mFacts.mVideoBitrate == 0 &&
        mFacts.mMediaSize != 0)
        info.Set(kqvInfo_Duration, qvClampU32(mFacts.mMediaSize / (mFacts.mAudioBitRate / 8)));
    uint32 seconds = 0;
    if (DurationFromFrames(seconds)) info.Set(kqvInfo_Duration, seconds);
    info.Set(kqvInfo_AudioChannelCount, mFacts.mChannels);
    info.Set(kqvInfo_AudioBitRate, mFacts.mAudioBitRate);
    info.Set(kqvInfo_VideoBitRate, mFacts.mVideoBitrate);
    info.Set(kqvInfo_VideoFrameRate, mFacts.mFrameRate);
    info.Set(kqvInfo_AudioSamplingRate, mFacts.mSamplingRate);
    info.Set(kqvInfo_AudioCodec, mFacts.mAudioCodec);
    info.Set(kqvInfo_VideoCodec, mFacts.mVideoCodec);
    if (mFacts.mAudioCodec == "UNKNOWN")
        info.Set(kqvInfo_AudioFormatTag, static_cast<int>(mFacts.mAudioFormatTag));
    if (mFacts.mFormat == "AVI" || mFacts.mFormat == "DivX") {
        info.Set(kqvInfo_MimeType, "video/avi");
        QV_LOG_INFO("RIFFParser::FillInfo() - mVideoCodec = %s - mAudioCodec = %s\n",
                    mFacts.mVideoCodec.CStr(), mFacts.mAudioCodec.CStr());
    } else if (mFacts.mFormat == "WAVE") {
        info.Set(kqvInfo_MimeType, "audio/wav");
    }
    AdjustDLNAInfo(mAVIInfo);
}

bool RIFFParser::AdjustDLNAInfo(qvMediaInfo* aInfo) {
    if (!aInfo) return false;
    uint32 formatTag = aInfo->GetUInt32(kqvInfo_AudioFormatTag, 0);
    uint32 channels = aInfo->GetUInt32(kqvInfo_AudioChannelCount, 0);
    uint32 rate = aInfo->GetUInt32(kqvInfo_AudioSamplingRate, 0);
    uint32 bitRate = aInfo->GetUInt32(kqvInfo_AudioBitRate, 0);
    qvCString audioCodec = aInfo->GetCString(kqvInfo_AudioCodec, "");
    qvCString videoCodec = aInfo->GetCString(kqvInfo_VideoCodec, "");
    qvCString mime = aInfo->GetCString(kqvInfo_MimeType, "");
    bool fWave = mime == "audio/wav";
    if (mime != "video/avi" && !fWave) return false;
    qvuint64 perBit = static_cast<qvuint64>(channels) * rate;
    qvuint64 bits = perBit ? bitRate / perBit : 0;
    // Audio-only files are audio items whatever their codec.
    if (!videoCodec.IsEmpty()) {
        aInfo->Set(kqvInfo_ClassName, kqvClassName_VideoItem);
    } else if (!audioCodec.IsEmpty() || formatTag != 0) {
        aInfo->Set(kqvInfo_ClassName, kqvClassName_AudioItem);
    }
    const char* profile = "";
    if (fWave) {
        profile = "WAVE";
        bool fLpcm = (channels == 1 || channels == 2) && bits == 16;
        for (uint32 r : {44100u, 48000u}) {
            if (fLpcm && rate == r) profile = "DLNA.ORG_PN=LPCM";
        }
        for (uint32 r : {8000u, 11025u, 12000u, 16000u, 22050u, 24000u, 32000u}) {
            if (fLpcm && rate == r) profile = "DLNA.ORG_PN=LPCM_low";
        }
    }
    aInfo->Set(kqvInfo_DLNA, profile);
    return true;
}

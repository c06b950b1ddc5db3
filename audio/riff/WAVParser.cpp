#include "audio/riff/WAVParser.h"

#include <cstring>
#include <new>

#include "audio/riff/qvRiffChunk.h"
#include "audio/riff/qvRiffInfo.h"
#include "audio/riff/qvWaveFormat.h"
#include "frame/qvBlockCache.h"
#include "frame/qvInfoKeys.h"
#include "frame/qvNumeric.h"

namespace {

// The fmt chunk must start within this many bytes of the file's start.
constexpr qvuint64 kMaxFmtOffset = 0x20000;
constexpr uint32 kFmtSize = 16;
constexpr uint32 kFileHeaderSize = 12;
// Chunk headers looked at after "fmt " (for "data", "fact" and INFO tags): a
// real file has a handful; each may cost a read call when they lie far apart.
constexpr uint32 kMaxChunksAfterFmt = 32;
// INFO items read from one LIST chunk, and bytes of text kept from each.
constexpr uint32 kMaxInfoItems = 32;
constexpr uint32 kMaxInfoText = 1024;
// The "ds64" chunk of an RF64 file (EBU Tech 3306): RIFF size, data size and
// sample count, 64 bits each.
constexpr uint32 kDs64Size = 24;
// A 32-bit size of all ones in an RF64 file: the real value is in "ds64".
constexpr uint32 kRf64SizeInDs64 = 0xFFFFFFFFu;

constexpr uint32 kLpcmRates[] = {44100, 48000};
constexpr uint32 kLpcmLowRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000};

struct qvWaveFmt {
    uint16 mFormatTag = 0;
    uint16 mCodecTag = 0;  // the SubFormat's tag for WAVE_FORMAT_EXTENSIBLE
    uint16 mChannels = 0;
    uint32 mSamplingRate = 0;
    uint32 mBytesPerSecond = 0;
    uint16 mBlockAlign = 0;
    uint16 mBitsPerSample = 0;
};

// What the walk found.
struct qvWavFacts {
    uint32 mLittleEndian = 1;
    bool mfRf64 = false;
    bool mfFmt = false;
    qvWaveFmt mFmt;
    bool mfDs64 = false;
    qvuint64 mDs64DataSize = 0;
    qvuint64 mDs64SampleCount = 0;
    bool mfData = false;
    qvuint64 mDataOffset = 0;  // of the payload
    qvuint64 mDataSize = 0;
    bool mfFact = false;
    qvuint64 mFactSampleCount = 0;
    qvMediaInfo mTags;  // INFO items, merged into the record at the end
    qvuint64 mMediaSize = 0;
};

// "RIFF" or "RF64", then "WAVE" (little-endian flag 1) or "EVAW" (flag 0, only
// after "RIFF"); false for any other file.
bool ReadFileHeader(qvByteCursor aHeader, uint32& aLittleEndian, bool& afRf64) {
    afRf64 = aHeader.Peek("RF64", 4);
    if (!afRf64 && !aHeader.Peek("RIFF", 4)) return false;
    if (!aHeader.Skip(8)) return false;
    if (aHeader.Peek("WAVE", 4)) {
        aLittleEndian = 1;
        return true;
    }
    if (aHeader.Peek("EVAW", 4) && !afRf64) {
        aLittleEndian = 0;
        return true;
    }
    return false;
}

bool ReadFmt(qvByteCursor aPayload, qvWaveFmt& aFmt) {
    qvByteCursor whole = aPayload;
    if (!(aPayload.LE16(aFmt.mFormatTag) && aPayload.LE16(aFmt.mChannels) &&
          aPayload.LE32(aFmt.mSamplingRate) && aPayload.LE32(aFmt.mBytesPerSecond) &&
          aPayload.LE16(aFmt.mBlockAlign) && aPayload.LE16(aFmt.mBitsPerSample)))
        return false;
    aFmt.mCodecTag = qvWaveFormat_EffectiveTag(aFmt.mFormatTag, whole);
    return true;
}

// The extension of WAVE_FORMAT_EXTENSIBLE when the chunk (and the file) holds
// it; the first 16 bytes otherwise.
bool ReadFmtChunk(qvBlockCache& aCache, const qvRiffChunk& aChunk, qvWaveFmt& aFmt) {
    qvByteCursor payload;
    if (aChunk.mSize >= kqvWaveFormat_ExtensibleSize &&
        aCache.Fetch(aChunk.PayloadOffset(), kqvWaveFormat_ExtensibleSize, payload))
        return ReadFmt(payload, aFmt);
    return aCache.Fetch(aChunk.PayloadOffset(), kFmtSize, payload) && ReadFmt(payload, aFmt);
}

void ReadDs64(qvBlockCache& aCache, const qvRiffChunk& aChunk, qvWavFacts& aFacts) {
    qvByteCursor payload;
    qvuint64 riffSize = 0;
    if (aChunk.mSize < kDs64Size || !aCache.Fetch(aChunk.PayloadOffset(), kDs64Size, payload))
        return;
    aFacts.mfDs64 = payload.LE64(riffSize) && payload.LE64(aFacts.mDs64DataSize) &&
                    payload.LE64(aFacts.mDs64SampleCount);
}

void ReadFact(qvBlockCache& aCache, const qvRiffChunk& aChunk, qvWavFacts& aFacts) {
    qvByteCursor payload;
    uint32 samples = 0;
    if (aChunk.mSize < 4 || !aCache.Fetch(aChunk.PayloadOffset(), 4, payload) ||
        !payload.LE32(samples))
        return;
    aFacts.mfFact = true;
    aFacts.mFactSampleCount = samples;
    if (samples == kRf64SizeInDs64 && aFacts.mfDs64)
        aFacts.mFactSampleCount = aFacts.mDs64SampleCount;
}

// The items of a LIST INFO chunk, one header and at most kMaxInfoText bytes
// of text each, never past the chunk's end.
void ReadInfoList(qvBlockCache& aCache, const qvRiffChunk& aList, qvMediaInfo& aTags) {
    qvuint64 end = aList.PayloadOffset() + aList.mSize;
    qvRiffChunkWalk walk(aCache, aList.PayloadOffset() + 4);
    for (uint32 items = 0; items < kMaxInfoItems; ++items) {
        qvRiffChunk item;
        if (walk.Position() > end || end - walk.Position() < kqvRiffChunkHeaderSize) return;
        if (!walk.Next(item)) return;
        qvuint64 available = end - item.PayloadOffset();
        uint32 count = static_cast<uint32>(item.mSize < available ? item.mSize : available);
        if (count > kMaxInfoText) count = kMaxInfoText;
        qvByteCursor text;
        if (count == 0 || aCache.FetchSome(item.PayloadOffset(), count, text))
            qvRiffInfo_Apply(item.mId, text, aTags, kqvRiffInfo_All);
        walk.Skip(item);
    }
}

void ReadData(const qvRiffChunk& aChunk, qvWavFacts& aFacts) {
    aFacts.mfData = true;
    aFacts.mDataOffset = aChunk.PayloadOffset();
    aFacts.mDataSize = aChunk.mSize;
    if (aFacts.mfRf64 && aChunk.mSize == kRf64SizeInDs64 && aFacts.mfDs64)
        aFacts.mDataSize = aFacts.mDs64DataSize;
}

// The chunk walk from the file header: "fmt " must start within
// kMaxFmtOffset bytes; after it the walk goes on over a few more headers
// (never payloads) to find "data", "fact" and INFO tags wherever they lie.
bool Walk(qvBlockCache& aCache, qvWavFacts& aFacts) {
    qvRiffChunkWalk walk(aCache, kFileHeaderSize);
    uint32 afterFmt = 0;
    for (bool first = true;; first = false) {
        qvRiffChunk chunk;
        if (!walk.Next(chunk)) return aFacts.mfFmt;
        if (first && aFacts.mfRf64 && chunk.Is("ds64")) ReadDs64(aCache, chunk, aFacts);
        if (!aFacts.mfFmt && chunk.Is("fmt ") && chunk.mSize >= kFmtSize) {
            if (!ReadFmtChunk(aCache, chunk, aFacts.mFmt)) return false;
            aFacts.mfFmt = true;
        } else if (chunk.Is("fact") && !aFacts.mfFact) {
            ReadFact(aCache, chunk, aFacts);
        } else if (chunk.IsList() && std::memcmp(chunk.mId, "LIST", 4) == 0) {
            qvByteCursor type;
            if (chunk.mSize >= 4 && aCache.Fetch(chunk.PayloadOffset(), 4, type) &&
                type.Peek("INFO", 4))
                ReadInfoList(aCache, chunk, aFacts.mTags);
        } else if (chunk.Is("data") && !aFacts.mfData) {
            ReadData(chunk, aFacts);
        }
        if (aFacts.mfFmt) {
            if (++afterFmt > kMaxChunksAfterFmt) return true;
        }
        qvuint64 end = chunk.PayloadOffset() + (chunk.Is("data") ? aFacts.mDataSize : chunk.mSize);
        if (!aFacts.mfFmt && end > kMaxFmtOffset) return false;
        // Nothing can follow a chunk that runs to the end of the file (or
        // whose end is unknown): stop rather than read there.
        if (aFacts.mfFmt && aFacts.mMediaSize != 0 && end >= aFacts.mMediaSize) return true;
        if (aFacts.mfFmt && aFacts.mMediaSize == 0 && chunk.mSize == kRf64SizeInDs64) return true;
        walk.Skip(chunk, end);
    }
}

// The bytes of sound: the "data" payload, cut to what the file holds.
qvuint64 DataBytes(const qvWavFacts& aFacts) {
    qvuint64 size = aFacts.mDataSize;
    if (aFacts.mMediaSize == 0) return size;
    qvuint64 present =
        aFacts.mMediaSize > aFacts.mDataOffset ? aFacts.mMediaSize - aFacts.mDataOffset : 0;
    return size < present ? size : present;
}

void WriteDuration(const qvWavFacts& aFacts, uint32 aChannels, qvMediaInfo& aInfo) {
    const qvWaveFmt& fmt = aFacts.mFmt;
    qvuint64 bitRate = static_cast<qvuint64>(fmt.mBytesPerSecond) * 8u;
    bool fPcm = fmt.mCodecTag == kqvWaveFormat_PCM;
    if (!fPcm && aFacts.mfFact && aFacts.mFactSampleCount != 0 && fmt.mSamplingRate != 0) {
        aInfo.Set(kqvInfo_Duration, aFacts.mFactSampleCount / fmt.mSamplingRate);
        aInfo.Set(kqvInfo_DurationMs, qvMillisecondsOf(aFacts.mFactSampleCount, fmt.mSamplingRate));
        return;
    }
    if (bitRate == 0 || aChannels == 0) return;
    if (aFacts.mfData) {
        // A stream of unknown size whose "data" size was never filled in.
        if (aFacts.mMediaSize == 0 && aFacts.mDataSize == kRf64SizeInDs64) return;
        aInfo.Set(kqvInfo_Duration, qvSatMulDiv64(DataBytes(aFacts), 8, bitRate));
        aInfo.Set(kqvInfo_DurationMs, qvMillisecondsOf(DataBytes(aFacts), fmt.mBytesPerSecond));
        return;
    }
    if (aFacts.mMediaSize != 0) {
        aInfo.Set(kqvInfo_Duration, qvSatMulDiv64(aFacts.mMediaSize, 8, bitRate));
        aInfo.Set(kqvInfo_DurationMs, qvMillisecondsOf(aFacts.mMediaSize, fmt.mBytesPerSecond));
    }
}

void WriteRecord(const qvWavFacts& aFacts, qvMediaInfo& aInfo) {
    const qvWaveFmt& fmt = aFacts.mFmt;
    uint32 channels = fmt.mChannels;
    if (channels == 5 && fmt.mFormatTag != kqvWaveFormat_Extensible) channels = 6;
    aInfo.Set(kqvInfo_AudioCodec, WAVParser::GetWaveFormat(fmt.mCodecTag));
    aInfo.Set(kqvInfo_AudioChannelCount, channels);
    aInfo.Set(kqvInfo_AudioSamplingRate, fmt.mSamplingRate);
    aInfo.Set(kqvInfo_AudioBitsPerSample, static_cast<uint32>(fmt.mBitsPerSample));
    aInfo.Set(kqvInfo_AudioBitRate, qvClampU32(static_cast<qvuint64>(fmt.mBytesPerSecond) * 8u));
    aInfo.Set(kqvInfo_AudioTrackCount, 1u);
    aInfo.Set(kqvInfo_AudioFormatTag, aFacts.mLittleEndian);
    WriteDuration(aFacts, channels, aInfo);
    aInfo.Set(kqvInfo_MimeType, "audio/wav");
    aInfo.MergeAll(&aFacts.mTags);
}

}  // namespace

WAVParser::WAVParser(qvPropertyList* aProperties)
    : qvMediaParser(kqvMediaType_WAV, aProperties, false) {}

qvCString WAVParser::GetWaveFormat(uint16 aFormatID) {
    return qvCString(qvWaveFormat_Name(aFormatID));
}

bool WAVParser::HandleWavAsPCM() const {
    return GetPropertyList() && qvPropertyList_Get_uint32(GetPropertyList(), "HandleWavAsPCM") != 0;
}

qvProbeScore WAVParser::Probe(qvByteCursor aHead, qvuint64 aMediaSize) {
    // A head shorter than the file header is the whole file only when the
    // size is known; otherwise the bytes that are there must still match.
    static const char kForms[][5] = {"WAVE", "EVAW"};
    if (aHead.Size() >= kFileHeaderSize) {
        uint32 littleEndian = 0;
        bool fRf64 = false;
        return ReadFileHeader(aHead, littleEndian, fRf64) ? kqvProbe_Yes : kqvProbe_No;
    }
    if (aMediaSize != 0) return kqvProbe_No;
    size_t present = aHead.Size();
    if (present == 0) return kqvProbe_Maybe;
    size_t magic = present < 4 ? present : 4;
    if (!aHead.Peek("RIFF", magic) && !aHead.Peek("RF64", magic)) return kqvProbe_No;
    if (present <= 8) return kqvProbe_Maybe;
    qvByteCursor at = aHead;
    if (!at.Skip(8)) return kqvProbe_No;
    for (const char* form : kForms) {
        if (at.Peek(form, present - 8)) return kqvProbe_Maybe;
    }
    return kqvProbe_No;
}

qvMediaInfo* WAVParser::Parse(qvMediaParserStream& aStream) {
    qvStreamWindow window(aStream);
    qvBlockCache cache(window);
    qvWavFacts facts;
    qvByteCursor header;
    if (!cache.Fetch(0, kFileHeaderSize, header)) return nullptr;
    if (!ReadFileHeader(header, facts.mLittleEndian, facts.mfRf64)) return nullptr;
    facts.mMediaSize = aStream.GetMediaSize();
    if (!Walk(cache, facts)) return nullptr;

    qvMediaInfo* info = new (std::nothrow) qvMediaInfo();
    if (!info) return nullptr;
    WriteRecord(facts, *info);
    AdjustDLNAInfo(info);
    return info;
}

bool WAVParser::AdjustDLNAInfo(qvMediaInfo* aInfo) {
    if (!aInfo) return false;
    uint32 channels = aInfo->GetUInt32(kqvInfo_AudioChannelCount, 0);
    uint32 rate = aInfo->GetUInt32(kqvInfo_AudioSamplingRate, 0);
    uint32 bits = aInfo->GetUInt32(kqvInfo_AudioBitsPerSample, 0);
    uint32 littleEndian = aInfo->GetUInt32(kqvInfo_AudioFormatTag, 0);
    if (aInfo->GetCString(kqvInfo_MimeType, "") != "audio/wav") return false;
    if (!HandleWavAsPCM()) return true;
    if ((channels != 1 && channels != 2) || bits != 16) return true;

    const char* profile = nullptr;
    if (littleEndian == 0) {
        for (uint32 r : kLpcmRates) {
            if (r == rate) profile = "DLNA.ORG_PN=LPCM";
        }
    } else if (littleEndian == 1) {
        for (uint32 r : kLpcmLowRates) {
            if (r == rate) profile = "DLNA.ORG_PN=LPCM_low";
        }
    }
    if (!profile) return true;
    aInfo->Set(kqvInfo_MimeType, qvCString::Format("audio/L16;rate=%lu;channels=%lu",
                                                   static_cast<unsigned long>(rate),
                                                   static_cast<unsigned long>(channels)));
    aInfo->Set(kqvInfo_DLNA, profile);
    return true;
}

qvCString WAVParser::GetDLNAInfo() {
    qvCString list("audio/wav:*");
    for (uint32 rate : kLpcmRates) {
        for (uint32 channels = 1; channels <= 2; ++channels)
            list.AppendFormat(",audio/L16;rate=%u;channels=%u:DLNA.ORG_PN=LPCM", rate, channels);
    }
    for (uint32 rate : kLpcmLowRates) {
        for (uint32 channels = 1; channels <= 2; ++channels)
            list.AppendFormat(",audio/L16;rate=%u;channels=%u:DLNA.ORG_PN=LPCM_low", rate,
                              channels);
    }
    return list;
}

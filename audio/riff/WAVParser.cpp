#include "audio/riff/WAVParser.h"

#include <cstring>
#include <new>

#include "audio/riff/qvRiffChunk.h"
#include "frame/qvBlockCache.h"
#include "frame/qvInfoKeys.h"

namespace {

// The fmt chunk must start within this many bytes of the file's start.
constexpr qvuint64 kMaxFmtOffset = 0x20000;
constexpr uint32 kFmtSize = 16;
constexpr uint32 kFileHeaderSize = 12;

constexpr uint32 kLpcmRates[] = {44100, 48000};
constexpr uint32 kLpcmLowRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000};

struct qvWaveFmt {
    uint16 mFormatTag = 0;
    uint16 mChannels = 0;
    uint32 mSamplingRate = 0;
    uint32 mBytesPerSecond = 0;
    uint16 mBlockAlign = 0;
    uint16 mBitsPerSample = 0;
};

// What the walk found: the file's byte order flag and the format.
struct qvWavFacts {
    uint32 mLittleEndian = 1;
    qvWaveFmt mFmt;
    qvuint64 mMediaSize = 0;
};

// "WAVE" (little-endian flag 1) or "EVAW" (flag 0) after "RIFF"; false for
// any other file.
bool ReadFileHeader(qvByteCursor aHeader, uint32& aLittleEndian) {
    if (!aHeader.Peek("RIFF", 4) || !aHeader.Skip(8)) return false;
    if (aHeader.Peek("WAVE", 4)) {
        aLittleEndian = 1;
        return true;
    }
    if (aHeader.Peek("EVAW", 4)) {
        aLittleEndian = 0;
        return true;
    }
    return false;
}

bool ReadFmt(qvByteCursor aPayload, qvWaveFmt& aFmt) {
    return aPayload.LE16(aFmt.mFormatTag) && aPayload.LE16(aFmt.mChannels) &&
           aPayload.LE32(aFmt.mSamplingRate) && aPayload.LE32(aFmt.mBytesPerSecond) &&
           aPayload.LE16(aFmt.mBlockAlign) && aPayload.LE16(aFmt.mBitsPerSample);
}

bool FindFmt(qvBlockCache& aCache, qvWaveFmt& aFmt) {
    qvRiffChunkWalk walk(aCache, kFileHeaderSize);
    for (;;) {
        qvRiffChunk chunk;
        if (!walk.Next(chunk)) return false;
        if (chunk.Is("fmt ") && chunk.mSize >= kFmtSize) {
            qvByteCursor payload;
            return aCache.Fetch(chunk.PayloadOffset(), kFmtSize, payload) && ReadFmt(payload, aFmt);
        }
        if (chunk.PayloadOffset() + chunk.mSize > kMaxFmtOffset) return false;
        walk.Skip(chunk);
    }
}

void WriteRecord(const qvWavFacts& aFacts, qvMediaInfo& aInfo) {
    const qvWaveFmt& fmt = aFacts.mFmt;
    uint32 channels = fmt.mChannels;
    if (channels == 5 && fmt.mFormatTag != kqvWaveFormat_Extensible) channels = 6;
    uint32 bitRate = fmt.mBytesPerSecond * 8u;
    aInfo.Set(kqvInfo_AudioCodec, WAVParser::GetWaveFormat(fmt.mFormatTag));
    aInfo.Set(kqvInfo_AudioChannelCount, channels);
    aInfo.Set(kqvInfo_AudioSamplingRate, fmt.mSamplingRate);
    aInfo.Set(kqvInfo_AudioBitsPerSample, static_cast<uint32>(fmt.mBitsPerSample));
    aInfo.Set(kqvInfo_AudioBitRate, bitRate);
    aInfo.Set(kqvInfo_AudioTrackCount, 1u);
    aInfo.Set(kqvInfo_AudioFormatTag, aFacts.mLittleEndian);
    qvuint64 mediaSize = aFacts.mMediaSize;
    if (mediaSize != 0 && bitRate != 0 && channels != 0 && mediaSize <= kqvuint64_Max / 8)
        aInfo.Set(kqvInfo_Duration, static_cast<qvuint64>(mediaSize * 8 / bitRate));
    aInfo.Set(kqvInfo_MimeType, "audio/wav");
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
        return ReadFileHeader(aHead, littleEndian) ? kqvProbe_Yes : kqvProbe_No;
    }
    if (aMediaSize != 0) return kqvProbe_No;
    size_t present = aHead.Size();
    if (present == 0) return kqvProbe_Maybe;
    if (std::memcmp(aHead.Data(), "RIFF", present < 4 ? present : 4) != 0) return kqvProbe_No;
    if (present <= 8) return kqvProbe_Maybe;
    for (const char* form : kForms) {
        if (std::memcmp(aHead.Data() + 8, form, present - 8) == 0) return kqvProbe_Maybe;
    }
    return kqvProbe_No;
}

qvMediaInfo* WAVParser::Parse(qvMediaParserStream& aStream) {
    qvStreamWindow window(aStream);
    qvBlockCache cache(window);
    qvWavFacts facts;
    qvByteCursor header;
    if (!cache.Fetch(0, kFileHeaderSize, header)) return nullptr;
    if (!ReadFileHeader(header, facts.mLittleEndian)) return nullptr;
    if (!FindFmt(cache, facts.mFmt)) return nullptr;
    facts.mMediaSize = aStream.GetMediaSize();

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

#include "audio/riff/WAVParser.h"

#include <cstring>
#include <new>

#include "frame/qvByteCursor.h"
#include "frame/qvInfoKeys.h"

namespace {

const qvWaveFormat sWaveFormat[] = {
    {0x0001, "PCM"},
    {0x0002, "ADPCM"},
    {0x0006, "ALAW"},
    {0x0030, "AC2_DOLBY"},
    {0x0032, "MSN"},
    {0x0055, "MP3"},
    {0x0092, "AC3_DOLBY_SPDIF"},
    {0x00FF, "AAC"},
    {0x0241, "AC3_ESST"},
    {0x0AAC, "AAC"},
    {0x0000, "UNKNOWN"},
};

// The fmt chunk must start within this many bytes of the file's start.
constexpr qvuint64 kMaxFmtOffset = 0x20000;
constexpr uint32 kFmtSize = 16;
constexpr uint16 kFormatTag_Extensible = 0xFFFE;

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

// Reads at absolute offsets, from the head read at the start when it holds
// the bytes, else from the stream.
class HeadReader {
  public:
    explicit HeadReader(qvMediaParserStream& aStream) : mStream(aStream) {
        mHeadSize = sizeof mHead;
        if (!mStream.ReadFrom(0, &mHeadSize, mHead)) mHeadSize = 0;
    }
    bool Read(qvuint64 aOffset, uint32 aCount, uint8* aOut) {
        if (aOffset <= mHeadSize && aCount <= mHeadSize - aOffset) {
            std::memcpy(aOut, mHead + aOffset, aCount);
            return true;
        }
        return mStream.ReadFrom(aOffset, aCount, aOut);
    }

  private:
    qvMediaParserStream& mStream;
    uint8 mHead[64];
    uint32 mHeadSize;
};

bool FindFmt(HeadReader& aReader, qvWaveFmt& aFmt) {
    qvuint64 walk = 12;
    for (;;) {
        uint8 header[8];
        if (!aReader.Read(walk, sizeof header, header)) return false;
        qvByteCursor cursor(header, sizeof header);
        uint32 size = 0;
        if (!cursor.Skip(4) || !cursor.LE32(size)) return false;
        if (std::memcmp(header, "fmt ", 4) == 0 && size >= kFmtSize) {
            uint8 payload[kFmtSize];
            if (!aReader.Read(walk + 8, sizeof payload, payload)) return false;
            qvByteCursor fmt(payload, sizeof payload);
            bool ok = fmt.LE16(aFmt.mFormatTag) && fmt.LE16(aFmt.mChannels) &&
                      fmt.LE32(aFmt.mSamplingRate) && fmt.LE32(aFmt.mBytesPerSecond) &&
                      fmt.LE16(aFmt.mBlockAlign) && fmt.LE16(aFmt.mBitsPerSample);
            return ok;
        }
        walk += static_cast<qvuint64>(size) + 8;
        if (walk > kMaxFmtOffset) return false;
        // RIFF pads odd-sized chunks to an even length; files that omit the pad
        // byte exist too, so the pad is skipped only when it is really there.
        uint8 pad = 0xFF;
        if ((size & 1u) && aReader.Read(walk, 1, &pad) && pad == 0) ++walk;
    }
}

}  // namespace

WAVParser::WAVParser(qvPropertyList* aProperties)
    : qvMediaParser(kqvMediaType_WAV, aProperties, false) {}

qvCString WAVParser::GetWaveFormat(uint16 aFormatID) {
    for (const qvWaveFormat& row : sWaveFormat) {
        if (row.mCode == 0 || row.mCode == aFormatID) return qvCString(row.mName);
    }
    return qvCString("UNKNOWN");
}

bool WAVParser::HandleWavAsPCM() const {
    return GetPropertyList() && qvPropertyList_Get_uint32(GetPropertyList(), "HandleWavAsPCM") != 0;
}

qvMediaInfo* WAVParser::Parse(qvMediaParserStream& aStream) {
    HeadReader reader(aStream);
    uint8 header[12];
    if (!reader.Read(0, sizeof header, header)) return nullptr;
    if (std::memcmp(header, "RIFF", 4) != 0) return nullptr;
    uint32 littleEndian;
    if (std::memcmp(header + 8, "WAVE", 4) == 0) {
        littleEndian = 1;
    } else if (std::memcmp(header + 8, "EVAW", 4) == 0) {
        littleEndian = 0;
    } else {
        return nullptr;
    }
    qvWaveFmt fmt;
    if (!FindFmt(reader, fmt)) return nullptr;

    qvMediaInfo* info = new (std::nothrow) qvMediaInfo();
    if (!info) return nullptr;
    uint32 channels = fmt.mChannels;
    if (channels == 5 && fmt.mFormatTag != kFormatTag_Extensible) channels = 6;
    uint32 bitRate = fmt.mBytesPerSecond * 8u;
    info->Set(kqvInfo_AudioCodec, GetWaveFormat(fmt.mFormatTag));
    info->Set(kqvInfo_AudioChannelCount, channels);
    info->Set(kqvInfo_AudioSamplingRate, fmt.mSamplingRate);
    info->Set(kqvInfo_AudioBitsPerSample, static_cast<uint32>(fmt.mBitsPerSample));
    info->Set(kqvInfo_AudioBitRate, bitRate);
    info->Set(kqvInfo_AudioTrackCount, 1u);
    info->Set(kqvInfo_AudioFormatTag, littleEndian);
    qvuint64 mediaSize = aStream.GetMediaSize();
    if (mediaSize != 0 && bitRate != 0 && channels != 0 && mediaSize <= kqvuint64_Max / 8)
        info->Set(kqvInfo_Duration, static_cast<qvuint64>(mediaSize * 8 / bitRate));
    info->Set(kqvInfo_MimeType, "audio/wav");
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

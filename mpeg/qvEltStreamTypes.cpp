#include "mpeg/qvEltStreamTypes.h"

#include <new>

#include "audio/aac/AACADTSEltStreamParser.h"
#include "audio/aac/AACLATMEltStreamParser.h"
#include "audio/ac3/AC3EltStreamParser.h"
#include "audio/dts/DTSEltStreamParser.h"
#include "audio/mpega/MPEGAudioEltStreamParser.h"
#include "mpeg/lpcm/MPEG_PS_PCM_EltStreamParser.h"
#include "mpeg/lpcm/MPEG_TS_PCM_EltStreamParser.h"
#include "video/avc/AVCEltStreamParser.h"
#include "video/hevc/HEVCEltStreamParser.h"
#include "video/mpegv/MPEGVideoEltStreamParser.h"

namespace {

template <typename T>
qvElementaryStreamParser* MakeElt(qvElementaryStreamInfo* aInfo, qvMediaInfo* aMediaInfo) {
    return new (std::nothrow) T(aInfo, aMediaInfo);
}

constexpr qvEltStreamCreate kCreate_MPEGVideo = &MakeElt<MPEGVideoEltStreamParser>;
constexpr qvEltStreamCreate kCreate_AVC = &MakeElt<AVCEltStreamParser>;
constexpr qvEltStreamCreate kCreate_HEVC = &MakeElt<HEVCEltStreamParser>;

// Audio parsers: each joins by setting its constructor here, e.g.
// &MakeElt<MPEGAudioEltStreamParser>; a NULL one leaves its streams to the
// container's null parser (transport stream) or unparsed (program stream).
constexpr qvEltStreamCreate kCreate_MPEGAudio = &MakeElt<MPEGAudioEltStreamParser>;
constexpr qvEltStreamCreate kCreate_AACADTS = &MakeElt<AACADTSEltStreamParser>;
constexpr qvEltStreamCreate kCreate_AACLATM = &MakeElt<AACLATMEltStreamParser>;
constexpr qvEltStreamCreate kCreate_AC3 = &MakeElt<AC3EltStreamParser>;
constexpr qvEltStreamCreate kCreate_DTS = &MakeElt<DTSEltStreamParser>;
constexpr qvEltStreamCreate kCreate_PCM_PS = &MakeElt<MPEG_PS_PCM_EltStreamParser>;
constexpr qvEltStreamCreate kCreate_PCM_TS = &MakeElt<MPEG_TS_PCM_EltStreamParser>;
// Stream type 0x06 (PES private data) may be AC-3 or DTS: both parsers are
// tried on the stream's bytes and the first to find its frames decides.
qvElementaryStreamParser* MakePrivateData(qvElementaryStreamInfo* aInfo, qvMediaInfo* aMediaInfo) {
    auto* parser = new (std::nothrow) qvUndeterminedEltStreamParser(aInfo, aMediaInfo);
    if (!parser) return nullptr;
    parser->AddParser(qvEltStreamTypes_Create(kCreate_AC3, aInfo));
    parser->AddParser(qvEltStreamTypes_Create(kCreate_DTS, aInfo));
    return parser;
}
constexpr qvEltStreamCreate kCreate_PrivateData = &MakePrivateData;

const qvEltStreamParserEntry sEltStreamParsers[] = {
    {"Null", &MakeElt<qvUndeterminedEltStreamParser>},
    {"MPEG-Video", kCreate_MPEGVideo},
    {"AVC", kCreate_AVC},
    {"HEVC", kCreate_HEVC},
    {"MPEGAudio", kCreate_MPEGAudio},
    {"AAC/ADTS", kCreate_AACADTS},
    {"AAC/LATM", kCreate_AACLATM},
    {"AC3", kCreate_AC3},
    {"DTS", kCreate_DTS},
    {"PCM-MPEG-PS", kCreate_PCM_PS},
    {"PCM-MPEG-TS", kCreate_PCM_TS},
};
constexpr size_t kEltStreamParserSlots = sizeof sEltStreamParsers / sizeof sEltStreamParsers[0];

// The linked rows first, in table order, built once.
struct LinkedParsers {
    qvEltStreamParserEntry mRows[kEltStreamParserSlots];
    size_t mCount = 0;
    LinkedParsers() : mRows() {
        for (const qvEltStreamParserEntry& entry : sEltStreamParsers) {
            if (entry.mCreate) mRows[mCount++] = entry;
        }
    }
};

const qvTSStreamTypeEntry sTSStreamTypes[] = {
    {0x01, kCreate_MPEGVideo, false},    // ISO/IEC 11172-2 video
    {0x02, kCreate_MPEGVideo, false},    // ITU-T H.262 video
    {0x03, kCreate_MPEGAudio, false},    // ISO/IEC 11172-3 audio
    {0x04, kCreate_MPEGAudio, false},    // ISO/IEC 13818-3 audio
    {0x06, kCreate_PrivateData, false},  // PES private data
    {0x0F, kCreate_AACADTS, false},      // ISO/IEC 13818-7 audio, ADTS
    {0x11, kCreate_AACLATM, false},      // ISO/IEC 14496-3 audio, LATM
    {0x1B, kCreate_AVC, false},          // ITU-T H.264 video
    {0x24, kCreate_HEVC, false},         // ITU-T H.265 video
    {0x80, kCreate_PCM_TS, false},       // LPCM (Blu-ray, ARIB)
    {0x81, kCreate_AC3, true},           // ATSC A/52 AC-3
    {0x82, kCreate_DTS, false},          // DTS as Blu-ray and ffmpeg write it
    {0x83, kCreate_PCM_TS, false},       // LPCM
    {0x85, kCreate_DTS, true},           // ATSC DTS
    {0x87, kCreate_AC3, true},           // ATSC A/52 E-AC-3
};

const qvPSStreamTypeEntry sPSStreamTypes[] = {
    {0xC0, 0xDF, kCreate_MPEGAudio},  // MPEG audio streams
    {0xE0, 0xEF, kCreate_MPEGVideo},  // MPEG video streams
    {0xBD80, 0xBD87, kCreate_AC3},    // private stream 1 sub-streams (DVD-Video)
    {0xBD88, 0xBD9F, kCreate_DTS},   {0xBDA0, 0xBDAF, kCreate_PCM_PS},
    {0xBDC0, 0xBDCF, kCreate_AC3},  // E-AC-3 sub-streams
};

constexpr uint32 FourCC(const char (&aId)[5]) {
    return static_cast<uint32>(static_cast<uint8>(aId[0])) << 24 |
           static_cast<uint32>(static_cast<uint8>(aId[1])) << 16 |
           static_cast<uint32>(static_cast<uint8>(aId[2])) << 8 |
           static_cast<uint32>(static_cast<uint8>(aId[3]));
}

struct RegistrationEntry {
    uint32 mFormatId;
    qvEltStreamCreate mCreate;
};

const RegistrationEntry sRegistrations[] = {
    {FourCC("AC-3"), kCreate_AC3}, {FourCC("DTS1"), kCreate_DTS}, {FourCC("DTS2"), kCreate_DTS},
    {FourCC("DTS3"), kCreate_DTS}, {FourCC("DTSH"), kCreate_DTS}, {FourCC("HEVC"), kCreate_HEVC},
};

}  // namespace

const qvEltStreamParserEntry* qvEltStreamRegistry_Entries(size_t* aCount) {
    static const LinkedParsers sLinked;
    *aCount = sLinked.mCount;
    return sLinked.mRows;
}

const qvTSStreamTypeEntry* qvEltStreamTypes_FindTS(uint32 aStreamType) {
    for (const qvTSStreamTypeEntry& entry : sTSStreamTypes) {
        if (entry.mStreamType == aStreamType) return &entry;
    }
    return nullptr;
}

const qvPSStreamTypeEntry* qvEltStreamTypes_FindPS(uint32 aStreamType) {
    for (const qvPSStreamTypeEntry& entry : sPSStreamTypes) {
        if (entry.mFirst <= aStreamType && aStreamType <= entry.mLast) return &entry;
    }
    return nullptr;
}

qvEltStreamCreate qvEltStreamTypes_ForRegistration(uint32 aFormatId) {
    for (const RegistrationEntry& entry : sRegistrations) {
        if (entry.mFormatId == aFormatId) return entry.mCreate;
    }
    return nullptr;
}

qvElementaryStreamParser* qvEltStreamTypes_Create(qvEltStreamCreate aCreate,
                                                  qvElementaryStreamInfo* aInfo) {
    if (!aCreate) return nullptr;
    qvMediaInfo* record = new (std::nothrow) qvMediaInfo();
    if (!record) return nullptr;
    qvElementaryStreamParser* parser = aCreate(aInfo, record);
    if (!parser) delete record;
    return parser;
}

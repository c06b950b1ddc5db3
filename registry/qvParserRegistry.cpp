#include "registry/qvParserRegistry.h"

#include <cstring>
#include <memory>
#include <new>

#include "audio/aac/AACParser.h"
#include "audio/ac3/AC3Parser.h"
#include "audio/aiff/AIFFParser.h"
#include "audio/caf/CAFParser.h"
#include "audio/dsd/DFFParser.h"
#include "audio/dsd/DSFParser.h"
#include "audio/dts/DTSParser.h"
#include "audio/monkey/MonkeysAudioParser.h"
#include "audio/mpega/MP3Parser.h"
#include "audio/mpega/MPEGAudioParser.h"
#include "audio/riff/WAVParser.h"
#include "audio/wavpack/WavPackParser.h"
#include "containers/asf/WMParser.h"
#include "containers/avi/RIFFParser.h"
#include "containers/flac/FLACParser.h"
#include "containers/matroska/MKVParser.h"
#include "containers/mp4/MP4Parser.h"
#include "containers/ogg/OGGParser.h"
#include "frame/qvInfoKeys.h"
#include "image/BMPParser.h"
#include "image/GIFParser.h"
#include "image/JPEGParser.h"
#include "image/PNGParser.h"
#include "image/TIFFParser.h"
#include "misc/ELFParser.h"
#include "misc/EXEParser.h"
#include "misc/IniParser.h"
#include "misc/ZIPParser.h"
#include "mpeg/ps/MPEGPSParser2.h"
#include "mpeg/ts/MPEGTSParser2.h"
#include "platform/util/qvPathName.h"
#include "registry/qvHeadStream.h"
#include "video/mpegv/MPEGVideoParser.h"

namespace {

template <typename T>
qvMediaParser* Make(qvPropertyList* aProperties) {
    return new (std::nothrow) T(aProperties);
}

// Sniffing order: formats with strong signatures first, weak ones (raw audio
// frames) last.
const qvParserEntry sParsers[] = {
    {kqvMediaType_MPG4, "mp4 m4a m4v 3gp 3g2 mov uvu", Make<MP4Parser>, MP4Parser::Probe},
    {kqvMediaType_PNG, "png", Make<PNGParser>, PNGParser::Probe},
    {kqvMediaType_GIF, "gif", Make<GIFParser>, GIFParser::Probe},
    {kqvMediaType_JPEG, "jpg jpeg jpe", Make<JPEGParser>, JPEGParser::Probe},
    {kqvMediaType_JPS, "jps", Make<JPSParser>, JPSParser::Probe},
    {kqvMediaType_MPO, "mpo", Make<MPOParser>, MPOParser::Probe},
    {kqvMediaType_TIFF, "tif tiff", Make<TIFFParser>, TIFFParser::Probe},
    {kqvMediaType_WAV, "wav", Make<WAVParser>, WAVParser::Probe},
    // Every RIFF file that the WAV parser did not take; WAVE only by type.
    {kqvMediaType_RIFF, "avi divx", Make<RIFFParser>, RIFFParser::Probe},
    {kqvMediaType_MKV, "mkv mka mks mk3d webm", Make<MKVParser>, MKVParser::Probe},
    {kqvMediaType_ASF, "wma wmv asf", Make<WMParser>, WMParser::Probe},
    {kqvMediaType_OGG, "ogg oga ogv ogx opus spx", Make<OGGParser>, OGGParser::Probe},
    {kqvMediaType_FLAC, "flac", Make<FLACParser>, FLACParser::Probe},
    {kqvMediaType_AIFF, "aif aiff aifc", Make<AIFFParser>, AIFFParser::Probe},
    {kqvMediaType_WV, "wv", Make<WavPackParser>, WavPackParser::Probe},
    {kqvMediaType_APE, "ape", Make<MonkeysAudioParser>, MonkeysAudioParser::Probe},
    {kqvMediaType_DSF, "dsf", Make<DSFParser>, DSFParser::Probe},
    {kqvMediaType_DFF, "dff", Make<DFFParser>, DFFParser::Probe},
    {kqvMediaType_CAF, "caf", Make<CAFParser>, CAFParser::Probe},
    // Raw DTS in a .dts file is refused by its probe: only the container is read.
    {kqvMediaType_DTS, "dtshd dts", Make<DTSParser>, DTSParser::Probe},
    {kqvMediaType_MPEGTS, "ts m2ts mts m2t tp trp tts", Make<MPEGTSParser2>, MPEGTSParser2::Probe},
    // An MPEG-2 pack header at offset 0.
    {kqvMediaType_MPEGPS, "mpg mpeg mpe m2p vob vdr", Make<MPEGPSParser2>, MPEGPSParser2::Probe},
    // Files that are not media, by their signatures: before every frame-sync
    // parser, which would otherwise find chance frame headers in them.
    {kqvMediaType_ELF, "", Make<ELFParser>, ELFParser::Probe},
    {kqvMediaType_EXE, "exe dll", Make<EXEParser>, EXEParser::Probe},
    {kqvMediaType_ZIP, "zip", Make<ZIPParser>, ZIPParser::Probe},
    // A raw video head is a sequence header code and nothing more, but the
    // header, its matrices and the next start code must all fit in the first
    // kilobyte: it goes before the frame-sync formats, whose sync search would
    // take the header's all-ones bit fields for an MPEG audio frame.
    {kqvMediaType_MPEGV, "m1v m2v mpv", Make<MPEGVideoParser>, &MPEGVideoParser::Probe, true},
    // After the strong signatures, before the raw frame-sync formats: an
    // ID3v2 header is a strong signature, but untagged files are recognised
    // by their frame sync alone.
    {kqvMediaType_MP3, "mp3", Make<MP3Parser>, MP3Parser::Probe, true},
    {kqvMediaType_AAC, "aac adts", Make<AACParser>, &AACParser::Probe, true},
    {kqvMediaType_AC3, "ac3 ec3 eac3", Make<AC3Parser>, &AC3Parser::Probe, true},
    // Two letters of signature: after every stronger one.
    {kqvMediaType_BMP, "bmp", Make<BMPParser>, BMPParser::Probe, true},
    // Raw MPEG audio: a frame sync and a chain of frames, no signature.
    {kqvMediaType_MPEGA, "mp1 mp2 mpa", Make<MPEGAudioParser>, MPEGAudioParser::Probe, true},
    // Text: last of all.
    {kqvMediaType_INI, "ini", Make<IniParser>, IniParser::Probe, true},
};

bool HasExtension(const char* aList, const char* aExtension) {
    size_t length = std::strlen(aExtension);
    const char* p = aList;
    while (*p) {
        while (*p == ' ') ++p;
        const char* end = p;
        while (*end && *end != ' ') ++end;
        if (static_cast<size_t>(end - p) == length && length &&
            std::strncmp(p, aExtension, length) == 0)
            return true;
        p = end;
    }
    return false;
}

qvMediaInfo* RunParser(const qvParserEntry& aEntry, qvMediaParserStream& aStream,
                       const qvParseRequest& aRequest, qvParseResult& aResult) {
    std::unique_ptr<qvMediaParser> parser(aEntry.mCreate(aRequest.mProperties));
    if (!parser) return nullptr;
    parser->SetParserManager(aRequest.mManager);
    if (!aStream.Seek(0, qvMediaParserStream::SeekFromStart)) return nullptr;
    qvMediaInfo* info = parser->Parse(aStream);
    if (!info) return nullptr;
    aResult.mType = aEntry.mType;
    aResult.mDLNAInfo = parser->GetDLNAInfo();
    return info;
}

}  // namespace

const qvParserEntry* qvParserRegistry_Entries(size_t* aCount) {
    *aCount = sizeof sParsers / sizeof sParsers[0];
    return sParsers;
}

const qvParserEntry* qvParserRegistry_Find(const char* aType) {
    if (!aType) return nullptr;
    for (const qvParserEntry& entry : sParsers) {
        if (std::strcmp(entry.mType, aType) == 0) return &entry;
    }
    return nullptr;
}

qvMediaParser* qvParserRegistry_Create(const char* aType, qvPropertyList* aProperties) {
    const qvParserEntry* entry = qvParserRegistry_Find(aType);
    return entry ? entry->mCreate(aProperties) : nullptr;
}

const char* qvParserRegistry_TypeForExtension(const char* aExtension) {
    if (!aExtension) return nullptr;
    if (*aExtension == '.') ++aExtension;
    qvCString lower = qvCString(aExtension).Lower();
    if (lower.IsEmpty()) return nullptr;
    for (const qvParserEntry& entry : sParsers) {
        if (HasExtension(entry.mExtensions, lower.CStr())) return entry.mType;
    }
    return nullptr;
}

namespace {

constexpr size_t kParserCount = sizeof sParsers / sizeof sParsers[0];

// The parsers to run, in order: the table's order with the extension's parser
// first, except that a frame-sync parser chosen by extension waits behind any
// parser whose probe recognised its own signature in the head. With
// afUseProbes false every parser is tried (the probes' verdicts are checked
// against that order in the tests).
size_t PlanParsers(const char* aPath, qvHeadStream& aHead, qvuint64 aMediaSize, bool afUseProbes,
                   const qvParserEntry* aPlan[kParserCount]) {
    qvProbeScore scores[kParserCount];
    bool claimed = false, beyond = false;
    for (size_t i = 0; i < kParserCount; ++i) {
        scores[i] =
            sParsers[i].mProbe ? sParsers[i].mProbe(aHead.Head(), aMediaSize) : kqvProbe_Maybe;
        claimed |= scores[i] == kqvProbe_Yes || scores[i] == kqvProbe_Maybe;
        beyond |= scores[i] == kqvProbe_Beyond;
    }
    // Nothing in the head for anyone: the searches that run further get one
    // longer look before any full parse.
    if (!claimed && beyond) {
        aHead.Extend(kqvProbe_DeepSize);
        for (size_t i = 0; i < kParserCount; ++i) {
            if (scores[i] == kqvProbe_Beyond)
                scores[i] = sParsers[i].mProbe(aHead.Head(), aMediaSize);
        }
    }
    bool strongYes = false;
    for (size_t i = 0; i < kParserCount; ++i) {
        if (scores[i] == kqvProbe_Beyond) scores[i] = kqvProbe_Maybe;
        if (scores[i] == kqvProbe_Yes && !sParsers[i].mfWeakSignature) strongYes = true;
        if (!afUseProbes && scores[i] == kqvProbe_No) scores[i] = kqvProbe_Maybe;
    }
    qvPathName path(aPath ? aPath : "");
    const qvParserEntry* first =
        qvParserRegistry_Find(qvParserRegistry_TypeForExtension(path.GetExtension().CStr()));
    if (first && first->mfWeakSignature && strongYes) first = nullptr;
    size_t count = 0;
    if (first && scores[first - sParsers] != kqvProbe_No) aPlan[count++] = first;
    for (size_t i = 0; i < kParserCount; ++i) {
        if (&sParsers[i] != first && scores[i] != kqvProbe_No) aPlan[count++] = &sParsers[i];
    }
    return count;
}

qvParseResult ParseWithPlan(qvMediaParserStream& aStream, const qvParseRequest& aRequest,
                            bool afUseProbes) {
    qvParseResult result;
    qvHeadStream head(aStream, kqvProbe_HeadSize);
    const qvParserEntry* plan[kParserCount];
    size_t count = 0;
    if (aRequest.mForcedType) {
        const qvParserEntry* entry = qvParserRegistry_Find(aRequest.mForcedType);
        if (entry) plan[count++] = entry;
    } else {
        count = PlanParsers(aRequest.mPath, head, aStream.GetMediaSize(), afUseProbes, plan);
    }
    for (size_t i = 0; i < count && !result.mInfo; ++i) {
        result.mInfo = RunParser(*plan[i], head, aRequest, result);
    }
    aStream.CountSeeks(head.GetSeekCount());
    return result;
}

}  // namespace

qvParseResult qvParserRegistry_Parse(qvMediaParserStream& aStream, const qvParseRequest& aRequest) {
    return ParseWithPlan(aStream, aRequest, true);
}

qvParseResult qvParserRegistry_ParseWithoutProbes(qvMediaParserStream& aStream,
                                                  const qvParseRequest& aRequest) {
    return ParseWithPlan(aStream, aRequest, false);
}

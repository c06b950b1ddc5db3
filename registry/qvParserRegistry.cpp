#include "registry/qvParserRegistry.h"

#include <array>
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
#include "audio/id3/ID3TagReader.h"
#include "audio/monkey/MonkeysAudioParser.h"
#include "audio/mpega/MP3Parser.h"
#include "audio/mpega/MPEGAudioParser.h"
#include "audio/riff/WAVParser.h"
#include "audio/wavpack/WavPackParser.h"
#include "containers/asf/WMParser.h"
#include "containers/avi/RIFFParser.h"
#include "containers/flac/FLACParser.h"
#include "containers/heif/HEIFParser.h"
#include "containers/matroska/MKVParser.h"
#include "containers/mp4/MP4Parser.h"
#include "containers/ogg/OGGParser.h"
#include "containers/webp/WebPParser.h"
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

// Ranks: strong signatures first, weak ones (raw audio frames) last; each
// comment gives why a rank follows the one before.
constexpr qvParserEntry sRows[] = {
    // A picture in a RIFF or ISO base media file: before those containers' readers.
    {10, kqvMediaType_WEBP, "webp", Make<WebPParser>, WebPParser::Probe},
    {10, kqvMediaType_HEIF, "heic heif avif hif", Make<HEIFParser>, HEIFParser::Probe},
    {20, kqvMediaType_MPG4, "mp4 m4a m4v 3gp 3g2 mov uvu", Make<MP4Parser>, MP4Parser::Probe},
    {20, kqvMediaType_PNG, "png", Make<PNGParser>, PNGParser::Probe},
    {20, kqvMediaType_GIF, "gif", Make<GIFParser>, GIFParser::Probe},
    {20, kqvMediaType_JPEG, "jpg jpeg jpe", Make<JPEGParser>, JPEGParser::Probe},
    // JPS and MPO read any JPEG file: after the JPEG parser.
    {30, kqvMediaType_JPS, "jps", Make<JPSParser>, JPSParser::Probe},
    {30, kqvMediaType_MPO, "mpo", Make<MPOParser>, MPOParser::Probe},
    {30, kqvMediaType_TIFF, "tif tiff", Make<TIFFParser>, TIFFParser::Probe},
    {30, kqvMediaType_WAV, "wav", Make<WAVParser>, WAVParser::Probe},
    // Every RIFF form, WAVE only by type: after the WAV parser.
    {40, kqvMediaType_RIFF, "avi divx", Make<RIFFParser>, RIFFParser::Probe},
    {40, kqvMediaType_MKV, "mkv mka mks mk3d webm", Make<MKVParser>, MKVParser::Probe},
    {40, kqvMediaType_ASF, "wma wmv asf", Make<WMParser>, WMParser::Probe},
    {40, kqvMediaType_OGG, "ogg oga ogv ogx opus spx", Make<OGGParser>, OGGParser::Probe},
    {40, kqvMediaType_FLAC, "flac", Make<FLACParser>, FLACParser::Probe},
    {40, kqvMediaType_AIFF, "aif aiff aifc", Make<AIFFParser>, AIFFParser::Probe},
    {40, kqvMediaType_WV, "wv", Make<WavPackParser>, WavPackParser::Probe},
    {40, kqvMediaType_APE, "ape", Make<MonkeysAudioParser>, MonkeysAudioParser::Probe},
    {40, kqvMediaType_DSF, "dsf", Make<DSFParser>, DSFParser::Probe},
    {40, kqvMediaType_DFF, "dff", Make<DFFParser>, DFFParser::Probe},
    {40, kqvMediaType_CAF, "caf", Make<CAFParser>, CAFParser::Probe},
    // Raw DTS in a .dts file is refused by its probe: only the container is read.
    {40, kqvMediaType_DTS, "dtshd dts", Make<DTSParser>, DTSParser::Probe},
    {40, kqvMediaType_MPEGTS, "ts m2ts mts m2t tp trp tts", Make<MPEGTSParser2>,
     MPEGTSParser2::Probe},
    // An MPEG-2 pack header at offset 0.
    {40, kqvMediaType_MPEGPS, "mpg mpeg mpe m2p vob vdr", Make<MPEGPSParser2>,
     MPEGPSParser2::Probe},
    {40, kqvMediaType_ELF, "", Make<ELFParser>, ELFParser::Probe},
    {40, kqvMediaType_EXE, "exe dll", Make<EXEParser>, EXEParser::Probe},
    {40, kqvMediaType_ZIP, "zip", Make<ZIPParser>, ZIPParser::Probe},
    // A sequence header that must fit in the first kilobyte: before the
    // frame-sync parsers, which take its all-ones fields for MPEG audio.
    {50, kqvMediaType_MPEGV, "m1v m2v mpv", Make<MPEGVideoParser>, &MPEGVideoParser::Probe, true},
    // An ID3v2 tag or MPEG audio frames: first of the frame-sync parsers.
    {60, kqvMediaType_MP3, "mp3", Make<MP3Parser>, MP3Parser::Probe, true},
    {70, kqvMediaType_AAC, "aac adts", Make<AACParser>, &AACParser::Probe, true},
    {70, kqvMediaType_AC3, "ac3 ec3 eac3", Make<AC3Parser>, &AC3Parser::Probe, true},
    // Two letters of signature: after every stronger one.
    {80, kqvMediaType_BMP, "bmp", Make<BMPParser>, BMPParser::Probe, true},
    // Untagged MPEG audio frames of any layer: after the MP3 parser, which reads every layer.
    {90, kqvMediaType_MPEGA, "mp1 mp2 mpa", Make<MPEGAudioParser>, MPEGAudioParser::Probe, true},
    {100, kqvMediaType_INI, "ini", Make<IniParser>, IniParser::Probe, true},
};
constexpr size_t kParserCount = sizeof sRows / sizeof sRows[0];

// The rows in rank order, the table's order within a rank: a row added
// anywhere is tried where its rank puts it.
constexpr std::array<qvParserEntry, kParserCount> SortedByRank() {
    std::array<qvParserEntry, kParserCount> sorted{};
    for (size_t i = 0; i < kParserCount; ++i) {
        size_t at = i;
        for (; at > 0 && sorted[at - 1].mRank > sRows[i].mRank; --at) sorted[at] = sorted[at - 1];
        sorted[at] = sRows[i];
    }
    return sorted;
}
constexpr std::array<qvParserEntry, kParserCount> sParsers = SortedByRank();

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
    *aCount = kParserCount;
    return sParsers.data();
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

// A program stream opens with a pack header (ISO/IEC 11172-1 2.4.3.2 and
// ISO/IEC 13818-1 2.5.3.3 share its start code): such a head is a system
// stream, even one its parser refuses (an MPEG-1 pack, a file too short for
// a chunk), and its payload holds video and audio headers that a raw-video
// or frame-sync search would take for a file of its own. A transport
// stream's sync pattern is its parser's signature and claims the file.
constexpr char kPackStartCode[] = {0x00, 0x00, 0x01, static_cast<char>(0xBA)};

bool ShowsPackStart(qvByteCursor aHead) {
    return aHead.Peek(kPackStartCode, sizeof kPackStartCode);
}

// The parsers to run, in order: the table's order with the extension's parser
// first. A file whose head carries the signature of a parser not marked weak
// is claimed: only the parsers whose probes recognised it are run, the
// extension's parser first when it is one of them, and when they all refuse
// it the file is not recognised (a broken MP4 is no E-AC-3 file, a WAVE
// named .avi goes to the WAVE parser). A head that shows a system stream's
// sync is offered to no weak parser either. With afUseProbes false a "no"
// excludes nothing (the probes' verdicts are checked against that order in
// the tests); the claims and the sync rule route the file in both modes.
struct PlannedParser {
    const qvParserEntry* mEntry = nullptr;
    qvProbeScore mScore = kqvProbe_Maybe;
    // Its search ran past the head, which the deep head has not yet answered.
    bool mfDeferred = false;
};

size_t PlanParsers(const char* aPath, qvHeadStream& aHead, qvuint64 aMediaSize, bool afUseProbes,
                   PlannedParser aPlan[kParserCount]) {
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
    bool deferred[kParserCount];
    for (size_t i = 0; i < kParserCount; ++i) {
        deferred[i] = scores[i] == kqvProbe_Beyond;
        if (scores[i] == kqvProbe_Beyond) scores[i] = kqvProbe_Maybe;
        if (scores[i] == kqvProbe_Yes && !sParsers[i].mfWeakSignature) strongYes = true;
        if (!afUseProbes && scores[i] == kqvProbe_No) scores[i] = kqvProbe_Maybe;
    }
    const bool systemSync = ShowsPackStart(aHead.Head());
    auto offered = [&](size_t i) {
        if (strongYes) return scores[i] == kqvProbe_Yes && !sParsers[i].mfWeakSignature;
        if (systemSync && sParsers[i].mfWeakSignature) return false;
        return scores[i] != kqvProbe_No;
    };
    qvPathName path(aPath ? aPath : "");
    const qvParserEntry* first =
        qvParserRegistry_Find(qvParserRegistry_TypeForExtension(path.GetExtension().CStr()));
    size_t count = 0;
    auto add = [&](size_t i) { aPlan[count++] = {&sParsers[i], scores[i], deferred[i]}; };
    if (first && offered(static_cast<size_t>(first - sParsers.data())))
        add(static_cast<size_t>(first - sParsers.data()));
    for (size_t i = 0; i < kParserCount; ++i) {
        if (&sParsers[i] != first && offered(i)) add(i);
    }
    return count;
}

// A parser whose search ran past the head is asked again over the deep head
// (one read for all of them) just before it would run: a file that no
// parser takes costs the head and the deep head, however many parsers the
// head left undecided. Frame-sync parsers search the same first bytes one
// after another, so what they read past the head grows the head for the
// next: at once to the deep head when the parser is guessing, in doublings
// when its signature is in the head (its reads are then few and short).
bool StillOffered(const PlannedParser& aPlanned, qvHeadStream& aHead, qvuint64 aMediaSize,
                  bool afUseProbes) {
    if (aPlanned.mfDeferred && afUseProbes) {
        aHead.Extend(kqvProbe_DeepSize);
        if (aPlanned.mEntry->mProbe(aHead.Head(), aMediaSize) == kqvProbe_No) return false;
    }
    // A tag at the head (ID3v2 before MPEG audio or ADTS frames) is read by
    // its size, not searched: its reads grow the head in doublings too.
    qvID3TagHeader tag;
    const bool tagged = qvID3_DecodeTagHeader(aHead.Head(), tag);
    if (aPlanned.mEntry->mfWeakSignature)
        aHead.SetGrowth(kqvProbe_DeepSize, aPlanned.mScore == kqvProbe_Yes || tagged);
    else
        aHead.SetGrowth(0, false);
    return true;
}

qvParseResult ParseWithPlan(qvMediaParserStream& aStream, const qvParseRequest& aRequest,
                            bool afUseProbes) {
    qvParseResult result;
    qvHeadStream head(aStream, kqvProbe_HeadSize);
    PlannedParser plan[kParserCount];
    size_t count = 0;
    const qvuint64 mediaSize = aStream.GetMediaSize();
    if (aRequest.mForcedType) {
        const qvParserEntry* entry = qvParserRegistry_Find(aRequest.mForcedType);
        if (entry) plan[count++].mEntry = entry;
    } else {
        count = PlanParsers(aRequest.mPath, head, mediaSize, afUseProbes, plan);
    }
    for (size_t i = 0; i < count && !result.mInfo; ++i) {
        if (!StillOffered(plan[i], head, mediaSize, afUseProbes)) continue;
        result.mInfo = RunParser(*plan[i].mEntry, head, aRequest, result);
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

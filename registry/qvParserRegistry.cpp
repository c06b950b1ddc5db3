#include "registry/qvParserRegistry.h"

#include <cstring>
#include <memory>
#include <new>

#include "audio/mpega/MP3Parser.h"
#include "audio/mpega/MPEGAudioEltStreamParser.h"
#include "audio/mpega/MPEGAudioParser.h"
#include "audio/riff/WAVParser.h"
#include "containers/matroska/MKVParser.h"
#include "containers/mp4/MP4Parser.h"
#include "frame/qvInfoKeys.h"
#include "image/BMPParser.h"
#include "image/GIFParser.h"
#include "image/JPEGParser.h"
#include "image/PNGParser.h"
#include "image/TIFFParser.h"
#include "platform/util/qvPathName.h"

namespace {

template <typename T>
qvMediaParser* Make(qvPropertyList* aProperties) {
    return new (std::nothrow) T(aProperties);
}

template <typename T>
qvElementaryStreamParser* MakeElt(qvElementaryStreamInfo* aInfo, qvMediaInfo* aMediaInfo) {
    return new (std::nothrow) T(aInfo, aMediaInfo);
}

// Sniffing order: formats with strong signatures first, weak ones (raw audio
// frames) last.
const qvParserEntry sParsers[] = {
    {kqvMediaType_MPG4, "mp4 m4a m4v 3gp 3g2 mov uvu", Make<MP4Parser>},
    {kqvMediaType_PNG, "png", Make<PNGParser>},
    {kqvMediaType_GIF, "gif", Make<GIFParser>},
    {kqvMediaType_JPEG, "jpg jpeg jpe", Make<JPEGParser>},
    {kqvMediaType_JPS, "jps", Make<JPSParser>},
    {kqvMediaType_MPO, "mpo", Make<MPOParser>},
    {kqvMediaType_TIFF, "tif tiff", Make<TIFFParser>},
    {kqvMediaType_WAV, "wav", Make<WAVParser>},
    {kqvMediaType_MKV, "mkv mka mks mk3d webm", Make<MKVParser>},
    // After the strong signatures, before the raw frame-sync formats: an
    // ID3v2 header is a strong signature, but untagged files are recognised
    // by their frame sync alone.
    {kqvMediaType_MP3, "mp3", Make<MP3Parser>, MP3Parser::Probe, true},
    // Two letters of signature: after every stronger one.
    {kqvMediaType_BMP, "bmp", Make<BMPParser>, nullptr, true},
    // Raw MPEG audio: a frame sync and a chain of frames, no signature.
    {kqvMediaType_MPEGA, "mp1 mp2 mpa", Make<MPEGAudioParser>, MPEGAudioParser::Probe, true},
};

const qvEltStreamParserEntry sEltStreamParsers[] = {
    {"Null", MakeElt<qvUndeterminedEltStreamParser>},
    {"MPEGAudio", MakeElt<MPEGAudioEltStreamParser>},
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

const qvEltStreamParserEntry* qvEltStreamRegistry_Entries(size_t* aCount) {
    *aCount = sizeof sEltStreamParsers / sizeof sEltStreamParsers[0];
    return sEltStreamParsers;
}

qvParseResult qvParserRegistry_Parse(qvMediaParserStream& aStream, const qvParseRequest& aRequest) {
    qvParseResult result;
    if (aRequest.mForcedType) {
        const qvParserEntry* entry = qvParserRegistry_Find(aRequest.mForcedType);
        if (entry) result.mInfo = RunParser(*entry, aStream, aRequest, result);
        return result;
    }
    qvPathName path(aRequest.mPath ? aRequest.mPath : "");
    const qvParserEntry* first =
        qvParserRegistry_Find(qvParserRegistry_TypeForExtension(path.GetExtension().CStr()));
    if (first) {
        result.mInfo = RunParser(*first, aStream, aRequest, result);
        if (result.mInfo) return result;
    }
    for (const qvParserEntry& entry : sParsers) {
        if (&entry == first) continue;
        result.mInfo = RunParser(entry, aStream, aRequest, result);
        if (result.mInfo) return result;
    }
    return result;
}

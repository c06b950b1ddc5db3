#include "registry/qvParserRegistry.h"

#include <cstring>
#include <memory>
#include <new>

#include "audio/mpega/MP3Parser.h"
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
#include "video/mpegv/MPEGVideoParser.h"

namespace {

template <typename T>
qvMediaParser* Make(qvPropertyList* aProperties) {
    return new (std::nothrow) T(aProperties);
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
    // A raw video head is a sequence header code and nothing more, but the
    // header, its matrices and the next start code must all fit in the first
    // kilobyte: it goes before the frame-sync formats, whose sync search would
    // take the header's all-ones bit fields for an MPEG audio frame.
    {kqvMediaType_MPEGV, "m1v m2v mpv", Make<MPEGVideoParser>, &MPEGVideoParser::Probe, true},
    // After the strong signatures, before the raw frame-sync formats: an
    // ID3v2 header is a strong signature, but untagged files are recognised
    // by their frame sync alone.
    {kqvMediaType_MP3, "mp3", Make<MP3Parser>, nullptr, true},
    // Two letters of signature: after every stronger one.
    {kqvMediaType_BMP, "bmp", Make<BMPParser>, nullptr, true},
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

// Matroska and WebM files (video, audio-only and subtitle-only): duration,
// title, per-track codec keys, the file's tags, the cover attachment and the
// AVC_MKV DLNA profiles, read through the Matroska reader.
#pragma once

#include "frame/qvProbe.h"
#include "platform/framework/qvMediaParser.h"
#include "platform/util/qvExport.h"

struct TrackInfo;

typedef void (*MKV_CodecPrivateExtractor)(qvMediaInfo* aInfo, const uint8* aData, uint32 aSize);

struct QV_EXPORT MKV_CodecDesc {
    const char* mMkvID;
    const char* mQvID;
    uint32 mQvSubID;
    MKV_CodecPrivateExtractor mCodecPrivateExtractor;
    const char* mDesc;
};

struct QV_EXPORT MKV_TagDesc {
    const char* mMkvID;
    const char* mQvID;
};

struct QV_EXPORT MKV_DLNA_PN {
    const char* mQVAudioCodec;
    uint32 mQVAudioSubCodec;
    const char* mDLNA_PN_MP;
    const char* mDLNA_PN_HP;
    uint32 mOverallBitrateLimit;
};

class QV_EXPORT MKVParser : public qvMediaParser {
  public:
    explicit MKVParser(qvPropertyList* aProperties);
    ~MKVParser() override = default;

    qvMediaInfo* Parse(qvMediaParserStream& aStream) override;
    bool AdjustDLNAInfo(qvMediaInfo* aInfo) override;
    qvCString GetDLNAInfo() override;

    static qvProbeScore Probe(qvByteCursor aHead, qvuint64 aMediaSize);
};

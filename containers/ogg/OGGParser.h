// Ogg files (RFC 3533): Vorbis, Opus and FLAC audio and Theora video, with
// Skeleton pages passed over. The header pages at the start give the streams'
// values and the Vorbis comments; one read of the tail gives the duration.
#pragma once

#include "frame/qvProbe.h"
#include "platform/framework/qvMediaParser.h"
#include "platform/util/qvExport.h"

class QV_EXPORT OGGParser : public qvMediaParser {
  public:
    explicit OGGParser(qvPropertyList* aProperties);
    ~OGGParser() override = default;

    qvMediaInfo* Parse(qvMediaParserStream& aStream) override;
    bool AdjustDLNAInfo(qvMediaInfo* aInfo) override;
    qvCString GetDLNAInfo() override;

    static qvProbeScore Probe(qvByteCursor aHead, qvuint64 aMediaSize);
};

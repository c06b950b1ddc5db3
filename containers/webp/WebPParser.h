// WebP pictures (RFC 9649): the RIFF form "WEBP" with a lossy "VP8 ", a
// lossless "VP8L" or an extended "VP8X" header chunk; size, alpha and
// animation from them, and the date of capture and orientation from an
// "EXIF" chunk.
#pragma once

#include "frame/qvProbe.h"
#include "platform/framework/qvMediaParser.h"
#include "platform/util/qvExport.h"

class QV_EXPORT WebPParser : public qvMediaParser {
  public:
    explicit WebPParser(qvPropertyList* aProperties);
    ~WebPParser() override = default;

    // A record once the RIFF header names the form "WEBP", with what the
    // chunks that could be read gave.
    qvMediaInfo* Parse(qvMediaParserStream& aStream) override;
    bool AdjustDLNAInfo(qvMediaInfo* aInfo) override;
    // No DLNA profile covers WebP.
    qvCString GetDLNAInfo() override;

    static qvProbeScore Probe(qvByteCursor aHead, qvuint64 aMediaSize);
};

// ZIP archives without a comment: a local file header at the start and the end-of-central-directory
// record in the last 22 bytes. An empty record.
#pragma once

#include "frame/qvProbe.h"
#include "platform/framework/qvMediaParser.h"
#include "platform/util/qvExport.h"

class QV_EXPORT ZIPParser : public qvMediaParser {
  public:
    explicit ZIPParser(qvPropertyList* aProperties);
    ~ZIPParser() override = default;

    qvMediaInfo* Parse(qvMediaParserStream& aStream) override;
    // The record is not changed: these files have no DLNA profile.
    bool AdjustDLNAInfo(qvMediaInfo* aInfo) override;
    qvCString GetDLNAInfo() override;

    static qvProbeScore Probe(qvByteCursor aHead, qvuint64 aMediaSize);
};

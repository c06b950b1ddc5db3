// INI side files: the keys of their "metadata" section become record entries, typed by the record's
// key lists, so a side file can supply the metadata of a media file.
#pragma once

#include "frame/qvProbe.h"
#include "platform/framework/qvMediaParser.h"
#include "platform/util/qvExport.h"

class QV_EXPORT IniParser : public qvMediaParser {
  public:
    explicit IniParser(qvPropertyList* aProperties);
    ~IniParser() override = default;

    qvMediaInfo* Parse(qvMediaParserStream& aStream) override;
    // The record is not changed: these files have no DLNA profile.
    bool AdjustDLNAInfo(qvMediaInfo* aInfo) override;
    qvCString GetDLNAInfo() override;

    static qvProbeScore Probe(qvByteCursor aHead, qvuint64 aMediaSize);
};

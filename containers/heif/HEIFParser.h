// HEIF pictures (ISO/IEC 23008-12): HEIC and AVIF files, whose "meta" box
// names a primary item and describes it with item properties. Size ("ispe"),
// colour depth ("pixi"), rotation ("irot", "imir"), the date of capture and
// orientation from the EXIF item, and a JPEG thumbnail's location.
#pragma once

#include "frame/qvProbe.h"
#include "platform/framework/qvMediaParser.h"
#include "platform/util/qvExport.h"

class QV_EXPORT HEIFParser : public qvMediaParser {
  public:
    explicit HEIFParser(qvPropertyList* aProperties);
    ~HEIFParser() override = default;

    // A record for a file whose "ftyp" names a HEIF brand and whose "meta"
    // box (handler "pict") can be read; NULL otherwise.
    qvMediaInfo* Parse(qvMediaParserStream& aStream) override;
    bool AdjustDLNAInfo(qvMediaInfo* aInfo) override;
    // No DLNA profile covers HEIF.
    qvCString GetDLNAInfo() override;

    static qvProbeScore Probe(qvByteCursor aHead, qvuint64 aMediaSize);
};

// AAC in ADTS framing (ISO/IEC 13818-7, ISO/IEC 14496-3 Annex 1.A): the one
// header decoder shared by the raw file parser and the ADTS stream parser, and
// the file parser, which walks the frames of the file's first 64 KiB for the
// average bit rate and an estimated duration.
#pragma once

#include "frame/qvProbe.h"
#include "platform/framework/qvMediaParser.h"
#include "platform/util/qvExport.h"

class QV_EXPORT AACParser : public qvMediaParser {
  public:
    explicit AACParser(qvPropertyList* aProperties);
    ~AACParser() override = default;

    qvMediaInfo* Parse(qvMediaParserStream& aStream) override;
    bool AdjustDLNAInfo(qvMediaInfo* anInfo) override;
    qvCString GetDLNAInfo() override;
    qvMediaInfo* Read(const uint8* aBegin, uint32 aBeginSize, const uint8* anEnd, uint32 anEndSize,
                      qvuint64 aMediaSize) override;

    // The first offset at or after anOffset where a 12-bit sync word starts,
    // 0xFFFFFFFF when there is none.
    static uint32 NextFrame(const uint8* aBegin, uint32 aBeginSize, uint32 anOffset);
    static qvProbeScore Probe(qvByteCursor aHead, qvuint64 aMediaSize);

  private:
    uint32 mTagEnd = 0;  // the end of an ID3v2 tag at the start, or 0
};

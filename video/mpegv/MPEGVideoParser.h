// Files that are a bare MPEG-1 or MPEG-2 video elementary stream (.m1v, .m2v,
// .mpv): the video stream parser is run over the first kilobyte, and the
// record gets the MIME type. No DLNA profile is given to a raw stream.
#pragma once

#include "frame/qvProbe.h"
#include "platform/framework/qvMediaParser.h"
#include "platform/util/qvExport.h"

class QV_EXPORT MPEGVideoParser : public qvMediaParser {
  public:
    // The head the stream parser sees: the sequence header, its matrices and
    // the start code after them must lie inside it.
    static constexpr uint32 kHeadSize = 1024;

    explicit MPEGVideoParser(qvPropertyList* aProperties);

    qvMediaInfo* Parse(qvMediaParserStream& aStream) override;
    bool AdjustDLNAInfo(qvMediaInfo* aInfo) override;
    qvCString GetDLNAInfo() override;
    qvMediaInfo* Read(const uint8* aBegin, uint32 aBeginSize, const uint8* aEnd, uint32 aEndSize,
                      qvuint64 aMediaSize) override;

    // Runs the same stream parser over the same head: "no" exactly when the
    // parse would refuse the file, "yes" when a sequence header opens it.
    static qvProbeScore Probe(qvByteCursor aHead, qvuint64 aMediaSize);
};

// MP3 files: the ID3 tag, then a walk over the MPEG audio frames for
// sampling rate, channels, bit rate and an estimated duration, and the
// single DLNA profile MP3.
#pragma once

#include "frame/qvProbe.h"
#include "platform/framework/qvMediaParser.h"
#include "platform/util/qvExport.h"

struct qvID3Tags;

class QV_EXPORT MP3Parser : public qvMediaParser {
  public:
    static constexpr qvuint64 kNoHeader = kqvuint64_Max;

    explicit MP3Parser(qvPropertyList* aProperties);
    ~MP3Parser() override = default;

    qvMediaInfo* Parse(qvMediaParserStream& aStream) override;
    bool AdjustDLNAInfo(qvMediaInfo* aInfo) override;
    qvCString GetDLNAInfo() override;

    // "no" only where the parse would certainly fail: fewer than 5 bytes, or
    // no ID3v2 tag and no byte pattern the first frame search would take in
    // the bytes it covers ("beyond" when those run past the head). A frame
    // sync is no signature of its own, so never "yes".
    static qvProbeScore Probe(qvByteCursor aHead, qvuint64 aMediaSize);

    // What the frame walk found.
    struct qvMP3Frames {
        uint32 mChannels = 0;
        uint32 mSamplingRate = 0;
        uint32 mBitRate = 0;  // bit/s, 0xFFFFFFFF for a variable rate
        uint32 mDuration = 0;
        uint32 mLayer = 0;  // the layer bits of the frames counted
        uint32 mDurationMs = 0;
    };

    bool MP3Extract(qvMediaParserStream& aStream, qvMediaInfo* anInfo);
    // The frame walk from the end of the tag.
    bool MP3Parse(qvMediaParserStream& aStream, qvuint64 aTagHeaderSize, qvMP3Frames& aFrames);
    // Offset of the first byte pattern at or after aStart that can begin a
    // frame, with the stream positioned there; kNoHeader when none is found
    // within the search range. *afEndReached tells that the search ran into
    // the end of the data.
    qvuint64 FindHeader(qvMediaParserStream& aStream, qvuint64 aStart,
                        bool* afEndReached = nullptr);

  private:
    bool IsParseFullFileIfVBR() const;
    static void WriteRecord(qvMediaInfo* anInfo, const qvID3Tags& aTags,
                            const qvMP3Frames* aFrames);
};

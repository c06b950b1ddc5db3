// The start of an MPEG-1 or MPEG-2 video elementary stream (ISO/IEC 11172-2,
// ITU-T H.262 | ISO/IEC 13818-2): the first sequence header gives size,
// aspect ratio, frame rate and bit rate; a sequence extension right behind it
// makes the stream MPEG-2 and adds profile, level, chroma format and the
// size, bit-rate and frame-rate extensions.
//
// The frame rate follows the DLNA resolution tables: an MPEG-2 sequence at
// 25, 29.97 or 30 Hz that is not marked progressive is reported at its field
// rate (twice the frame rate). MPEG-1 has no interlace and reports its frame
// rate as coded.
#pragma once

#include "platform/framework/qvElementaryStreamParser.h"
#include "platform/util/qvExport.h"

// Profile and level codes of "vp" and "vl" (H.262 table 8-2 and 8-3).
enum {
    QV_MPEG_VIDEO_PROFILE_HIGH = 1,
    QV_MPEG_VIDEO_PROFILE_SPATIALLY_SCALABLE = 2,
    QV_MPEG_VIDEO_PROFILE_SNR_SCALABLE = 3,
    QV_MPEG_VIDEO_PROFILE_MAIN = 4,
    QV_MPEG_VIDEO_PROFILE_SIMPLE = 5,
};
enum {
    QV_MPEG_VIDEO_LEVEL_HIGH = 4,
    QV_MPEG_VIDEO_LEVEL_HIGH_1440 = 6,
    QV_MPEG_VIDEO_LEVEL_MAIN = 8,
    QV_MPEG_VIDEO_LEVEL_LOW = 10,
};

class QV_EXPORT MPEGVideoEltStreamParser : public qvElementaryStreamParser {
  public:
    enum MPEG_status_t {
        MPEG_DONE = 0,
        MPEG_FAILED = 1,
        MPEG_FIND_START = 2,
        MPEG_PARSE_SEQ_HEADER = 3,
        MPEG_PARSE_SEQ_HEADER_2 = 4,
        MPEG_PARSE_SEQ_HEADER_3 = 5,
        MPEG_CHECK_EXTENSION = 6,
        MPEG_PARSE_EXTENSION_START = 7,
    };

    MPEGVideoEltStreamParser(qvElementaryStreamInfo* aInfo, qvMediaInfo* aMediaInfo);

    int StartParsing(bool afFromError) override;
    int ContinueParsing(const uint8* aBuffer, uint32 aSize) override;

  protected:
    virtual MPEG_status_t FindStart(const uint8* aBuffer, uint32 aSize);
    virtual MPEG_status_t ParseSeqHeader(const uint8* aBuffer, uint32 aSize);
    virtual MPEG_status_t ParseSeqHeader2(const uint8* aBuffer, uint32 aSize);
    virtual MPEG_status_t ParseSeqHeader3(const uint8* aBuffer, uint32 aSize);
    virtual MPEG_status_t CheckExtension(const uint8* aBuffer, uint32 aSize);
    virtual MPEG_status_t ParseExtension(const uint8* aBuffer, uint32 aSize);

  private:
    MPEG_status_t LookForExtension();
    MPEG_status_t AfterStartCode();
    MPEG_status_t Done();
    void Shift(const uint8* aBuffer, uint32 aSize);
    void DecodeSequenceExtension(const uint8* aBuffer, uint32 aSize);

    MPEG_status_t mMPEGStatus = MPEG_DONE;
    uint32 mMPEGStart = 0xFFFFFFFFu;  // the last four bytes, newest in the low byte
    uint32 mSeekRange = 0;            // bytes left in which the next start code must appear
    float mOriginalFrameRate = 0;     // the coded frame rate, before any doubling
    bool mfExtension = false;         // an extension was seen: MPEG-2
};

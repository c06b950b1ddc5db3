// Raw MPEG audio files (.mp1, .mp2, .mpa): the head of the file is searched
// for its first frame, a Xing, Info or VBRI header gives an average bit rate,
// and the file is taken once the frames that follow chain together.
#pragma once

#include "frame/qvProbe.h"
#include "platform/framework/qvMediaParser.h"
#include "platform/util/qvExport.h"

// Channel-mode names by channel mode: "", "Joint stereo", "Dual mono", "".
extern QV_EXPORT const char* const MPEGAudioParser_Codec_Profile[4];

class QV_EXPORT MPEGAudioParser : public qvMediaParser {
  public:
    // The head read from the file; Read looks at nothing else.
    static constexpr uint32 kHeadSize = 0x20000;

    explicit MPEGAudioParser(qvPropertyList* aProperties);
    ~MPEGAudioParser() override = default;

    qvMediaInfo* Parse(qvMediaParserStream& aStream) override;
    bool AdjustDLNAInfo(qvMediaInfo* aInfo) override;
    qvMediaInfo* Read(const uint8* aBegin, uint32 aBeginSize, const uint8* anEnd, uint32 anEndSize,
                      qvuint64 aMediaSize) override;

    // Frame length in bytes of the big-endian header word aValue, or
    // 0xFFFFFFFF when its table gives no sampling rate or no bit rate.
    static uint32 GetFrameSize(uint32 aValue);

    // "no" when the whole file lies in the head and Read refuses it; a frame
    // sync is no signature of its own, so never "yes".
    static qvProbeScore Probe(qvByteCursor aHead, qvuint64 aMediaSize);

  private:
    uint32 NextFrame();
    uint32 ParseXingHeader();
    uint32 ParseVBRIHeader();
    bool ChainFrames();
    void SetBitRate();
    qvMediaInfo* WriteRecord() const;

    uint32 mOffset = 0;
    const uint8* mBegin = nullptr;
    uint32 mBeginSize = 0;
    uint32 mBitRate = 0;
    qvCString mBitRateMode;
    uint32 mChannels = 0;
    uint32 mFrameSize = 0;
    uint32 mLayer = 0;
    uint32 mMPEGVersion = 0;
    uint32 mSamplingRate = 0;
    uint32 mVBRFrames = 0;
    qvuint64 mVBRFileSize = 0;
    qvuint64 mFileSize = 0;
    uint32 mTagSize = 0;  // the ID3v2 tag skipped at the start
};

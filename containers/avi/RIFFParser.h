// RIFF files, above all AVI (and DivX-flavoured AVI) video: frame count and
// rate, picture size, codecs, audio format and bit rates from the chunk tree in
// the first 128 KiB; the other RIFF forms (WAVE, PAL, RDIB, RMID, RMMP) named.
#pragma once

#include "frame/qvByteCursor.h"
#include "frame/qvProbe.h"
#include "platform/framework/qvMediaParser.h"
#include "platform/util/qvExport.h"

struct qvRiffChunk;

class QV_EXPORT RIFFParser : public qvMediaParser {
  public:
    explicit RIFFParser(qvPropertyList* aProperties);
    ~RIFFParser() override = default;

    qvMediaInfo* Parse(qvMediaParserStream& aStream) override;
    bool AdjustDLNAInfo(qvMediaInfo* aInfo) override;
    // The head and tail buffers of the file (the tail is not used) and its
    // size, 0 when unknown.
    qvMediaInfo* Read(const uint8* aHead, uint32 aHeadSize, const uint8* aTail, uint32 aTailSize,
                      qvuint64 aMediaSize) override;

    static qvCString GetWaveFormat(uint16 aFormatTag);
    static qvProbeScore Probe(qvByteCursor aHead, qvuint64 aMediaSize);

  private:
    static constexpr qvuint64 kNone = kqvuint64_Max;
    static constexpr uint32 kNoType = 0xFFFFFFFFu;

    // What the walk gathers, written to the record by FillInfo.
    struct Facts {
        qvuint64 mAvihOffset = kNone;
        qvuint64 mStrhOffset = kNone;  // payload of the current stream header
        uint32 mStrhStreamType = kNoType;
        uint32 mTotalFrame = 0;
        float mFrameRate = 0;
        qvuint64 mMediaSize = 0;
        uint32 mResolution = 0;
        uint32 mSamplingRate = 0;
        uint32 mChannels = 0;
        qvCString mAudioCodec;
        uint16 mAudioFormatTag = 0;
        qvCString mVideoCodec;
        qvCString mFormat;
        uint32 mOverAllBitRate = 0;
        uint32 mVideoBitrate = 0;
        uint32 mAudioBitRate = 0;
        uint32 mWidth = 0;
        uint32 mHeight = 0;
        uint32 mMicroSecPerFrame = 0;     // of the main header
        uint32 mAudioCount = 0;           // audio streams met so far
        uint32 mCurrentAudio = 0;         // the current stream's audio number, 0 if not audio
        qvuint64 mOtherAudioBitRate = 0;  // of the audio streams after the first
    };

    enum Place { kTop, kAvi, kHdrl, kStrl, kOdml, kInfo, kExif, kMovi, kRec, kWave };
    enum Handler {
        kOnSkip,
        kOnAvih,
        kOnDmlh,
        kOnStrl,
        kOnStrh,
        kOnStrf,
        kOnStrn,
        kOnJunk,
        kOnInfo,
        kOnExif,
        kOnMovi,
        kOnWaveFmt,
        kOnWaveData,
    };
    // One row of the chunk tree: the chunk or list met at a place and what to
    // do with it; the first matching row at a place is taken.
    struct Rule {
        Place mPlace;
        const char* mId;        // "LIST" matches LIST and RIFF; "*" any chunk
        const char* mListType;  // lists only
        bool mfOpen;            // walk the list's children at mChild
        Place mChild;
        Handler mHandler;     // leaves; for an opened list, run on entering it
        const char* mFormat;  // the form's name, when the element names one
    };
    static const Rule sRules[];

    // An open element of the walk's stack.
    struct Element {
        qvuint64 mOffset;  // of the header
        qvuint64 mEnd;     // past the payload rounded up to even
        Place mPlace;
    };
    static constexpr uint32 kMaxLevel = 10;

    void Walk();
    const Rule* FindRule(Place aPlace, const qvRiffChunk& aChunk) const;
    bool Fits(const Element& aElement) const;
    void Leave();
    void RunHandler(Handler aHandler, const qvRiffChunk& aChunk, qvByteCursor aPayload);
    void Avih_Analyse(qvByteCursor aPayload);
    void Dmlh_Analyse(qvByteCursor aPayload);
    void Strl_Analyse();
    void Strh_Analyse(qvByteCursor aPayload);
    void Strf_Analyse(qvByteCursor aPayload);
    void Strf_Vids_Analyse(qvByteCursor aPayload);
    void Strf_Iavs_Analyse(qvByteCursor aPayload);
    void Strf_Auds_Analyse(qvByteCursor aPayload);
    void Junk_Analyse(qvByteCursor aPayload);
    void Info_Analyse(const qvRiffChunk& aChunk, qvByteCursor aPayload);
    void Strn_Analyse(qvByteCursor aPayload);
    bool DurationFromFrames(uint32& aSeconds) const;
    bool ReadFrameRate();
    void DeriveBitRates();
    void FillInfo();

    qvByteCursor mHead;
    qvuint64 mOffset = 0;
    bool mShouldStop = false;
    Element mElements[kMaxLevel] = {};
    uint32 mLevel = 0;
    Facts mFacts;
    qvMediaInfo* mAVIInfo = nullptr;
};

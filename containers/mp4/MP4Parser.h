// ISO base media files (MP4, M4A, 3GP/3G2, QuickTime-branded and DECE CFF):
// system profile from the file-type brands, duration (fragmented files
// included), the tracks' codecs, bit rates, frame rate, audio parameters and
// protection, descriptive tags with the cover picture, and the DLNA profile.
#pragma once

#include <atomic>

#include "frame/qvProbe.h"
#include "platform/framework/qvMediaParser.h"
#include "platform/util/qvExport.h"

class qvIsoFile;
struct qvIsoFragmentTotals;
class qvIsoTrack;
struct qvIsoMetaEntry;
struct qvIsoSampleDescription;

struct QV_EXPORT MP4_AudioCodecDesc {
    const char* mID;
    uint32 mSubID;
};

class QV_EXPORT MP4Parser : public qvMediaParser {
  public:
    explicit MP4Parser(qvPropertyList* aProperties);
    ~MP4Parser() override;
    MP4Parser(const MP4Parser&) = delete;
    MP4Parser& operator=(const MP4Parser&) = delete;

    qvMediaInfo* Parse(qvMediaParserStream& aStream) override;
    bool AdjustDLNAInfo(qvMediaInfo* aInfo) override;
    qvCString GetDLNAInfo() override;

    static qvProbeScore Probe(qvByteCursor aHead, qvuint64 aMediaSize);

    virtual const char* AdjustDLNAInfoAudio(qvMediaInfo* aInfo);
    virtual const char* AdjustDLNAInfoVideoMP4(qvMediaInfo* aInfo);
    virtual const char* AdjustDLNAInfoVideoCFF(qvMediaInfo* aInfo, const qvCString& aCFFProfile);

    // "mp4", "3gpp", "vnd.dece.mp4" (the last only at ParserSpecsLevel 2 or more), or NULL.
    static const char* GetSystemPortionProfile(uint32 anID, int aSpecsLevel);
    static const char* VideoCodingToVideoCodec(const char* aCoding);
    static const char* MP4AToAudioCodec(uint8 anObjectType);
    static const char* GetProfileName_AVC_BL_AAC(qvMediaInfo* anInfo, uint32 aLevel, uint32 aWidth,
                                                 uint32 aHeight, uint32 aVideoKbps,
                                                 uint32 anAudioKbps, uint32 aSpecsLevel);
    static const char* GetProfileName_AVC_MP_AAC(qvMediaInfo* anInfo, uint32 aLevel, uint32 aWidth,
                                                 uint32 aHeight, uint32 aVideoKbps,
                                                 uint32 anAudioKbps, uint32 aSpecsLevel);
    static const char* GetProfileName_AVC_HP_AAC(qvMediaInfo* anInfo, uint32 aLevel, uint32 aWidth,
                                                 uint32 aHeight, uint32 aVideoKbps,
                                                 uint32 anAudioKbps, uint32 aSpecsLevel);
    static const char* GetDTSVideoProfile(bool afHD, uint32 aWidth, uint32 aHeight, uint32 aProfile,
                                          uint32 aLevel);

    // Parsers alive; the reader's shared set-up runs with the first.
    static int GetInitializeCount() { return mInitializeBento4.load(); }

  private:
    void ExtractTrackInfo(qvMediaInfo* anInfo, const qvIsoTrack& aTrack, uint32& anAudioTrackCount,
                          bool& afGotVideo, const char* aMediaType);
    void ExtractSampleInfo(qvMediaInfo* anInfo, const qvIsoTrack& aTrack,
                           const qvIsoSampleDescription& aDesc, uint32 aAudioTrack, bool afVideo,
                           const char* aMediaType);
    void ExtractMetaDataInfo(qvMediaInfo* anInfo, const qvIsoFile& aFile);
    void ExtractCoverArt(qvMediaInfo* anInfo, const qvIsoMetaEntry* anEntry);
    static uint16 ExtractDiscTrackNumber(const qvIsoMetaEntry* anEntry);
    // Walks the movie fragments after "moov" for aTrack: whole seconds of
    // the track's duration, and the fragments' sample totals in aTotals.
    uint32 ExtractFragmentedDuration(qvIsoFile& aFile, const qvIsoTrack& aTrack,
                                     qvIsoFragmentTotals& aTotals);

    static std::atomic<int> mInitializeBento4;
};

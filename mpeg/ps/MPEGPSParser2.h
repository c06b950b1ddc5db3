// MPEG-2 program streams (ISO/IEC 13818-1 2.5: .mpg, .vob): packs and PES
// packets cut from chunks of the file, one elementary-stream parser per
// stream created when the stream's first packet comes (MPEG audio and video,
// and in private stream 1 the DVD-Video AC-3, DTS and LPCM sub-streams), and
// the DLNA MPEG-PS profiles chosen from the video size and the audio codec.
#pragma once

#include "frame/qvProbe.h"
#include "mpeg/MPEGBaseParser.h"
#include "platform/util/qvExport.h"

// Identifies a program stream by its stream type: the PES stream_id, or for
// private stream 1 0xBD << 8 | the sub-stream id.
class QV_EXPORT qvPSEltStreamInfo : public qvElementaryStreamInfo {
  public:
    explicit qvPSEltStreamInfo(uint32 aStreamType) : qvElementaryStreamInfo("PS", aStreamType) {}
};

constexpr uint32 kMPEGPS_PackHeaderStart = 0x000001BA;
constexpr uint32 kMPEGPS_PackHeaderSize = 14;
constexpr uint32 kMPEGPS_FirstStreamID = 0xB9;
constexpr uint32 kMPEGPS_MaxStreamCount = 16;
constexpr qvuint64 kMPEGPS_ParseMinSize = 65536;
constexpr uint32 kMPEGPS_ParseMaxPercent = 1;
constexpr uint32 kMPEGPS_ReadMinSize = 32;
constexpr uint32 kMPEGPS_EndBufferSize = 32 * 1024;
constexpr uint32 kMPEGPS_EndMaxBuffer = 512 * 1024;
constexpr uint32 kMPEGPS_AvgStreamPercent = 95;
constexpr uint32 kMPEGPS_UnknownLength = 0xFFFFFFFF;
// ISO/IEC 11172-1 2.4.3.2: an MPEG-1 pack header, no stuffing.
constexpr uint32 kMPEGPS_MPEG1PackHeaderSize = 12;
// The start phase reads at most this far: enough for the first audio pack a
// DVD or mplex writes after a whole first GOP, whatever the size of the file.
constexpr qvuint64 kMPEGPS_StartBudget = 1024 * 1024;
// A program stream has a start code at least once in the largest PES packet
// (65535 + 6 bytes): a longer run without one is not a program stream.
constexpr qvuint64 kMPEGPS_MaxStartCodeGap = 65541;
// Packs (or padding) without one elementary-stream packet this far in: not a
// program stream worth reading on.
constexpr qvuint64 kMPEGPS_NoStreamLimit = 256 * 1024;

enum mpeg_ps_audio_t {
    MPEG_PS_AUDIO_REGULAR = 0,
    MPEG_PS_AUDIO_XAC3 = 1,
    MPEG_PS_AUDIO_DTS = 2,
    MPEG_PS_AUDIO_DTSHD = 3,
    MPEG_PS_AUDIO_INCOMPATIBLE = 4,
    MPEG_PS_AUDIO_MAX = 4,
};

enum mpeg_ps_video_t {
    MPEG_PS_VIDEO_PAL = 0,
    MPEG_PS_VIDEO_NTSC = 1,
    MPEG_PS_VIDEO_OTHER = 2,
    MPEG_PS_VIDEO_MAX = 2,
};

struct QV_EXPORT MPEGPS_AudioProfile {
    const char* mCodecName;
    mpeg_ps_audio_t mProfile;
};

class QV_EXPORT MPEGPSParser2 : public MPEGBaseParser {
  public:
    explicit MPEGPSParser2(qvPropertyList* aProperties);
    ~MPEGPSParser2() override = default;

    bool AdjustDLNAInfo(qvMediaInfo* aInfo) override;
    qvCString GetDLNAInfo() override;

    static qvProbeScore Probe(qvByteCursor aHead, qvuint64 aMediaSize);
    static mpeg_ps_audio_t GetMPEGPSAudioType(const qvMediaInfo* aInfo, uint32 aTrack);
    static mpeg_ps_video_t GetMPEGPSVideoType(const qvMediaInfo* aInfo);

  protected:
    bool PESHasPayload(uint32 aOffset) override;
    bool PESIsRelated(qvElementaryStreamInfo* aInfo) override;
    bool PESIsUsable(qvElementaryStreamInfo* aInfo) override;
    bool PESHasLostPacket(qvElementaryStreamInfo* aInfo) override;
    bool ParseStart(qvMPEGStreamCache& aCache, qvMediaInfo* aInfo) override;
    bool EnoughParsed(qvMPEGStreamCache& aCache) override;
    bool PrepareEndParsing(qvMPEGStreamCache& aCache) override;
    qvuint64 StartPhaseBudget(qvuint64 aMediaSize) const override;
    uint32 StartPhaseMinimum() const override;
    void FinishParsing(qvMediaInfo* aInfo) override;
    bool GetPacketStreamPayloadStart(qvMPEGStreamCache& aCache, uint32& aOffset,
                                     bool afAtEnd) override;

  private:
    bool CheckStart(qvMPEGStreamCache& aCache);
    uint32 ChunkLeft() const { return static_cast<uint32>(mChunk.Remaining()); }
    // The chunk's bytes from the current packet on.
    qvByteCursor Packet() const;
    void SetPiece(uint32 aSize);
    bool NeedsChunk() const;
    bool ReadChunk(qvMPEGStreamCache& aCache, bool afAtEnd);
    void FindStartCode(uint32 aStop);
    bool IsPESStartCode(uint32 aAt) const;
    uint32 StartPacket(bool afAtEnd);
    uint32 SubStreamHeaderSize(uint32 aAt) const;
    void CutPacket(uint32 aOffset);
    bool SkipZeroFill(uint32& aOffset);
    void CheckElementaryStream(uint32 aStreamType, uint32 aPayloadAt);
    void CreateEltStreamParser(uint32 aStreamType, uint32 aPayloadAt);
    void ReadSystemHeader(uint32 aLength);
    void ReadStreamMap(uint32 aLength);
    bool AnnouncedStreamsSeen() const;

    qvuint64 mMinSizeToParse = 0;
    qvuint64 mMaxSizeToParse = 0;
    // The chunk of the file now in hand, a cursor from the read window; its
    // position is the current packet's start.
    qvByteCursor mChunk;
    uint32 mCurrentStreamType = 0;
    uint8 mStreamID = 0;  // the current packet's stream_id
    // The DVD sub-picture streams met (private stream 1, sub-streams 0x20 to
    // 0x3F), one bit each.
    uint32 mSubPictureStreams = 0;
    uint32 mRemainingPacketLength = kMPEGPS_UnknownLength;
    // The streams the multiplex announces: the largest audio_bound and
    // video_bound of its system headers, and the stream types of its program
    // stream map by stream id (0: not mapped).
    uint32 mAudioBound = 0;
    uint32 mVideoBound = 0;
    uint32 mMappedAudio = 0;
    uint32 mMappedVideo = 0;
    uint8 mMapTypes[256] = {};
    // File offset of the last start code seen in the start phase.
    qvuint64 mLastStartCode = 0;
};

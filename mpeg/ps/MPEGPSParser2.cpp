#include "mpeg/ps/MPEGPSParser2.h"

#include <cstring>
#include <memory>
#include <new>

#include "frame/qvInfoKeys.h"
#include "mpeg/qvEltStreamTypes.h"
#include "platform/log/qvLog.h"
#include "platform/util/qvBitString.h"

namespace {

constexpr uint8 kPrivateStream1 = 0xBD;
constexpr uint32 kStartCodePrefix = 0x000001;
constexpr uint32 kStartCodeSize = 4;
// ISO/IEC 13818-1 2.5.3.3: '01' after the pack start code marks an MPEG-2
// pack header (an MPEG-1 pack has '0010').
constexpr uint8 kMPEG2PackMarker = 0x40;
constexpr uint8 kPackMarkerMask = 0xC0;
constexpr uint8 kPackStuffingMask = 0x07;

// DVD-Video DTS sub-streams carry, after the sub-stream id, a frame count
// and a pointer to the first access unit (3 bytes) before the frames;
// some muxers leave them out and start with the frame's sync word.
constexpr uint32 kDTSSubStreamFirst = 0xBD88;
constexpr uint32 kDTSSubStreamLast = 0xBD9F;
// DVD-Video sub-picture sub-streams of private stream 1.
constexpr uint32 kSubPictureFirst = 0xBD20;
constexpr uint32 kSubPictureLast = 0xBD3F;
constexpr uint32 kDVDAudioHeaderSize = 3;
constexpr uint32 kDTSSyncSize = 4;
// Core frames in their four bit packings, and the extension substream.
constexpr uint32 sDTSSyncWords[] = {0x7FFE8001, 0xFE7F0180, 0x1FFFE800, 0xFF1F00E8, 0x64582025};

bool IsDTSSync(uint32 aWord) {
    for (uint32 sync : sDTSSyncWords) {
        if (sync == aWord) return true;
    }
    return false;
}

constexpr const char* kMimeType_MPEG = "video/mpeg";

const MPEGPS_AudioProfile kMPEGPSAudioProfiles[] = {
    {"LPCM", MPEG_PS_AUDIO_REGULAR},
    {"AC3", MPEG_PS_AUDIO_REGULAR},
    {"MP2", MPEG_PS_AUDIO_REGULAR},
    {"AC3+", MPEG_PS_AUDIO_XAC3},
    {"DTS", MPEG_PS_AUDIO_DTS},
    {"DTSHD", MPEG_PS_AUDIO_DTSHD},
    {nullptr, MPEG_PS_AUDIO_INCOMPATIBLE},
};

// By audio type x 3 + video type (PAL, NTSC, other); NULL: no profile.
constexpr uint32 kVideoTypeCount = MPEG_PS_VIDEO_MAX + 1;
const char* const MPEGPS_DLNAProfileMatcher[(MPEG_PS_AUDIO_MAX + 1) * kVideoTypeCount] = {
    "MPEG_PS_PAL",
    "MPEG_PS_NTSC",
    nullptr,  // regular
    "MPEG_PS_PAL_XAC3",
    "MPEG_PS_NTSC_XAC3",
    nullptr,  // XAC3
    "MPEG_PS_SD_DTS",
    "MPEG_PS_SD_DTS",
    "MPEG_PS_HD_DTS",  // DTS
    "MPEG_PS_HD_DTSHD",
    "MPEG_PS_HD_DTSHD",
    "MPEG_PS_HD_DTSHD",  // DTSHD
    nullptr,
    nullptr,
    nullptr,  // incompatible
};

constexpr const char* kDLNAInfo =
    "video/mpeg:DLNA.ORG_PN=MPEG_PS_NTSC,video/mpeg:DLNA.ORG_PN=MPEG_PS_NTSC_XAC3,"
    "video/mpeg:DLNA.ORG_PN=MPEG_PS_PAL,video/mpeg:DLNA.ORG_PN=MPEG_PS_PAL_XAC3,"
    "video/mpeg:DLNA.ORG_PN=MPEG_PS_SD_DTS,video/mpeg:DLNA.ORG_PN=MPEG_PS_HD_DTS,"
    "video/mpeg:DLNA.ORG_PN=MPEG_PS_HD_DTSHD";

constexpr uint32 kMaxSDWidth = 720;

struct VideoHeight {
    uint32 mHeight;
    mpeg_ps_video_t mType;
};

const VideoHeight sVideoHeights[] = {
    {240, MPEG_PS_VIDEO_NTSC},
    {480, MPEG_PS_VIDEO_NTSC},
    {288, MPEG_PS_VIDEO_PAL},
    {576, MPEG_PS_VIDEO_PAL},
};

}  // namespace

MPEGPSParser2::MPEGPSParser2(qvPropertyList* aProperties)
    : MPEGBaseParser(kqvMediaType_MPEGPS, kMPEGPS_EndBufferSize, kMPEGPS_EndMaxBuffer,
                     kMPEGPS_AvgStreamPercent, aProperties) {}

qvProbeScore MPEGPSParser2::Probe(qvByteCursor aHead, qvuint64 aMediaSize) {
    const uint8* p = aHead.Data();
    if (aHead.Size() < kMPEGPS_PackHeaderSize) return kqvProbe_No;
    if (qvBitString::LoadBE32(p) != kMPEGPS_PackHeaderStart) return kqvProbe_No;
    if ((p[4] & kPackMarkerMask) != kMPEG2PackMarker) return kqvProbe_No;
    // Packets are cut from whole chunks: a file without one after its first
    // pack header gives no stream.
    qvuint64 needed = kMPEGPS_PackHeaderSize + (p[13] & kPackStuffingMask) + kMPEGPS_EndBufferSize;
    if (aMediaSize != 0 && aMediaSize < needed) return kqvProbe_No;
    return kqvProbe_Yes;
}

bool MPEGPSParser2::CheckStart(qvMPEGStreamCache& aCache) {
    const uint8* p = aCache.Read(kMPEGPS_PackHeaderSize);
    if (!p || qvBitString::LoadBE32(p) != kMPEGPS_PackHeaderStart) return false;
    if ((p[4] & kPackMarkerMask) != kMPEG2PackMarker) return false;
    uint32 stuffing = p[13] & kPackStuffingMask;
    return stuffing == 0 || aCache.Read(stuffing) != nullptr;
}

bool MPEGPSParser2::ParseStart(qvMPEGStreamCache& aCache, qvMediaInfo* aInfo) {
    if (!CheckStart(aCache)) {
        QV_LOG_DEBUG("MPEGParser(%s): Not a proper PS start\n", GetType().CStr());
        return false;
    }
    qvuint64 size = aCache.GetMediaSize();
    mMinSizeToParse = size < kMPEGPS_ParseMinSize ? size : kMPEGPS_ParseMinSize;
    qvuint64 share = size / 100 * kMPEGPS_ParseMaxPercent;
    mMaxSizeToParse = share > kMPEGPS_ParseMinSize ? share : kMPEGPS_ParseMinSize;
    mChunk = nullptr;
    mChunkSize = mChunkPos = 0;
    mChunkOffset = 0;
    mCurrentStreamType = 0;
    mSubPictureStreams = 0;
    mRemainingPacketLength = kMPEGPS_UnknownLength;
    aInfo->Set(kqvInfo_MimeType, kMimeType_MPEG);
    return true;
}

bool MPEGPSParser2::NeedsChunk() const {
    return !mChunk || ChunkLeft() < kMPEGPS_ReadMinSize;
}

// The next chunk starts at the first byte not yet handed out, so a packet
// that begins in the last bytes of a chunk is read whole from the next one.
// A tail section is one chunk: the end phase never reads past it.
bool MPEGPSParser2::ReadChunk(qvMPEGStreamCache& aCache, bool afAtEnd) {
    if (mChunk) {
        if (afAtEnd) return false;
        if (!aCache.Seek(mChunkOffset + mChunkPos)) return false;
    }
    qvuint64 at = aCache.Tell();
    const uint8* data = aCache.Read(kMPEGPS_EndBufferSize);
    if (!data) return false;
    mChunk = data;
    mChunkSize = kMPEGPS_EndBufferSize;
    mChunkOffset = at;
    mChunkPos = 0;
    if (afAtEnd) FindStartCode(mChunkSize - kMPEGPS_ReadMinSize);
    return true;
}

void MPEGPSParser2::FindStartCode(uint32 aStop) {
    while (mChunkPos < aStop && !IsPESStartCode(mChunkPos)) ++mChunkPos;
}

bool MPEGPSParser2::IsPESStartCode(uint32 aAt) const {
    if (aAt > mChunkSize || mChunkSize - aAt < kStartCodeSize) return false;
    uint32 code = qvBitString::LoadBE32(mChunk + aAt);
    return (code >> 8) == kStartCodePrefix && (code & 0xFF) >= kMPEGPS_FirstStreamID;
}

// The DVD header bytes of a DTS sub-stream, which are none when the
// sub-stream id is followed directly by a frame.
uint32 MPEGPSParser2::SubStreamHeaderSize(uint32 aAt) const {
    if (mCurrentStreamType < kDTSSubStreamFirst || mCurrentStreamType > kDTSSubStreamLast) return 0;
    uint32 left = ChunkLeft();
    if (aAt <= left && left - aAt >= kDTSSyncSize &&
        IsDTSSync(qvBitString::LoadBE32(mPayload + aAt)))
        return 0;
    return kDVDAudioHeaderSize;
}

// Decodes the headers of the packet at mPayload and gives the offset of its
// elementary-stream bytes.
uint32 MPEGPSParser2::StartPacket(bool afAtEnd) {
    uint32 left = ChunkLeft();
    uint32 offset = ParsePESHeader(mPayload, left, afAtEnd);
    uint32 length = mPESHeader.mPacketLength;
    mCurrentStreamType = mPESHeader.mStreamID;
    if (mPESHeader.mStreamID == kPrivateStream1) {
        mCurrentStreamType = static_cast<uint32>(kPrivateStream1) << 8;
        if (offset < left && (length == 0 || offset < length)) {
            mCurrentStreamType |= mPayload[offset];
            ++offset;
        }
        offset += SubStreamHeaderSize(offset);
        if (mCurrentStreamType >= kSubPictureFirst && mCurrentStreamType <= kSubPictureLast)
            mSubPictureStreams |= 1u << (mCurrentStreamType - kSubPictureFirst);
    }
    CheckElementaryStream(mCurrentStreamType);
    mRemainingPacketLength = length ? length : kMPEGPS_UnknownLength;
    return offset;
}

void MPEGPSParser2::CutPacket(uint32 aOffset) {
    uint32 left = ChunkLeft();
    if (mRemainingPacketLength != kMPEGPS_UnknownLength) {
        mPayloadSize = mRemainingPacketLength < left ? mRemainingPacketLength : left;
        mRemainingPacketLength -= mPayloadSize;
        return;
    }
    // Up to the next start code; short of the chunk's last bytes, which may
    // hold the beginning of one.
    uint32 stop = left > kStartCodeSize ? left - kStartCodeSize : left;
    for (uint32 at = aOffset; at < stop; ++at) {
        if (IsPESStartCode(mChunkPos + at)) {
            mPayloadSize = at;
            return;
        }
    }
    mPayloadSize = stop;
}

bool MPEGPSParser2::GetPacketStreamPayloadStart(qvMPEGStreamCache& aCache, uint32& aOffset,
                                                bool afAtEnd) {
    aOffset = 0;
    if (mChunk) mChunkPos += mPayloadSize;
    mPayloadSize = 0;
    mPayload = nullptr;
    if (NeedsChunk() && !ReadChunk(aCache, afAtEnd)) return false;
    mPayload = mChunk + mChunkPos;
    if (IsPESStartCode(mChunkPos)) {
        aOffset = StartPacket(afAtEnd);
        // The headers of a stream that is read must be in hand: read the
        // packet again from the start of a new chunk.
        bool read = mPESHeader.mStreamID == kPrivateStream1 ||
                    qvEltStreamTypes_FindPS(mCurrentStreamType) != nullptr;
        if (read && aOffset + kDTSSyncSize > ChunkLeft() && mChunkPos != 0 && !afAtEnd) {
            if (!ReadChunk(aCache, afAtEnd)) return false;
            mPayload = mChunk;
            aOffset = StartPacket(afAtEnd);
        }
    } else if (mRemainingPacketLength == 0) {
        QV_LOG_WARNING("MPEGPSParser2: Inconsistant packet, probably not a MPEG-PS stream\n");
        return false;
    }
    CutPacket(aOffset);
    return true;
}

void MPEGPSParser2::CheckElementaryStream(uint32 aStreamType) {
    if (StreamCount() >= kMPEGPS_MaxStreamCount) {
        QV_LOG_WARNING("MPEGPSParser2: Too many elementary streams (max = %u)\n",
                       kMPEGPS_MaxStreamCount);
        return;
    }
    for (uint32 i = 0; i < StreamCount(); ++i) {
        if (EltStreamInfo(i)->GetID() == aStreamType) return;
    }
    CreateEltStreamParser(aStreamType);
}

void MPEGPSParser2::CreateEltStreamParser(uint32 aStreamType) {
    const qvPSStreamTypeEntry* row = qvEltStreamTypes_FindPS(aStreamType);
    if (!row || !row->mCreate) return;
    std::unique_ptr<qvPSEltStreamInfo> info(new (std::nothrow) qvPSEltStreamInfo(aStreamType));
    if (!info) return;
    qvElementaryStreamParser* parser = qvEltStreamTypes_Create(row->mCreate, info.get());
    (void)AddEltStream(std::move(info), parser, true);
}

// Measured at the next packet, not at the end of the chunk in hand: the
// packets of the whole first 64 KiB (and 1 %) reach their streams.
bool MPEGPSParser2::EnoughParsed(qvMPEGStreamCache& aCache) {
    qvuint64 at = mChunk ? mChunkOffset + mChunkPos + mPayloadSize : aCache.Tell();
    if (at < mMinSizeToParse) return false;
    return at > mMaxSizeToParse;
}

bool MPEGPSParser2::PrepareEndParsing(qvMPEGStreamCache& aCache) {
    (void)aCache;
    mPayload = nullptr;
    mPayloadSize = 0;
    mChunk = nullptr;
    mChunkSize = mChunkPos = 0;
    return true;
}

// Sub-picture streams in the order of their numbers; their languages are in
// the DVD's IFO files, not in the stream.
void MPEGPSParser2::FinishParsing(qvMediaInfo* aInfo) {
    uint32 count = 0;
    for (uint32 stream = 0; stream <= kSubPictureLast - kSubPictureFirst; ++stream) {
        if (!(mSubPictureStreams & (1u << stream))) continue;
        ++count;
        if (count > kqvAudioMaxTrack) continue;
        aInfo->Set(qvInfoSubtitleID(count, kqvInfo_Subtitle), "VOBSUB");
        aInfo->Set(qvInfoSubtitleID(count, kqvInfo_SubtitleFlags), 0u);
    }
    if (count != 0) aInfo->Set(kqvInfo_SubtitleTrackCount, count);
}

bool MPEGPSParser2::PESHasPayload(uint32 aOffset) {
    return mPayloadSize > aOffset;
}

bool MPEGPSParser2::PESIsRelated(qvElementaryStreamInfo* aInfo) {
    return aInfo && aInfo->GetID() == mCurrentStreamType;
}

bool MPEGPSParser2::PESIsUsable(qvElementaryStreamInfo* aInfo) {
    (void)aInfo;
    return true;
}

bool MPEGPSParser2::PESHasLostPacket(qvElementaryStreamInfo* aInfo) {
    (void)aInfo;
    return false;
}

mpeg_ps_audio_t MPEGPSParser2::GetMPEGPSAudioType(const qvMediaInfo* aInfo, uint32 aTrack) {
    const char* key = qvInfoAudioID(aTrack, kqvInfo_AudioCodec);
    qvCString codec = key ? aInfo->GetCString(key, "") : qvCString("");
    for (const MPEGPS_AudioProfile* row = kMPEGPSAudioProfiles; row->mCodecName; ++row) {
        if (codec == row->mCodecName) return row->mProfile;
    }
    QV_LOG_WARNING("MPEGPSParser2: No DLNA profile with audio codec: %s\n", codec.CStr());
    return MPEG_PS_AUDIO_INCOMPATIBLE;
}

mpeg_ps_video_t MPEGPSParser2::GetMPEGPSVideoType(const qvMediaInfo* aInfo) {
    uint32 width = aInfo->GetUInt32(kqvInfo_Width, 0);
    uint32 height = aInfo->GetUInt32(kqvInfo_Height, 0);
    if (width > kMaxSDWidth) return MPEG_PS_VIDEO_OTHER;
    for (const VideoHeight& row : sVideoHeights) {
        if (row.mHeight == height) return row.mType;
    }
    return MPEG_PS_VIDEO_OTHER;
}

bool MPEGPSParser2::AdjustDLNAInfo(qvMediaInfo* aInfo) {
    if (!aInfo) return false;
    qvCString mime = aInfo->GetCString(kqvInfo_MimeType, "");
    if (mime != kMimeType_MPEG) {
        QV_LOG_WARNING("MPEGPSParser2: AdjustDLNAInfo wrong MIME type %s\n", mime.CStr());
        return false;
    }
    int videoTracks = aInfo->GetInt(kqvInfo_HasVideoTrack, 0);
    if (videoTracks != 1) {
        QV_LOG_WARNING("MPEGPSParser2: No DLNA profile with video track count: %d\n", videoTracks);
        return false;
    }
    qvCString codec = aInfo->GetCString(kqvInfo_VideoCodec, "");
    if (codec != kVideoCodec_MPEG1 && codec != kVideoCodec_MPEG2) {
        QV_LOG_WARNING("MPEGPSParser2: No DLNA profile with video codec: %s\n", codec.CStr());
        return false;
    }
    int audioTracks = aInfo->GetInt(kqvInfo_AudioTrackCount, 0);
    if (audioTracks != 1 && audioTracks != 2) {
        QV_LOG_WARNING("MPEGPSParser2: No DLNA profile with audio track count: %d\n", audioTracks);
        return false;
    }
    aInfo->Set(kqvInfo_ClassName, kqvClassName_VideoItem);
    uint32 index = GetMPEGPSAudioType(aInfo, 0) * kVideoTypeCount + GetMPEGPSVideoType(aInfo);
    const char* profile = MPEGPS_DLNAProfileMatcher[index];
    if (!profile) return false;
    aInfo->Set(kqvInfo_DLNA, qvCString("DLNA.ORG_PN=") + qvCString(profile));
    return true;
}

qvCString MPEGPSParser2::GetDLNAInfo() {
    return qvCString(kDLNAInfo);
}

#include "mpeg/ps/MPEGPSParser2.h"

#include <cstring>
#include <memory>
#include <new>

#include "frame/qvInfoKeys.h"
#include "mpeg/dlna/qvMPEGTSDLNA.h"
#include "mpeg/qvEltStreamTypes.h"
#include "mpeg/qvMPEGStreamCache.h"
#include "mpeg/qvPESHeader.h"
#include "platform/log/qvLog.h"
#include "platform/util/qvBitString.h"

namespace {

constexpr uint8 kPrivateStream1 = 0xBD;
constexpr uint8 kSystemHeaderID = 0xBB;
constexpr uint8 kStreamMapID = 0xBC;
constexpr uint32 kFirstVideoID = 0xE0;
constexpr uint32 kLastVideoID = 0xEF;
constexpr uint32 kFirstAudioID = 0xC0;
constexpr uint32 kLastAudioID = 0xDF;
constexpr uint32 kStartCodePrefix = 0x000001;
constexpr uint32 kStartCodeSize = 4;
// ISO/IEC 13818-1 2.5.3.3: '01' after the pack start code marks an MPEG-2
// pack header (an MPEG-1 pack has '0010').
constexpr uint8 kMPEG2PackMarker = 0x40;
constexpr uint8 kPackMarkerMask = 0xC0;
constexpr uint8 kPackStuffingMask = 0x07;
constexpr uint8 kMPEG1PackMarker = 0x20;
constexpr uint8 kMPEG1PackMarkerMask = 0xF0;

// ISO/IEC 13818-1 2.5.3.5 (ISO/IEC 11172-1 2.4.3.2 alike): after the 6-byte
// prefix, rate_bound (3 bytes), audio_bound (6 bits), then video_bound in the
// low 5 bits of the next byte.
constexpr uint32 kSystemHeaderBoundsEnd = 11;
// ISO/IEC 13818-1 2.5.4: the fixed part of a program stream map up to
// program_stream_info_length, and of each elementary stream entry.
constexpr uint32 kStreamMapInfoAt = 8;
constexpr uint32 kStreamMapEntrySize = 4;
constexpr uint32 kCRCSize = 4;

// ISO/IEC 13818-7 ADTS: 12 sync bits, ID, then layer '00', which MPEG audio
// reserves.
bool IsADTSHeader(const uint8* aBytes, uint32 aSize) {
    return aSize >= 2 && aBytes[0] == 0xFF && (aBytes[1] & 0xF6) == 0xF0;
}
constexpr uint8 kStreamType_ADTS = 0x0F;

// MPEG audio stream ids and the DVD-Video audio sub-streams of private
// stream 1 (AC-3, DTS, LPCM, E-AC-3): what audio_bound counts. Sub-pictures
// (0xBD20 to 0xBD3F) are not audio.
constexpr uint32 kFirstAudioSubStream = 0xBD80;
constexpr uint32 kLastAudioSubStream = 0xBDCF;
bool IsAudioStreamType(uint32 aType) {
    return (aType >= 0xC0 && aType <= 0xDF) ||
           (aType >= kFirstAudioSubStream && aType <= kLastAudioSubStream);
}

// The pack header at the cursor (the probe's head, or the read window): its
// size with the stuffing, 0 when it is no MPEG-1 or MPEG-2 pack.
uint32 PackHeaderSize(qvByteCursor aBytes) {
    uint32 start = 0;
    uint8 marker = 0, stuffing = 0;
    if (!aBytes.Has(kMPEGPS_MPEG1PackHeaderSize) || !aBytes.BE32(start) ||
        start != kMPEGPS_PackHeaderStart || !aBytes.U8(marker))
        return 0;
    if ((marker & kMPEG1PackMarkerMask) == kMPEG1PackMarker) return kMPEGPS_MPEG1PackHeaderSize;
    if ((marker & kPackMarkerMask) != kMPEG2PackMarker) return 0;
    // SCR, program_mux_rate, then the stuffing length in the last byte.
    if (!aBytes.Skip(kMPEGPS_PackHeaderSize - 6) || !aBytes.U8(stuffing)) return 0;
    return kMPEGPS_PackHeaderSize + (stuffing & kPackStuffingMask);
}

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
    uint32 pack = PackHeaderSize(aHead);
    if (pack == 0) return kqvProbe_No;
    // Packets are cut from whole chunks: a file without one after its first
    // pack header gives no stream.
    qvuint64 needed = pack + kMPEGPS_EndBufferSize;
    if (aMediaSize != 0 && aMediaSize < needed) return kqvProbe_No;
    return kqvProbe_Yes;
}

// The pack header and its stuffing are read past; a file that ends inside
// them is refused.
bool MPEGPSParser2::CheckStart(qvMPEGStreamCache& aCache) {
    qvByteCursor head, pack;
    if (!aCache.Peek(kMPEGPS_PackHeaderSize, head)) return false;
    const uint32 size = PackHeaderSize(head);
    return size != 0 && aCache.Read(size, pack);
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
    if (mMaxSizeToParse > kMPEGPS_StartBudget) mMaxSizeToParse = kMPEGPS_StartBudget;
    mAudioBound = mVideoBound = mMappedAudio = mMappedVideo = 0;
    std::memset(mMapTypes, 0, sizeof mMapTypes);
    mLastStartCode = 0;
    mChunk = qvByteCursor();
    mCurrentStreamType = 0;
    mSubPictureStreams = 0;
    mRemainingPacketLength = kMPEGPS_UnknownLength;
    aInfo->Set(kqvInfo_MimeType, kMimeType_MPEG);
    return true;
}

bool MPEGPSParser2::NeedsChunk() const {
    return !mChunk.Data() || ChunkLeft() < kMPEGPS_ReadMinSize;
}

qvByteCursor MPEGPSParser2::Packet() const {
    return qvByteCursor(mChunk.Here(), mChunk.Remaining(), mChunk.FileOffset());
}

// The piece handed out: aSize bytes from the packet's start, headers included.
void MPEGPSParser2::SetPiece(uint32 aSize) {
    qvByteCursor packet = Packet();
    if (!packet.Sub(aSize, mPayload)) mPayload = qvByteCursor();
}

// The next chunk starts at the first byte not yet handed out, so a packet
// that begins in the last bytes of a chunk is read whole from the next one.
// A tail section is one chunk: the end phase never reads past it.
bool MPEGPSParser2::ReadChunk(qvMPEGStreamCache& aCache, bool afAtEnd) {
    if (mChunk.Data()) {
        if (afAtEnd) return false;
        if (!aCache.Seek(mChunk.FileOffset())) return false;
    }
    qvByteCursor chunk;
    if (!aCache.Read(kMPEGPS_EndBufferSize, chunk)) return false;
    mChunk = chunk;
    if (afAtEnd) FindStartCode(kMPEGPS_EndBufferSize - kMPEGPS_ReadMinSize);
    return true;
}

void MPEGPSParser2::FindStartCode(uint32 aStop) {
    uint32 at = static_cast<uint32>(mChunk.Position());
    while (at < aStop && !IsPESStartCode(at)) ++at;
    (void)mChunk.SeekTo(at);
}

// aAt: an index into the chunk.
bool MPEGPSParser2::IsPESStartCode(uint32 aAt) const {
    qvByteCursor code(mChunk.Data(), mChunk.Size());
    uint32 value = 0;
    if (!code.SeekTo(aAt) || !code.BE32(value)) return false;
    return (value >> 8) == kStartCodePrefix && (value & 0xFF) >= kMPEGPS_FirstStreamID;
}

// The DVD header bytes of a DTS sub-stream, which are none when the
// sub-stream id is followed directly by a frame.
uint32 MPEGPSParser2::SubStreamHeaderSize(uint32 aAt) const {
    if (mCurrentStreamType < kDTSSubStreamFirst || mCurrentStreamType > kDTSSubStreamLast) return 0;
    qvByteCursor packet = Packet();
    uint32 sync = 0;
    if (packet.SeekTo(aAt) && packet.BE32(sync) && IsDTSSync(sync)) return 0;
    return kDVDAudioHeaderSize;
}

// Decodes the headers of the packet at mPayload and gives the offset of its
// elementary-stream bytes.
uint32 MPEGPSParser2::StartPacket(bool afAtEnd) {
    const qvByteCursor packet = Packet();
    const uint32 left = ChunkLeft();
    qvPESHeader header;
    uint32 offset = ParsePESHeader(packet, afAtEnd, header);
    uint32 length = header.mPacketLength;
    mCurrentStreamType = header.mStreamID;
    if (header.mStreamID == kPrivateStream1) {
        mCurrentStreamType = static_cast<uint32>(kPrivateStream1) << 8;
        if (offset < left && (length == 0 || offset < length)) {
            mCurrentStreamType |= packet.Data()[offset];
            ++offset;
        }
        offset += SubStreamHeaderSize(offset);
        if (mCurrentStreamType >= kSubPictureFirst && mCurrentStreamType <= kSubPictureLast)
            mSubPictureStreams |= 1u << (mCurrentStreamType - kSubPictureFirst);
    }
    if (!afAtEnd && header.mStreamID == kSystemHeaderID) ReadSystemHeader(length);
    if (!afAtEnd && header.mStreamID == kStreamMapID) ReadStreamMap(length);
    mStreamID = header.mStreamID;
    // Headers cut by the chunk's end are read again from the next chunk
    // (see GetPacketStreamPayloadStart): the stream is created from there,
    // with its first payload bytes in hand.
    if (afAtEnd || mChunk.Position() == 0 || (offset <= left && left - offset >= kDTSSyncSize))
        CheckElementaryStream(mCurrentStreamType, offset);
    mRemainingPacketLength = length ? length : kMPEGPS_UnknownLength;
    return offset;
}

// Video CD authoring (and ffmpeg's VCD muxer) fills the end of a pack with
// zero bytes after its last packet: a run of zeros up to the next start code
// is handed out as one piece without payload.
bool MPEGPSParser2::SkipZeroFill(uint32& aOffset) {
    const uint32 stop = ChunkLeft() > kStartCodeSize ? ChunkLeft() - kStartCodeSize : 0;
    const uint32 base = static_cast<uint32>(mChunk.Position());
    const uint8* bytes = mChunk.Here();
    uint32 at = 0;
    while (at < stop && bytes[at] == 0 && !IsPESStartCode(base + at)) ++at;
    if (at == 0 || (at < stop && !IsPESStartCode(base + at))) return false;
    SetPiece(at);
    aOffset = at;
    return true;
}

void MPEGPSParser2::CutPacket(uint32 aOffset) {
    uint32 left = ChunkLeft();
    if (mRemainingPacketLength != kMPEGPS_UnknownLength) {
        const uint32 size = mRemainingPacketLength < left ? mRemainingPacketLength : left;
        mRemainingPacketLength -= size;
        SetPiece(size);
        return;
    }
    // Up to the next start code; short of the chunk's last bytes, which may
    // hold the beginning of one.
    const uint32 base = static_cast<uint32>(mChunk.Position());
    uint32 stop = left > kStartCodeSize ? left - kStartCodeSize : left;
    for (uint32 at = aOffset; at < stop; ++at) {
        if (IsPESStartCode(base + at)) {
            SetPiece(at);
            return;
        }
    }
    SetPiece(stop);
}

bool MPEGPSParser2::GetPacketStreamPayloadStart(qvMPEGStreamCache& aCache, uint32& aOffset,
                                                bool afAtEnd) {
    aOffset = 0;
    if (mChunk.Data()) (void)mChunk.Skip(mPayload.Size());
    mPayload = qvByteCursor();
    if (NeedsChunk() && !ReadChunk(aCache, afAtEnd)) return false;
    const uint32 pos = static_cast<uint32>(mChunk.Position());
    const qvuint64 at = mChunk.FileOffset();
    if (IsPESStartCode(pos)) {
        if (!afAtEnd) mLastStartCode = at;
        aOffset = StartPacket(afAtEnd);
        // The headers of a stream that is read must be in hand: read the
        // packet again from the start of a new chunk.
        bool read =
            mStreamID == kPrivateStream1 || qvEltStreamTypes_FindPS(mCurrentStreamType) != nullptr;
        if (read && aOffset + kDTSSyncSize > ChunkLeft() && pos != 0 && !afAtEnd) {
            if (!ReadChunk(aCache, afAtEnd)) return false;
            aOffset = StartPacket(afAtEnd);
        }
    } else if (!afAtEnd && at - mLastStartCode > kMPEGPS_MaxStartCodeGap) {
        QV_LOG_WARNING(
            "MPEGPSParser2: No start code from offset %llu to %llu, not a MPEG-PS stream\n",
            static_cast<unsigned long long>(mLastStartCode), static_cast<unsigned long long>(at));
        return false;
    } else if (mRemainingPacketLength == 0) {
        if (SkipZeroFill(aOffset)) return true;
        QV_LOG_WARNING("MPEGPSParser2: Inconsistant packet, probably not a MPEG-PS stream\n");
        return false;
    }
    CutPacket(aOffset);
    return true;
}

// Only the first system header's bounds are not enough: a Video CD writes one
// for its video stream and another for its audio stream.
void MPEGPSParser2::ReadSystemHeader(uint32 aLength) {
    qvByteCursor header = Packet();
    uint8 audioBound = 0, videoBound = 0;
    if (aLength < kSystemHeaderBoundsEnd || !header.Skip(kSystemHeaderBoundsEnd - 2) ||
        !header.U8(audioBound) || !header.U8(videoBound))
        return;
    uint32 audio = audioBound >> 2;
    uint32 video = videoBound & 0x1F;
    if (audio > mAudioBound) mAudioBound = audio;
    if (video > mVideoBound) mVideoBound = video;
}

// The map's stream types choose the parsers of the streams it lists; only
// the first map, and only the entries inside the chunk in hand, are read.
void MPEGPSParser2::ReadStreamMap(uint32 aLength) {
    if (mMappedAudio + mMappedVideo != 0) return;
    qvByteCursor packet = Packet(), map, entries;
    const uint32 end = aLength < ChunkLeft() ? aLength : ChunkLeft();
    uint16 infoLength = 0, entriesLength = 0;
    if (!packet.Sub(end, map) || !map.Skip(kStreamMapInfoAt) || !map.BE16(infoLength) ||
        !map.Skip(infoLength) || !map.BE16(entriesLength))
        return;
    // The entries end at the map's CRC, or where the bytes in hand do.
    const size_t crcAt = end >= kCRCSize ? end - kCRCSize : 0;
    size_t size = crcAt > map.Position() ? crcAt - map.Position() : 0;
    if (entriesLength < size) size = entriesLength;
    if (!map.Sub(size, entries)) return;
    uint8 type = 0, id = 0;
    uint16 esInfo = 0;
    while (entries.Remaining() >= kStreamMapEntrySize && entries.U8(type) && entries.U8(id) &&
           entries.BE16(esInfo)) {
        if (type != 0 && mMapTypes[id] == 0) {
            mMapTypes[id] = type;
            if (id >= kFirstVideoID && id <= kLastVideoID)
                ++mMappedVideo;
            else
                ++mMappedAudio;
        }
        // An entry whose descriptors reach past the entries is the last.
        if (!entries.Skip(esInfo)) break;
    }
}

// True when a parser exists for as many video and audio streams as the
// system headers or the stream map announce.
bool MPEGPSParser2::AnnouncedStreamsSeen() const {
    uint32 video = 0, audio = 0;
    for (uint32 i = 0; i < StreamCount(); ++i) {
        uint32 id = EltStreamInfo(i)->GetID();
        if (id >= kFirstVideoID && id <= kLastVideoID)
            ++video;
        else if (IsAudioStreamType(id))
            ++audio;
    }
    uint32 wantVideo = mVideoBound > mMappedVideo ? mVideoBound : mMappedVideo;
    uint32 wantAudio = mAudioBound > mMappedAudio ? mAudioBound : mMappedAudio;
    return video >= wantVideo && audio >= wantAudio;
}

void MPEGPSParser2::CheckElementaryStream(uint32 aStreamType, uint32 aPayloadAt) {
    if (StreamCount() >= kMPEGPS_MaxStreamCount) {
        QV_LOG_WARNING("MPEGPSParser2: Too many elementary streams (max = %u)\n",
                       kMPEGPS_MaxStreamCount);
        return;
    }
    for (uint32 i = 0; i < StreamCount(); ++i) {
        if (EltStreamInfo(i)->GetID() == aStreamType) return;
    }
    CreateEltStreamParser(aStreamType, aPayloadAt);
}

// The program stream map's stream type (the transport-stream table's
// values) chooses the parser; without a map, an MPEG audio stream id whose
// payload starts with an ADTS header carries AAC (GStreamer writes it so).
void MPEGPSParser2::CreateEltStreamParser(uint32 aStreamType, uint32 aPayloadAt) {
    const qvPSStreamTypeEntry* row = qvEltStreamTypes_FindPS(aStreamType);
    if (!row || !row->mCreate) return;
    qvEltStreamCreate create = row->mCreate;
    const uint32 mapped = aStreamType <= 0xFF ? mMapTypes[aStreamType] : 0;
    const qvTSStreamTypeEntry* typed = mapped ? qvEltStreamTypes_FindTS(mapped) : nullptr;
    const qvByteCursor packet = Packet();
    const uint32 left = static_cast<uint32>(packet.Size());
    if (typed && typed->mCreate) {
        create = typed->mCreate;
    } else if (!mapped && aStreamType >= kFirstAudioID && aStreamType <= kLastAudioID &&
               aPayloadAt < left && IsADTSHeader(packet.Data() + aPayloadAt, left - aPayloadAt)) {
        const qvTSStreamTypeEntry* adts = qvEltStreamTypes_FindTS(kStreamType_ADTS);
        if (adts && adts->mCreate) create = adts->mCreate;
    }
    std::unique_ptr<qvPSEltStreamInfo> info(new (std::nothrow) qvPSEltStreamInfo(aStreamType));
    if (!info) return;
    qvElementaryStreamParser* parser = qvEltStreamTypes_Create(create, info.get());
    (void)AddEltStream(std::move(info), parser, true);
}

// Measured at the next packet, not at the end of the chunk in hand: the
// packets of the whole first 64 KiB reach their streams. A stream the system
// headers or the map announce is waited for up to the start budget, where a
// file that announces nothing is read to 1 % of its size, within that budget.
bool MPEGPSParser2::EnoughParsed(qvMPEGStreamCache& aCache) {
    qvuint64 at = mChunk.Data() ? mChunk.FileOffset() + mPayload.Size() : aCache.Tell();
    if (at < mMinSizeToParse) return false;
    if (StreamCount() == 0 && at >= kMPEGPS_NoStreamLimit) return true;
    if (mAudioBound + mVideoBound + mMappedAudio + mMappedVideo != 0)
        return AnnouncedStreamsSeen() || at > kMPEGPS_StartBudget;
    return at > mMaxSizeToParse;
}

// The chunks begin after the first pack header and its stuffing (at most
// 14 + 7 bytes, ISO/IEC 13818-1 2.5.3.3).
uint32 MPEGPSParser2::StartPhaseMinimum() const {
    return static_cast<uint32>(kMPEGPS_ParseMinSize) + kMPEGPS_PackHeaderSize + kPackStuffingMask;
}

qvuint64 MPEGPSParser2::StartPhaseBudget(qvuint64 aMediaSize) const {
    (void)aMediaSize;
    return kMPEGPS_StartBudget;
}

bool MPEGPSParser2::PrepareEndParsing(qvMPEGStreamCache& aCache) {
    (void)aCache;
    mPayload = qvByteCursor();
    mChunk = qvByteCursor();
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
    return mPayload.Size() > aOffset;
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
    // The MPEG-PS profiles are MPEG-2 video; MPEG-1 system streams (a Video
    // CD) have the MPEG1 profile, whose constraints the MPEG-1 rows of the
    // shared tables hold.
    if (codec == kVideoCodec_MPEG1) return qvMPEGTS_SetMpegTSMediaProfile(GetSpecsLevel(), aInfo);
    uint32 index = GetMPEGPSAudioType(aInfo, 0) * kVideoTypeCount + GetMPEGPSVideoType(aInfo);
    const char* profile = MPEGPS_DLNAProfileMatcher[index];
    if (!profile) return false;
    aInfo->Set(kqvInfo_DLNA, qvCString("DLNA.ORG_PN=") + qvCString(profile));
    return true;
}

qvCString MPEGPSParser2::GetDLNAInfo() {
    return qvCString(kDLNAInfo);
}

// The chunk walk of a DTS-HD container file: 16-byte chunk headers (eight
// identifier characters and a 64-bit payload size, big-endian), of which the
// header, core and extension-substream descriptions, the audio presentation
// header and the stream data size are read; everything else is skipped.
// One object lives for one parse.
#pragma once

#include "frame/qvBlockCache.h"
#include "platform/framework/qvMediaInfo.h"
#include "platform/framework/qvMediaParserStream.h"

enum chunk_id_t {
    CHUNK_ID_DTSHDHDR = 0,
    CHUNK_ID_FILEINFO,
    CHUNK_ID_CORESSMD,
    CHUNK_ID_EXTSS_MD,
    CHUNK_ID_AUPR_HDR,
    CHUNK_ID_AUPRINFO,
    CHUNK_ID_NAVI_TBL,
    CHUNK_ID_BITSHVTB,
    CHUNK_ID_STRMDATA,
    CHUNK_ID_TIMECODE,
    CHUNK_ID_BUILDVER,
    CHUNK_ID_BLACKOUT,
    CHUNK_ID_BRANCHPT,
    CHUNK_ID_UNKNOWN,
    CHUNK_ID_COUNT,
};

// Each identifier's eight characters as one big-endian 64-bit value.
constexpr qvuint64 qvDTS_ChunkType(const char (&aId)[9]) {
    qvuint64 value = 0;
    for (int i = 0; i < 8; ++i) value = (value << 8) | static_cast<uint8>(aId[i]);
    return value;
}
constexpr qvuint64 QV_DTS_CHUNK_TYPE_DTSHDHDR = qvDTS_ChunkType("DTSHDHDR");
constexpr qvuint64 QV_DTS_CHUNK_TYPE_FILEINFO = qvDTS_ChunkType("FILEINFO");
constexpr qvuint64 QV_DTS_CHUNK_TYPE_CORESSMD = qvDTS_ChunkType("CORESSMD");
constexpr qvuint64 QV_DTS_CHUNK_TYPE_EXTSS_MD = qvDTS_ChunkType("EXTSS_MD");
constexpr qvuint64 QV_DTS_CHUNK_TYPE_AUPR_HDR = qvDTS_ChunkType("AUPR-HDR");
constexpr qvuint64 QV_DTS_CHUNK_TYPE_AUPRINFO = qvDTS_ChunkType("AUPRINFO");
constexpr qvuint64 QV_DTS_CHUNK_TYPE_NAVI_TBL = qvDTS_ChunkType("NAVI-TBL");
constexpr qvuint64 QV_DTS_CHUNK_TYPE_BITSHVTB = qvDTS_ChunkType("BITSHVTB");
constexpr qvuint64 QV_DTS_CHUNK_TYPE_STRMDATA = qvDTS_ChunkType("STRMDATA");
constexpr qvuint64 QV_DTS_CHUNK_TYPE_TIMECODE = qvDTS_ChunkType("TIMECODE");
constexpr qvuint64 QV_DTS_CHUNK_TYPE_BUILDVER = qvDTS_ChunkType("BUILDVER");
constexpr qvuint64 QV_DTS_CHUNK_TYPE_BLACKOUT = qvDTS_ChunkType("BLACKOUT");
constexpr qvuint64 QV_DTS_CHUNK_TYPE_BRANCHPT = qvDTS_ChunkType("BRANCHPT");

class qvDTSStream {
  public:
    qvDTSStream(qvMediaParserStream& aStream, qvMediaInfo* aInfo);

    bool Parse();
    bool EndOfStream() const;
    // False when the header cannot be read. *aEnd is set instead when the
    // stream ends cleanly before it (unknown media size, no byte left).
    bool GetChunkHeader(chunk_id_t* aId, qvuint64* aSize, bool* aEnd);
    bool MarkFoundChunk(chunk_id_t aId);
    bool SkipPayload(qvuint64 aSize);
    bool ReadPayload_DTSHDHDR(qvuint64 aSize);
    bool ReadPayload_CORESSMD(qvuint64 aSize);
    bool ReadPayload_EXTSS_MD(qvuint64 aSize);
    bool ReadPayload_AUPR_HDR(qvuint64 aSize);
    bool ReadPayload_STRMDATA(qvuint64 aSize);
    static uint32 GetChannelCount(uint16 aChannelMask);

  private:
    bool Dispatch(chunk_id_t aId, qvuint64 aSize);
    // The first aCount bytes of a payload of aSize bytes; the position moves
    // past the whole payload.
    bool ReadFixed(qvuint64 aSize, uint32 aCount, qvByteCursor& aOut);
    void WriteRecord();
    // True when the chunk just read ends the walk before the end of the
    // file: an empty chunk, or one past the caps on chunks and repeats.
    bool EndsWalk(chunk_id_t aId, qvuint64 aSize);

    qvMediaInfo* mMediaInfo;
    qvBlockCache mCache;
    qvuint64 mPosition = 0;
    qvuint64 mMediaSize = 0;  // 0 when unknown
    uint32 mFoundChunks = 0;
    uint32 mChunks = 0;
    uint32 mUnknownRun = 0;  // unknown chunks in a row
    uint8 mSeen[CHUNK_ID_COUNT] = {};
    uint32 mCoreBitrate = 0;
    uint32 mExtAvgBitrate = 0;
    uint32 mExtPeakBitrate = 0;
    uint32 mDuration = 0;
    uint32 mDurationMs = 0;
    qvuint64 mStreamSize = 0;
    bool mfHasSubStream = false;
    bool mfVBR = false;
    bool mfTruncated = false;  // the stream data runs past the end of the file
};

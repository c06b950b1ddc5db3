#include "audio/dts/qvDTSStream.h"

#include "frame/qvInfoKeys.h"
#include "frame/qvNumeric.h"
#include "platform/log/qvLog.h"

namespace {

constexpr uint32 kChunkHeaderSize = 16;
// A DTS-HD file holds about a dozen chunks, and a chunk that may repeat comes
// once per presentation: walks past these caps, or through unknown chunks
// in a row, are reading something else (zeros of a file preallocated for a
// download, a file cut and joined to another), and end there.
constexpr uint32 kMaxChunks = 32;
constexpr uint32 kMaxRepeats = 8;
constexpr uint32 kMaxUnknownRun = 4;

// The rules for one chunk type. The minimum size also covers the bytes its payload reader fetches,
// so lowering it would let a reader run into the next chunk.
struct ChunkKind {
    qvuint64 mType;
    const char* mName;  // as logged
    uint32 mMinSize;
    bool mfMayRepeat;
};

// Indexed by chunk_id_t.
constexpr ChunkKind sChunks[CHUNK_ID_COUNT] = {
    {QV_DTS_CHUNK_TYPE_DTSHDHDR, "DTSHDHDR", 16, false},
    {QV_DTS_CHUNK_TYPE_FILEINFO, "FILEINFO", 0, false},
    {QV_DTS_CHUNK_TYPE_CORESSMD, "CORESSMD", 12, false},
    {QV_DTS_CHUNK_TYPE_EXTSS_MD, "EXTSS_MD", 8, false},
    {QV_DTS_CHUNK_TYPE_AUPR_HDR, "AUPR_HDR", 24, true},
    {QV_DTS_CHUNK_TYPE_AUPRINFO, "AUPRINFO", 0, true},
    {QV_DTS_CHUNK_TYPE_NAVI_TBL, "NAVI_TBL", 0, false},
    {QV_DTS_CHUNK_TYPE_BITSHVTB, "BITSHVTB", 0, false},
    {QV_DTS_CHUNK_TYPE_STRMDATA, "STRMDATA", 0, false},
    {QV_DTS_CHUNK_TYPE_TIMECODE, "TIMECODE", 0, false},
    {QV_DTS_CHUNK_TYPE_BUILDVER, "BUILDVER", 0, false},
    {QV_DTS_CHUNK_TYPE_BLACKOUT, "BLACKOUT", 0, false},
    {QV_DTS_CHUNK_TYPE_BRANCHPT, "BRANCHPT", 0, false},
    {0, "UNKNOWN?", 0, true},
};

// Loudspeakers per bit of the DTS-HD speaker-activity mask, from bit 0:
// C, L/R, Ls/Rs, LFE1, Cs, Lh/Rh, Lsr/Rsr, Ch, Oh, Lc/Rc, Lw/Rw, Lss/Rss,
// LFE2, Lhs/Rhs, Chr, Lhr/Rhr.
constexpr uint32 sLoudSpeakerChannelCount[16] = {1, 2, 2, 1, 1, 2, 2, 1, 1, 2, 2, 2, 1, 2, 1, 2};

// A bit rate of 1 to this many bit/s without a core is the low-bit-rate codec.
constexpr qvuint64 kMaxLowBitRate = 1500000;
// Rates are given in kbit/s, taken as units of 1024 bit/s.
constexpr qvuint64 kKilo = 1024;

// Bits of the header chunk's metadata field; 0x0018 stands for a core with an extension, and
// 0x0019 for the same with a variable bit rate.
constexpr uint16 kMetadataVBR = 1u << 0;
constexpr uint16 kMetadataCore = 1u << 3;
constexpr uint16 kMetadataExtension = 1u << 4;

chunk_id_t Classify(qvuint64 aType) {
    // Stops before the last entry, whose type 0 is a placeholder and must not match a stored type.
    for (int id = 0; id < CHUNK_ID_UNKNOWN; ++id) {
        if (sChunks[id].mType == aType) return static_cast<chunk_id_t>(id);
    }
    return CHUNK_ID_UNKNOWN;
}

}  // namespace

// The walk starts at the stream's current position, and a media size of 0 means that the size is
// unknown.
qvDTSStream::qvDTSStream(qvMediaParserStream& aStream, qvMediaInfo* aInfo)
    : mMediaInfo(aInfo),
      mCache(qvStreamWindow(aStream)),
      mPosition(aStream.Tell()),
      mMediaSize(aStream.GetMediaSize()) {}

bool qvDTSStream::EndOfStream() const {
    // With an unknown size this stays false, and the end is found by GetChunkHeader instead.
    return mMediaSize != 0 && mPosition >= mMediaSize;
}

// Adds up the loudspeakers of the set bits, as one bit may stand for a pair: 0x000F gives 1 + 2 +
// 2 + 1 = 6 channels.
uint32 qvDTSStream::GetChannelCount(uint16 aChannelMask) {
    uint32 count = 0;
    for (int bit = 0; bit < 16; ++bit) {
        if (aChannelMask & (1u << bit)) count += sLoudSpeakerChannelCount[bit];
    }
    return count;
}

bool qvDTSStream::GetChunkHeader(chunk_id_t* aId, qvuint64* aSize, bool* aEnd) {
    *aEnd = false;
    qvByteCursor header;
    if (!mCache.FetchSome(mPosition, kChunkHeaderSize, header)) {
        // A stream of unknown size ends where no byte is left.
        *aEnd = mMediaSize == 0;
        return false;
    }
    qvuint64 type = 0;
    // Fewer than 16 bytes left is damage and not an end, so aEnd stays false here.
    if (!header.BE64(type) || !header.BE64(*aSize)) return false;
    mPosition += kChunkHeaderSize;
    const uint8* id = header.Data();
    QV_LOG_DEBUG("DTSParser: Found chunk '%c%c%c%c%c%c%c%c', size %llu\n", id[0], id[1], id[2],
                 id[3], id[4], id[5], id[6], id[7], static_cast<unsigned long long>(*aSize));
    // A misaligned size is only logged; the walk goes on with the size as stored.
    if (*aSize % 4 != 0)
        QV_LOG_ERROR("DTSParser: Wrong chunk size alignment %llu\n",
                     static_cast<unsigned long long>(*aSize));
    *aId = Classify(type);
    if (*aId == CHUNK_ID_UNKNOWN)
        QV_LOG_INFO("DTSParser: Unknown chunk type %c%c%c%c%c%c%c%c, will be skipped\n", id[0],
                    id[1], id[2], id[3], id[4], id[5], id[6], id[7]);
    // An unknown type has an entry too, without a minimum size and free to repeat, so it passes
    // the checks and is skipped later.
    const ChunkKind& kind = sChunks[*aId];
    if (*aSize < kind.mMinSize) {
        QV_LOG_ERROR("DTSParser: Chunk %s too small %llu instead of %lu\n", kind.mName,
                     static_cast<unsigned long long>(*aSize),
                     static_cast<unsigned long>(kind.mMinSize));
        return false;
    }
    return MarkFoundChunk(*aId);
}

bool qvDTSStream::MarkFoundChunk(chunk_id_t aId) {
    // One bit per chunk type, set when its header is read, before the payload is.
    uint32 bit = 1u << aId;
    if ((mFoundChunks & bit) && !sChunks[aId].mfMayRepeat) {
        QV_LOG_ERROR("DTSParser: '%s' Chunk found twice\n", sChunks[aId].mName);
        return false;
    }
    mFoundChunks |= bit;
    return true;
}

// A payload must lie inside the file: a size beyond what is left, or one that
// would wrap the position, is damage (it could otherwise send the walk back
// onto a header already read).
bool qvDTSStream::SkipPayload(qvuint64 aSize) {
    if (aSize == 0) return true;
    // Both limits are compared by subtraction, since adding the size first could itself overflow.
    if (aSize > kqvuint64_Max - mPosition) return false;
    if (mMediaSize != 0 && aSize > mMediaSize - mPosition) return false;
    mPosition += aSize;
    return true;
}

// Fetches the first aCount bytes of a payload and moves past all aSize of them, so fields unknown
// to the reader are ignored. The cursor covers just the fetched part, and aCount must not exceed
// aSize.
bool qvDTSStream::ReadFixed(qvuint64 aSize, uint32 aCount, qvByteCursor& aOut) {
    if (mMediaSize != 0 && aSize > mMediaSize - mPosition) return false;
    if (!mCache.Fetch(mPosition, aCount, aOut)) return false;
    return SkipPayload(aSize);
}

bool qvDTSStream::ReadPayload_DTSHDHDR(qvuint64 aSize) {
    qvByteCursor payload;
    uint16 metadata = 0;
    if (!ReadFixed(aSize, 16, payload) || !payload.Skip(10) || !payload.BE16(metadata))
        return false;
    mfVBR = (metadata & kMetadataVBR) != 0;
    // A file announcing neither a core nor an extension has nothing to describe and is refused.
    if (!(metadata & (kMetadataCore | kMetadataExtension))) return false;
    mMediaInfo->Set(kqvInfo_AudioTrackCount, 1u);
    mfHasSubStream = (metadata & kMetadataExtension) != 0;
    return true;
}

bool qvDTSStream::ReadPayload_CORESSMD(qvuint64 aSize) {
    qvByteCursor payload;
    uint32 rate = 0;
    uint16 bitrate = 0, mask = 0;
    if (!ReadFixed(aSize, 12, payload) || !payload.BE24(rate) || !payload.BE16(bitrate) ||
        !payload.BE16(mask))
        return false;
    // Kept even when an extension exists, because WriteRecord adds it to the extension's rate.
    mCoreBitrate = bitrate;
    // With an extension these are the values of the core alone, so rate and channels are left to
    // the AUPR_HDR chunk.
    if (!mfHasSubStream) {
        mMediaInfo->Set(kqvInfo_AudioSamplingRate, rate);
        mMediaInfo->Set(kqvInfo_AudioChannelCount, GetChannelCount(mask));
    }
    return true;
}

bool qvDTSStream::ReadPayload_EXTSS_MD(qvuint64 aSize) {
    qvByteCursor payload;
    uint32 average = 0, peak = 0;
    if (!ReadFixed(aSize, 8, payload) || !payload.BE24(average) || !payload.BE24(peak))
        return false;
    // The payload has already been passed, so ignoring the chunk does not disturb the walk.
    if (!mfHasSubStream) {
        QV_LOG_WARNING("DTSParser: unexpected Extension EltStream description found\n");
        return true;
    }
    mExtAvgBitrate = average;
    // The peak rate counts only for variable-rate files; otherwise WriteRecord reports the average
    // as the maximum.
    if (mfVBR) mExtPeakBitrate = peak;
    return true;
}

bool qvDTSStream::ReadPayload_AUPR_HDR(qvuint64 aSize) {
    qvByteCursor payload;
    uint8 index = 0;
    uint32 rate = 0, frames = 0;
    uint16 samplesPerFrame = 0, mask = 0, delay = 0;
    if (!ReadFixed(aSize, 24, payload) || !payload.U8(index) || !payload.Skip(2) ||
        !payload.BE24(rate) || !payload.BE32(frames) || !payload.BE16(samplesPerFrame) ||
        !payload.Skip(5) || !payload.BE16(mask) || !payload.BE16(delay))
        return false;
    if (index != 0) return true;
    mMediaInfo->Set(kqvInfo_AudioSamplingRate, rate);
    mMediaInfo->Set(kqvInfo_AudioChannelCount, GetChannelCount(mask));
    // In 64 bits: the product of two stored fields overflows 32. A presentation
    // no longer than its codec delay gives no duration, so the stream size is
    // used instead.
    qvuint64 samples = static_cast<qvuint64>(frames) * samplesPerFrame;
    if (rate != 0 && samples > delay) {
        mDuration = qvClampU32((samples - delay) / rate);
        mDurationMs = qvMillisecondsOf(samples - delay, rate);
    }
    return true;
}

bool qvDTSStream::ReadPayload_STRMDATA(qvuint64 aSize) {
    // The stated size is kept even when the file is cut short, so a duration derived from it
    // describes the complete stream.
    mStreamSize = aSize;
    // A file cut short inside its stream data (a download in progress) is
    // still described from the metadata before it.
    if (mMediaSize != 0 && aSize > mMediaSize - mPosition) {
        mfTruncated = true;
        // Placing the position at the end of the file makes EndOfStream true and finishes the walk
        // normally.
        mPosition = mMediaSize;
        return true;
    }
    return SkipPayload(aSize);
}

bool qvDTSStream::Dispatch(chunk_id_t aId, qvuint64 aSize) {
    switch (aId) {
        case CHUNK_ID_CORESSMD:
            return ReadPayload_CORESSMD(aSize);
        case CHUNK_ID_EXTSS_MD:
            return ReadPayload_EXTSS_MD(aSize);
        case CHUNK_ID_AUPR_HDR:
            return ReadPayload_AUPR_HDR(aSize);
        case CHUNK_ID_STRMDATA:
            return ReadPayload_STRMDATA(aSize);
        case CHUNK_ID_DTSHDHDR:
            // The header chunk is valid only in first place, where Parse reads it without coming
            // through here.
            return false;
        default:
            QV_LOG_DEBUG("DTSParser: Skip chunk %s, size %llu\n", sChunks[aId].mName,
                         static_cast<unsigned long long>(aSize));
            return SkipPayload(aSize);
    }
}

bool qvDTSStream::Parse() {
    QV_ASSERT(mFoundChunks == 0);
    chunk_id_t id = CHUNK_ID_UNKNOWN;
    qvuint64 size = 0;
    bool end = false;
    if (!GetChunkHeader(&id, &size, &end)) {
        QV_LOG_ERROR("DTSParser: Not able to get first chunk\n");
        return false;
    }
    if (id != CHUNK_ID_DTSHDHDR) {
        QV_LOG_INFO("DTSParser: Wrong first chunk, probably not a DTS format\n");
        return false;
    }
    if (!ReadPayload_DTSHDHDR(size)) return false;
    while (!EndOfStream()) {
        if (!GetChunkHeader(&id, &size, &end)) {
            if (end) break;
            return false;
        }
        // The chunks before one that ends the walk describe the file as
        // a file that ended there would be described.
        if (EndsWalk(id, size)) break;
        if (!Dispatch(id, size)) return false;
    }
    WriteRecord();
    return true;
}

bool qvDTSStream::EndsWalk(chunk_id_t aId, qvuint64 aSize) {
    const qvuint64 at = mPosition - kChunkHeaderSize;
    mUnknownRun = aId == CHUNK_ID_UNKNOWN ? mUnknownRun + 1 : 0;
    if (mSeen[aId] < 0xFF) ++mSeen[aId];
    const char* reason = nullptr;
    if (aSize == 0) {
        reason = "an empty chunk";
    } else if (++mChunks > kMaxChunks) {
        reason = "too many chunks";
    } else if (mUnknownRun > kMaxUnknownRun) {
        reason = "too many unknown chunks in a row";
    } else if (mSeen[aId] > kMaxRepeats) {
        reason = "a chunk repeated too often";
    }
    if (!reason) return false;
    QV_LOG_WARNING("DTSParser: Walk ended at %s, %s\n", qvCString::FromUInt64(at).CStr(), reason);
    return true;
}

void qvDTSStream::WriteRecord() {
    qvuint64 bitrate = (static_cast<qvuint64>(mCoreBitrate) + mExtAvgBitrate) * kKilo;
    if (mDuration == 0 && mStreamSize != 0 && bitrate != 0) {
        mDuration = qvClampU32(mStreamSize / (bitrate / 8));
        mDurationMs = qvMillisecondsOf(mStreamSize, bitrate / 8);
    }
    mMediaInfo->Set(kqvInfo_Duration, mDuration);
    if (mDurationMs != 0) mMediaInfo->Set(kqvInfo_DurationMs, mDurationMs);
    if (mfVBR) {
        qvuint64 peak = static_cast<qvuint64>(mExtPeakBitrate) + mCoreBitrate;
        mMediaInfo->Set(kqvInfo_AudioBitRate, kqvBitRate_Variable);
        mMediaInfo->Set(kqvInfo_AudioMaxBitRate, qvClampU32(peak * kKilo));
    } else {
        mMediaInfo->Set(kqvInfo_AudioBitRate, qvClampU32(bitrate));
        mMediaInfo->Set(kqvInfo_AudioMaxBitRate, qvClampU32(bitrate));
    }
    mMediaInfo->Set(kqvInfo_AudioEstimatedBitRate, qvClampU32(bitrate));
    if (!mfHasSubStream) {
        mMediaInfo->Set(kqvInfo_MimeType, "audio/vnd.dts");
        mMediaInfo->Set(kqvInfo_AudioCodec, "DTS");
        return;
    }
    mMediaInfo->Set(kqvInfo_AudioCodec, "DTSHD");
    if (mfVBR) {
        mMediaInfo->Set(kqvInfo_MimeType, "audio/vnd.dts-hd-ma");
        mMediaInfo->Set(kqvInfo_AudioSubCodec, 2u);
    } else if (mCoreBitrate != 0 || bitrate == 0 || bitrate > kMaxLowBitRate) {
        mMediaInfo->Set(kqvInfo_MimeType, "audio/vnd.dts-hd-hra");
        mMediaInfo->Set(kqvInfo_AudioSubCodec, 1u);
    } else {
        mMediaInfo->Set(kqvInfo_MimeType, "audio/vnd.dts-hd-lbr");
        mMediaInfo->Set(kqvInfo_AudioSubCodec, 3u);
    }
}

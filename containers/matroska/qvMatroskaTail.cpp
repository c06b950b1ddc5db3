#include "containers/matroska/qvMatroskaTail.h"

#include <algorithm>

#include "frame/qvBlockCache.h"
#include "frame/qvNumeric.h"
#include "frame/qvStreamWindow.h"
#include "platform/log/qvLog.h"

namespace {

// One read of at most this many bytes from the end. A last Cluster that
// starts further back (video with rare key frames) is found only through
// Cues stored after it.
constexpr uint32 kMaxTailBytes = 262144;
// Elements walked in one Cluster or one Cues element of the tail.
constexpr uint32 kMaxTailElements = 65536;
// Cluster candidates tried, from the end backwards: the ID's four bytes may
// also stand inside frame data.
constexpr uint32 kMaxClusterCandidates = 64;

// Matroska element IDs (RFC 9559).
constexpr uint32 kId_Cluster = 0x1F43B675;
constexpr uint32 kId_Cues = 0x1C53BB6B;
constexpr uint32 kId_Timecode = 0xE7;
constexpr uint32 kId_SimpleBlock = 0xA3;
constexpr uint32 kId_BlockGroup = 0xA0;
constexpr uint32 kId_Block = 0xA1;
constexpr uint32 kId_BlockDuration = 0x9B;
constexpr uint32 kId_CuePoint = 0xBB;
constexpr uint32 kId_CueTime = 0xB3;
constexpr uint32 kId_Void = 0xEC;
constexpr uint32 kId_CRC32 = 0xBF;
constexpr uint32 kId_Position = 0xA7;
constexpr uint32 kId_PrevSize = 0xAB;
constexpr uint32 kId_SilentTracks = 0x5854;
constexpr uint32 kId_EncryptedBlock = 0xAF;

struct TailElement {
    uint32 mId = 0;
    qvuint64 mSize = 0;
    bool mfUnknownSize = false;
};

// The width of an EBML variable-length integer from its first byte (RFC 8794
// 4), 0 for the illegal 0x00.
uint32 VintWidth(uint8 aFirst, uint32 aMaxWidth) {
    for (uint32 width = 1; width <= aMaxWidth; ++width) {
        if (aFirst & (0x80 >> (width - 1))) return width;
    }
    return 0;
}

bool ReadId(qvByteCursor& aCursor, uint32& aId) {
    uint8 first = 0;
    if (!aCursor.Has(1)) return false;
    uint32 width = VintWidth(*aCursor.Here(), 4);
    if (width == 0) return false;
    aId = 0;
    for (uint32 i = 0; i < width; ++i) {
        if (!aCursor.U8(first)) return false;
        aId = (aId << 8) | first;
    }
    return true;
}

bool ReadSize(qvByteCursor& aCursor, qvuint64& aSize, bool& afUnknown) {
    uint8 byte = 0;
    if (!aCursor.U8(byte)) return false;
    uint32 width = VintWidth(byte, 8);
    if (width == 0) return false;
    qvuint64 value = byte & (0xFF >> width);
    bool allOnes = value == (0xFFu >> width);
    for (uint32 i = 1; i < width; ++i) {
        if (!aCursor.U8(byte)) return false;
        value = (value << 8) | byte;
        allOnes = allOnes && byte == 0xFF;
    }
    afUnknown = allOnes;
    aSize = value;
    return true;
}

bool ReadHeader(qvByteCursor& aCursor, TailElement& aElement) {
    return ReadId(aCursor, aElement.mId) &&
           ReadSize(aCursor, aElement.mSize, aElement.mfUnknownSize);
}

// An unsigned integer element's value, its data cut to what the tail holds.
bool ReadUInt(qvByteCursor& aCursor, const TailElement& aElement, qvuint64& aValue) {
    if (aElement.mfUnknownSize || aElement.mSize > 8) return false;
    aValue = 0;
    if (aElement.mSize == 0) return true;
    return aCursor.BEN(static_cast<size_t>(aElement.mSize), aValue);
}

// The data of an element as a cursor, cut at the tail's end.
qvByteCursor Body(qvByteCursor& aCursor, const TailElement& aElement) {
    size_t size = aElement.mfUnknownSize || aElement.mSize > aCursor.Remaining()
                      ? aCursor.Remaining()
                      : static_cast<size_t>(aElement.mSize);
    qvByteCursor body;
    if (!aCursor.Sub(size, body)) return qvByteCursor();
    return body;
}

// A block's time relative to its Cluster: after the track number, a signed
// 16-bit value (RFC 9559 10.1).
bool BlockTime(qvByteCursor aBlock, qvint64& aTime) {
    qvuint64 track = 0;
    bool unknown = false;
    uint16 relative = 0;
    if (!ReadSize(aBlock, track, unknown) || !aBlock.BE16(relative)) return false;
    aTime = static_cast<int16>(relative);
    return true;
}

// The block's end within a BlockGroup: its time plus BlockDuration.
bool GroupTime(qvByteCursor aGroup, qvint64& aTime) {
    bool found = false;
    qvuint64 duration = 0;
    for (uint32 n = 0; n < kMaxTailElements && !aGroup.AtEnd(); ++n) {
        TailElement child;
        if (!ReadHeader(aGroup, child)) break;
        qvByteCursor body = Body(aGroup, child);
        if (child.mId == kId_Block)
            found = BlockTime(body, aTime);
        else if (child.mId == kId_BlockDuration && !ReadUInt(body, child, duration))
            duration = 0;
        if (child.mfUnknownSize) break;
    }
    if (found) aTime += static_cast<qvint64>(std::min<qvuint64>(duration, 0xFFFFFFFFu));
    return found;
}

bool IsClusterChild(uint32 aId) {
    switch (aId) {
        case kId_Timecode:
        case kId_SimpleBlock:
        case kId_BlockGroup:
        case kId_Void:
        case kId_CRC32:
        case kId_Position:
        case kId_PrevSize:
        case kId_SilentTracks:
        case kId_EncryptedBlock:
            return true;
        default:
            return false;
    }
}

// The end of the last block of the Cluster whose data aCluster holds, in
// timecode units. A real Cluster opens with its Timecode; a match of the ID
// inside frame data rarely does.
bool ClusterEnd(qvByteCursor aCluster, qvuint64& aEnd) {
    TailElement first;
    qvuint64 timecode = 0;
    // A CRC-32 (RFC 8794 11.3.1) or Void may stand before it.
    for (uint32 n = 0; n < 2; ++n) {
        if (!ReadHeader(aCluster, first)) return false;
        if (first.mId != kId_CRC32 && first.mId != kId_Void) break;
        if (first.mfUnknownSize || !aCluster.Skip(static_cast<size_t>(
                                       std::min<qvuint64>(first.mSize, aCluster.Remaining()))))
            return false;
    }
    if (first.mId != kId_Timecode) return false;
    qvByteCursor value = Body(aCluster, first);
    if (!ReadUInt(value, first, timecode)) return false;
    bool found = false;
    qvint64 latest = 0;
    for (uint32 n = 0; n < kMaxTailElements && !aCluster.AtEnd(); ++n) {
        TailElement child;
        if (!ReadHeader(aCluster, child) || !IsClusterChild(child.mId)) break;
        qvByteCursor body = Body(aCluster, child);
        qvint64 time = 0;
        bool ok = child.mId == kId_SimpleBlock  ? BlockTime(body, time)
                  : child.mId == kId_BlockGroup ? GroupTime(body, time)
                                                : false;
        if (ok && (!found || time > latest)) latest = time;
        found = found || ok;
        if (child.mfUnknownSize) break;
    }
    if (!found) return false;
    if (latest < 0 && timecode < static_cast<qvuint64>(-latest)) return false;
    aEnd = latest < 0 ? timecode - static_cast<qvuint64>(-latest)
                      : qvSatAdd64(timecode, static_cast<qvuint64>(latest));
    return true;
}

// The largest CueTime of the Cues element whose data aCues holds.
bool LastCueTime(qvByteCursor aCues, qvuint64& aTime) {
    bool found = false;
    for (uint32 n = 0; n < kMaxTailElements && !aCues.AtEnd(); ++n) {
        TailElement point;
        if (!ReadHeader(aCues, point) || point.mId != kId_CuePoint) break;
        qvByteCursor body = Body(aCues, point);
        for (uint32 m = 0; m < kMaxTailElements && !body.AtEnd(); ++m) {
            TailElement child;
            if (!ReadHeader(body, child)) break;
            qvByteCursor value = Body(body, child);
            qvuint64 time = 0;
            if (child.mId == kId_CueTime && ReadUInt(value, child, time)) {
                if (!found || time > aTime) aTime = time;
                found = true;
            }
        }
    }
    return found;
}

// The last element with aId whose header parses and whose data passes
// aCheck, searched from the end of aTail backwards.
template <typename Check>
bool FindLast(const qvByteCursor& aTail, uint32 aId, qvuint64& aValue, Check aCheck) {
    const uint8* data = aTail.Data();
    uint32 tried = 0;
    for (size_t at = aTail.Size(); at >= 4 && tried < kMaxClusterCandidates; --at) {
        size_t pos = at - 4;
        uint32 id = (uint32(data[pos]) << 24) | (uint32(data[pos + 1]) << 16) |
                    (uint32(data[pos + 2]) << 8) | data[pos + 3];
        if (id != aId) continue;
        ++tried;
        qvByteCursor cursor(data + pos, aTail.Size() - pos, aTail.BaseOffset() + pos);
        TailElement element;
        if (!ReadHeader(cursor, element)) continue;
        if (aCheck(Body(cursor, element), aValue)) return true;
    }
    return false;
}

}  // namespace

bool qvMatroska_TailDuration(qvMediaParserStream& aStream, qvuint64 aTimecodeScale,
                             qvuint64& aNanoseconds) {
    if (aStream.GetMediaSize() == 0 || aTimecodeScale == 0) return false;
    qvStreamWindow window(aStream);
    uint32 tailSize = static_cast<uint32>(std::min<qvuint64>(kMaxTailBytes, window.Size()));
    if (tailSize == 0) return false;
    qvBlockCache cache(window, tailSize);
    qvByteCursor tail;
    if (!cache.FetchBefore(window.Size(), tailSize, tail)) return false;
    qvuint64 units = 0;
    if (!FindLast(tail, kId_Cluster, units, ClusterEnd) &&
        !FindLast(tail, kId_Cues, units, LastCueTime)) {
        QV_LOG_DEBUG("MKVParser: no Cluster or Cues in the last %u bytes\n", tailSize);
        return false;
    }
    aNanoseconds = qvSatMul64(units, aTimecodeScale);
    return true;
}

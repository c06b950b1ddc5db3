/*
 * Reads a stream map's entries into a local table that replaces the object's own in one assignment
 * after the loop, and looks types up in it by linear search.
 */
#include "mpeg/ps/qvPSStreamMap.h"

namespace {

constexpr uint32 kEntryFixedBytes = 4;  // stream_type, id, info length

}  // namespace

bool qvPSStreamMap::Read(qvByteCursor aBody) {
    uint8 version = 0, marker = 0;
    uint16 infoLength = 0, mapLength = 0;
    qvByteCursor entries;
    if (!aBody.U8(version) || !aBody.U8(marker) || !aBody.BE16(infoLength) ||
        !aBody.Skip(infoLength) || !aBody.BE16(mapLength) || !aBody.Sub(mapLength, entries))
        return false;
    qvPSStreamMap map;
    // Ends quietly on one to three leftover bytes or once the table is full; an info length
    // running past the entries fails the whole map.
    while (entries.Remaining() >= kEntryFixedBytes && map.mCount < kMaxEntries) {
        uint8 type = 0, id = 0;
        uint16 esInfoLength = 0;
        if (!entries.U8(type) || !entries.U8(id) || !entries.BE16(esInfoLength) ||
            !entries.Skip(esInfoLength))
            return false;
        map.mIds[map.mCount] = id;
        map.mTypes[map.mCount] = type;
        ++map.mCount;
    }
    *this = map;
    return true;
}

uint32 qvPSStreamMap::StreamType(uint32 aStreamId) const {
    for (uint32 i = 0; i < mCount; ++i) {
        if (mIds[i] == aStreamId) return mTypes[i];
    }
    return 0;
}

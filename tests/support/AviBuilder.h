// Pieces of AVI files (RIFF form "AVI "): lists, the main and stream
// headers, and a whole file around the header list's children.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/ByteWriter.h"
#include "tests/support/RiffBuilder.h"

namespace avi {

using Bytes = std::vector<uint8_t>;

// A stream header's handler of four zero bytes.
const std::string kNoHandler(4, '\0');

inline Bytes Cat(std::initializer_list<Bytes> aParts) {
    Bytes out;
    for (const Bytes& part : aParts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

inline Bytes Chunk(const std::string& aId, const Bytes& aPayload) {
    return RiffBuilder::ChunkBytes(aId, aPayload);
}

inline Bytes List(const std::string& aType, const Bytes& aChildren) {
    ByteWriter payload;
    payload.Text(aType).Bytes(aChildren);
    return Chunk("LIST", payload.Get());
}

// AVIMAINHEADER (56 bytes): a frame period of 40 ms and aTotalFrames frames.
inline Bytes Avih(uint32_t aTotalFrames, uint32_t aWidth = 640, uint32_t aHeight = 480) {
    ByteWriter out;
    out.LE32(40000).LE32(0).LE32(0).LE32(0x10).LE32(aTotalFrames).LE32(0).LE32(2).LE32(0);
    out.LE32(aWidth).LE32(aHeight).Fill(16);
    return Chunk("avih", out.Get());
}

// AVISTREAMHEADER (56 bytes).
inline Bytes Strh(const std::string& aType, const std::string& aHandler, uint32_t aScale,
                  uint32_t aRate) {
    ByteWriter out;
    out.Text(aType).Text(aHandler).LE32(0).LE32(0).LE32(0).LE32(aScale).LE32(aRate);
    out.LE32(0).LE32(0).LE32(0).LE32(0).LE32(0).Fill(8);
    return Chunk("strh", out.Get());
}

// An AVI file of hdrl's children, then a movi list, padded to aFileSize.
inline Bytes File(const Bytes& aHdrlChildren, size_t aFileSize = 0, const Bytes& aAfterHdrl = {}) {
    Bytes bytes = RiffBuilder("AVI ")
                      .Raw(List("hdrl", aHdrlChildren))
                      .Raw(aAfterHdrl)
                      .Raw(List("movi", Chunk("00dc", Bytes(100, 0))))
                      .Build();
    if (aFileSize > bytes.size()) bytes.resize(aFileSize, 0);
    return bytes;
}

}  // namespace avi

// Builds native FLAC files for fixtures made in code: "fLaC" and metadata
// blocks (FLAC format), with correct lengths unless a test writes its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/ByteWriter.h"
#include "tests/support/OggPageBuilder.h"

namespace flac {

using Bytes = std::vector<uint8_t>;

enum BlockType : uint8_t {
    kStreamInfo = 0,
    kPadding = 1,
    kApplication = 2,
    kSeekTable = 3,
    kVorbisComment = 4,
    kCueSheet = 5,
    kPicture = 6,
};

// A block: header (last flag, type, 24-bit length) and body. aLength < 0
// writes the body's real length.
inline Bytes Block(uint8_t aType, const Bytes& aBody, bool afLast = false, int64_t aLength = -1) {
    ByteWriter w;
    w.U8((afLast ? 0x80u : 0u) | aType);
    w.BE24(aLength < 0 ? static_cast<uint32_t>(aBody.size()) : static_cast<uint32_t>(aLength));
    w.Bytes(aBody);
    return w.Get();
}

inline Bytes StreamInfoBody(uint32_t aRate, uint32_t aChannels, uint32_t aBits, uint64_t aSamples) {
    ByteWriter w;
    w.BE16(4096).BE16(4096).BE24(0).BE24(0);
    uint64_t packed = (static_cast<uint64_t>(aRate) << 44) |
                      (static_cast<uint64_t>(aChannels - 1) << 41) |
                      (static_cast<uint64_t>(aBits - 1) << 36) | (aSamples & 0xFFFFFFFFFull);
    w.BE64(packed).Fill(16);
    return w.Get();
}

inline Bytes StreamInfo(uint32_t aRate, uint32_t aChannels, uint32_t aBits, uint64_t aSamples,
                        bool afLast = false) {
    return Block(kStreamInfo, StreamInfoBody(aRate, aChannels, aBits, aSamples), afLast);
}

inline Bytes Comments(const std::vector<std::string>& aComments, bool afLast = false) {
    return Block(kVorbisComment, ogg::CommentList(aComments), afLast);
}

inline Bytes Picture(const ogg::PictureForm& aForm, bool afLast = false) {
    return Block(kPicture, ogg::PictureBlock(aForm), afLast);
}

inline Bytes File(const std::vector<Bytes>& aBlocks) {
    Bytes out = {'f', 'L', 'a', 'C'};
    for (const Bytes& block : aBlocks) out.insert(out.end(), block.begin(), block.end());
    return out;
}

}  // namespace flac

// DTS-HD container files in code: chunks of an eight-character identifier, a
// 64-bit size and a payload. Sizes are right unless a chunk is given one.
#pragma once

#include <string>
#include <vector>

#include "tests/support/ByteWriter.h"

// Appends chunks to one ByteWriter in call order, so the calls decide the file's layout. The typed
// methods build a payload in a writer of their own and pass it to Chunk, which writes identifier,
// size and payload. Nothing enforces an order or a header, so partial files can be built too.
class DtsHdBuilder {
  public:
    DtsHdBuilder& Chunk(const std::string& aId, const std::vector<uint8_t>& aPayload) {
        return Chunk(aId, aPayload, aPayload.size());
    }
    // A chunk whose size field says aSize whatever its payload holds.
    DtsHdBuilder& Chunk(const std::string& aId, const std::vector<uint8_t>& aPayload,
                        uint64_t aSize) {
        // Longer identifiers are cut to eight characters, but shorter ones are not padded and
        // would shift the size field.
        mWriter.Text(aId.substr(0, 8)).BE64(aSize).Bytes(aPayload);
        return *this;
    }
    DtsHdBuilder& Header(uint16_t aMetadata) {
        ByteWriter p;
        // One byte repeats bit 0x10 of aMetadata as a flag: 0x0010 gives 1, 0x000F gives 0.
        p.BE32(0).U8(0).BE32(0).U8(0).BE16(aMetadata).U8(1).U8(aMetadata & 0x10 ? 1 : 0).Fill(2);
        return Chunk("DTSHDHDR", p.Get());
    }
    DtsHdBuilder& Core(uint32_t aRate, uint16_t aKbps, uint16_t aMask) {
        ByteWriter p;
        p.BE24(aRate).BE16(aKbps).BE16(aMask).BE32(2012).Fill(1);
        return Chunk("CORESSMD", Pad(p.Get()));
    }
    DtsHdBuilder& Extension(uint32_t aAverage, uint32_t aPeak) {
        ByteWriter p;
        p.BE24(aAverage).BE24(aPeak).BE16(0);
        return Chunk("EXTSS_MD", p.Get());
    }
    DtsHdBuilder& Presentation(uint8_t aIndex, uint32_t aRate, uint32_t aFrames, uint16_t aSamples,
                               uint16_t aMask, uint16_t aDelay) {
        ByteWriter p;
        p.U8(aIndex)
            .BE16(0)
            .BE24(aRate)
            .BE32(aFrames)
            .BE16(aSamples)
            .Fill(5)
            .BE16(aMask)
            .BE16(aDelay)
            .Fill(3);
        return Chunk("AUPR-HDR", p.Get());
    }
    DtsHdBuilder& StreamData(uint64_t aSize, size_t aPresent = 0) {
        // Size field and payload are independent here, so a chunk can claim a million bytes while
        // none are present.
        return Chunk("STRMDATA", std::vector<uint8_t>(aPresent, 0x7F), aSize);
    }
    std::vector<uint8_t> Get() const { return mWriter.Get(); }

  private:
    // Adds zeros up to a multiple of four: 13 bytes become 16, and 12 stay as they are.
    static std::vector<uint8_t> Pad(std::vector<uint8_t> aBytes) {
        while (aBytes.size() % 4) aBytes.push_back(0);
        return aBytes;
    }
    ByteWriter mWriter;
};

// Builds byte layouts for fixtures: fields in either byte order, text, and
// sizes patched in after the content is known.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Appends fields to one growing byte vector; the appending methods return the writer, so chained
// calls read in output order. The fixed-width methods hand their byte count to BE or LE, which do
// the shifting. The patch methods overwrite bytes already written, at a position the caller can
// note from Size() before writing the placeholder.
class ByteWriter {
  public:
    ByteWriter& U8(uint32_t aValue) {
        mBytes.push_back(static_cast<uint8_t>(aValue));
        return *this;
    }
    ByteWriter& BE16(uint32_t aValue) { return BE(aValue, 2); }
    ByteWriter& BE24(uint32_t aValue) { return BE(aValue, 3); }
    ByteWriter& BE32(uint32_t aValue) { return BE(aValue, 4); }
    ByteWriter& BE64(uint64_t aValue) { return BE(aValue, 8); }
    ByteWriter& LE16(uint32_t aValue) { return LE(aValue, 2); }
    ByteWriter& LE24(uint32_t aValue) { return LE(aValue, 3); }
    ByteWriter& LE32(uint32_t aValue) { return LE(aValue, 4); }
    ByteWriter& LE64(uint64_t aValue) { return LE(aValue, 8); }
    ByteWriter& Text(const std::string& aText) {
        // Byte by byte: GCC 12 at -O3 warns falsely on a range insert here.
        for (char c : aText) mBytes.push_back(static_cast<uint8_t>(c));
        return *this;
    }
    ByteWriter& Bytes(const std::vector<uint8_t>& aBytes) {
        mBytes.reserve(mBytes.size() + aBytes.size());
        for (uint8_t b : aBytes) mBytes.push_back(b);
        return *this;
    }
    ByteWriter& Fill(size_t aCount, uint8_t aValue = 0) {
        mBytes.insert(mBytes.end(), aCount, aValue);
        return *this;
    }
    ByteWriter& BE(uint64_t aValue, int aCount) {
        // Writes the low aCount bytes, highest first, and drops the rest silently:
        // BE24(0x01020304) gives 02 03 04.
        for (int i = aCount - 1; i >= 0; --i)
            mBytes.push_back(static_cast<uint8_t>(aValue >> (8 * i)));
        return *this;
    }
    ByteWriter& LE(uint64_t aValue, int aCount) {
        // Lowest byte first: LE16(0x1234) gives 34 12.
        for (int i = 0; i < aCount; ++i) mBytes.push_back(static_cast<uint8_t>(aValue >> (8 * i)));
        return *this;
    }
    void PatchBE32(size_t aAt, uint32_t aValue) {
        // Overwrites in place and never grows the vector, so aAt + 4 must not exceed Size().
        for (int i = 0; i < 4; ++i) mBytes[aAt + i] = static_cast<uint8_t>(aValue >> (8 * (3 - i)));
    }
    void PatchLE32(size_t aAt, uint32_t aValue) {
        for (int i = 0; i < 4; ++i) mBytes[aAt + i] = static_cast<uint8_t>(aValue >> (8 * i));
    }

    size_t Size() const { return mBytes.size(); }
    const std::vector<uint8_t>& Get() const { return mBytes; }
    // Gives direct access for edits the methods don't offer, such as truncating; the reference is
    // valid only while the writer lives.
    std::vector<uint8_t>& Get() { return mBytes; }

  private:
    std::vector<uint8_t> mBytes;
};

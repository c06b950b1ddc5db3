// Builds RIFF files chunk by chunk, with correct sizes unless told otherwise.
#pragma once

#include <string>

#include "tests/support/ByteWriter.h"

class RiffBuilder {
  public:
    explicit RiffBuilder(const std::string& aForm = "WAVE") {
        mOut.Text("RIFF").LE32(0).Text(aForm);
    }

    // A chunk of aPayload bytes; afPad adds the RIFF pad byte after an odd size.
    RiffBuilder& Chunk(const std::string& aId, const std::vector<uint8_t>& aPayload,
                       bool afPad = true) {
        mOut.Text(aId).LE32(static_cast<uint32_t>(aPayload.size())).Bytes(aPayload);
        if (afPad && (aPayload.size() & 1)) mOut.U8(0);
        return *this;
    }
    // A chunk header claiming aSize bytes followed by aActual bytes of zeros.
    RiffBuilder& LyingChunk(const std::string& aId, uint32_t aSize, size_t aActual) {
        mOut.Text(aId).LE32(aSize).Fill(aActual);
        return *this;
    }
    RiffBuilder& Fmt(uint16_t aTag, uint16_t aChannels, uint32_t aRate, uint32_t aBytesPerSecond,
                     uint16_t aBits, uint32_t aSize = 16) {
        ByteWriter fmt;
        fmt.LE16(aTag).LE16(aChannels).LE32(aRate).LE32(aBytesPerSecond);
        fmt.LE16(static_cast<uint16_t>(aChannels * aBits / 8)).LE16(aBits);
        if (aSize > 16) fmt.Fill(aSize - 16);
        std::vector<uint8_t> payload = fmt.Get();
        payload.resize(aSize);
        return Chunk("fmt ", payload);
    }
    RiffBuilder& Raw(const std::vector<uint8_t>& aBytes) {
        mOut.Bytes(aBytes);
        return *this;
    }
    std::vector<uint8_t> Build() {
        std::vector<uint8_t> bytes = mOut.Get();
        uint32_t riffSize = static_cast<uint32_t>(bytes.size() - 8);
        for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<uint8_t>(riffSize >> (8 * i));
        return bytes;
    }

  private:
    ByteWriter mOut;
};

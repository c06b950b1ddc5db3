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
    // A LIST chunk of aType holding aChildren (chunk bytes, e.g. from ChunkBytes).
    RiffBuilder& List(const std::string& aType, const std::vector<uint8_t>& aChildren) {
        ByteWriter payload;
        payload.Text(aType).Bytes(aChildren);
        return Chunk("LIST", payload.Get());
    }
    // A WAVE_FORMAT_EXTENSIBLE fmt chunk (40 bytes) whose SubFormat GUID carries
    // aSubTag; afStandardGuid false spoils the GUID's fixed tail.
    RiffBuilder& ExtensibleFmt(uint16_t aSubTag, uint16_t aChannels, uint32_t aRate, uint16_t aBits,
                               bool afStandardGuid = true) {
        ByteWriter fmt;
        fmt.LE16(0xFFFE).LE16(aChannels).LE32(aRate).LE32(aRate * aChannels * aBits / 8);
        fmt.LE16(static_cast<uint16_t>(aChannels * aBits / 8)).LE16(aBits);
        fmt.LE16(22).LE16(aBits).LE32(0);
        fmt.LE16(aSubTag).LE16(0).LE16(0).LE16(0x10);
        fmt.Bytes({0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B,
                   static_cast<uint8_t>(afStandardGuid ? 0x71 : 0x72)});
        return Chunk("fmt ", fmt.Get());
    }
    // The file's first four bytes ("RF64" for a 64-bit WAVE file).
    RiffBuilder& Magic(const std::string& aMagic) {
        mMagic = aMagic;
        return *this;
    }
    // The RIFF size field as written, instead of the true size.
    RiffBuilder& RiffSize(uint32_t aSize) {
        mRiffSize = aSize;
        mfRiffSizeSet = true;
        return *this;
    }
    RiffBuilder& Raw(const std::vector<uint8_t>& aBytes) {
        mOut.Bytes(aBytes);
        return *this;
    }
    std::vector<uint8_t> Build() {
        std::vector<uint8_t> bytes = mOut.Get();
        uint32_t riffSize = mfRiffSizeSet ? mRiffSize : static_cast<uint32_t>(bytes.size() - 8);
        for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<uint8_t>(riffSize >> (8 * i));
        for (size_t i = 0; i < 4 && i < mMagic.size(); ++i)
            bytes[i] = static_cast<uint8_t>(mMagic[i]);
        return bytes;
    }

    // One chunk's bytes (header, payload, pad byte after an odd size).
    static std::vector<uint8_t> ChunkBytes(const std::string& aId,
                                           const std::vector<uint8_t>& aPayload) {
        ByteWriter out;
        out.Text(aId).LE32(static_cast<uint32_t>(aPayload.size())).Bytes(aPayload);
        if (aPayload.size() & 1) out.U8(0);
        return out.Get();
    }
    static std::vector<uint8_t> TextBytes(const std::string& aText, bool afTerminate = true) {
        std::vector<uint8_t> bytes(aText.begin(), aText.end());
        if (afTerminate) bytes.push_back(0);
        return bytes;
    }

  private:
    ByteWriter mOut;
    std::string mMagic = "RIFF";
    uint32_t mRiffSize = 0;
    bool mfRiffSizeSet = false;
};

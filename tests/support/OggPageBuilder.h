// Builds Ogg pages (RFC 3533) with their CRC filled in, and the header
// packets of the codecs carried in Ogg, for fixtures made in code. Packets
// are laced whole unless a page is told to leave its last packet open.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/ByteWriter.h"

namespace ogg {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kContinued = 0x01;
constexpr uint8_t kFirstPage = 0x02;
constexpr uint8_t kLastPage = 0x04;

// CRC-32 of the Ogg framing: polynomial 0x04C11DB7, no reflection, initial 0.
inline uint32_t Crc(const Bytes& aBytes) {
    uint32_t crc = 0;
    for (uint8_t byte : aBytes) {
        crc ^= static_cast<uint32_t>(byte) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// Lacing values for whole packets of these sizes; with afLastOpen the last
// packet goes on in the next page (no terminating value below 255).
inline Bytes LacingFor(const std::vector<size_t>& aSizes, bool afLastOpen = false) {
    Bytes lacing;
    for (size_t i = 0; i < aSizes.size(); ++i) {
        size_t size = aSizes[i];
        while (size >= 255) {
            lacing.push_back(255);
            size -= 255;
        }
        if (!(afLastOpen && i + 1 == aSizes.size())) lacing.push_back(static_cast<uint8_t>(size));
    }
    return lacing;
}

struct PageForm {
    uint32_t mSerial = 1;
    uint32_t mSequence = 0;
    uint64_t mGranule = 0;
    uint8_t mHeaderType = 0;
    Bytes mLacing;
    Bytes mPayload;
};

// A page as given, lacing and all, with its CRC computed.
inline Bytes Page(const PageForm& aForm) {
    ByteWriter w;
    w.Text("OggS").U8(0).U8(aForm.mHeaderType).LE64(aForm.mGranule).LE32(aForm.mSerial);
    w.LE32(aForm.mSequence).LE32(0).U8(static_cast<uint32_t>(aForm.mLacing.size()));
    w.Bytes(aForm.mLacing).Bytes(aForm.mPayload);
    w.PatchLE32(22, Crc(w.Get()));
    return w.Get();
}

// One logical stream's pages, numbered in order.
class Stream {
  public:
    explicit Stream(uint32_t aSerial) : mSerial(aSerial) {}

    Bytes Page(const std::vector<Bytes>& aPackets, uint64_t aGranule = 0, uint8_t aHeaderType = 0,
               bool afLastOpen = false) {
        PageForm form;
        form.mSerial = mSerial;
        form.mSequence = mSequence++;
        form.mGranule = aGranule;
        form.mHeaderType =
            static_cast<uint8_t>(aHeaderType | (form.mSequence == 0 ? kFirstPage : 0));
        std::vector<size_t> sizes;
        for (const Bytes& packet : aPackets) {
            sizes.push_back(packet.size());
            form.mPayload.insert(form.mPayload.end(), packet.begin(), packet.end());
        }
        form.mLacing = LacingFor(sizes, afLastOpen);
        return ogg::Page(form);
    }

  private:
    uint32_t mSerial;
    uint32_t mSequence = 0;
};

inline Bytes Cat(const std::vector<Bytes>& aParts) {
    Bytes out;
    for (const Bytes& part : aParts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A Vorbis comment list (vendor, then "NAME=value" texts), as Vorbis, Opus
// and FLAC carry it.
inline Bytes CommentList(const std::vector<std::string>& aComments,
                         const std::string& aVendor = "builder") {
    ByteWriter w;
    w.LE32(static_cast<uint32_t>(aVendor.size())).Text(aVendor);
    w.LE32(static_cast<uint32_t>(aComments.size()));
    for (const std::string& comment : aComments)
        w.LE32(static_cast<uint32_t>(comment.size())).Text(comment);
    return w.Get();
}

inline Bytes VorbisId(uint32_t aChannels, uint32_t aRate, uint32_t aNominal = 128000) {
    ByteWriter w;
    w.U8(1).Text("vorbis").LE32(0).U8(aChannels).LE32(aRate);
    w.LE32(0).LE32(aNominal).LE32(0).U8(0xB8).U8(1);
    return w.Get();
}

inline Bytes VorbisComment(const std::vector<std::string>& aComments) {
    ByteWriter w;
    w.U8(3).Text("vorbis").Bytes(CommentList(aComments)).U8(1);
    return w.Get();
}

inline Bytes VorbisSetup(size_t aSize = 40) {
    ByteWriter w;
    w.U8(5).Text("vorbis").Fill(aSize, 0x42);
    return w.Get();
}

inline Bytes OpusHead(uint32_t aChannels, uint32_t aPreSkip, uint32_t aInputRate = 44100) {
    ByteWriter w;
    w.Text("OpusHead").U8(1).U8(aChannels).LE16(aPreSkip).LE32(aInputRate).LE16(0).U8(0);
    return w.Get();
}

inline Bytes OpusTags(const std::vector<std::string>& aComments) {
    ByteWriter w;
    w.Text("OpusTags").Bytes(CommentList(aComments));
    return w.Get();
}

// Theora identification header (Theora I, 6.2), version 3.2.1.
inline Bytes TheoraId(uint32_t aWidth, uint32_t aHeight, uint32_t aFpsNumerator,
                      uint32_t aFpsDenominator, uint32_t aBitRate, uint32_t aGranuleShift,
                      uint8_t aRevision = 1) {
    ByteWriter w;
    w.U8(0x80).Text("theora").U8(3).U8(2).U8(aRevision);
    w.BE16((aWidth + 15) / 16).BE16((aHeight + 15) / 16).BE24(aWidth).BE24(aHeight).U8(0).U8(0);
    w.BE32(aFpsNumerator).BE32(aFpsDenominator).BE24(1).BE24(1).U8(0).BE24(aBitRate);
    // QUAL (6 bits), KFGSHIFT (5), PF (2), reserved (3).
    uint32_t flags = (10u << 10) | (aGranuleShift << 5);
    w.BE16(flags);
    return w.Get();
}

inline Bytes TheoraComment(const Bytes& aList) {
    ByteWriter w;
    w.U8(0x81).Text("theora").Bytes(aList);
    return w.Get();
}

// Ogg FLAC mapping's first packet: 0x7F "FLAC", version 1.0, one more header,
// "fLaC" and a STREAMINFO block.
inline Bytes FlacHead(uint32_t aRate, uint32_t aChannels, uint32_t aBits, uint64_t aSamples) {
    ByteWriter w;
    w.U8(0x7F).Text("FLAC").U8(1).U8(0).BE16(1).Text("fLaC").U8(0x00).BE24(34);
    w.BE16(4096).BE16(4096).BE24(0).BE24(0);
    uint64_t packed = (static_cast<uint64_t>(aRate) << 44) |
                      (static_cast<uint64_t>(aChannels - 1) << 41) |
                      (static_cast<uint64_t>(aBits - 1) << 36) | (aSamples & 0xFFFFFFFFFull);
    w.BE64(packed).Fill(16);
    return w.Get();
}

inline Bytes Fishead() {
    ByteWriter w;
    w.Text("fishead").U8(0).LE16(3).LE16(0).LE64(0).LE64(1000).LE64(0).LE64(1000).Fill(20);
    return w.Get();
}

inline Bytes Fisbone(uint32_t aSerial) {
    ByteWriter w;
    w.Text("fisbone").U8(0).LE32(44).LE32(aSerial).LE32(3).LE64(44100).LE64(1).LE64(0).LE32(0);
    w.U8(0).Fill(3).Text("Content-Type: audio/vorbis\r\n");
    return w.Get();
}

// A FLAC picture block (FLAC format METADATA_BLOCK_PICTURE), lengths as given
// unless overridden.
struct PictureForm {
    uint32_t mType = 3;
    std::string mMime = "image/jpeg";
    std::string mDescription = "";
    Bytes mData = Bytes(16, 0xD8);
    int64_t mMimeLength = -1;         // -1: the text's length
    int64_t mDescriptionLength = -1;  // -1: the text's length
    int64_t mDataLength = -1;         // -1: the data's length
};

inline Bytes PictureBlock(const PictureForm& aForm) {
    ByteWriter w;
    auto length = [](int64_t aGiven, size_t aActual) {
        return aGiven < 0 ? static_cast<uint32_t>(aActual) : static_cast<uint32_t>(aGiven);
    };
    w.BE32(aForm.mType).BE32(length(aForm.mMimeLength, aForm.mMime.size())).Text(aForm.mMime);
    w.BE32(length(aForm.mDescriptionLength, aForm.mDescription.size())).Text(aForm.mDescription);
    w.BE32(32).BE32(32).BE32(24).BE32(0).BE32(length(aForm.mDataLength, aForm.mData.size()));
    w.Bytes(aForm.mData);
    return w.Get();
}

inline std::string Base64(const Bytes& aBytes) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < aBytes.size(); i += 3) {
        uint32_t chunk = static_cast<uint32_t>(aBytes[i]) << 16;
        if (i + 1 < aBytes.size()) chunk |= static_cast<uint32_t>(aBytes[i + 1]) << 8;
        if (i + 2 < aBytes.size()) chunk |= aBytes[i + 2];
        out += kAlphabet[(chunk >> 18) & 63];
        out += kAlphabet[(chunk >> 12) & 63];
        out += i + 1 < aBytes.size() ? kAlphabet[(chunk >> 6) & 63] : '=';
        out += i + 2 < aBytes.size() ? kAlphabet[chunk & 63] : '=';
    }
    return out;
}

}  // namespace ogg

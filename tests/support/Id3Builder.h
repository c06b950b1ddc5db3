// Builds ID3v2.2, 2.3 and 2.4 tags and ID3v1 blocks for fixtures. Sizes are
// right by default; a wrong size is always asked for explicitly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/ByteWriter.h"

class Id3Builder {
  public:
    // aMajor 2, 3 or 4; aFlags is the tag header's flag byte.
    explicit Id3Builder(int aMajor, uint8_t aFlags = 0) : mMajor(aMajor), mFlags(aFlags) {}

    // A frame with its payload as given. aSize replaces the size field when
    // not negative.
    Id3Builder& Frame(const std::string& aId, const std::vector<uint8_t>& aPayload,
                      uint16_t aFrameFlags = 0, int64_t aSize = -1) {
        uint64_t size = aSize < 0 ? aPayload.size() : static_cast<uint64_t>(aSize);
        mBody.Text(aId.substr(0, mMajor == 2 ? 3 : 4));
        if (mMajor == 2) {
            mBody.BE24(static_cast<uint32_t>(size));
        } else {
            mBody.BE32(mMajor == 4 ? Synchsafe(static_cast<uint32_t>(size))
                                   : static_cast<uint32_t>(size));
            mBody.BE16(aFrameFlags);
        }
        mBody.Bytes(aPayload);
        return *this;
    }
    // A text frame: the encoding byte, then the bytes of aText as they are.
    Id3Builder& Text(const std::string& aId, const std::string& aText, uint8_t anEncoding = 0,
                     uint16_t aFrameFlags = 0) {
        std::vector<uint8_t> payload{anEncoding};
        payload.insert(payload.end(), aText.begin(), aText.end());
        return Frame(aId, payload, aFrameFlags);
    }
    Id3Builder& Raw(const std::vector<uint8_t>& aBytes) {
        mBody.Bytes(aBytes);
        return *this;
    }
    Id3Builder& Padding(size_t aCount) {
        mBody.Fill(aCount, 0);
        return *this;
    }
    // Replaces the tag size written in the header.
    Id3Builder& TagSize(uint32_t aSize) {
        mTagSize = aSize;
        mfTagSizeSet = true;
        return *this;
    }

    size_t BodySize() const { return mBody.Size(); }
    // Offset in the file of the next frame added.
    size_t NextOffset() const { return 10 + mBody.Size(); }

    std::vector<uint8_t> Build() const {
        ByteWriter tag;
        tag.Text("ID3").U8(static_cast<uint32_t>(mMajor)).U8(0).U8(mFlags);
        tag.BE32(Synchsafe(mfTagSizeSet ? mTagSize : static_cast<uint32_t>(mBody.Size())));
        tag.Bytes(mBody.Get());
        return tag.Get();
    }

    static uint32_t Synchsafe(uint32_t aValue) {
        return (aValue & 0x7F) | ((aValue << 1) & 0x7F00) | ((aValue << 2) & 0x7F0000) |
               ((aValue << 3) & 0x7F000000);
    }

  private:
    int mMajor;
    uint8_t mFlags;
    ByteWriter mBody;
    uint32_t mTagSize = 0;
    bool mfTagSizeSet = false;
};

// The 128-byte ID3v1 block; each text field is cut or zero-padded to 30 bytes
// (the year to 4). With aTrack 1 to 255 it is an ID3v1.1 block: the comment's
// byte 28 is 0 and byte 29 the track number.
inline std::vector<uint8_t> Id3v1Block(const std::string& aTitle, const std::string& anArtist,
                                       const std::string& anAlbum, uint8_t aGenre,
                                       const std::string& aYear = "1999", int aTrack = 0,
                                       const std::string& aComment = "") {
    auto field = [](const std::string& aText, size_t aSize) {
        std::vector<uint8_t> bytes(aText.begin(), aText.end());
        bytes.resize(aSize, 0);
        return bytes;
    };
    std::vector<uint8_t> comment = field(aComment, 30);
    if (aTrack > 0) {
        comment[28] = 0;
        comment[29] = static_cast<uint8_t>(aTrack);
    }
    ByteWriter block;
    block.Text("TAG").Bytes(field(aTitle, 30)).Bytes(field(anArtist, 30)).Bytes(field(anAlbum, 30));
    block.Bytes(field(aYear, 4)).Bytes(comment).U8(aGenre);
    return block.Get();
}

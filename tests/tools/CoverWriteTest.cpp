// The picture writer on stored and Base64-encoded pictures, in a temporary file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tools/qvprobe/Cover.h"
#include "tools/qvprobe/Render.h"

namespace {

// A FLAC picture block (the FLAC format, METADATA_BLOCK_PICTURE) around aImage;
// aDataOffset gets where the image starts in it.
std::string PictureBlock(const std::string& aImage, uint32_t& aDataOffset, uint32_t aStatedLength) {
    // These two texts fix the header's length: 4 for the type, 4 + 9 for the MIME type, 4 + 5 for
    // the description, 16 for four numbers and 4 for the length make 46, so aDataOffset comes out
    // as 46.
    std::string mime = "image/png", description = "front";
    std::string block;
    // Appends the highest byte first; the cast to char keeps the low eight bits of each shifted
    // value.
    auto be32 = [&block](uint32_t aValue) {
        for (int shift = 24; shift >= 0; shift -= 8) block += static_cast<char>(aValue >> shift);
    };
    be32(3);
    be32(static_cast<uint32_t>(mime.size()));
    block += mime;
    be32(static_cast<uint32_t>(description.size()));
    block += description;
    for (uint32_t field : {16u, 16u, 24u, 0u}) be32(field);
    // Written as given, not taken from aImage, so a case can state a length that the block does
    // not hold.
    be32(aStatedLength);
    // Must be read before the image is appended, while the block's size is still the image's
    // offset.
    aDataOffset = static_cast<uint32_t>(block.size());
    return block + aImage;
}

class CoverWrite : public ::testing::Test {
  protected:
    // aStored at offset 10 of a file, behind ten bytes of something else.
    int FileWith(const std::string& aStored) {
        // The process id keeps test programs running side by side apart. Within one test a second
        // call overwrites the same file.
        mPath = testing::TempDir() + "qv-cover-" + std::to_string(::getpid());
        FILE* file = std::fopen(mPath.c_str(), "wb");
        std::fputs("0123456789", file);
        std::fwrite(aStored.data(), 1, aStored.size(), file);
        std::fclose(file);
        // The descriptor passes to the caller, which closes it; TearDown removes only the file.
        return ::open(mPath.c_str(), O_RDONLY);
    }
    void TearDown() override { std::remove(mPath.c_str()); }

    // What WritePicture writes, or "<failed>".
    static std::string Written(int aFd, const LocatedPicture& aPicture) {
        FILE* out = std::tmpfile();
        bool ok = WritePicture(aFd, aPicture, out);
        std::string text;
        if (ok) {
            std::rewind(out);
            // c has to be an int: fgetc gives bytes as 0 to 255 and EOF as a negative value, which
            // a char could not keep apart.
            for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
        }
        std::fclose(out);
        return ok ? text : "<failed>";
    }
    std::string mPath;
};

// The array holds high bytes and line-end characters, which a text-mode copy or a string function
// could spoil. The string is built with an explicit length, less the closing zero: 29 bytes.
constexpr char kImageBytes[] = "\x89PNG\r\n\x1a\n-image-bytes-IEND\xae\x42\x60\x82";
const std::string kImage(kImageBytes, sizeof kImageBytes - 1);

TEST_F(CoverWrite, StoredBytesAsTheyAre) {
    // The bytes after the image show that mSize ends the copy, not the end of the file.
    int fd = FileWith(kImage + "trailing");
    LocatedPicture picture;
    picture.mOffset = 10;
    picture.mSize = static_cast<uint32_t>(kImage.size());
    EXPECT_EQ(Written(fd, picture), kImage);
    picture.mSize = 1000;  // past the end of the file
    EXPECT_EQ(Written(fd, picture), "<failed>");
    ::close(fd);
}

TEST_F(CoverWrite, Base64PictureBlockGivesTheImage) {
    struct Case {
        const char* mName;
        uint32_t mStatedLength;
        int mDataOffsetShift;
        bool mfOk;
    } cases[] = {
        {"whole image", static_cast<uint32_t>(kImage.size()), 0, true},
        {"length past the block", static_cast<uint32_t>(kImage.size()) + 1, 0, false},
        {"length 0xFFFFFFFF", 0xFFFFFFFFu, 0, false},
        {"data offset past the block", static_cast<uint32_t>(kImage.size()), 4096, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        uint32_t dataOffset = 0;
        std::string text = Base64(PictureBlock(kImage, dataOffset, c.mStatedLength));
        int fd = FileWith(text);
        LocatedPicture picture;
        picture.mOffset = 10;
        // Size and offset count different things: mSize is the length of the Base64 text in the
        // file, mDataOffset a position in the decoded block. Here 46 + 29 = 75 block bytes become
        // 100 characters.
        picture.mSize = static_cast<uint32_t>(text.size());
        picture.mEncoding = kCoverEncoding_Base64PictureBlock;
        picture.mDataOffset = dataOffset + static_cast<uint32_t>(c.mDataOffsetShift);
        EXPECT_EQ(Written(fd, picture), c.mfOk ? kImage : "<failed>");
        ::close(fd);
    }
}

// An Ogg page (RFC 3533, 6) of one stream; its CRC is not checked here.
std::string OggPage(uint32_t aSerial, uint8_t aFlags, const std::string& aPayload) {
    std::string page = "OggS";
    page += '\0';
    page += static_cast<char>(aFlags);
    page += std::string(8, '\0');
    for (int shift = 0; shift < 32; shift += 8) page += static_cast<char>(aSerial >> shift);
    page += std::string(8, '\0');
    size_t left = aPayload.size();
    std::string lacing;
    for (; left >= 255; left -= 255) lacing += '\xFF';
    if (left || lacing.empty()) lacing += static_cast<char>(left);
    page += static_cast<char>(lacing.size());
    return page + lacing + aPayload;
}

TEST_F(CoverWrite, Base64OverOggPagesIsGatheredFromItsStreamsPages) {
    uint32_t dataOffset = 0;
    std::string text =
        Base64(PictureBlock(kImage, dataOffset, static_cast<uint32_t>(kImage.size())));
    ASSERT_GT(text.size(), 40u);
    // The text starts 5 bytes into its first page's payload; another
    // stream's page stands between its pages.
    std::string first = "ABCDE" + text.substr(0, 20), second = text.substr(20);
    std::string pages =
        OggPage(7, 0, first) + OggPage(8, 0x02, "other") + OggPage(7, 0x01, second + "tail");
    int fd = FileWith(pages);
    LocatedPicture picture;
    picture.mOffset = 10;
    picture.mSize = static_cast<uint32_t>(text.size());
    picture.mEncoding = kCoverEncoding_Base64OggPages;
    picture.mDataOffset = 5;
    EXPECT_EQ(Written(fd, picture), kImage);
    // A page of the stream that does not continue the packet ends the text.
    ::close(fd);
    pages = OggPage(7, 0, first) + OggPage(7, 0x00, second);
    fd = FileWith(pages);
    EXPECT_EQ(Written(fd, picture), "<failed>");
    // No page at the offset.
    picture.mOffset = 11;
    EXPECT_EQ(Written(fd, picture), "<failed>");
    ::close(fd);
}

}  // namespace

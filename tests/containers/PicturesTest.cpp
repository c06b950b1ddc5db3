// The list of every picture a file carries, with its type, beside the one
// picture the record's members locate: from each tag format, checked
// against ExifTool's and mkvinfo's view of the same files.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frame/qvInfoKeys.h"
#include "registry/qvParserRegistry.h"
#include "tests/support/ParseHelpers.h"

namespace {

// One expected entry of the picture list. The rows below stand in the order the parser must report
// them, because the test pairs them with the parsed list by index.
struct Listed {
    uint32 mType;
    const char* mMime;
    uint32 mSize;
    uint32 mEncoding;
};

}  // namespace

// Each file goes through the parser the registry creates for its type name. The last row has no
// pictures, so an empty list is checked as well.
TEST(PicturesTest, EveryPictureOfRealFiles) {
    struct Case {
        const char* mFile;
        const char* mType;
        std::vector<Listed> mPictures;
    } cases[] = {
        // ExifTool: a back cover (PNG, 189 bytes) before the front cover.
        {"flac/cd_flac.flac", "FLAC", {{4, "image/png", 189, 0}, {3, "image/jpeg", 1001, 0}}},
        {"mp3/v23_apic.mp3", "MP3", {{0, "image/jpeg", 286, 0}}},
        {"ogg/vorbis_oggenc.ogg", "OGG", {{3, "image/jpeg", 1400, 1}}},
        {"ogg/big_cover_vorbiscomment.ogg", "OGG", {{3, "image/jpeg", 81084, 2}}},
        {"mp4/aac_tags_cover.m4a", "MPG4", {{3, "image/jpeg", 1001, 0}}},
        {"asf/mutagen_cover.wma", "ASF", {{3, "image/jpeg", 225, 0}}},
        {"mkv/mkvmerge_cover.mkv", "MKV", {{3, "image/jpeg", 225, 0}}},
        {"mkv/h264_dts.mkv", "MKV", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mFile);
        std::unique_ptr<qvMediaParser> parser(qvParserRegistry_Create(c.mType, nullptr));
        auto info = ParseBytes(*parser, ReadDataFile(c.mFile));
        ASSERT_NE(info, nullptr);
        const std::vector<qvMediaPicture>& pictures = info->GetPictures();
        // Fatal on purpose: the loop below indexes the expected rows with the parsed list's
        // positions, so both must be equally long.
        ASSERT_EQ(pictures.size(), c.mPictures.size());
        // Starts true when the record locates no picture, so nothing has to match. Otherwise one
        // listed entry must have the record's offset and size.
        bool chosenListed = !info->HasPicture();
        for (size_t i = 0; i < pictures.size(); ++i) {
            EXPECT_EQ(pictures[i].mType, c.mPictures[i].mType);
            EXPECT_EQ(pictures[i].mMimeType, c.mPictures[i].mMime);
            EXPECT_EQ(pictures[i].mSize, c.mPictures[i].mSize);
            EXPECT_EQ(pictures[i].mEncoding, c.mPictures[i].mEncoding);
            chosenListed = chosenListed || (pictures[i].mOffset == info->mPictureOffset &&
                                            pictures[i].mSize == info->mPictureSize);
        }
        EXPECT_TRUE(chosenListed);
    }
}

// The calls up to kMaxPictures succeed and the next returns false, leaving the list at the cap.
TEST(PicturesTest, RecordListIsCappedAndCopiedOnMerge) {
    qvMediaInfo info;
    qvMediaPicture picture;
    picture.mSize = 10;
    for (uint32 i = 0; i < qvMediaInfo::kMaxPictures; ++i) EXPECT_TRUE(info.AddPicture(picture));
    EXPECT_FALSE(info.AddPicture(picture));
    EXPECT_EQ(info.GetPictures().size(), qvMediaInfo::kMaxPictures);
    picture.mSize = 0;
    // A fresh record is needed here: the full one would refuse this picture for lack of room,
    // whatever its size.
    qvMediaInfo other;
    EXPECT_FALSE(other.AddPicture(picture));  // a picture of no bytes is none
    // The refused picture left the list empty, so the full count afterwards can come only from the
    // merge.
    other.MergeAll(&info);
    EXPECT_EQ(other.GetPictures().size(), qvMediaInfo::kMaxPictures);
}

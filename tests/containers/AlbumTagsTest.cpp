// Album artist ("ab"), compilation ("co") and, where the artist shown is the
// album artist, the track artist ("tp"), from every tag format that has
// them: files made by taggers, each compared with ffprobe's album_artist,
// artist and compilation.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "audio/mpega/MP3Parser.h"
#include "containers/asf/WMParser.h"
#include "containers/flac/FLACParser.h"
#include "containers/matroska/MKVParser.h"
#include "containers/mp4/MP4Parser.h"
#include "containers/ogg/OGGParser.h"
#include "frame/qvInfoKeys.h"
#include "tests/support/ParseHelpers.h"

namespace {

// The folder before the first '/' picks the parser, so "asf/album_ffmpeg.wma" gives "asf" and a
// WMParser. "ogg" has no test of its own and falls through to the last return, as would a folder
// not listed here: rows from a new folder need their own line, or their bytes go to the Ogg
// parser.
std::unique_ptr<qvMediaParser> ParserFor(const std::string& aFile) {
    std::string family = aFile.substr(0, aFile.find('/'));
    if (family == "mp3") return std::make_unique<MP3Parser>(nullptr);
    if (family == "asf") return std::make_unique<WMParser>(nullptr);
    if (family == "flac") return std::make_unique<FLACParser>(nullptr);
    if (family == "mkv") return std::make_unique<MKVParser>(nullptr);
    if (family == "mp4") return std::make_unique<MP4Parser>(nullptr);
    return std::make_unique<OGGParser>(nullptr);
}

}  // namespace

TEST(AlbumTagsTest, TaggersFiles) {
    struct Case {
        const char* mFile;
        const char* mCreator;
        const char* mAlbumArtist;
        const char* mTrackArtist;  // "" when not written
        // The check below reads the key with 0 as its default, so a 0 in this column passes both
        // for a missing key and for a stored 0. The empty mTrackArtist works the same way.
        uint32 mCompilation;       // 0 when not written
    } cases[] = {
        // ID3: TPE2 is the artist shown, so TPE1 stands beside it.
        {"mp3/album_eyed3.mp3", "Album Artist", "Album Artist", "Track Artist", 1},
        {"mp3/album_mutagen.mp3", "Album Artist", "Album Artist", "Track Artist", 1},
        {"flac/album_metaflac.flac", "Track Artist", "Album Artist", "", 1},
        {"ogg/album_vorbiscomment.ogg", "Track Artist", "Album Artist", "", 1},
        {"mp4/album_atomicparsley.m4a", "Track Artist", "Album Artist", "", 1},
        {"mp4/album_ffmpeg.m4a", "Track Artist", "Album Artist", "", 1},
        {"asf/album_ffmpeg.wma", "Track Artist", "Album Artist", "", 0},
        {"asf/album_mutagen.wma", "Track Artist", "Mutagen Album Artist", "", 1},
        {"mkv/album_artist.mka", "Track Artist", "Various Artists", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mFile);
        std::unique_ptr<qvMediaParser> parser = ParserFor(c.mFile);
        auto info = ParseBytes(*parser, ReadDataFile(c.mFile));
        // The record is dereferenced below, so a null one ends the whole test here and the later
        // rows do not run; the trace names the file that stopped it.
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->mCreator, c.mCreator);
        EXPECT_EQ(info->GetCString(kqvInfo_AlbumArtist, ""), c.mAlbumArtist);
        EXPECT_EQ(info->GetCString(kqvInfo_TrackArtist, ""), c.mTrackArtist);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Compilation, 0), c.mCompilation);
    }
}

// Asks for the presence of each key instead of reading it with a default, so that a tag written as
// an empty string or as 0 does not pass for one left out.
TEST(AlbumTagsTest, FilesWithoutThemWriteNone) {
    for (const char* file :
         {"mp3/v23_apic.mp3", "ogg/vorbis_oggenc.ogg", "flac/cd_flac.flac",
          "mp4/aac_tags_cover.m4a", "asf/ffmpeg_wmav2_44k_stereo.wma", "mkv/h264_aac.mkv"}) {
        SCOPED_TRACE(file);
        std::unique_ptr<qvMediaParser> parser = ParserFor(file);
        auto info = ParseBytes(*parser, ReadDataFile(file));
        ASSERT_NE(info, nullptr);
        EXPECT_FALSE(info->Has(kqvInfo_AlbumArtist));
        EXPECT_FALSE(info->Has(kqvInfo_TrackArtist));
        EXPECT_FALSE(info->Has(kqvInfo_Compilation));
    }
}

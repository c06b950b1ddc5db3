/*
 * Runs the probe on playlists and compares its status, JSON and text output with fixed
 * expectations. One test reads a fixture and checks the complete JSON; the other writes a small
 * playlist under a .txt name to show how a forced type and the path's extension decide whether the
 * playlist parser is used. The options object is passed to each probe call, so a forced type set
 * in it stays in force until it is reset.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/ParseHelpers.h"
#include "tools/qvprobe/PlaylistProbe.h"

namespace {

TEST(PlaylistProbe, MasterPlaylistAsJson) {
    ProbeOptions options;
    const std::string path = DataPath("playlist/ffmpeg-master.m3u8");
    ProbeOutcome outcome = ProbeFile(path, options);
    EXPECT_EQ(outcome.mStatus, kProbe_Recognised);
    EXPECT_EQ(outcome.mParser, "M3U");
    // The fixture's relative addresses are expected with the playlist's own directory in front, so
    // the expected text is built from the path at run time.
    const std::string dir = DataPath("playlist/");
    // pos and nextPos are byte offsets: "#EXTM3U" and its line end take 8 bytes, so the first
    // entry starts at 8, and the 16 characters of the version tag plus a line end bring it to 25.
    const std::string expected =
        "{\"file\": \"" + path +
        "\", \"parser\": \"M3U\", \"entries\": ["
        "{\"index\": 0, \"title\": \"\", \"uri\": \"SpecificsTags\", \"duration\": 0, \"pos\": 8, "
        "\"nextPos\": 25, \"tags\": \"#EXT-X-VERSION:3\", \"tag\": {\"kind\": \"EXT-X-VERSION\", "
        "\"value\": 3}}, "
        "{\"index\": 1, \"title\": \"\", \"uri\": \"" +
        dir +
        "v0/index.m3u8\", \"duration\": 0, "
        "\"pos\": 25, \"nextPos\": 112, \"tags\": "
        "\"#EXT-X-STREAM-INF:BANDWIDTH=220000,RESOLUTION=64x36,CODECS=\\\"avc1.f40009\\\"\", "
        "\"tag\": {\"kind\": \"EXT-X-STREAM-INF\", \"programId\": 0, \"bandwidth\": 220000, "
        "\"codecs\": \"avc1.f40009\", \"resX\": 64, \"resY\": 36}}, "
        "{\"index\": 2, \"title\": \"\", \"uri\": \"" +
        dir +
        "v1/index.m3u8\", \"duration\": 0, "
        "\"pos\": 113, \"nextPos\": 200, \"tags\": "
        "\"#EXT-X-STREAM-INF:BANDWIDTH=110000,RESOLUTION=32x18,CODECS=\\\"avc1.f4000a\\\"\", "
        "\"tag\": {\"kind\": \"EXT-X-STREAM-INF\", \"programId\": 0, \"bandwidth\": 110000, "
        "\"codecs\": \"avc1.f4000a\", \"resX\": 32, \"resY\": 18}}]}";
    EXPECT_EQ(outcome.mJson, expected);
    // The entries are written as they are read; their count follows them.
    EXPECT_EQ(outcome.mText.rfind(path + "\n  parser: M3U\n  [0] SpecificsTags\n", 0), 0u)
        << outcome.mText;
    EXPECT_NE(outcome.mText.find("  [1] " + dir + "v0/index.m3u8\n"), std::string::npos);
    // 13 is the length of the expected last line, its line end included.
    EXPECT_EQ(outcome.mText.substr(outcome.mText.size() - 13), "  entries: 3\n");
}

TEST(PlaylistProbe, PathSelection) {
    const std::string path = testing::TempDir() + "/qv-playlist-probe.txt";
    {
        // The inner scope closes the stream, so the text is on disk before the probe opens the
        // file.
        std::ofstream out(path, std::ios::binary);
        out << "#EXTM3U\n#EXTINF:3,Song\nsong.mp3\n";
    }
    ProbeOptions options;
    options.mForcedType = "M3U";
    ProbeOutcome forced = ProbeFile(path, options);
    EXPECT_EQ(forced.mStatus, kProbe_Recognised);
    // Only the directory part of the address is compared; the title is what follows the comma in
    // the #EXTINF line.
    EXPECT_NE(forced.mJson.find("\"title\": \"Song\", \"uri\": \"" + testing::TempDir()),
              std::string::npos);
    // Without the forced type a .txt file is not a playlist and no media parser takes it.
    options.mForcedType = nullptr;
    EXPECT_EQ(ProbeFile(path, options).mStatus, kProbe_NotRecognised);
    std::remove(path.c_str());

    // The playlist factory decides, by extension and whatever its case.
    EXPECT_TRUE(IsPlaylistProbe("/a/B.M3U8", nullptr));
    EXPECT_FALSE(IsPlaylistProbe("/a/list.pls", nullptr));
    // A dot in a directory name does not count as an extension, and neither does a bare name
    // without a dot, as the "m3u" check below shows. A forced type overrules the extension in both
    // directions.
    EXPECT_FALSE(IsPlaylistProbe("/a.m3u/list", nullptr));
    EXPECT_TRUE(IsPlaylistProbe("list.m3u", nullptr));
    EXPECT_FALSE(IsPlaylistProbe("list.m3u", "WAV"));
    EXPECT_FALSE(IsPlaylistProbe("m3u", nullptr));
    // A missing file has a status of its own, distinct from one that was read and not recognised.
    EXPECT_EQ(ProbeFile("/nonexistent/x.m3u", options).mStatus, kProbe_Unreadable);
}

}  // namespace

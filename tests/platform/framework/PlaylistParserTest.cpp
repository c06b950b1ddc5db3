/*
 * Runs one table of playlist location, entry line and expected text through
 * qvPlaylist_ResolveEntry. Absolute entries come back unchanged, relative ones join either a
 * directory path or a URL, and blank ones give empty text.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/framework/PlaylistParser.h"

namespace {

// The two kinds of base treat dot segments differently. A path base keeps them, so
// "../other/a.mp3" gives "/music/../other/a.mp3", while a URL base folds them and stops at the
// root, so three "../" from /a/ still give "/s.ts".
TEST(PlaylistParser, ResolvesEntriesAgainstThePlaylistLocation) {
    struct Case {
        // Location of the playlist itself, not of its directory: the last segment is dropped
        // before joining. A query goes too, so the slash in "?token=a/b" does not count as a
        // directory.
        const char* mBase;
        const char* mLine;
        const char* mExpected;
    };
    const Case cases[] = {
        // Absolute URLs and paths stay as they are.
        {"/music/list.m3u", "http://host/a.mp3", "http://host/a.mp3"},
        {"/music/list.m3u", "HTTPS://host/a.mp3", "HTTPS://host/a.mp3"},
        {"/music/list.m3u", "file:///srv/a.flac", "file:///srv/a.flac"},
        {"/music/list.m3u", "rtsp://cam/stream", "rtsp://cam/stream"},
        {"/music/list.m3u", "/srv/a.mp3", "/srv/a.mp3"},
        {"/music/list.m3u", "C:\\Music\\a.mp3", "C:\\Music\\a.mp3"},
        {"/music/list.m3u", "\\\\server\\share\\a.mp3", "\\\\server\\share\\a.mp3"},
        // Relative paths join the playlist's directory, '\\' taken as '/'.
        {"/music/list.m3u", "a.mp3", "/music/a.mp3"},
        {"/music/list.m3u", "  sub\\dir\\a.mp3 ", "/music/sub/dir/a.mp3"},
        {"/music/list.m3u", "../other/a.mp3", "/music/../other/a.mp3"},
        {"list.m3u", "a.mp3", "a.mp3"},
        {"", "a.mp3", "a.mp3"},
        // Relative URLs join the playlist's URL (RFC 3986 section 5.2).
        {"http://h.example/live/x/index.m3u8?token=a/b", "seg1.ts",
         "http://h.example/live/x/seg1.ts"},
        {"http://h.example/live/x/index.m3u8", "../y/seg.ts?v=1",
         "http://h.example/live/y/seg.ts?v=1"},
        {"http://h.example/live/x/index.m3u8", "/root.ts", "http://h.example/root.ts"},
        {"http://h.example/live/x/index.m3u8", "//cdn.example/s.ts", "http://cdn.example/s.ts"},
        {"http://h.example/live/x/index.m3u8", "sub\\s.ts", "http://h.example/live/x/sub/s.ts"},
        {"http://h.example", "s.ts", "http://h.example/s.ts"},
        {"http://h.example/a/b.m3u8", "../../../s.ts", "http://h.example/s.ts"},
        {"file:///media/pl/list.m3u", "./a.mp3", "file:///media/pl/a.mp3"},
        // A blank line names nothing.
        {"/music/list.m3u", "", ""},
        {"/music/list.m3u", " \t ", ""},
    };
    for (const Case& c : cases) {
        // All rows share one expectation, so the trace is what tells which pair failed.
        SCOPED_TRACE(std::string(c.mBase) + " + " + c.mLine);
        EXPECT_EQ(qvPlaylist_ResolveEntry(c.mBase, c.mLine).Str(), c.mExpected);
    }
}

}  // namespace

/*
 * Feeds playlists to M3UParser from memory, from a scripted stream and from fixture files, and
 * compares the entries it delivers. Collect copies each entry into a Collector, ParseAll runs that
 * on a given parser, and ParseText builds stream and parser around a string. Byte positions are
 * compared along with titles, since FetchEntryAtPos must find an entry again from them. A parser
 * keeps its place between calls, so reading it twice needs a seek or a known order. DecodeTag
 * covers the separate static path from one tag line to a typed value.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/streams/qvFileStream.h"
#include "platform/streams/qvMemoryStream.h"
#include "playlist/M3UParser.h"
#include "tests/support/ParseHelpers.h"
#include "tests/support/ScriptedStream.h"

namespace {

// A copy with plain strings, so that entries can be compared and printed after the callback has
// returned and the parser is gone.
struct Entry {
    std::string mTitle;
    std::string mURI;
    uint32 mDuration;
    // Byte offset where the entry begins, counting its #EXTINF or #EXT-X-STREAM-INF line. Headers
    // and comments before it are skipped: the 5, 12 and 28 bytes in front of "x.ogg" put it at 45.
    qvuint64 mPos;
    // Byte offset just behind the line that ends the entry, line terminator included.
    qvuint64 mNext;
    // Counts from the start of the stream or from the last seek to a position.
    uint32 mIndex;
    // The tag line that applies to the entry, without its line end, or empty.
    std::string mTags;
    bool operator==(const Entry& aOther) const {
        return mTitle == aOther.mTitle && mURI == aOther.mURI && mDuration == aOther.mDuration &&
               mPos == aOther.mPos && mNext == aOther.mNext && mIndex == aOther.mIndex &&
               mTags == aOther.mTags;
    }
};

// GoogleTest prints values through this operator; without it a failed comparison would show raw
// bytes.
std::ostream& operator<<(std::ostream& aOut, const Entry& aEntry) {
    return aOut << "{title \"" << aEntry.mTitle << "\", uri \"" << aEntry.mURI << "\", "
                << aEntry.mDuration << " s, pos " << aEntry.mPos << "-" << aEntry.mNext << ", #"
                << aEntry.mIndex << ", tags \"" << aEntry.mTags << "\"}";
}

Entry Copy(const PlaylistParserEntry& aEntry) {
    return {aEntry.mTitle.Str(),       aEntry.mURI.Str(),          aEntry.mDuration,
            aEntry.mStreamPos,         aEntry.mNextEntryStreamPos, aEntry.mRelativeEntryIndex,
            aEntry.mSpecificTags.Str()};
}

struct Collector {
    std::vector<Entry> mEntries;
    size_t mStopAfter = 0;  // 0: never stop
};

// Returning true tells the parser to stop. With mStopAfter at 0 the first operand is false, so
// parsing runs to the end; with 1 it stops right after the first entry.
bool Collect(PlaylistParserEntry* aEntry, void* aUserData) {
    Collector* collector = static_cast<Collector*>(aUserData);
    collector->mEntries.push_back(Copy(*aEntry));
    return collector->mStopAfter && collector->mEntries.size() >= collector->mStopAfter;
}

// The parser belongs to the caller and keeps its place, so a second call delivers only what the
// first one left.
std::vector<Entry> ParseAll(M3UParser& aParser, size_t aStopAfter = 0) {
    Collector collector;
    collector.mStopAfter = aStopAfter;
    aParser.ParseAll(Collect, &collector);
    return collector.mEntries;
}

// aLocation is the base for relative entries; when it is empty they stay as written. The result
// holds copies and may outlive the stream and parser built here.
std::vector<Entry> ParseText(const std::string& aText, const char* aLocation = "") {
    qvMemoryStream stream(aText.data(), aText.size(), aLocation);
    M3UParser parser(&stream);
    return ParseAll(parser);
}

const char kMaster[] =
    "#EXTM3U\n"
    "#EXT-X-STREAM-INF:PROGRAM-ID=1,BANDWIDTH=800000,RESOLUTION=640x360\n"
    "low/index.m3u8\n"
    "#EXT-X-STREAM-INF:AVERAGE-BANDWIDTH=1000000,BANDWIDTH=1500000,CODECS=\"avc1.4d401f,mp4a.40."
    "2\"\n"
    "http://cdn.example/high/index.m3u8\n";

TEST(M3UParser, Playlists) {
    struct Case {
        const char* mName;
        std::string mText;
        std::vector<Entry> mEntries;
    };
    // These repeat the tag lines of kMaster, since an entry carries its line whole and undecoded.
    const std::string stream0 =
        "#EXT-X-STREAM-INF:PROGRAM-ID=1,BANDWIDTH=800000,RESOLUTION=640x360";
    const std::string stream1 =
        "#EXT-X-STREAM-INF:AVERAGE-BANDWIDTH=1000000,BANDWIDTH=1500000,CODECS=\"avc1.4d401f,mp4a."
        "40.2\"";
    const std::vector<Case> cases = {
        {"extended M3U",
         "#EXTM3U\n#EXTINF:123,Artist - Title\nsong.mp3\n",
         {{"Artist - Title", "/pl/song.mp3", 123, 8, 44, 0, ""}}},
        {"extended M3U with CRLF",
         "#EXTM3U\r\n#EXTINF:123, Artist - Title \r\nsong.mp3\r\n",
         {{"Artist - Title", "/pl/song.mp3", 123, 9, 49, 0, ""}}},
        {"V3M3U drops the field before the title",
         "#V3M3U\n#EXTINF:10,xyz,Name\na.mp3\n",
         {{"Name", "/pl/a.mp3", 10, 7, 33, 0, ""}}},
        {"plain list of paths",
         "a.mp3\nsub/b.mp3\r\n/abs/c.mp3",
         {{"", "/pl/a.mp3", 0, 0, 6, 0, ""},
          {"", "/pl/sub/b.mp3", 0, 6, 17, 1, ""},
          {"", "/abs/c.mp3", 0, 17, 27, 2, ""}}},
        {"#M3U header and comments",
         "#M3U\n# a comment\n#EXT-X-INDEPENDENT-SEGMENTS\nx.ogg\n",
         {{"", "/pl/x.ogg", 0, 45, 51, 0, ""}}},
        {"UTF-8 byte-order mark before the header",
         "\xEF\xBB\xBF#EXTM3U\n#EXTINF:5,T\nt.mp3\n",
         {{"T", "/pl/t.mp3", 5, 11, 29, 0, ""}}},
        {"blank lines between #EXTINF and its URI keep the title",
         "#EXTM3U\n#EXTINF:7,Kept\n\n   \n\t\nk.mp3\n",
         {{"Kept", "/pl/k.mp3", 7, 8, 36, 0, ""}}},
        {"lower-case tag and leading blanks",
         "  #extinf:9,Low\n  l.mp3\n",
         {{"Low", "/pl/l.mp3", 9, 0, 24, 0, ""}}},
        {"durations take their leading digits",
         "#EXTM3U\n#EXTINF:2.000000,\na.ts\n#EXTINF:-1,Live\nhttp://radio.example/live\n"
         "#EXTINF:99999999999,Huge\nh.ts\n#EXTINF:abc,Text\nt.ts\n",
         {{"", "/pl/a.ts", 2, 8, 31, 0, ""},
          {"Live", "http://radio.example/live", 0, 31, 73, 1, ""},
          {"Huge", "/pl/h.ts", 0, 73, 103, 2, ""},
          {"Text", "/pl/t.ts", 0, 103, 125, 3, ""}}},
        {"an #EXTINF without URI gives way to the next",
         "#EXTINF:1,Lost\n#EXTINF:2,Found\nf.mp3\n",
         {{"Found", "/pl/f.mp3", 2, 15, 37, 0, ""}}},
        {"tag lines are entries of their own",
         "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\ns0.ts\n#EXT-X-ENDLIST\n",
         {{"", "SpecificsTags", 0, 8, 33, 0, "#EXT-X-TARGETDURATION:10"},
          {"", "/pl/s0.ts", 10, 33, 51, 1, "#EXT-X-TARGETDURATION:10"},
          {"", "SpecificsTags", 0, 51, 66, 2, "#EXT-X-ENDLIST"}}},
        {"master playlist entries carry their stream information",
         kMaster,
         {{"", "/pl/low/index.m3u8", 0, 8, 90, 0, stream0},
          {"", "http://cdn.example/high/index.m3u8", 0, 90, 218, 1, stream1}}},
        {"ISO 8859-1 title",
         "#EXTINF:3,Caf\xE9\nc.mp3\n",
         {{"Caf\xC3\xA9", "/pl/c.mp3", 3, 0, 21, 0, ""}}},
        {"empty playlist", "", {}},
        {"header only", "#EXTM3U\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // The location puts "/pl/" before each relative entry, while absolute ones stay as they
        // are.
        EXPECT_EQ(ParseText(c.mText, "/pl/list.m3u"), c.mEntries);
    }
}

TEST(M3UParser, FormatComesFromTheFirstHeader) {
    struct Case {
        const char* mText;
        M3UParser::Format mFormat;
    };
    // Case and trailing blanks do not matter, a comment may come before the header, and a second
    // header changes nothing.
    const Case cases[] = {
        {"a.mp3\n", M3UParser::kFormat_Undetermined},
        {"#M3U\n", M3UParser::kFormat_M3U},
        {"#extm3u \n#V3M3U\n", M3UParser::kFormat_EXTM3U},
        {"# comment\n#V3M3U\n", M3UParser::kFormat_V3M3U},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mText);
        std::string text(c.mText);
        qvMemoryStream stream(text.data(), text.size());
        M3UParser parser(&stream);
        // The format is known only once the header line has been read, so the entries are parsed
        // and dropped.
        ParseAll(parser);
        EXPECT_EQ(parser.GetFormat(), c.mFormat);
    }
}

TEST(M3UParser, CallbackReturningTrueStops) {
    const std::string text = "a.mp3\nb.mp3\nc.mp3\n";
    qvMemoryStream stream(text.data(), text.size());
    M3UParser parser(&stream);
    std::vector<Entry> first = ParseAll(parser, 1);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].mURI, "a.mp3");
    // A later parse goes on after the entry it stopped at.
    std::vector<Entry> rest = ParseAll(parser);
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(rest[0].mURI, "b.mp3");
    // Going on without a seek keeps the count, so the second entry of the list is still number 1.
    EXPECT_EQ(rest[0].mIndex, 1u);
}

// Every entry fetched at its recorded position, by its index and one after
// the other is the entry ParseAll delivered.
TEST(M3UParser, FetchesThroughRecordedPositions) {
    const std::vector<std::string> playlists = {
        "#EXTM3U\n#EXTINF:1,One\none.mp3\n\n#EXTINF:2,Two\r\ntwo.mp3\r\nthree.mp3",
        "#V3M3U\n#EXTINF:10,x,Name A\na.mp3\n#EXTINF:20,y,Name B\nb.mp3\n",
        kMaster,
    };
    for (const std::string& text : playlists) {
        SCOPED_TRACE(text);
        qvMemoryStream stream(text.data(), text.size(), "", 7);
        M3UParser parser(&stream);
        std::vector<Entry> all = ParseAll(parser);
        // Keeps the loops below from passing on an empty list.
        ASSERT_GE(all.size(), 2u);
        for (const Entry& expected : all) {
            SCOPED_TRACE(expected.mURI);
            PlaylistParserEntry fetched;
            // The jump lands behind the header, so the parser must still know the format from the
            // first pass. In the #V3M3U list "Name A" comes out right only if the field before it
            // is still dropped.
            ASSERT_TRUE(parser.FetchEntryAtPos(expected.mPos, &fetched));
            Entry atPos = Copy(fetched);
            EXPECT_EQ(atPos.mIndex, 0u);  // counted from the seek
            // The index is the one value that rightly differs here; it is set to match so that the
            // rest can be compared at once.
            atPos.mIndex = expected.mIndex;
            EXPECT_EQ(atPos, expected);
            // By index the entry must carry its number within the whole list, although the parser
            // stands elsewhere after the fetch before.
            ASSERT_TRUE(parser.FetchEntryAtIndex(expected.mIndex, &fetched));
            EXPECT_EQ(Copy(fetched), expected);
        }
        // Back to the start, which also restarts the count; otherwise the loop below would go on
        // from the last fetched entry.
        ASSERT_TRUE(parser.SeekBytes(0));
        PlaylistParserEntry next;
        for (const Entry& expected : all) {
            ASSERT_TRUE(parser.FetchNextEntry(&next));
            EXPECT_EQ(Copy(next), expected);
        }
        // Past the last entry both ways of fetching return false; the valid indexes end at
        // all.size() - 1.
        EXPECT_FALSE(parser.FetchNextEntry(&next));
        EXPECT_FALSE(parser.FetchEntryAtIndex(static_cast<uint32>(all.size()), &next));
    }
}

TEST(M3UParser, StreamErrorKeepsTheEntriesBeforeIt) {
    // The first piece ends in the middle of a line and the read after it fails.
    ScriptedStream stream({{"#EXTM3U\n#EXTINF:1,A\na.mp3\nb.m", qvStreamingStatus_NoError},
                           {"", qvStreamingStatus_ReadError}});
    M3UParser parser(&stream);
    std::vector<Entry> entries = ParseAll(parser);
    // The unfinished "b.m" is not delivered, because the rest of its name was never read. GotError
    // is what tells this ending from a normal one.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].mTitle, "A");
    EXPECT_TRUE(parser.GotError());
}

TEST(M3UParser, DamagedInputEndsCleanly) {
    // A megabyte line without terminator after two good entries.
    std::string text = "#EXTM3U\n#EXTINF:1,A\na.mp3\nb.mp3\n" + std::string(1 << 20, 'q');
    std::vector<Entry> entries = ParseText(text);
    // The last line yields no entry because of its length; a short last line without a terminator
    // does yield one, as "/abs/c.mp3" shows in the table above.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].mURI, "b.mp3");
    // NUL bytes inside lines cut their text, not the positions.
    text = std::string("#EXTINF:4,Ti\0tle\nx\0.mp3\ny.mp3\n", 31);
    entries = ParseText(text);
    ASSERT_EQ(entries.size(), 2u);
    // The first line has 17 bytes and the second 7, NULs counted, so the entry ends at 24 although
    // its title and URI were cut.
    EXPECT_EQ(entries[0], (Entry{"Ti", "x", 4, 0, 24, 0, ""}));
    EXPECT_EQ(entries[1].mPos, 24u);
    // A binary file: whatever lines it holds, positions stay inside it.
    std::mt19937 random(7);
    std::string binary(200000, '\0');
    for (char& c : binary) c = static_cast<char>(random());
    qvMemoryStream stream(binary.data(), binary.size());
    M3UParser parser(&stream);
    for (const Entry& entry : ParseAll(parser)) {
        ASSERT_LE(entry.mNext, binary.size());
        // An entry covers at least one byte; an empty range would let a caller that follows mNext
        // stay in one place.
        ASSERT_LT(entry.mPos, entry.mNext);
    }
    // Each byte is read once, even where the lines make no sense.
    EXPECT_EQ(stream.GetBytesRead(), binary.size());
}

TEST(M3UParser, OnePassInBufferSizedReads) {
    std::string text = "#EXTM3U\n";
    for (int i = 0; i < 5000; ++i)
        text += "#EXTINF:3,Track " + std::to_string(i) + "\ntrack" + std::to_string(i) + ".mp3\n";
    qvMemoryStream stream(text.data(), text.size());
    M3UParser parser(&stream);
    EXPECT_EQ(ParseAll(parser).size(), 5000u);
    EXPECT_EQ(stream.GetBytesRead(), text.size());
    // A refill may keep the start of an unfinished line, which is under 64 bytes here, and must
    // fill the rest of the buffer. The 2 allows for the rounding of the division and for a read
    // that finds the end.
    EXPECT_LE(stream.GetReadCount(), text.size() / (TextLineParser::kBufferSize - 64) + 2);
    EXPECT_EQ(stream.GetSeekCount(), 0u);
}

TEST(M3UParser, FfmpegMediaPlaylist) {
    const std::string path = DataPath("playlist/ffmpeg-media.m3u8");
    const std::string dir = DataPath("playlist/");
    qvFileStream stream;
    ASSERT_TRUE(stream.Open(path.c_str()));
    M3UParser parser(&stream);
    std::vector<Entry> entries = ParseAll(parser);
    // The last tag line stays in force for the entries after it, so the three segments all carry
    // this one until #EXT-X-ENDLIST replaces it.
    const std::string sequence = "#EXT-X-MEDIA-SEQUENCE:0";
    // A segment's range covers both its #EXTINF line and its URI line, as in 73 to 101. The
    // relative names resolve against the path the file stream was opened with.
    std::vector<Entry> expected = {
        {"", "SpecificsTags", 0, 8, 25, 0, "#EXT-X-VERSION:3"},
        {"", "SpecificsTags", 0, 25, 49, 1, "#EXT-X-TARGETDURATION:2"},
        {"", "SpecificsTags", 0, 49, 73, 2, sequence},
        {"", dir + "media0.ts", 2, 73, 101, 3, sequence},
        {"", dir + "media1.ts", 2, 101, 129, 4, sequence},
        {"", dir + "media2.ts", 2, 129, 157, 5, sequence},
        {"", "SpecificsTags", 0, 157, 172, 6, "#EXT-X-ENDLIST"},
    };
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(parser.GetFormat(), M3UParser::kFormat_EXTM3U);
}

TEST(M3UParser, FfmpegMasterPlaylist) {
    const std::string path = DataPath("playlist/ffmpeg-master.m3u8");
    qvFileStream stream;
    ASSERT_TRUE(stream.Open(path.c_str()));
    M3UParser parser(&stream);
    std::vector<Entry> entries = ParseAll(parser);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].mURI, DataPath("playlist/v0/index.m3u8"));
    EXPECT_EQ(entries[2].mURI, DataPath("playlist/v1/index.m3u8"));
    const uint32 bandwidths[] = {220000, 110000};
    const int32 widths[] = {64, 32};
    // The two variants are entries 1 and 2, so the arrays above are read one behind the entries.
    for (int i = 0; i < 2; ++i) {
        void* value = nullptr;
        // The returned kind decides the type behind the void pointer. The cast below and the
        // FreeTag call at the end must both use that same kind.
        ASSERT_EQ(M3UParser::ParseTags(entries[1 + i].mTags, &value), M3UParser::kXStreamInf);
        StreamInformation* info = static_cast<StreamInformation*>(value);
        EXPECT_EQ(info->mBandwidth, bandwidths[i]);
        EXPECT_EQ(info->mResX, widths[i]);
        // The rows are 16:9: 64 wide gives 36 high, and 32 gives 18.
        EXPECT_EQ(info->mResY, widths[i] * 9 / 16);
        ASSERT_NE(info->mCodecs, nullptr);
        EXPECT_TRUE(info->mCodecs->StartsWith("avc1."));
        M3UParser::FreeTag(M3UParser::kXStreamInf, value);
    }
}

TEST(M3UParser, EveryTruncationOfTheFixturesParses) {
    for (const char* name : {"playlist/ffmpeg-media.m3u8", "playlist/ffmpeg-master.m3u8"}) {
        std::vector<uint8_t> bytes = ReadDataFile(name);
        ASSERT_FALSE(bytes.empty());
        // From the empty text to the whole file, so the cut falls once at every byte, within tags,
        // numbers, URIs and line ends. No entry may claim bytes behind the cut.
        for (size_t size = 0; size <= bytes.size(); ++size) {
            qvMemoryStream stream(bytes.data(), size);
            M3UParser parser(&stream);
            for (const Entry& entry : ParseAll(parser)) ASSERT_LE(entry.mNext, size);
        }
    }
}

TEST(M3UParser, RegistersWithTheFactory) {
    PlaylistParserFactory factory;
    M3UParser::RegisterTo(&factory);
    const std::string text = "a.mp3\n";
    // Declared before the parsers, so it is destroyed after them; both are created on this one
    // stream.
    qvMemoryStream stream(text.data(), text.size(), "/m/list.m3u");
    std::unique_ptr<PlaylistParser> byMime(factory.CreateForMimeType("audio/x-mpegurl", &stream));
    ASSERT_NE(byMime, nullptr);
    EXPECT_EQ(byMime->GetPlaylistMimeType(), "audio/x-mpegurl");
    EXPECT_EQ(byMime->GetPlaylistPath().GetFullPath(), "/m/list.m3u");
    // The extension is found with its leading dot and in upper case.
    std::unique_ptr<PlaylistParser> byExtension(factory.CreateForExtension(".M3U", &stream));
    EXPECT_NE(byExtension, nullptr);
    // An extension or type that nobody registered gives null, so there is nothing to own or delete
    // here.
    EXPECT_EQ(factory.CreateForExtension("pls", &stream), nullptr);
    EXPECT_EQ(factory.CreateForMimeType("video/mp4", &stream), nullptr);
}

// Decodes one line and describes the value ParseTags stored, in one text.
std::string DecodeTag(const std::string& aLine, M3UParser::TagKind* aKind) {
    // A marker that is compared but never dereferenced. If it is still there afterwards, ParseTags
    // stored nothing.
    void* value = reinterpret_cast<void*>(0x1);
    *aKind = M3UParser::ParseTags(aLine, &value);
    std::string text;
    switch (*aKind) {
        case M3UParser::kXNone:
            // Returns before FreeTag, since a line that is no known tag leaves no value to
            // release.
            return value == reinterpret_cast<void*>(0x1) ? "untouched" : "stored";
        case M3UParser::kXVersion:
        case M3UParser::kXTargetDuration:
            text = std::to_string(*static_cast<uint32*>(value));
            break;
        case M3UParser::kXKey: {
            EncryptionInfo* key = static_cast<EncryptionInfo*>(value);
            // The URI and IV pointers are null when the line lacks the attribute, shown as "-" to
            // keep that apart from an empty text.
            text = "method " + std::to_string(key->mEncryptionMethod) + " uri " +
                   (key->mEncryptionKeyURI ? key->mEncryptionKeyURI->Str() : "-") + " iv " +
                   (key->mIV ? key->mIV->Str() : "-");
            break;
        }
        case M3UParser::kXStreamInf: {
            StreamInformation* info = static_cast<StreamInformation*>(value);
            text = "bw " + std::to_string(info->mBandwidth) + " id " +
                   std::to_string(info->mProgramId) + " " + std::to_string(info->mResX) + "x" +
                   std::to_string(info->mResY) + " codecs " +
                   (info->mCodecs ? info->mCodecs->Str() : "-");
            break;
        }
        case M3UParser::kXMediaSequence:
            text = static_cast<qvCString*>(value)->Str();
            break;
        case M3UParser::kXProgramDateTime:
            text = static_cast<char*>(value);
            break;
        case M3UParser::kXAllowCache:
        case M3UParser::kXEndlist:
            text = std::to_string(*static_cast<uint8*>(value));
            break;
    }
    // The text is complete by now, as the value and the strings it points to are gone after this
    // call.
    M3UParser::FreeTag(*aKind, value);
    return text;
}

TEST(M3UParser, ParseTags) {
    struct Case {
        const char* mLine;
        M3UParser::TagKind mKind;
        const char* mValue;
    };
    // Names must match whole and outside quotes: AVERAGE-BANDWIDTH=1 does not set the bandwidth,
    // and the "URI=y" inside KEYFORMAT is no URI. An unclosed quote runs to the end of the line. A
    // number too large for its type becomes 0, each half of a resolution by itself, so
    // 3000000000x-5 gives 0x-5. The IV loses its 0x prefix, and only an exact "YES" allows
    // caching.
    const Case cases[] = {
        {"#EXT-X-VERSION:3", M3UParser::kXVersion, "3"},
        {"#ext-x-version:  7", M3UParser::kXVersion, "7"},
        {"#EXT-X-TARGETDURATION:10", M3UParser::kXTargetDuration, "10"},
        {"#EXT-X-TARGETDURATION:4294967296", M3UParser::kXTargetDuration, "0"},
        {"#EXT-X-KEY:METHOD=AES-128,URI=\"https://k.example/key?id=1,2\",IV=0x0123ABCD",
         M3UParser::kXKey, "method 1 uri https://k.example/key?id=1,2 iv 0123ABCD"},
        {"#EXT-X-KEY:METHOD=NONE", M3UParser::kXKey, "method 0 uri - iv -"},
        {"#EXT-X-KEY:METHOD=SAMPLE-AES,iv=0X00ff", M3UParser::kXKey, "method 0 uri - iv 00ff"},
        {"#EXT-X-KEY:METHOD=AES-128,URI=\"key.bin", M3UParser::kXKey, "method 1 uri key.bin iv -"},
        {"#EXT-X-KEY:KEYFORMAT=\"x,URI=y\",URI=\"real\"", M3UParser::kXKey,
         "method 0 uri real iv -"},
        {"#EXT-X-STREAM-INF:BANDWIDTH=800000,RESOLUTION=640x360", M3UParser::kXStreamInf,
         "bw 800000 id 0 640x360 codecs -"},
        {"#EXT-X-STREAM-INF:AVERAGE-BANDWIDTH=1,PROGRAM-ID=-2,BANDWIDTH=5,CODECS=\"avc1,mp4a\"",
         M3UParser::kXStreamInf, "bw 5 id -2 0x0 codecs avc1,mp4a"},
        {"#EXT-X-STREAM-INF:CODECS=\"avc1,BANDWIDTH=9", M3UParser::kXStreamInf,
         "bw 0 id 0 0x0 codecs avc1,BANDWIDTH=9"},
        {"#EXT-X-STREAM-INF:BANDWIDTH=99999999999,RESOLUTION=3000000000x-5", M3UParser::kXStreamInf,
         "bw 0 id 0 0x-5 codecs -"},
        {"#EXT-X-STREAM-INF:", M3UParser::kXStreamInf, "bw 0 id 0 0x0 codecs -"},
        {"#EXT-X-MEDIA-SEQUENCE: 2680", M3UParser::kXMediaSequence, "2680"},
        {"#EXT-X-PROGRAM-DATE-TIME:2010-02-19T14:54:23.031+08:00", M3UParser::kXProgramDateTime,
         "2010-02-19T14:54:23.031+08:00"},
        {"#EXT-X-ALLOW-CACHE:YES", M3UParser::kXAllowCache, "1"},
        {"#EXT-X-ALLOW-CACHE:yes", M3UParser::kXAllowCache, "0"},
        {"#EXT-X-ALLOW-CACHE:NO", M3UParser::kXAllowCache, "0"},
        {"#EXT-X-ENDLIST", M3UParser::kXEndlist, "1"},
        {"#EXTINF:10,", M3UParser::kXNone, "untouched"},
        {"#EXT-X-MEDIA:TYPE=AUDIO", M3UParser::kXNone, "untouched"},
        {"", M3UParser::kXNone, "untouched"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mLine);
        M3UParser::TagKind kind = M3UParser::kXNone;
        EXPECT_EQ(DecodeTag(c.mLine, &kind), c.mValue);
        EXPECT_EQ(kind, c.mKind);
    }
    // With a null output pointer the line is only classified; nothing is handed over, so nothing
    // needs freeing.
    EXPECT_EQ(M3UParser::ParseTags("#EXT-X-ENDLIST", nullptr), M3UParser::kXEndlist);
}

}  // namespace

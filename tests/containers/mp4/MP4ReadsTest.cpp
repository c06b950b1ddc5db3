// What the movie of a long MP4 costs: the tables no record value comes from
// (chunk offsets, sample-to-chunk, time-to-sample, sync samples, composition
// offsets) are stepped over unread, and the record is the one the same file
// gives with those tables empty.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "containers/mp4/MP4Parser.h"
#include "frame/qvInfoKeys.h"
#include "platform/streams/qvMemoryMediaStream.h"
#include "tests/support/BoxBuilder.h"
#include "tests/support/RecordText.h"

namespace {

using Bytes = std::vector<uint8_t>;

// An hour of 25 fps video and 44.1 kHz AAC frames.
constexpr uint32_t kVideoSamples = 90000;
constexpr uint32_t kAudioSamples = 155040;

Bytes Table(const std::string& aType, uint32_t anEntries, uint32_t anEntrySize) {
    return box::FullBox(aType, 0, 0, Bytes(8 + size_t(anEntries) * anEntrySize, 1));
}

// A constant rate's time-to-sample table: one entry of aSamples samples.
Bytes Stts(uint32_t aSamples) {
    return box::FullBox("stts", 0, 0,
                        {0, 0, 0, 1, uint8_t(aSamples >> 24), uint8_t(aSamples >> 16),
                         uint8_t(aSamples >> 8), uint8_t(aSamples), 0, 0, 0, 1});
}

struct Movie {
    Bytes mFile;
    size_t mUsed = 0;  // bytes of the boxes the record comes from
};

// ftyp, moov with a video and an audio track, then mdat; with afTables the
// sample tables are as large as aSeconds' (an hour's unless told), without
// them they are empty. With afLargeSizes the sample sizes and chunk offsets
// carry 64-bit box sizes. aUdta, when given, stands before the tracks, so
// that the offsets inside it do not depend on the tables; the audio track's
// language comes from an extended language box.
Movie MakeMovie(bool afTables, bool afLargeSizes = false, const Bytes& aUdta = {},
                uint32_t aSeconds = 3600) {
    Movie movie;
    const uint32_t videoSamples = kVideoSamples / 3600 * aSeconds;
    const uint32_t audioSamples = uint32_t(uint64_t(kAudioSamples) * aSeconds / 3600);
    auto trak = [&](uint32_t anId, const std::string& aHandler, uint32_t aScale, uint32_t aSamples,
                    const Bytes& anEntry, uint32_t aSampleSize) {
        Bytes stsd = box::Stsd({anEntry});
        Bytes stsz = box::Stsz(0, aSamples, std::vector<uint32_t>(aSamples, aSampleSize));
        if (afLargeSizes) stsz = box::LargeBox("stsz", Bytes(stsz.begin() + 8, stsz.end()));
        uint32_t n = afTables ? aSamples : 0;
        // In the order ffmpeg writes them: a constant frame rate's one
        // time-to-sample entry, the sync samples, a composition offset per
        // sample, sample-to-chunk, the sizes, a chunk offset per ten samples.
        Bytes stbl = box::Box(
            "stbl", box::Cat({stsd, Stts(n), Table("stss", n / 50, 4), Table("ctts", n, 8),
                              Table("stsc", n / 100, 12), stsz, Table("stco", n / 10, 4)}));
        Bytes minf = box::Box("minf", box::Cat({box::FullBox("smhd", 0, 0, Bytes(4, 0)), stbl}));
        Bytes mdhd = box::Mdhd(aScale, aScale * 3600);
        Bytes hdlr = box::Hdlr(aHandler);
        Bytes elng = box::FullBox("elng", 0, 0, {'f', 'r', '-', 'C', 'A', 0});
        Bytes mdia = box::Box("mdia", aHandler == "soun" ? box::Cat({mdhd, elng, hdlr, minf})
                                                         : box::Cat({mdhd, hdlr, minf}));
        if (aHandler == "soun") movie.mUsed += elng.size();
        Bytes tkhd = box::Tkhd(anId, 3600000, 0, 0);
        movie.mUsed += stsd.size() + stsz.size() + mdhd.size() + hdlr.size() + tkhd.size() + 5 * 8;
        return box::Box("trak", box::Cat({tkhd, mdia}));
    };
    Bytes video = trak(1, "vide", 25, videoSamples, box::VisualEntry("avc1", 1280, 720), 20000);
    Bytes audio = trak(2, "soun", 44100, audioSamples, box::AudioEntry("mp4a", 2, 44100), 370);
    Bytes mvhd = box::Mvhd(1000, 3600000);
    Bytes ftyp = box::Ftyp("isom");
    movie.mUsed += ftyp.size() + mvhd.size() + 8;
    Bytes moov = box::Box("moov", box::Cat({mvhd, aUdta, video, audio}));
    movie.mFile = box::Cat({ftyp, moov, box::Box("mdat", Bytes(64, 0))});
    return movie;
}

struct Parsed {
    std::string mRecord;
    qvuint64 mBytes;
    qvuint64 mReads;
    // Over a share with 1 ms a call and 10 MB/s: calls x 10 KB + bytes.
    qvuint64 Cost() const { return mReads * 10000 + mBytes; }
};

Parsed Parse(const Bytes& aFile) {
    qvMemoryMediaStream stream(aFile.data(), aFile.size());
    std::unique_ptr<qvMediaInfo> info(MP4Parser(nullptr).Parse(stream));
    return {RecordText(info.get()), stream.GetBytesRead(), stream.GetReadCount()};
}

TEST(MP4Reads, UnusedSampleTablesAreSteppedOverUnread) {
    Movie hour = MakeMovie(true);
    Movie empty = MakeMovie(false);
    ASSERT_GT(hour.mFile.size(), 2u * 1024 * 1024);
    Parsed full = Parse(hour.mFile);
    Parsed reference = Parse(empty.mFile);
    ASSERT_NE(full.mRecord, "(none)");
    EXPECT_NE(full.mRecord.find("vc:4=AVC1"), std::string::npos) << full.mRecord;
    EXPECT_EQ(full.mRecord, reference.mRecord);
    EXPECT_LE(full.mBytes, hour.mUsed * 3 / 2);
    EXPECT_LE(full.mReads, 8u);

    Parsed large = Parse(MakeMovie(true, true).mFile);
    EXPECT_EQ(large.mRecord, reference.mRecord);
}

// A movie too large to read whole but not long (four minutes: some 190 KB)
// is read by boxes for less, in the network's terms, than one read of all
// of it, and gives the record of the same movie read whole.
TEST(MP4Reads, MovieByBoxesCostsLessThanOneWholeRead) {
    for (uint32_t seconds : {240u, 900u, 3600u}) {
        SCOPED_TRACE(seconds);
        Movie movie = MakeMovie(true, false, {}, seconds);
        Parsed parsed = Parse(movie.mFile);
        EXPECT_EQ(parsed.mRecord, Parse(MakeMovie(false, false, {}, seconds).mFile).mRecord);
        EXPECT_NE(parsed.mRecord.find("al:4=fre"), std::string::npos) << parsed.mRecord;
        Parsed whole{"", movie.mFile.size() - 64, 1};
        EXPECT_LT(parsed.Cost(), whole.Cost());
        EXPECT_LE(parsed.mBytes, 2 * movie.mUsed);
    }
}

// Tags and covers in a movie read by boxes: the item list comes whole, of a
// cover only where it lies; for the ISO "meta" full box and QuickTime's plain one.
TEST(MP4Reads, CoverInsideALargeMovieIsNotRead) {
    const Bytes cover(300 * 1024, 0xD8);
    Bytes items =
        box::Cat({box::Item("\xA9nam", 1, box::TextValue("Hour")), box::Item("covr", 13, cover)});
    Bytes iso = box::Udta(items);
    Bytes quicktime =
        box::Box("udta", box::Box("meta", box::Cat({box::Hdlr("mdir"), box::Box("ilst", items)})));
    for (const Bytes* udta : {&iso, &quicktime}) {
        SCOPED_TRACE(udta == &iso ? "iso" : "quicktime");
        Movie movie = MakeMovie(true, false, *udta, 900);
        Parsed parsed = Parse(movie.mFile);
        EXPECT_EQ(parsed.mRecord, Parse(MakeMovie(false, false, *udta, 900).mFile).mRecord);
        EXPECT_NE(parsed.mRecord.find("ti:4=Hour"), std::string::npos) << parsed.mRecord;
        EXPECT_NE(parsed.mRecord.find("picture=image/jpeg@"), std::string::npos);
        EXPECT_NE(parsed.mRecord.find("+307200"), std::string::npos) << parsed.mRecord;
        EXPECT_LE(parsed.mBytes, 2 * (movie.mUsed + udta->size() - cover.size()));
    }
}

// A movie after the media data, small enough to be read whole, comes in the
// call that reads its header.
TEST(MP4Reads, SmallMovieAtTheEndComesWithItsHeader) {
    Movie movie = MakeMovie(true, false, {}, 60);
    Bytes ftyp(movie.mFile.begin(), movie.mFile.begin() + 16);
    Bytes moov(movie.mFile.begin() + 16, movie.mFile.end() - 72);
    ASSERT_LT(moov.size(), 96u * 1024);
    Bytes file = box::Cat({ftyp, box::Box("mdat", Bytes(1 << 20, 0)), moov});
    Parsed parsed = Parse(file);
    EXPECT_EQ(parsed.mRecord, Parse(movie.mFile).mRecord);
    // The first block, then the movie.
    EXPECT_EQ(parsed.mReads, 2u);
    EXPECT_LE(parsed.mBytes, 4096 + moov.size());

    // At the start, the movie is read and not the media data after it, even
    // when all that is left is as short as a movie read whole.
    Bytes first = box::Cat({ftyp, moov, box::Box("mdat", Bytes(20000, 0))});
    Parsed start = Parse(first);
    EXPECT_EQ(start.mRecord, parsed.mRecord);
    EXPECT_LE(start.mBytes, ftyp.size() + moov.size() + 4096);
}

}  // namespace

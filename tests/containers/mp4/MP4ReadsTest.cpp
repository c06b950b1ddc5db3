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

struct Movie {
    Bytes mFile;
    size_t mUsed = 0;  // bytes of the boxes the record comes from
};

// ftyp, moov with a video and an audio track, then mdat; with afTables the
// sample tables are as large as an hour's, without them they are empty.
// With afLargeSizes the sample sizes and chunk offsets carry 64-bit box sizes.
Movie MakeMovie(bool afTables, bool afLargeSizes = false) {
    Movie movie;
    auto trak = [&](uint32_t anId, const std::string& aHandler, uint32_t aScale, uint32_t aSamples,
                    const Bytes& anEntry, uint32_t aSampleSize) {
        Bytes stsd = box::Stsd({anEntry});
        Bytes stsz = box::Stsz(0, aSamples, std::vector<uint32_t>(aSamples, aSampleSize));
        if (afLargeSizes) stsz = box::LargeBox("stsz", Bytes(stsz.begin() + 8, stsz.end()));
        uint32_t n = afTables ? aSamples : 0;
        // In the order ffmpeg writes them: a constant frame rate's one
        // time-to-sample entry, the sync samples, a composition offset per
        // sample, sample-to-chunk, the sizes, a chunk offset per ten samples.
        Bytes stbl = box::Box("stbl", box::Cat({stsd, Table("stts", 1, 8), Table("stss", n / 50, 4),
                                                Table("ctts", n, 8), Table("stsc", n / 100, 12),
                                                stsz, Table("stco", n / 10, 4)}));
        Bytes minf = box::Box("minf", box::Cat({box::FullBox("smhd", 0, 0, Bytes(4, 0)), stbl}));
        Bytes mdhd = box::Mdhd(aScale, aScale * 3600);
        Bytes hdlr = box::Hdlr(aHandler);
        Bytes mdia = box::Box("mdia", box::Cat({mdhd, hdlr, minf}));
        Bytes tkhd = box::Tkhd(anId, 3600000, 0, 0);
        movie.mUsed += stsd.size() + stsz.size() + mdhd.size() + hdlr.size() + tkhd.size() + 5 * 8;
        return box::Box("trak", box::Cat({tkhd, mdia}));
    };
    Bytes video = trak(1, "vide", 25, kVideoSamples, box::VisualEntry("avc1", 1280, 720), 20000);
    Bytes audio = trak(2, "soun", 44100, kAudioSamples, box::AudioEntry("mp4a", 2, 44100), 370);
    Bytes mvhd = box::Mvhd(1000, 3600000);
    Bytes ftyp = box::Ftyp("isom");
    movie.mUsed += ftyp.size() + mvhd.size() + 8;
    Bytes moov = box::Box("moov", box::Cat({mvhd, video, audio}));
    movie.mFile = box::Cat({ftyp, moov, box::Box("mdat", Bytes(64, 0))});
    return movie;
}

struct Parsed {
    std::string mRecord;
    qvuint64 mBytes;
    qvuint64 mReads;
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

}  // namespace

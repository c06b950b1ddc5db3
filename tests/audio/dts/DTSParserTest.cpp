/*
 * Checks the DTS-HD parser on files assembled chunk by chunk with DtsHdBuilder, plus one data file
 * with real frames. The tests follow the parser's walk over the chunks: which of them shape the
 * record, which damage refuses the file, and where the walk stops while keeping what it has. Parse
 * returns the record or null, and LogCapture lets a test tell the reason from the logged message.
 * Bit rates are given to the builder in units of 1024 bits per second, and durations are expected
 * in whole seconds, rounded down.
 */
#include <gtest/gtest.h>

#include <memory>

#include "audio/dts/DTSParser.h"
#include "audio/dts/qvDTSStream.h"
#include "frame/qvInfoKeys.h"
#include "tests/support/DtsHdBuilder.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ParseHelpers.h"

namespace {

using Bytes = std::vector<uint8_t>;

// With afKnownSize false the parser has to work without the stream's length, so a size that runs
// past the end cannot be checked against it beforehand.
std::unique_ptr<qvMediaInfo> Parse(const Bytes& aBytes, bool afKnownSize = true) {
    DTSParser parser(nullptr);
    return ParseBytes(parser, aBytes, afKnownSize);
}

// The stream data's size is declared; its bytes need not be there for the
// metadata cases, so the file is cut after the chunk header: a truncated file.
TEST(DTSParser, RecordsFollowTheChunkRules) {
    // The expected bit rates follow from the core and extension figures. With 1509 for the core
    // and 3000 with a peak of 6000 for the extension, the estimate is 4509 * 1024 and the maximum
    // 7509 * 1024; the variable-rate case reports 0xFFFFFFFF as its plain bit rate. A presentation
    // gives the duration as frames * samples / rate, 100000 * 4096 / 96000 = 4266; without one it
    // is stream bytes * 8 / bit rate, 10000000 * 8 / 1545216 = 51.
    struct Case {
        const char* mName;
        Bytes mFile;
        uint32_t mRate, mChannels, mBitRate, mMaxBitRate, mEstimated, mDuration;
        const char* mCodec;
        uint32_t mSubCodec;  // 0: none
        const char* mMime;
        const char* mProfile;
    } const cases[] = {
        {"core only",
         DtsHdBuilder().Header(0x0008).Core(48000, 1509, 0x000F).StreamData(10000000).Get(), 48000,
         6, 1545216, 1545216, 1545216, 51, "DTS", 0, "audio/vnd.dts", "DTS"},
        {"lossless VBR with core",
         DtsHdBuilder()
             .Header(0x0019)
             .Core(48000, 1509, 0x000F)
             .Extension(3000, 6000)
             .Presentation(0, 96000, 100000, 4096, 0x060F, 0)
             .StreamData(0)
             .Get(),
         96000, 10, 0xFFFFFFFF, 7509 * 1024, 4509 * 1024, 4266, "DTSHD", 2, "audio/vnd.dts-hd-ma",
         "DTSHD_MA"},
        {"low bit rate", DtsHdBuilder().Header(0x0010).Extension(255, 0).StreamData(261120).Get(),
         0, 0, 261120, 261120, 261120, 8, "DTSHD", 3, "audio/vnd.dts-hd-lbr", "DTSHD_LBR"},
        {"extension above the low-rate limit",
         DtsHdBuilder().Header(0x0010).Extension(2000, 0).StreamData(0).Get(), 0, 0, 2048000,
         2048000, 2048000, 0, "DTSHD", 1, "audio/vnd.dts-hd-hra", "DTSHD_HRA"},
        {"high resolution: core and extension",
         DtsHdBuilder()
             .Header(0x0018)
             .Core(48000, 1509, 0x000F)
             .Extension(500, 0)
             .Presentation(0, 48000, 1000, 512, 0x000F, 0)
             .Get(),
         48000, 6, 2009 * 1024, 2009 * 1024, 2009 * 1024, 10, "DTSHD", 1, "audio/vnd.dts-hd-hra",
         "DTSHD_HRA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        auto info = Parse(c.mFile);
        ASSERT_TRUE(info);
        // Where core and presentation are both there, the presentation's rate and speaker mask
        // win: 96000 and 10 channels in the lossless case, not the core's 48000 and 6. With
        // neither, both values are 0.
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), c.mRate);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioChannelCount, 0), c.mChannels);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 0), c.mBitRate);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioMaxBitRate, 0), c.mMaxBitRate);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioEstimatedBitRate, 0), c.mEstimated);
        // The fallback of 99 tells a missing duration from a stored one of 0, which the case with
        // empty stream data expects.
        EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 99), c.mDuration);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioTrackCount, 0), 1u);
        EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), c.mCodec);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSubCodec, 0), c.mSubCodec);
        EXPECT_EQ(info->GetCString(kqvInfo_MimeType), c.mMime);
        EXPECT_EQ(info->GetCString(kqvInfo_DLNA), std::string("DLNA.ORG_PN=") + c.mProfile);
        EXPECT_EQ(info->GetCString(kqvInfo_ClassName), "item.audioItem");
    }
}

// The first presentation gives 4800 * 1000 / 48000 = 100 seconds and 3 channels; the second would
// change rate, channels and duration if it were taken. The short, unknown and empty chunks after
// it must not cost the record.
TEST(DTSParser, OnlyTheFirstPresentationCounts) {
    auto info = Parse(DtsHdBuilder()
                          .Header(0x0018)
                          .Presentation(0, 48000, 4800, 1000, 0x0003, 0)
                          .Chunk("AUPRINFO", Bytes(8))
                          .Presentation(1, 96000, 1, 1, 0xFFFF, 0)
                          .Chunk("AUPRINFO", Bytes(4))
                          .Chunk("BUILDVER", Bytes(4))
                          .Chunk("ZZZZZZZZ", Bytes(4))
                          .Chunk("ZZZZZZZZ", Bytes(0))
                          .Get());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), 48000u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioChannelCount, 0), 3u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), 100u);
}

// A bit can stand for one speaker or for a pair, so counting the set bits is not enough: 0x000F
// has four bits but 6 channels, and the full mask of 16 bits has 25.
TEST(DTSParser, ChannelCountSumsTheSpeakerMask) {
    EXPECT_EQ(qvDTSStream::GetChannelCount(0x0000), 0u);
    EXPECT_EQ(qvDTSStream::GetChannelCount(0x000F), 6u);
    EXPECT_EQ(qvDTSStream::GetChannelCount(0xFFFF), 25u);
}

// A presentation no longer than its codec delay gives no duration of its own
// (not a wrapped 32-bit difference): the stream data size is used.
TEST(DTSParser, PresentationShorterThanItsDelayFallsBackToTheStreamSize) {
    // One frame of 512 samples less a delay of 1024 would wrap to 4294966784 in 32 bits, or 89478
    // seconds at 48000.
    auto info = Parse(DtsHdBuilder()
                          .Header(0x0008)
                          .Core(48000, 1000, 0x0003)
                          .Presentation(0, 48000, 1, 512, 0x0003, 1024)
                          .StreamData(1024000)
                          .Get());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), 8u);  // 1024000 / (1000 * 1024 / 8)
    // Frames x samples beyond 32 bits: computed in 64.
    info = Parse(
        DtsHdBuilder().Header(0x0018).Presentation(0, 48000, 0xFFFFFFFF, 4096, 0x0003, 0).Get());
    ASSERT_TRUE(info);
    // 4294967295 * 4096 / 48000 = 366503875 after rounding down. A 32-bit product would wrap to
    // 4294963200 and give 89478.
    EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), 366503875u);
}

// Structural damage yields no record at all, even when usable chunks came before it. The oversized
// chunks cover a size just past the file, one with the top bit set and ones near 2^64, where
// adding the 16 bytes of identifier and size wraps: 16 + (2^64 - 16) is 0.
TEST(DTSParser, RefusedFiles) {
    struct Case {
        const char* mName;
        Bytes mFile;
        const char* mMessage;  // NULL: none checked
    } const cases[] = {
        {"no substream", DtsHdBuilder().Header(0x0001).Get(), nullptr},
        {"core twice",
         DtsHdBuilder().Header(0x0008).Core(48000, 1509, 3).Core(48000, 1509, 3).Get(),
         "DTSParser: 'CORESSMD' Chunk found twice\n"},
        {"core too small", DtsHdBuilder().Header(0x0008).Chunk("CORESSMD", Bytes(8)).Get(),
         "DTSParser: Chunk CORESSMD too small 8 instead of 12\n"},
        {"header not first", DtsHdBuilder().Chunk("FILEINFO", Bytes(4)).Header(0x0008).Get(),
         "DTSParser: Wrong first chunk, probably not a DTS format\n"},
        {"raw DTS sync word",
         Bytes{0x7F, 0xFE, 0x80, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         "DTSParser: Unknown chunk type \x7F\xFE\x80\x01\x00"},
        {"empty file", Bytes(), "DTSParser: Not able to get first chunk\n"},
        {"second header", DtsHdBuilder().Header(0x0008).Header(0x0008).Get(), nullptr},
        {"chunk larger than the file",
         DtsHdBuilder().Header(0x0008).Chunk("FILEINFO", Bytes(4), 4096).Get(), nullptr},
        {"size of all ones", DtsHdBuilder().Header(0x0008).Chunk("FILEINFO", Bytes(4), ~0ull).Get(),
         nullptr},
        {"size of 2^63",
         DtsHdBuilder().Header(0x0008).Chunk("NAVI-TBL", Bytes(4), 1ull << 63).Get(), nullptr},
        // Without a known size the skip would wrap the position back onto
        // this very header and loop for ever.
        {"size that wraps to its own header",
         DtsHdBuilder().Header(0x0008).Chunk("FILEINFO", Bytes(), ~0ull - 15).Get(), nullptr},
        {"only the header chunk's identifier and size",
         DtsHdBuilder().Chunk("DTSHDHDR", Bytes(), 16).Get(), nullptr},
        {"header cut inside",
         [] {
             Bytes b = DtsHdBuilder().Header(0x0008).Core(48000, 1509, 3).Get();
             // Header and core chunk together take 60 bytes, so 30 remain and the cut falls inside
             // the header chunk.
             b.resize(b.size() - 30);
             return b;
         }(),
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // A capture of its own for each case keeps a message logged by an earlier one from
        // satisfying the check.
        LogCapture log;
        EXPECT_EQ(Parse(c.mFile), nullptr);
        if (c.mMessage) {
            // The expected text is a C string, so for the raw sync word the comparison ends before
            // the \x00.
            EXPECT_TRUE(log.Contains(c.mMessage));
        }
        // Without a known size a skip past the end cannot be told from a
        // stream that ends there; it must still end, inside the bytes.
        Parse(c.mFile, false);
    }
}

// An empty chunk, or unknown chunks in a row, end the walk there: the
// chunks before them give the record, nothing after them is read.
TEST(DTSParser, WalkEndsAtAnEmptyChunkOrARunOfUnknownOnes) {
    DtsHdBuilder unknown;
    unknown.Header(0x0008).Core(48000, 1509, 0x000F);
    // Five chunks of 16 + 4 bytes start at 60, 80, 100, 120 and 140. The walk gives up on reaching
    // the fifth, which is the 140 in the expected message.
    for (int i = 0; i < 5; ++i) unknown.Chunk("ZZZZZZZZ", Bytes(4));
    struct Case {
        const char* mName;
        Bytes mFile;
        const char* mMessage;
    } const cases[] = {
        {"an empty chunk",
         DtsHdBuilder()
             .Header(0x0008)
             .Core(48000, 1509, 0x000F)
             .Chunk("FILEINFO", Bytes())
             .StreamData(10000000)
             .Get(),
         "DTSParser: Walk ended at 60, an empty chunk\n"},
        {"unknown chunks in a row", unknown.StreamData(10000000).Get(),
         "DTSParser: Walk ended at 140, too many unknown chunks in a row\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        LogCapture log;
        // Unlike the refused files, these still give a record: the core chunk was read before the
        // walk stopped.
        auto info = Parse(c.mFile);
        ASSERT_TRUE(info);
        EXPECT_TRUE(log.Contains(c.mMessage));
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), 48000u);
        // The stream data after the end gives no duration.
        EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 99), 0u);
    }
}

TEST(DTSParser, MisalignedSizeIsLoggedAndRead) {
    // The capture has to exist before Parse runs, since the message is logged during the walk.
    LogCapture log;
    auto info =
        Parse(DtsHdBuilder().Header(0x0008).Core(48000, 1509, 3).Chunk("FILEINFO", Bytes(5)).Get());
    EXPECT_TRUE(info);
    EXPECT_TRUE(log.Contains("DTSParser: Wrong chunk size alignment 5\n"));
}

// A download cut inside its stream data is described from the metadata; a
// stream of unknown size ends where its bytes do.
TEST(DTSParser, TruncatedStreamDataAndUnknownSize) {
    // The chunk declares 10000000 bytes but 100 are written. The 51 seconds come from the declared
    // size, with or without a known stream size; the bytes present would give 0.
    Bytes file =
        DtsHdBuilder().Header(0x0008).Core(48000, 1509, 0x000F).StreamData(10000000, 100).Get();
    for (bool known : {true, false}) {
        SCOPED_TRACE(known);
        auto info = Parse(file, known);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), 51u);
        EXPECT_EQ(info->GetCString(kqvInfo_MimeType), "audio/vnd.dts");
    }
}

TEST(DTSParser, ProtocolInfoAndForeignRecords) {
    DTSParser parser(nullptr);
    EXPECT_EQ(
        parser.GetDLNAInfo(),
        "audio/vnd.dts:DLNA.ORG_PN=DTS,audio/vnd.dts-hd-hra:DLNA.ORG_PN=DTSHD_HRA,"
        "audio/vnd.dts-hd-ma:DLNA.ORG_PN=DTSHD_MA,audio/vnd.dts-hd-lbr:DLNA.ORG_PN=DTSHD_LBR");
    // A record with another format's MIME type must be left as it was: the call reports false and
    // adds no DLNA entry.
    qvMediaInfo other;
    other.Set(kqvInfo_MimeType, "audio/mpeg");
    EXPECT_FALSE(parser.AdjustDLNAInfo(&other));
    EXPECT_FALSE(other.Has(kqvInfo_DLNA));
}

TEST(DTSParser, RealCoreFramesInAContainer) {
    auto info = Parse(ReadDataFile("dtshd/core_48k_stereo.dtshd"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), "DTS");
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), 48000u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioChannelCount, 0), 2u);
    // 94 * 512 = 48128 samples, a little over one second at 48000.
    EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), 1u);  // 94 frames of 512 samples
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 0), 320u * 1024);
    EXPECT_EQ(info->GetCString(kqvInfo_DLNA), "DLNA.ORG_PN=DTS");
}

}  // namespace

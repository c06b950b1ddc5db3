/*
 * Checks how OGGParser reads Speex streams and the first mapping of FLAC into Ogg. Each case packs
 * header and comment packets into pages in memory, Parse runs a new parser over the joined bytes,
 * and the record is compared with the values put into the headers. Further cases cut, corrupt or
 * interleave the packets to fix what the record still holds then.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "containers/ogg/OGGParser.h"
#include "frame/qvInfoKeys.h"
#include "platform/streams/qvMemoryMediaStream.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/FlacBuilder.h"
#include "tests/support/OggPageBuilder.h"
#include "tests/support/ParseHelpers.h"

namespace {

using ogg::Bytes;

std::unique_ptr<qvMediaInfo> Parse(const Bytes& aBytes) {
    // The parser is gone when this returns, so the record must stay usable without it.
    OGGParser parser(nullptr);
    return ParseBytes(parser, aBytes);
}

// The Speex header: "Speex   ", the version text, then 32-bit fields.
Bytes SpeexHeader(uint32_t aRate, uint32_t aMode, uint32_t aChannels, int32_t aBitRate,
                  uint32_t aVbr, size_t aSize = 80) {
    // The fields add up to 80 bytes: 8 of signature, 5 + 15 of version text and 13 fields of 4.
    // The rate lies at offset 36, the bit rate at 52 and aVbr at 60.
    ByteWriter w;
    w.Text("Speex   ").Text("1.2.1").Fill(15).LE32(1).LE32(80).LE32(aRate).LE32(aMode).LE32(4);
    w.LE32(aChannels).LE32(static_cast<uint32_t>(aBitRate)).LE32(160).LE32(aVbr).LE32(1);
    w.LE32(0).LE32(0).LE32(0);
    Bytes bytes = w.Get();
    // A size of 60 cuts the header just before aVbr, while its size field still says 80.
    bytes.resize(aSize);
    return bytes;
}

TEST(OggSpeex, BuiltStreams) {
    struct Case {
        const char* mName;
        Bytes mHeader;
        bool mfRecord;
        uint32_t mBitRate, mSeconds;
        bool mfMode;
    };
    // The checks below read with a default of 0, so 0xFFFFFFFF is a value the parser stored, both
    // for a variable rate and for a header's -1. The duration is 48000 / 16000 = 3 s. A rate of 0
    // gives nothing to divide by, yet the rate key itself is still set.
    const Case cases[] = {
        {"constant rate, 3 s", SpeexHeader(16000, 1, 2, 24600, 0), true, 24600, 3, true},
        {"variable rate", SpeexHeader(16000, 1, 2, 24600, 1), true, 0xFFFFFFFFu, 3, true},
        {"unknown mode", SpeexHeader(16000, 7, 2, 24600, 0), true, 24600, 3, false},
        {"zero rate: no duration", SpeexHeader(0, 0, 1, -1, 0), true, 0xFFFFFFFFu, 0, true},
        {"header cut short", SpeexHeader(16000, 1, 2, 24600, 0, 60), false, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        ogg::Stream stream(7);
        Bytes file = ogg::Cat({stream.Page({c.mHeader}),
                               stream.Page({ogg::CommentList({"TITLE=Built", "ARTIST=Someone"})}),
                               stream.Page({Bytes(40, 0x11)}, 48000, ogg::kLastPage)});
        auto info = Parse(file);
        // A header too short to read leaves the codec name alone.
        ASSERT_TRUE(info);
        EXPECT_EQ(info->Has(kqvInfo_AudioSamplingRate), c.mfRecord);
        if (!c.mfRecord) continue;
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitRate, 0), c.mBitRate);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), c.mSeconds);
        EXPECT_EQ(info->Has(kqvInfo_AudioFormatTag), c.mfMode);
        EXPECT_EQ(info->mTitle, "Built");
        EXPECT_EQ(info->mCreator, "Someone");
    }
    // The comment packet belongs to the Speex stream: another stream's page
    // between them is read for itself.
    ogg::Stream speex(7), other(9);
    Bytes file = ogg::Cat({speex.Page({SpeexHeader(8000, 0, 1, 8000, 0)}),
                           other.Page({ogg::VorbisId(2, 44100)}),
                           speex.Page({ogg::CommentList({"TITLE=Mine"})})});
    auto info = Parse(file);
    ASSERT_TRUE(info);
    // The title arrives only if the parser keeps waiting for stream 7's comments after the page of
    // stream 9.
    EXPECT_EQ(info->mTitle, "Mine");
    // A comment list whose lengths do not fit its page keeps the header's values.
    ogg::Stream broken(3);
    Bytes lying = ogg::CommentList({"TITLE=x"});
    // The list opens with a length; 0xFF in its lowest byte makes that at least 255.
    lying[0] = 0xFF;
    info = Parse(ogg::Cat({broken.Page({SpeexHeader(8000, 0, 1, 8000, 0)}), broken.Page({lying})}));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), 8000u);
    EXPECT_EQ(info->mTitle, "");
}

// The first FLAC mapping: "fLaC" alone, then the native metadata blocks.
TEST(OggOldFlac, BuiltStreams) {
    Bytes marker{'f', 'L', 'a', 'C'};
    // 384000 samples at 96000 Hz make the 4 s expected below.
    Bytes info96 = flac::StreamInfo(96000, 2, 24, 96000 * 4);
    // Here STREAMINFO is flagged as the last block, so the comments page behind it is not read as
    // metadata and the title stays unset.
    Bytes lastInfo = flac::StreamInfo(96000, 2, 24, 96000 * 4, true);
    Bytes comments = flac::Comments({"TITLE=Old Flac", "ALBUM=Old Album"}, true);
    struct Case {
        const char* mName;
        // From outside in: the pages, the packets of one page, the bytes of one packet.
        std::vector<std::vector<Bytes>> mPages;
        const char* mTitle;
    };
    const Case cases[] = {
        {"marker and STREAMINFO in one page",
         {{ogg::Cat({marker, info96})}, {comments}},
         "Old Flac"},
        {"marker and STREAMINFO as two packets of one page",
         {{marker, info96}, {comments}},
         "Old Flac"},
        {"STREAMINFO in the next page", {{marker}, {info96}, {comments}}, "Old Flac"},
        {"a padding block before the comments",
         {{marker}, {info96}, {flac::Block(flac::kPadding, Bytes(20, 0))}, {comments}},
         "Old Flac"},
        {"STREAMINFO the last block", {{marker}, {lastInfo}, {comments}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        ogg::Stream stream(5);
        std::vector<Bytes> pages;
        for (const std::vector<Bytes>& packets : c.mPages) pages.push_back(stream.Page(packets));
        // The closing audio page stands at position 384000, in agreement with STREAMINFO's sample
        // count.
        pages.push_back(stream.Page({Bytes{0xFF, 0xF8, 0x69, 0x08}}, 96000 * 4, ogg::kLastPage));
        auto info = Parse(ogg::Cat(pages));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), "FLAC");
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), 96000u);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioChannelCount, 0), 2u);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitsPerSample, 0), 24u);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), 4u);
        EXPECT_EQ(info->mTitle, c.mTitle);
    }
    // A second page that is no STREAMINFO: the codec stands, nothing more.
    ogg::Stream stream(5);
    // The comments stand where STREAMINFO belongs, so neither a rate nor a duration can be known.
    auto info = Parse(ogg::Cat({stream.Page({marker}), stream.Page({comments})}));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), "FLAC");
    EXPECT_FALSE(info->Has(kqvInfo_AudioSamplingRate));
    EXPECT_FALSE(info->Has(kqvInfo_Duration));
}

}  // namespace

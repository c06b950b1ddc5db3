/*
 * Checks the DSF and DSDIFF parsers and the DSD rate names against files built in memory. Dsf
 * writes a whole DSF file from a DsfLayout, with little-endian fields; Chunk, Prop and Text nest
 * into the big-endian chunks of a DSDIFF file, which the DFFParser test then wraps in a form
 * header. Parse hands the bytes to a parser and returns its record, or null when the file is
 * refused. The two layout tests run tables of cases that compare duration and title, and for
 * DSDIFF the codec name too.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/dsd/DFFParser.h"
#include "audio/dsd/DSFParser.h"
#include "audio/dsd/qvDsdRate.h"
#include "frame/qvInfoKeys.h"
#include "platform/streams/qvMemoryMediaStream.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/Id3Builder.h"
#include "tests/support/IffBuilder.h"
#include "tests/support/ParseHelpers.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Each call constructs its own parser, so nothing kept by one case can reach the next. T must be
// constructible from a null pointer.
template <typename T>
std::unique_ptr<qvMediaInfo> Parse(const Bytes& aBytes, bool afReportSize = true) {
    T parser(nullptr);
    return ParseBytes(parser, aBytes, afReportSize);
}

// The defaults describe a valid file of one second: 2822400 samples per channel at 2822400 per
// second. The two size members change what is written in the size fields, not the number of bytes
// that follow, so mFmtSize = 51 still comes with 52 bytes of fmt chunk.
struct DsfLayout {
    uint64_t mDsdSize = 28;
    uint64_t mFmtSize = 52;
    uint32_t mVersion = 1;
    uint32_t mFormat = 0;
    uint32_t mChannels = 2;
    uint32_t mRate = 2822400;
    uint64_t mSamples = 2822400;
    Bytes mTag;               // after the data, at the offset the header gives
    uint64_t mTagOffset = 0;  // 0: where the tag really is (or none)
};

// The body is built first because the header needs its length. The header takes 28 bytes (4 + 8 +
// 8 + 8), the fmt chunk 52 and the data chunk 12 + 64, so a tag starts at 28 + 52 + 76 = 156.
Bytes Dsf(const DsfLayout& aLayout) {
    ByteWriter body;
    body.Text("fmt ").LE64(aLayout.mFmtSize).LE32(aLayout.mVersion).LE32(aLayout.mFormat);
    body.LE32(2).LE32(aLayout.mChannels).LE32(aLayout.mRate).LE32(1).LE64(aLayout.mSamples);
    body.LE32(4096).LE32(0);
    body.Text("data").LE64(12 + 64).Fill(64, 0x69);
    uint64_t tagAt = 28 + body.Size();
    body.Bytes(aLayout.mTag);
    ByteWriter file;
    // A nonzero mTagOffset replaces the true offset while the tag stays where it is, which lets a
    // case point past the file or into another chunk. Without a tag or an override the field is 0.
    uint64_t pointer = aLayout.mTagOffset ? aLayout.mTagOffset : (aLayout.mTag.empty() ? 0 : tagAt);
    file.Text("DSD ").LE64(aLayout.mDsdSize).LE64(28 + body.Size()).LE64(pointer);
    file.Bytes(body.Get());
    return file.Get();
}

Bytes Be(uint64_t aValue, int aCount) {
    ByteWriter w;
    w.BE(aValue, aCount);
    return w.Get();
}

Bytes Cat(std::vector<Bytes> aParts) {
    Bytes out;
    for (const Bytes& part : aParts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A chunk of a DSDIFF file: id, 64-bit size, payload, pad byte.
Bytes Chunk(const std::string& aId, const Bytes& aPayload, int64_t aSize = -1) {
    ByteWriter w;
    // A negative aSize, the default, writes the payload's real length; other values are written as
    // given. A size of all ones would turn into -1 here and be replaced, which is why the test for
    // it assembles its chunk by hand.
    w.Text(aId).BE64(aSize < 0 ? aPayload.size() : static_cast<uint64_t>(aSize)).Bytes(aPayload);
    // The pad byte keeps the next chunk on an even offset and is not counted in the size: a
    // payload of 5 bytes is written with size 5 and occupies 12 + 5 + 1 = 18 bytes.
    if (aPayload.size() & 1) w.U8(0);
    return w.Get();
}

// The payload begins with the kind "SND ", followed by nested chunks for rate, channels and
// compression. CHNL holds the 16-bit count and a 4-byte identifier per channel, so zero channels
// still give a well-formed chunk.
Bytes Prop(uint32_t aRate, uint16_t aChannels, const std::string& aCompression = "DSD ") {
    ByteWriter snd;
    snd.Text("SND ");
    snd.Bytes(Chunk("FS  ", Be(aRate, 4)));
    snd.Bytes(Chunk("CHNL", Cat({Be(aChannels, 2), Bytes(4 * aChannels, 'C')})));
    snd.Bytes(Chunk("CMPR", Cat({Bytes(aCompression.begin(), aCompression.end()), {0, 0}})));
    return snd.Get();
}

// The text is preceded by its own 32-bit count, apart from the chunk's size. The two can disagree
// in a damaged file, which one case below sets up by hand.
Bytes Text(const std::string& aId, const std::string& aText) {
    return Chunk(aId, Cat({Be(aText.size(), 4), Bytes(aText.begin(), aText.end())}));
}

// The number is the rate divided by 44100 or 48000: 2822400 / 44100 and 3072000 / 48000 are both
// 64. A rate that fits neither family, or zero, leaves the bare prefix without a number.
TEST(DsdRate, Names) {
    EXPECT_EQ(qvDsd_RateName("DSD", 2822400), "DSD64");
    EXPECT_EQ(qvDsd_RateName("DSD", 5644800), "DSD128");
    EXPECT_EQ(qvDsd_RateName("DSD", 11289600), "DSD256");
    EXPECT_EQ(qvDsd_RateName("DSD", 22579200), "DSD512");
    EXPECT_EQ(qvDsd_RateName("DSD", 3072000), "DSD64");  // 48 kHz family
    EXPECT_EQ(qvDsd_RateName("DST", 2822400), "DST64");
    EXPECT_EQ(qvDsd_RateName("DSD", 1234567), "DSD");
    EXPECT_EQ(qvDsd_RateName("DSD", 0), "DSD");
}

// A bad tag offset or a zero rate costs just the title or the duration, while a wrong chunk size,
// version or format refuses the whole file.
TEST(DSFParser, BuiltLayouts) {
    Bytes tag = Id3Builder(3).Text("TIT2", "Tagged").Build();
    struct Case {
        const char* mName;
        DsfLayout mLayout;
        bool mfRecord;
        uint32_t mMs;  // 0: none
        const char* mTitle;
    };
    auto layout = [](auto aChange) {
        DsfLayout l;
        aChange(l);
        return l;
    };
    const Case cases[] = {
        {"one second", DsfLayout(), true, 1000, ""},
        {"tag at the header's offset", layout([&](DsfLayout& l) { l.mTag = tag; }), true, 1000,
         "Tagged"},
        {"tag offset past the file", layout([&](DsfLayout& l) {
             l.mTag = tag;
             l.mTagOffset = 1u << 30;
         }),
         true, 1000, ""},
        {"tag offset at the fmt chunk", layout([&](DsfLayout& l) {
             l.mTag = tag;
             l.mTagOffset = 28;
         }),
         true, 1000, ""},
        {"zero rate", layout([](DsfLayout& l) { l.mRate = 0; }), true, 0, ""},
        {"largest sample count", layout([](DsfLayout& l) {
             // The duration must saturate. Computed in 64 bits, the sample count times 1000 would
             // wrap, and its low 32 bits would be 0xFFFFFC18 instead of the expected 0xFFFFFFFF.
             l.mSamples = ~0ull;
             l.mRate = 1;
         }),
         true, 0xFFFFFFFFu, ""},
        {"DSD chunk of another size", layout([](DsfLayout& l) { l.mDsdSize = 32; }), false, 0, ""},
        {"fmt chunk too short", layout([](DsfLayout& l) { l.mFmtSize = 51; }), false, 0, ""},
        {"format version 2", layout([](DsfLayout& l) { l.mVersion = 2; }), false, 0, ""},
        {"compressed format", layout([](DsfLayout& l) { l.mFormat = 1; }), false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        auto info = Parse<DSFParser>(Dsf(c.mLayout));
        ASSERT_EQ(info != nullptr, c.mfRecord);
        if (!info) continue;
        EXPECT_EQ(info->GetUInt32(kqvInfo_DurationMs, 0), c.mMs);
        EXPECT_EQ(info->mTitle, c.mTitle);
    }
    // Cut inside the fmt chunk: no record.
    Bytes file = Dsf(DsfLayout());
    // The header and the fmt chunk end at 28 + 52 = 80, so 79 bytes lack the last one. At 80 bytes
    // there is a record although the data chunk is absent.
    EXPECT_EQ(Parse<DSFParser>(Bytes(file.begin(), file.begin() + 79)), nullptr);
    EXPECT_NE(Parse<DSFParser>(Bytes(file.begin(), file.begin() + 80)), nullptr);
}

TEST(DFFParser, BuiltLayouts) {
    const Bytes prop = Chunk("PROP", Prop(2822400, 2));
    // Each byte holds eight one-bit samples: 705600 bytes * 8 / 2 channels = 2822400 samples per
    // channel, one second at the rate in prop.
    const Bytes sound = Chunk("DSD ", Bytes(2822400 / 4, 0x69));  // one second of two channels
    struct Case {
        const char* mName;
        Bytes mFile;
        bool mfRecord;
        const char* mCodec;
        uint32_t mMs;  // 0: none
        const char* mTitle;
    };
    // The chunks are appended after the builder has finished, so the form's 64-bit size has to be
    // written again, high byte first, into bytes 4 to 11. It leaves out the 12 bytes of identifier
    // and size.
    auto file = [](std::vector<Bytes> aChunks) {
        IffBuilder b("DSD ", "FRM8");
        Bytes body = Cat(aChunks);
        Bytes out = b.Build();
        out.insert(out.end(), body.begin(), body.end());
        uint64_t size = out.size() - 12;
        for (int i = 0; i < 8; ++i) out[4 + i] = static_cast<uint8_t>(size >> (8 * (7 - i)));
        return out;
    };
    // DST data is compressed, so its duration comes from the frame count and the frame rate: 150 /
    // 75 = 2 seconds, whatever the rate in PROP.
    Bytes frte = Chunk("DST ", Chunk("FRTE", Cat({Be(150, 4), Be(75, 2)})));
    const Case cases[] = {
        {"DSD64, one second", file({prop, sound}), true, "DSD64", 1000, ""},
        {"sound before PROP", file({sound, prop}), true, "DSD64", 1000, ""},
        {"edited master tags",
         file({prop, Chunk("DIIN", Cat({Text("DITI", "Diin"), Text("DIAR", "Artist")})), sound}),
         true, "DSD64", 1000, "Diin"},
        {"text count past its chunk",
         file({prop, Chunk("DIIN", Chunk("DITI", Cat({Be(1000, 4), {'a', 'b'}}))), sound}), true,
         "DSD64", 1000, "ab"},
        {"ID3 chunk wins",
         file({prop, Text("DIIN", ""), Chunk("ID3 ", Id3Builder(4).Text("TIT2", "Id3").Build())}),
         true, "DSD64", 0, "Id3"},
        {"DST frames", file({Chunk("PROP", Prop(5644800, 2, "DST ")), frte}), true, "DST128", 2000,
         ""},
        {"DST without FRTE", file({Chunk("PROP", Prop(5644800, 2, "DST ")), Chunk("DST ", {})}),
         true, "DST128", 0, ""},
        {"sound size past the file: what is there counts",
         file({prop, Chunk("DSD ", Bytes(2822400 / 8, 0x69), 1ull << 40)}), true, "DSD64", 500, ""},
        {"chunk size of all ones", file({Cat({{'C', 'O', 'M', 'T'}, Be(~0ull, 8)}), prop}), false,
         "", 0, ""},
        {"no PROP", file({sound}), false, "", 0, ""},
        {"PROP of another kind", file({Chunk("PROP", {'S', 'N', 'D', 'X'}), sound}), false, "", 0,
         ""},
        {"zero channels", file({Chunk("PROP", Prop(2822400, 0)), sound}), true, "DSD64", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        auto info = Parse<DFFParser>(c.mFile);
        ASSERT_EQ(info != nullptr, c.mfRecord);
        if (!info) continue;
        EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), c.mCodec);
        EXPECT_EQ(info->GetUInt32(kqvInfo_DurationMs, 0), c.mMs);
        EXPECT_EQ(info->mTitle, c.mTitle);
    }
    // The walk ends at the form's size: a PROP after it is not read.
    Bytes form = file({sound, prop});
    // The size now covers the 4-byte form type and the sound chunk, while the PROP bytes remain in
    // the buffer. Without a PROP inside the form there is no record.
    uint64_t size = 4 + sound.size();
    for (int i = 0; i < 8; ++i) form[4 + i] = static_cast<uint8_t>(size >> (8 * (7 - i)));
    EXPECT_EQ(Parse<DFFParser>(form), nullptr);
}

// Both formats contain the text "DSD ": a DSF file starts with it, a DSDIFF file has it as form
// type behind "FRM8" and the size. Each probe must therefore refuse the other's file. Three bytes
// cannot settle a four-byte marker, hence the Maybe.
TEST(DsdParsers, Probes) {
    Bytes dsf = Dsf(DsfLayout());
    EXPECT_EQ(DSFParser::Probe(qvByteCursor(dsf.data(), dsf.size()), 0), kqvProbe_Yes);
    EXPECT_EQ(DSFParser::Probe(qvByteCursor(dsf.data(), 3), 0), kqvProbe_Maybe);
    EXPECT_EQ(DFFParser::Probe(qvByteCursor(dsf.data(), dsf.size()), 0), kqvProbe_No);
    Bytes dff = IffBuilder("DSD ", "FRM8").Build();
    EXPECT_EQ(DFFParser::Probe(qvByteCursor(dff.data(), dff.size()), 0), kqvProbe_Yes);
    EXPECT_EQ(DSFParser::Probe(qvByteCursor(dff.data(), dff.size()), 0), kqvProbe_No);
    Bytes aiff = IffBuilder("AIFF").Build();
    EXPECT_EQ(DFFParser::Probe(qvByteCursor(aiff.data(), aiff.size()), 0), kqvProbe_No);
}

}  // namespace

/*
 * Feeds MP4Parser with ISO media files assembled box by box, and with sample files, and compares
 * the resulting qvMediaInfo with the expected values. The helpers nest: AacEntry makes a sample
 * entry, AudioTrak and AvcTrak wrap one in a track, MovieFile or FragmentedFile adds the file type
 * and movie boxes, and Parse returns the record, or null when the data is refused. The tests cover
 * brands, codecs, rates, tags, protection, fragments, read counts and damaged input. Getter
 * fallbacks are often chosen to differ from the expected value, so that a missing key cannot pass
 * for a stored one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "containers/isobmff/qvIsoFile.h"
#include "containers/mp4/MP4Parser.h"
#include "frame/qvBlockCache.h"
#include "frame/qvInfoKeys.h"
#include "platform/streams/qvMemoryMediaStream.h"
#include "registry/qvParserRegistry.h"
#include "tests/support/BoxBuilder.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ParseHelpers.h"

namespace {

using box::Bytes;

// AudioSpecificConfig bytes (ISO/IEC 14496-3 1.6.2.1).
const Bytes kAscLcStereo44 = {0x12, 0x10};
// The mono configurations differ in sampling rate, so that AacSignalling can test both sides of
// the 24 kHz border.
const Bytes kAscLcMono44 = {0x12, 0x08};
const Bytes kAscLcMono32 = {0x12, 0x88};
const Bytes kAscLcMono24 = {0x13, 0x08};
const Bytes kAscLcMono22 = {0x13, 0x88};
// LC core with backward-compatible SBR signalling, SBR absent (what ffmpeg writes).
const Bytes kAscLcStereoSyncNoSbr = {0x12, 0x10, 0x56, 0xE5, 0x00};
// Explicit SBR: object type 5, 24 kHz core doubled to 48 kHz, LC core.
const Bytes kAscSbrExplicit = {0x2B, 0x11, 0x88, 0x00};
// Explicit PS: object type 29.
const Bytes kAscPsExplicit = {0xEB, 0x09, 0x88, 0x00};

// Channels and rate go into the sample entry, while anAsc carries its own. The two may disagree on
// purpose, to show which one the parser follows. By default the peak and average rates are equal,
// which marks a constant bit rate.
Bytes AacEntry(uint16_t aChannels, uint32_t aRate, const Bytes& anAsc, uint32_t aMax = 128000,
               uint32_t anAvg = 128000) {
    return box::AudioEntry("mp4a", aChannels, aRate, box::Esds(0x40, aMax, anAvg, anAsc));
}

// aDuration counts in the movie time scale, milliseconds in MovieFile. The media side is fixed
// whatever aDuration says: 441000 units at 44100 per second are 10 seconds, holding 431 samples of
// 400 bytes.
Bytes AudioTrak(uint32_t anId, const Bytes& anEntry, uint32_t aDuration = 10000) {
    return box::Trak(anId, "soun", aDuration, 44100, 441000, box::Stsd({anEntry}),
                     box::Stsz(400, 431));
}

// The media duration is the same time in units of 1/90000 s, hence the factor 90: 180000 ms become
// 16200000 units. The product is 32 bits wide, so durations beyond about 47.7 million ms would
// wrap.
Bytes AvcTrak(uint32_t anId, uint16_t aWidth, uint16_t aHeight, uint8_t aProfile, uint8_t aLevel,
              uint32_t aDurationMs, uint32_t aSamples, uint32_t aSampleSize) {
    Bytes entry = box::VisualEntry("avc1", aWidth, aHeight, box::AvcC(aProfile, aLevel));
    return box::Trak(anId, "vide", aDurationMs, 90000, aDurationMs * 90, box::Stsd({entry}),
                     box::Stsz(aSampleSize, aSamples), aWidth, aHeight);
}

// ftyp, moov (movie time scale 1000) and an mdat; aTail goes after the mdat.
Bytes MovieFile(const Bytes& aFtyp, const Bytes& aMoovChildren, uint32_t aDurationMs = 10000,
                const Bytes& aTail = {}) {
    Bytes moov = box::Box("moov", box::Cat({box::Mvhd(1000, aDurationMs), aMoovChildren}));
    // moov comes before mdat here; ReadsOnlyMoovAndTopLevelHeaders covers the other order. The
    // mdat bytes are filler and no expected value depends on them.
    return box::Cat({aFtyp, moov, box::Box("mdat", Bytes(64, 0xAA)), aTail});
}

// The property list is declared before the parser that gets its address, so it is destroyed after
// it. Level 0 is what tests without interest in the specs level run with.
std::unique_ptr<qvMediaInfo> Parse(const Bytes& aFile, uint32_t aSpecsLevel = 0) {
    qvPropertyList properties;
    properties.SetUInt32(kProperty_Parser_SpecsLevel, aSpecsLevel);
    MP4Parser parser(&properties);
    return ParseBytes(parser, aFile);
}

TEST(MP4Parser, SystemProfileFromBrands) {
    struct Case {
        const char* mName;
        Bytes mFtyp;
        uint32_t mSpecsLevel;
        const char* mMime;  // NULL: no record
    };
    // A known major brand decides before the compatible ones: "3g2a" with "isom" is 3GPP. Unknown
    // brands are passed over, so "M4A " is still found in second place. "iso6" needs level 2: the
    // same file gives no record at level 1.
    const Case cases[] = {
        {"qt major", box::Ftyp("qt  "), 0, "audio/mp4"},
        {"M4A as second compatible", box::Ftyp("XXXX", {"abcd", "M4A "}), 0, "audio/mp4"},
        {"3gp4 major", box::Ftyp("3gp4", {"isom"}), 0, "audio/3gpp"},
        {"major before compatible", box::Ftyp("3g2a", {"isom"}), 0, "audio/3gpp"},
        {"iso6 below level 2", box::Ftyp("ccff", {"iso6"}), 1, nullptr},
        {"iso1 at level 0", box::Ftyp("XXXX", {"iso1"}), 0, nullptr},
        {"iso6 at level 2", box::Ftyp("ccff", {"iso6"}), 2, "audio/vnd.dece.mp4"},
        {"unknown brands", box::Ftyp("abcd", {"efgh"}), 3, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        auto info = Parse(MovieFile(c.mFtyp, AudioTrak(1, AacEntry(2, 44100, kAscLcStereo44))),
                          c.mSpecsLevel);
        if (!c.mMime) {
            EXPECT_EQ(info, nullptr);
            // For these rows the missing record is the whole expectation, and the checks below
            // would dereference null.
            continue;
        }
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetCString(kqvInfo_MimeType), c.mMime);
    }
}

// 3GPP Release 6 to 9 brands (TS 26.244 5.4.3: basic, general, extended,
// streaming server, progressive download) give the 3GPP profile; Smooth
// Streaming's fragmented files ("isml", "piff") are MP4.
TEST(MP4Parser, LaterThreeGppAndFragmentedBrands) {
    struct Case {
        const char* mBrand;
        const char* mMime;
    };
    // The last two rows bound the match: "3gp0" and "3ge5" share their prefixes with accepted
    // brands but give no record, so the release digit counts as well.
    const Case cases[] = {
        {"3gp6", "audio/3gpp"}, {"3gp7", "audio/3gpp"}, {"3gp8", "audio/3gpp"},
        {"3gp9", "audio/3gpp"}, {"3gr6", "audio/3gpp"}, {"3gs6", "audio/3gpp"},
        {"3ge6", "audio/3gpp"}, {"3gg6", "audio/3gpp"}, {"isml", "audio/mp4"},
        {"piff", "audio/mp4"},  {"3gp0", nullptr},      {"3ge5", nullptr},
    };
    for (const Case& c : cases) {
        // Each brand is tried as major and then as the second compatible brand behind two unknown
        // ones, and both positions must give the same result.
        for (bool fMajor : {true, false}) {
            SCOPED_TRACE(std::string(c.mBrand) + (fMajor ? " major" : " compatible"));
            Bytes ftyp = fMajor ? box::Ftyp(c.mBrand) : box::Ftyp("abcd", {"efgh", c.mBrand});
            auto info = Parse(MovieFile(ftyp, AudioTrak(1, AacEntry(2, 44100, kAscLcStereo44))));
            if (!c.mMime) {
                EXPECT_EQ(info, nullptr);
                continue;
            }
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(info->GetCString(kqvInfo_MimeType), c.mMime);
        }
    }
}

TEST(MP4Parser, NeedsFileTypeAndMovie) {
    Bytes moov = box::Box("moov", box::Cat({box::Mvhd(1000, 1000),
                                            AudioTrak(1, AacEntry(2, 44100, kAscLcStereo44))}));
    // In turn: a movie without a file type, a file type with media data but no movie, a file type
    // alone, and no data at all. Both boxes are needed for a record.
    EXPECT_EQ(Parse(moov), nullptr);
    EXPECT_EQ(Parse(box::Cat({box::Ftyp("isom"), box::Box("mdat", Bytes(16))})), nullptr);
    EXPECT_EQ(Parse(box::Ftyp("isom")), nullptr);
    EXPECT_EQ(Parse({}), nullptr);
}

TEST(MP4Parser, AudioTracksFillTheirOwnKeys) {
    // Three codecs with different rates and channel counts, so a value stored under another
    // track's key would show.
    Bytes tracks = box::Cat({AudioTrak(1, AacEntry(2, 44100, kAscLcStereo44, 128000, 128000)),
                             AudioTrak(2, box::AudioEntry("samr", 1, 8000)),
                             AudioTrak(3, box::AudioEntry("dtsh", 6, 48000))});
    auto info = Parse(MovieFile(box::Ftyp("mp42"), tracks));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioTrackCount, 0), 3u);
    // Literal key strings pin the spelling of the keys. Tests that go through the kqvInfo
    // constants would still pass if a constant's text changed.
    EXPECT_EQ(info->GetCString("ca"), "AAC_LC");
    EXPECT_EQ(info->GetUInt32("ar", 0), 128000u);
    EXPECT_EQ(info->GetUInt32("sf", 0), 44100u);
    EXPECT_EQ(info->GetCString("c2"), "SAMR");
    EXPECT_EQ(info->GetUInt32("s2", 0), 8000u);
    EXPECT_EQ(info->GetUInt32("h2", 0), 1u);
    EXPECT_EQ(info->GetCString("c3"), "DTSHD");
    // The fallback 99 differs from the expected 1, so the key must really be stored.
    EXPECT_EQ(info->GetUInt32("u3", 99), 1u);
    EXPECT_EQ(info->GetUInt32("h3", 0), 6u);
    EXPECT_EQ(info->GetCString(kqvInfo_MimeType), "audio/mp4");
    // Without a video track the flag is left out, and the MIME type above starts with "audio".
    EXPECT_FALSE(info->Has(kqvInfo_HasVideoTrack));
}

TEST(MP4Parser, MoreAudioTracksThanKeysAreCountedOnly) {
    std::vector<Bytes> tracks;
    for (uint32_t id = 1; id <= 11; ++id)
        tracks.push_back(AudioTrak(id, AacEntry(2, 44100, kAscLcStereo44)));
    auto info = Parse(MovieFile(box::Ftyp("mp42"), box::Cat(tracks)));
    ASSERT_NE(info, nullptr);
    // The count covers all 11 tracks, although the keys carry a single digit and end at 9.
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioTrackCount, 0), 11u);
    EXPECT_EQ(info->GetCString("c9"), "AAC_LC");
}

TEST(MP4Parser, OnlyTheFirstVideoTrackIsDescribed) {
    // The tracks differ in size, profile, level, length and sample size, so a value leaking from
    // the second one would be visible: width 1920, for instance, in place of 640.
    Bytes tracks = box::Cat({AvcTrak(1, 640, 360, 77, 30, 180000, 5400, 1000),
                             AvcTrak(2, 1920, 1080, 100, 40, 60000, 600, 5000)});
    auto info = Parse(MovieFile(box::Ftyp("isom"), tracks, 180000));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetInt(kqvInfo_HasVideoTrack, 0), 1);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Width, 0), 640u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Height, 0), 360u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_VideoProfile, 0), 77u);
    EXPECT_EQ(info->GetUInt32(kqvInfo_VideoLevel, 0), 30u);
    EXPECT_EQ(info->GetCString(kqvInfo_MimeType), "video/mp4");
    EXPECT_EQ(info->GetCString(kqvInfo_ClassName), kqvClassName_VideoItem);
}

TEST(MP4Parser, OtherTracksLeaveTheVideoKeysAlone) {
    // An object descriptor track carries an esds of its own; its rates are
    // not the video's.
    Bytes odsm = box::Trak(
        3, "odsm", 10000, 1000, 10000,
        box::Stsd({box::Box("mp4s", box::Cat({Bytes(8, 0), box::Esds(0x01, 9999, 0, {})}))}),
        box::Stsz(20, 1));
    Bytes video = box::Trak(
        1, "vide", 10000, 90000, 900000,
        box::Stsd({box::VisualEntry("mp4v", 320, 240, box::Esds(0x20, 800000, 500000, {0x00}))}),
        box::Stsz(2500, 250), 320, 240);
    // The object descriptor track comes after the video track, so if its descriptor were taken for
    // video it would overwrite values already set.
    auto info = Parse(MovieFile(box::Ftyp("mp42"), box::Cat({video, odsm})));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetUInt32(kqvInfo_VideoBitRate, 0), 500000u);
    // The odsm descriptor has 9999 in the place of this 800000.
    EXPECT_EQ(info->GetUInt32(kqvInfo_VideoMaxBitRate, 0), 800000u);
    EXPECT_EQ(info->GetCString(kqvInfo_VideoCodec), kVideoCodec_MPEG4_VISUAL);
}

TEST(MP4Parser, RegisteredForItsExtensions) {
    // The upper-case "M4A" shows that the lookup does not depend on the case of the extension.
    for (const char* extension : {"mp4", "M4A", "m4v", "3gp", "3g2", "mov", "uvu"}) {
        SCOPED_TRACE(extension);
        const char* type = qvParserRegistry_TypeForExtension(extension);
        ASSERT_NE(type, nullptr);
        EXPECT_STREQ(type, kqvMediaType_MPG4);
    }
    Bytes file = ReadDataFile("mp4/avc_bl_cif_aac.mp4");
    qvMemoryMediaStream stream(file.data(), file.size());
    qvParseRequest request;
    // The extension gives no hint of the type, so the registry has to recognise the file by its
    // content.
    request.mPath = "clip.bin";
    qvParseResult result = qvParserRegistry_Parse(stream, request);
    // The result hands over a raw pointer; the unique_ptr takes ownership and frees the record.
    std::unique_ptr<qvMediaInfo> info(result.mInfo);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(result.mType, kqvMediaType_MPG4);
}

TEST(MP4Parser, AvcFrameRateDurationAndBitRate) {
    // 5400 samples of 1000 bytes over 3 minutes.
    auto info = Parse(
        MovieFile(box::Ftyp("isom"), AvcTrak(1, 1280, 720, 100, 31, 180000, 5400, 1000), 180000));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), 180u);
    // 5400 samples over 180 seconds are 30 frames per second, stored as an integer for AVC.
    EXPECT_EQ(info->GetInt(kqvInfo_VideoFrameRate, 0), 30);
    // Bytes are divided by whole seconds first and then turned into bits: 5400000 / 180 = 30000
    // bytes per second, or 240000 bits. The order matters when the division leaves a remainder.
    EXPECT_EQ(info->GetUInt64(kqvInfo_VideoBitRate, 0), 5400u * 1000u / 180u * 8u);
    EXPECT_EQ(info->GetCString(kqvInfo_VideoCodec), kVideoCodec_AVC1);
}

TEST(MP4Parser, VideoCodecsBySampleEntry) {
    struct Case {
        const char* mFormat;
        const char* mCodec;
    };
    // "vp08" is the row without a codec name: it still gets a record, with the codec "UNKNOWN" and
    // a log line.
    const Case cases[] = {{"s263", "S263"}, {"h263", "H263"},   {"mp4v", "MPEG-4 VISUAL"},
                          {"hvc1", "HEVC"}, {"hev1", "HEVC"},   {"av01", "AV1"},
                          {"vp09", "VP9"},  {"vp08", "UNKNOWN"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mFormat);
        // Created anew for each row, so a message logged by an earlier row cannot satisfy or spoil
        // the check below.
        LogCapture log;
        Bytes trak = box::Trak(1, "vide", 1000, 90000, 90000,
                               box::Stsd({box::VisualEntry(c.mFormat, 176, 144)}),
                               box::Stsz(100, 25), 176, 144);
        auto info = Parse(MovieFile(box::Ftyp("3gp5"), trak, 1000));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetCString(kqvInfo_VideoCodec), c.mCodec);
        // Outside AVC the frame rate is stored as a float: 25 samples in one second give 25.0.
        EXPECT_EQ(info->GetFloat(kqvInfo_VideoFrameRate, 0), 25.0f);
        // Compares two truth values, so the message must appear for "vp08" and must be missing for
        // the other formats.
        EXPECT_EQ(log.Contains("MP4Parser: Unknown video codec (aCoding=vp08)\n"),
                  std::string(c.mFormat) == "vp08");
    }
}

// Audio codecs named by their sample entry, or for MPEG audio in "mp4a" by
// the descriptor's object type (ISO/IEC 14496-1 Table 5: 0x69 MPEG-2 audio
// part 3, 0x6B MPEG-1 audio).
TEST(MP4Parser, AudioCodecNames) {
    struct Case {
        const char* mName;
        Bytes mEntry;
        const char* mCodec;
    };
    // The two "mp4a" rows share their sample entry type with AAC; the object type in the
    // descriptor alone makes them MP3.
    const Case cases[] = {
        {"alac", box::AudioEntry("alac", 2, 44100), "ALAC"},
        {"lpcm", box::AudioEntry("lpcm", 2, 48000), "PCM"},
        {"twos", box::AudioEntry("twos", 2, 48000), "PCM"},
        {"sowt", box::AudioEntry("sowt", 2, 48000), "PCM"},
        {"in24", box::AudioEntry("in24", 2, 48000, {}, 24), "PCM"},
        {"fl32", box::AudioEntry("fl32", 2, 48000, {}, 32), "PCM"},
        {"ac-3", box::AudioEntry("ac-3", 6, 48000), "AC3"},
        {"ec-3", box::AudioEntry("ec-3", 6, 48000), "AC3+"},
        {"Opus", box::AudioEntry("Opus", 2, 48000), "OPUS"},
        {"fLaC", box::AudioEntry("fLaC", 2, 44100), "FLAC"},
        {"MPEG-1 audio in mp4a",
         box::AudioEntry("mp4a", 2, 44100, box::Esds(0x6B, 128000, 128000, {})), "MP3"},
        {"MPEG-2 audio in mp4a",
         box::AudioEntry("mp4a", 2, 22050, box::Esds(0x69, 64000, 64000, {})), "MP3"},
        {"samr", box::AudioEntry("samr", 1, 8000), "SAMR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        LogCapture log;
        auto info = Parse(MovieFile(box::Ftyp("isom"), AudioTrak(1, c.mEntry)));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), c.mCodec);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSubCodec, 0), 0u);
        // Matches the common start of the parser's "Unknown" messages, so a named codec must not
        // log one of them.
        EXPECT_FALSE(log.Contains("MP4Parser: Unknown"));
        // A name is no profile: none of them is AAC.
        EXPECT_FALSE(info->Has(kqvInfo_DLNA));
    }
}

// FLAC and Opus sample entries: the stream's own configuration box gives
// what the entry's fields cannot (a rate above 65535 Hz, Opus's channels).
TEST(MP4Parser, FlacAndOpusConfigurations) {
    // Builds a dfLa box with one metadata block. aType and aLength can be changed alone, which
    // lets a row announce a wrong block type or length while the data stays the same.
    auto streamInfo = [](uint32_t aRate, uint32_t aChannels, uint32_t aBits, uint8_t aType = 0x80,
                         uint32_t aLength = 34) {
        ByteWriter w;
        // The type byte holds the last-block flag in its top bit and the block type below it: 0x80
        // is a final STREAMINFO, 0x84 a final block of type 4. After the header come the block and
        // frame size limits, 2 + 2 + 3 + 3 = 10 bytes.
        w.U8(aType).BE24(aLength).BE16(4096).BE16(4096).BE24(0).BE24(0);
        // One word packs a 20-bit rate, 3 bits of channels minus one and 5 bits of sample size
        // minus one; its low 4 bits start the sample total. For 96000 Hz, 1 channel and 24 bits
        // that is 96000 << 12 | 0 | 23 << 4. With the 20 filler bytes the block is 10 + 4 + 20 =
        // 34 bytes, the default aLength.
        w.BE32((aRate << 12) | ((aChannels - 1) << 9) | ((aBits - 1) << 4)).Fill(20);
        return box::FullBox("dfLa", 0, 0, w.Get());
    };
    auto dOps = [](uint8_t aVersion, uint8_t aChannels) {
        ByteWriter w;
        // The input rate is set to 44100 on purpose: Opus decodes at 48 kHz, and the rows expect
        // 48000 whatever this field says. More than two channels need a mapping family other than
        // 0.
        w.U8(aVersion).U8(aChannels).BE16(312).BE32(44100).BE16(0).U8(aChannels > 2 ? 1 : 0);
        return box::Box("dOps", w.Get());
    };
    struct Case {
        const char* mName;
        Bytes mEntry;
        uint32_t mRate, mChannels, mBits;
    };
    // A configuration box is taken whole or not at all. With a zero rate in STREAMINFO the entry's
    // 44100 Hz stays, and so do its 2 channels and 16 bits, although the block says 1 and 24. A
    // wrong block type, a short block or an unknown dOps version also leaves the entry's values.
    const Case cases[] = {
        {"FLAC at 96 kHz, the entry's rate 0",
         box::AudioEntry("fLaC", 2, 0, streamInfo(96000, 1, 24), 16), 96000, 1, 24},
        {"FLAC at 192 kHz", box::AudioEntry("fLaC", 2, 0, streamInfo(192000, 6, 32)), 192000, 6,
         32},
        {"FLAC, first block not STREAMINFO",
         box::AudioEntry("fLaC", 2, 0, streamInfo(96000, 1, 24, 0x84)), 0, 2, 16},
        {"FLAC, STREAMINFO cut short",
         box::AudioEntry("fLaC", 2, 0, streamInfo(96000, 1, 24, 0x80, 20)), 0, 2, 16},
        {"FLAC, zero rate keeps the entry's",
         box::AudioEntry("fLaC", 2, 44100, streamInfo(0, 1, 24)), 44100, 2, 16},
        {"Opus, six channels", box::AudioEntry("Opus", 2, 48000, dOps(0, 6)), 48000, 6, 16},
        {"Opus, entry rate 0", box::AudioEntry("Opus", 2, 0, dOps(0, 2)), 48000, 2, 16},
        {"Opus, unknown version", box::AudioEntry("Opus", 2, 48000, dOps(1, 6)), 48000, 2, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        auto info = Parse(MovieFile(box::Ftyp("isom"), AudioTrak(1, c.mEntry)));
        ASSERT_NE(info, nullptr);
        // Some rows expect a rate of 0. The fallback 7 makes sure that this 0 was stored and is
        // not just a missing key.
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 7), c.mRate);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioChannelCount, 0), c.mChannels);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitsPerSample, 0), c.mBits);
    }
    // Real files (ffmpeg, GStreamer), the values ffprobe gives.
    const struct {
        const char* mPath;
        const char* mCodec;
        uint32_t mRate, mChannels, mBits;
    } files[] = {
        {"mp4/ff_flac_96k24.mp4", "FLAC", 96000, 1, 24},
        {"mp4/ff_opus_6ch.mp4", "OPUS", 48000, 6, 16},
        {"mp4/gst_opus.mp4", "OPUS", 48000, 2, 16},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.mPath);
        auto info = Parse(ReadDataFile(f.mPath));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), f.mCodec);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), f.mRate);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioChannelCount, 0), f.mChannels);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioBitsPerSample, 0), f.mBits);
    }
}

TEST(MP4Parser, AacSignalling) {
    struct Case {
        const char* mName;
        const char* mBrand;
        uint16_t mChannels;
        Bytes mAsc;
        uint32_t mMax, mAvg;
        const char* mCodec;
        // Signed, because -1 marks a variable rate.
        int mBitRate;
        uint32_t mChannelCount;
    };
    // Equal peak and average rates give that rate, different ones give -1: 96000 with 80000 is
    // variable, 96000 twice is 96000. Parametric stereo turns a mono core into two output
    // channels, so the HE_AAC_V2 rows expect 2 although the entry and the core say 1.
    const Case cases[] = {
        {"LC stereo", "mp42", 2, kAscLcStereo44, 128000, 128000, "AAC_LC", 128000, 2},
        {"SBR explicit", "mp42", 2, kAscSbrExplicit, 64000, 64000, "HE_AAC", 64000, 2},
        {"PS explicit", "mp42", 1, kAscPsExplicit, 32000, 32000, "HE_AAC_V2", 32000, 2},
        {"sync extension without SBR, rates differ", "mp42", 2, kAscLcStereoSyncNoSbr, 96000, 80000,
         "AAC_LC", -1, 2},
        {"sync extension without SBR, rates equal", "mp42", 2, kAscLcStereoSyncNoSbr, 96000, 96000,
         "AAC_LC", 96000, 2},
        // Mono at 24 kHz or below may be the core of implicit HE-AAC v2; above
        // that it is plain mono.
        {"mono 44.1 kHz outside 3GPP", "mp42", 1, kAscLcMono44, 64000, 64000, "AAC_LC", 64000, 1},
        {"mono 32 kHz outside 3GPP", "mp42", 1, kAscLcMono32, 64000, 64000, "AAC_LC", 64000, 1},
        {"mono 24 kHz outside 3GPP", "mp42", 1, kAscLcMono24, 64000, 64000, "HE_AAC_V2", 64000, 2},
        {"mono 22.05 kHz outside 3GPP", "mp42", 1, kAscLcMono22, 64000, 64000, "HE_AAC_V2", 64000,
         2},
        {"mono in 3GPP", "3gp4", 1, kAscLcMono44, 64000, 64000, "AAC_LC", 64000, 1},
        // ISO muxers write 2 channels in the entry for any stream.
        {"mono configuration, 2-channel entry", "mp42", 2, kAscLcMono44, 64000, 64000, "AAC_LC",
         64000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // The sample entry says 44100 Hz in each row, even where the configuration says 24 or
        // 22.05 kHz. The choice of HE_AAC_V2 for those rows therefore rests on the configuration's
        // rate.
        auto info =
            Parse(MovieFile(box::Ftyp(c.mBrand),
                            AudioTrak(1, AacEntry(c.mChannels, 44100, c.mAsc, c.mMax, c.mAvg))));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), c.mCodec);
        EXPECT_EQ(info->GetInt(kqvInfo_AudioBitRate, 0), c.mBitRate);
        // The peak rate is reported unchanged even when the bit rate itself is marked variable.
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioMaxBitRate, 0), c.mMax);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioChannelCount, 0), c.mChannelCount);
    }
}

TEST(MP4Parser, AudioObjectTypeWithoutACodecName) {
    // TwinVQ (object type 7), 44.1 kHz stereo.
    LogCapture log;
    auto info = Parse(MovieFile(box::Ftyp("mp42"), AudioTrak(1, AacEntry(2, 44100, {0x3A, 0x10}))));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), "UNKNOWN");
    // The descriptor was readable, so the message about the object type is logged and not the
    // general one about the sample entry, which DamagedTablesGiveAPartialRecord provokes.
    EXPECT_TRUE(log.Contains("MP4Parser: Unknown mp4 audio codec (Mpeg4AudioObjectType="));
    EXPECT_FALSE(log.Contains("MP4Parser: Unknown audio codec"));
}

TEST(MP4Parser, BitRateFromSampleSizesWhenTheDescriptorHasNone) {
    // 10 s of 431 samples: 400 bytes each in a table, avg 0 in the descriptor.
    std::vector<uint32_t> sizes(431, 400);
    // A common sample size of 0 tells the parser to use the table, and the zero rates in the
    // descriptor leave it nothing else to report.
    Bytes trak =
        box::Trak(1, "soun", 10000, 44100, 441000,
                  box::Stsd({AacEntry(2, 44100, kAscLcStereo44, 0, 0)}), box::Stsz(0, 431, sizes));
    auto info = Parse(MovieFile(box::Ftyp("M4A "), trak));
    ASSERT_NE(info, nullptr);
    // 431 * 400 = 172400 bytes over 10 seconds are 17240 bytes, or 137920 bits, per second.
    EXPECT_EQ(info->GetUInt64(kqvInfo_AudioBitRate, 0), 431u * 400u / 10u * 8u);
}

TEST(MP4Parser, CompactSampleSizes) {
    struct Case {
        const char* mName;
        uint8_t mFieldSize;
        uint32_t mCount;
        Bytes mTable;
        uint64_t mTotal;
    };
    // Four-bit sizes are packed high half first: 0xF1 0x20 holds 15, 1 and 2, and the last half
    // byte is padding for the odd count. In the 16-bit row 0x1000 + 0x0010 = 0x1010. Three 16-bit
    // sizes would need 6 bytes; with 4 present the total is 0, not the sum of what is there.
    const Case cases[] = {
        {"4-bit, odd count", 4, 3, {0xF1, 0x20}, 15 + 1 + 2},
        {"8-bit", 8, 2, {200, 100}, 300},
        {"16-bit", 16, 2, {0x10, 0x00, 0x00, 0x10}, 0x1010},
        {"table shorter than the count", 16, 3, {0x10, 0x00, 0x00, 0x10}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        ByteWriter w;
        // The field size takes the last byte of a 32-bit word whose first three bytes are
        // reserved, and the sample count follows.
        w.BE24(0).U8(c.mFieldSize).BE32(c.mCount).Bytes(c.mTable);
        Bytes trak = box::Trak(1, "soun", 1000, 44100, 44100,
                               box::Stsd({AacEntry(2, 44100, kAscLcStereo44, 0, 0)}),
                               box::FullBox("stz2", 0, 0, w.Get()));
        auto info = Parse(MovieFile(box::Ftyp("M4A "), trak, 1000));
        ASSERT_NE(info, nullptr);
        // The track lasts one second, so the bit rate is simply the byte total times 8: 18 bytes
        // give 144. The fallback 1 tells a stored 0 from a missing key.
        EXPECT_EQ(info->GetUInt64(kqvInfo_AudioBitRate, 1), c.mTotal * 8);
    }
}

TEST(MP4Parser, ProtectedEntriesReportSchemeAndOriginalCodec) {
    // The entry is named "encv", so the real codec can be learnt only from the protection box,
    // which names "avc1". The AVC configuration beside it stays readable and still gives the
    // profile.
    Bytes video = box::VisualEntry("encv", 1280, 720,
                                   box::Cat({box::AvcC(100, 40), box::Sinf("avc1", "cenc")}));
    Bytes audio = box::AudioEntry(
        "enca", 2, 48000,
        box::Cat({box::Esds(0x40, 128000, 128000, kAscLcStereo44), box::Sinf("mp4a", "cbcs")}));
    // Video comes first and audio second, with different schemes, so the expected "cbcs" shows
    // which entry prevails.
    Bytes tracks = box::Cat(
        {box::Trak(1, "vide", 10000, 90000, 900000, box::Stsd({video}), box::Stsz(1000, 250), 1280,
                   720),
         box::Trak(2, "soun", 10000, 48000, 480000, box::Stsd({audio}), box::Stsz(400, 469))});
    auto info = Parse(MovieFile(box::Ftyp("isom"), tracks));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetCString(kqvInfo_Protection), "cbcs");  // the last protected entry wins
    EXPECT_EQ(info->GetCString(kqvInfo_VideoCodec), kVideoCodec_AVC1);
    EXPECT_EQ(info->GetUInt32(kqvInfo_VideoProfile, 0), 100u);
    EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), "AAC_LC");

    // The same video track alone reports "cenc": its scheme is read too, and was replaced by the
    // audio track's above.
    auto videoOnly = Parse(
        MovieFile(box::Ftyp("isom"), box::Trak(1, "vide", 10000, 90000, 900000, box::Stsd({video}),
                                               box::Stsz(1000, 250), 1280, 720)));
    ASSERT_NE(videoOnly, nullptr);
    EXPECT_EQ(videoOnly->GetCString(kqvInfo_Protection), "cenc");
}

// A fragmented movie: mvex with the given children, one video track of
// media time scale 90000 and media duration 0, and the given moof boxes.
Bytes FragmentedFile(uint32_t aMovieScale, const Bytes& aMvexChildren,
                     const std::vector<Bytes>& aMoofs) {
    // Duration 0 and an empty sample table, so length and rates have to come from mehd or from the
    // fragments.
    Bytes trak = box::Trak(1, "vide", 0, 90000, 0,
                           box::Stsd({box::VisualEntry("avc1", 320, 240, box::AvcC(66, 30))}),
                           box::Stsz(0, 0), 320, 240);
    Bytes moov = box::Box(
        "moov", box::Cat({box::Mvhd(aMovieScale, 0), trak, box::Box("mvex", aMvexChildren)}));
    std::vector<Bytes> parts = {box::Ftyp("iso5", {"isom"}), moov};
    for (const Bytes& moof : aMoofs) {
        parts.push_back(moof);
        // Each fragment is followed by its media data, so the parser has to step over an mdat to
        // reach the next moof.
        parts.push_back(box::Box("mdat", Bytes(32, 0xAA)));
    }
    return box::Cat(parts);
}

// Wraps the boxes in one track fragment, so a moof made here describes a single track.
Bytes Moof(const std::vector<Bytes>& aTrafChildren) {
    return box::Box("moof", box::Box("traf", box::Cat(aTrafChildren)));
}

TEST(MP4Parser, FragmentedDuration) {
    // 10 fragments * 30 samples * 3000 units = 900000 units, which at 90000 per second are 10
    // seconds.
    std::vector<Bytes> tenDefaults(10, Moof({box::Tfhd(1, 3000), box::Trun(30)}));
    // 2 * 3 * 90000 units are 6 seconds. The tfhd default of 3000 would give 18000 units, less
    // than one second, so the result shows which source was used.
    std::vector<Bytes> perSample(2,
                                 Moof({box::Tfhd(1, 3000), box::Trun(3, {90000, 90000, 90000})}));
    // A default of 0 in the tfhd leaves the trex value to apply: 5 * 45 * 2000 = 450000 units, or
    // 5 seconds.
    std::vector<Bytes> trexOnly(5, Moof({box::Tfhd(1, 0), box::Trun(45)}));
    // Both runs must count: 5 * (30 + 30) * 3000 units are 10 seconds, and one run of each
    // fragment alone would give 5.
    std::vector<Bytes> twoRuns(5, Moof({box::Tfhd(1, 3000), box::Trun(30), box::Trun(30)}));
    std::vector<Bytes> otherTrack(10, Moof({box::Tfhd(2, 3000), box::Trun(30)}));
    std::vector<Bytes> noRun(10, Moof({box::Tfhd(1, 3000)}));
    struct Case {
        const char* mName;
        uint32_t mMovieScale;
        Bytes mMvex;
        std::vector<Bytes> mMoofs;
        uint32_t mDuration;
    };
    // mehd counts in the movie time scale: 6000 / 600 = 10 seconds. A value of 0 says nothing and
    // the fragments are added up. A movie time scale of 0 cannot divide anything, so mehd is
    // passed over there too.
    const Case cases[] = {
        {"mehd of ten time scales", 600, box::Mehd(6000), {}, 10},
        {"mehd 0 falls back to the fragments", 600, box::Mehd(0), tenDefaults, 10},
        {"movie time scale 0 ignores mehd", 0, box::Mehd(6000), tenDefaults, 10},
        {"tfhd default sample durations", 1000, box::Trex(1, 0), tenDefaults, 10},
        {"per-sample durations win over the default", 1000, {}, perSample, 6},
        {"trex default without a tfhd default", 1000, box::Trex(1, 2000), trexOnly, 5},
        {"every run of a fragment", 1000, {}, twoRuns, 10},
        {"fragments of another track", 1000, {}, otherTrack, 0},
        {"fragment without a run", 1000, {}, noRun, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        auto info = Parse(FragmentedFile(c.mMovieScale, c.mMvex, c.mMoofs));
        ASSERT_NE(info, nullptr);
        // Two rows expect 0, and the fallback 99 requires that the duration is stored even then.
        EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 99), c.mDuration);
    }
}

// A run of aCount samples, each of aDuration units and aSize bytes.
Bytes TrunWithSizes(uint32_t aCount, uint32_t aDuration, uint32_t aSize) {
    ByteWriter w;
    w.BE32(aCount).BE32(0);
    for (uint32_t i = 0; i < aCount; ++i) w.BE32(aDuration).BE32(aSize);
    // The flags must match the fields written: 0x001 announces the data offset after the count,
    // 0x100 a duration and 0x200 a size for each sample. A missing flag would shift the reading of
    // what follows.
    return box::FullBox("trun", 0, 0x000301, w.Get());
}

// A fragment header with default duration and size.
Bytes TfhdWithSize(uint32_t aTrackId, uint32_t aDuration, uint32_t aSize) {
    ByteWriter w;
    w.BE32(aTrackId).BE32(aDuration).BE32(aSize);
    // The flags 0x08 and 0x10 announce the default duration and default size, in this order after
    // the track ID. 0x020000 adds no field.
    return box::FullBox("tfhd", 0, 0x020018, w.Get());
}

// trex has no optional fields, so the sample description index 1 and the closing sample flags 0
// must be written as well to keep duration and size in their places.
Bytes TrexWithSize(uint32_t aTrackId, uint32_t aDuration, uint32_t aSize) {
    ByteWriter w;
    w.BE32(aTrackId).BE32(1).BE32(aDuration).BE32(aSize).BE32(0);
    return box::FullBox("trex", 0, 0, w.Get());
}

// A video track whose moov lists no samples takes its frame rate and bit
// rate from the fragments: here three fragments of 25 frames at 25 frames
// per second (3600 units of 1/90000 s), 3 seconds in all.
TEST(MP4Parser, FragmentedFrameRateAndBitRate) {
    // The three sets describe the same 75 frames and differ in where duration and size are stored:
    // in the run, in the fragment header or in trex.
    std::vector<Bytes> perSample(3, Moof({box::Tfhd(1, 0), TrunWithSizes(25, 3600, 1000)}));
    std::vector<Bytes> tfhdSizes(3, Moof({TfhdWithSize(1, 3600, 500), box::Trun(25)}));
    std::vector<Bytes> trexSizes(3, Moof({box::Tfhd(1, 0), box::Trun(25)}));
    struct Case {
        const char* mName;
        Bytes mMvex;
        std::vector<Bytes> mMoofs;
        uint32_t mDuration;
        qvuint64 mBitRate;  // bytes / whole seconds * 8
    };
    // 75 frames of 1000 bytes in 3 seconds give 75000 / 3 * 8 = 200000. In the last row mehd says
    // 5 seconds, but the rates still use the 3 seconds the fragments cover; over 5 seconds the
    // frame rate would fall to 15.
    const Case cases[] = {
        {"per-sample durations and sizes", {}, perSample, 3, 75000 / 3 * 8},
        {"tfhd default size", {}, tfhdSizes, 3, 37500 / 3 * 8},
        {"trex defaults", TrexWithSize(1, 3600, 800), trexSizes, 3, 60000 / 3 * 8},
        {"mehd gives the duration, fragments the rates", box::Mehd(5000), perSample, 5,
         75000 / 3 * 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        auto info = Parse(FragmentedFile(1000, c.mMvex, c.mMoofs));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 99), c.mDuration);
        EXPECT_EQ(info->GetInt(kqvInfo_VideoFrameRate, 0), 25);
        EXPECT_EQ(info->GetUInt64(kqvInfo_VideoBitRate, 0), c.mBitRate);
    }
    // Without a run for the track there is nothing to count.
    auto none = Parse(FragmentedFile(1000, {}, {Moof({box::Tfhd(2, 3600), box::Trun(25)})}));
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->Has(kqvInfo_VideoFrameRate));
    // The two rates differ when nothing was counted: the frame rate key is left out, but the bit
    // rate is stored as 0, which the fallback 99 proves.
    EXPECT_EQ(none->GetUInt64(kqvInfo_VideoBitRate, 99), 0u);
}

TEST(MP4Parser, MetadataItems) {
    // Some names are split into two literals because a hex escape takes in every hex digit after
    // it: in "\xA9" followed directly by "ART", "alb" or "day" the first letter would join the
    // escape. "nam" and "gen" do not start with a hex digit and can stay in one piece.
    Bytes items = box::Cat({
        box::Item("\xA9nam", 1, box::TextValue("Title")),
        box::Item("\xA9"
                  "ART",
                  1, box::TextValue("Artist")),
        box::Item("\xA9"
                  "alb",
                  1, box::TextValue("Album")),
        box::Item("\xA9"
                  "day",
                  1, box::TextValue("2011-04-05")),
        box::Item("\xA9gen", 1, box::TextValue("Rock")),
        box::Item("gnre", 0, {0x00, 0x11}),
        box::Item("trkn", 0, {0x00, 0x00, 0x00, 0x07, 0x00, 0x0C, 0x00, 0x00}),
        box::Item("disk", 21, {0x00, 0x03}),
        box::Item("covr", 14, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}),
    });
    Bytes file =
        MovieFile(box::Ftyp("M4A "),
                  box::Cat({AudioTrak(1, AacEntry(2, 44100, kAscLcStereo44)), box::Udta(items)}));
    auto info = Parse(file);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->mTitle, "Title");
    EXPECT_EQ(info->mCreator, "Artist");
    EXPECT_EQ(info->mAlbum, "Album");
    EXPECT_EQ(info->mGenre, "Rock");  // the numeric gnre after it sets nothing
    // The date text is kept as written, with ";;;" appended.
    EXPECT_EQ(info->GetCString(kqvInfo_MediaReleasedDateTime), "2011-04-05;;;");
    // The binary form holds a number and a total; 7 is the number, and the 12 after it is not part
    // of the result.
    EXPECT_EQ(info->GetTrackNumber(), 7u);
    EXPECT_EQ(info->GetDiscNumber(), 3u);
    EXPECT_EQ(info->mPictureMimeType, "image/png");
    ASSERT_EQ(info->mPictureSize, 8u);
    // Checked before the comparison below, which forms iterators from the offset and would run
    // past the buffer if it were wrong.
    ASSERT_LE(info->mPictureOffset + info->mPictureSize, file.size());
    // The record gives the picture as an offset and a size in the file, so the test cuts that
    // range out of the input and compares it with the bytes stored in "covr".
    EXPECT_EQ(Bytes(file.begin() + info->mPictureOffset, file.begin() + info->mPictureOffset + 8),
              Bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}));
}

TEST(MP4Parser, DiscTrackNumberForms) {
    struct Case {
        const char* mName;
        uint32_t mDataType;
        Bytes mValue;
        uint16_t mNumber;
    };
    // The binary form takes the 16-bit number after two leading bytes: 0x01 0x02 gives 258. With
    // three bytes that number is incomplete and 0 remains. An integer is cut to 16 bits, so
    // 0x00010004 becomes 4. A text value is not converted, so "7" leaves 0.
    const Case cases[] = {
        {"binary pair", 0, {0x00, 0x00, 0x01, 0x02, 0x00, 0x09}, 0x0102},
        {"binary too short", 0, {0x00, 0x00, 0x05}, 0},
        {"8-bit integer", 21, {0x09}, 9},
        {"32-bit integer keeps its low 16 bits", 21, {0x00, 0x01, 0x00, 0x04}, 4},
        {"text", 1, box::TextValue("7"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        Bytes udta = box::Udta(box::Item("trkn", c.mDataType, c.mValue));
        auto info = Parse(MovieFile(
            box::Ftyp("M4A "), box::Cat({AudioTrak(1, AacEntry(2, 44100, kAscLcStereo44)), udta})));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetTrackNumber(), c.mNumber);
    }
}

TEST(MP4Parser, ThreeGppAssetsAndNonTextValues) {
    // A 3GPP asset box starts with a version, flags and a 16-bit field before its text, and the
    // text ends with a zero byte. The parser has to skip the first six bytes and drop the last.
    ByteWriter titl, gnre;
    titl.U8(0).BE24(0).BE16(0x15C7).Text("Clip").U8(0);
    gnre.U8(0).BE24(0).BE16(0x15C7).Text("Pop").U8(0);
    // These boxes lie directly in udta, not in an item list. "gnre" is text here and sets the
    // genre, unlike the numeric item of the same name in MetadataItems.
    Bytes udta =
        box::Box("udta", box::Cat({box::Box("titl", titl.Get()), box::Box("gnre", gnre.Get())}));
    auto info =
        Parse(MovieFile(box::Ftyp("3gp6", {"3gp5"}),
                        box::Cat({AudioTrak(1, AacEntry(2, 44100, kAscLcStereo44)), udta})));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->mTitle, "Clip");
    EXPECT_EQ(info->mGenre, "Pop");
}

// Makes an ainf box with the profile, a fixed ID and a terminating zero. The profile has no
// terminator of its own, so the parser must know its length; the callers pass four characters.
Bytes Ainf(const std::string& aProfile) {
    ByteWriter w;
    w.Text(aProfile).Text("APID").U8(0);
    return box::FullBox("ainf", 0, 0, w.Get());
}

TEST(MP4Parser, DeceMimeSuffix) {
    Bytes video = AvcTrak(1, 1920, 1080, 100, 40, 10000, 250, 1000);
    Bytes audio = AudioTrak(2, AacEntry(2, 48000, kAscLcStereo44));
    Bytes pssh = box::FullBox("pssh", 0, 0, Bytes(20, 0));
    struct Case {
        const char* mName;
        Bytes mExtra;
        const char* mMime;
    };
    // The suffix is the profile from ainf followed by 1 if a pssh box exists and 0 if not,
    // whichever comes first. Without ainf there is no suffix, even when pssh is there.
    const Case cases[] = {
        {"ainf and pssh", box::Cat({Ainf("hdv1"), pssh}), "video/vnd.dece.mp4 hdv1 1"},
        {"pssh before ainf", box::Cat({pssh, Ainf("sdv1")}), "video/vnd.dece.mp4 sdv1 1"},
        {"ainf alone", Ainf("hdv1"), "video/vnd.dece.mp4 hdv1 0"},
        {"no ainf", pssh, "video/vnd.dece.mp4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // Brand "iso6" and specs level 2 are both needed to reach the DECE type, as
        // SystemProfileFromBrands shows.
        auto info =
            Parse(MovieFile(box::Ftyp("ccff", {"iso6"}), box::Cat({video, audio, c.mExtra})), 2);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetCString(kqvInfo_MimeType), c.mMime);
    }
}

TEST(MP4Parser, ReadsOnlyMoovAndTopLevelHeaders) {
    Bytes ftyp = box::Ftyp("isom", {"mp41"});
    Bytes moov = box::Box("moov", box::Cat({box::Mvhd(1000, 10000),
                                            AudioTrak(1, AacEntry(2, 44100, kAscLcStereo44))}));
    // Long enough to keep a moov placed after it out of the first block, so that the second row
    // needs a second read.
    Bytes mdat = box::Box("mdat", Bytes(100000, 0xAA));
    Bytes free = box::Box("free", Bytes(8, 0));
    struct Case {
        const char* mName;
        Bytes mFile;
        uint64_t mReads;
    };
    // The first block holds every header before mdat; a block read at the
    // header after mdat holds moov.
    const Case cases[] = {
        {"moov at the start", box::Cat({ftyp, moov, free, mdat}), 1},
        {"moov at the end", box::Cat({ftyp, free, mdat, moov}), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // The stream is set up here and not through Parse, because its read counters are examined
        // afterwards.
        qvMemoryMediaStream stream(c.mFile.data(), c.mFile.size());
        MP4Parser parser(nullptr);
        std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
        ASSERT_NE(info, nullptr);
        // Reading through mdat in place of jumping over it by its size would raise this count.
        EXPECT_EQ(stream.GetReadCount(), c.mReads);
        // Bounds the volume as well as the number of reads, so one oversized read would fail too.
        EXPECT_LE(stream.GetBytesRead(), c.mReads * qvBlockCache::kDefaultBlockSize);
    }
}

TEST(MP4Parser, LyingBoxSizes) {
    Bytes ftyp = box::Ftyp("isom");
    Bytes children =
        box::Cat({box::Mvhd(1000, 5000), AudioTrak(1, AacEntry(2, 44100, kAscLcStereo44))});
    Bytes moov = box::Box("moov", children);
    Bytes moovToEnd = moov;
    // Clears the 32-bit size field; a size of 0 means that the box reaches to the end of the file.
    moovToEnd[0] = moovToEnd[1] = moovToEnd[2] = moovToEnd[3] = 0;
    Bytes moovBeyond = moov;
    // Sets the third size byte, which makes the size at least 0x7F00 = 32512 bytes, more than this
    // small file holds.
    moovBeyond[2] = 0x7F;
    Bytes mdatBeyond = box::Box("mdat", Bytes(16));
    // Sets the top size byte: 24 bytes become 0x7F000018, about 2 GB.
    mdatBeyond[0] = 0x7F;
    Bytes shortSize = box::Box("free", {});
    // A size of 4 is less than the 8 bytes of the header itself. Stepping by it would land inside
    // the same box, so the walk ends there and the moov behind it is not found.
    shortSize[3] = 4;
    struct Case {
        const char* mName;
        Bytes mFile;
        bool mfRecord;
    };
    const Case cases[] = {
        {"64-bit moov size", box::Cat({ftyp, box::LargeBox("moov", children)}), true},
        {"size 0 runs to the end", box::Cat({ftyp, moovToEnd}), true},
        {"moov beyond the file", box::Cat({ftyp, moovBeyond}), false},
        {"mdat beyond the file hides a later moov", box::Cat({ftyp, mdatBeyond, moov}), false},
        {"size below the header", box::Cat({ftyp, shortSize, moov}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        auto info = Parse(c.mFile);
        EXPECT_EQ(info != nullptr, c.mfRecord);
        // Rows without a record have nothing more to check. In the others 5000 units at 1000 per
        // second are 5 seconds.
        if (info) {
            EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 0), 5u);
        }
    }
}

TEST(MP4Parser, DamagedTablesGiveAPartialRecord) {
    // A sample count of 2^32 - 1 with a table that is not there: no sample sizes.
    Bytes hugeTable = box::Trak(1, "vide", 10000, 90000, 900000,
                                box::Stsd({box::VisualEntry("avc1", 320, 240, box::AvcC(66, 30))}),
                                box::Stsz(0, 0xFFFFFFFFu), 320, 240);
    auto table = Parse(MovieFile(box::Ftyp("isom"), hugeTable));
    ASSERT_NE(table, nullptr);
    // The width comes from the sample description, so the missing size table does not cost the
    // rest of the record.
    EXPECT_EQ(table->GetUInt32(kqvInfo_Width, 0), 320u);
    // The fallbacks -1 and 1 differ from the expected 0, so both rates must be stored as 0 and not
    // left out.
    EXPECT_EQ(table->GetInt(kqvInfo_VideoFrameRate, -1), 0);
    EXPECT_EQ(table->GetUInt64(kqvInfo_VideoBitRate, 1), 0u);
    // The same count with one size for all samples needs no table; the
    // rates are computed without overflow.
    Bytes hugeConstant =
        box::Trak(1, "vide", 10000, 90000, 900000,
                  box::Stsd({box::VisualEntry("avc1", 320, 240, box::AvcC(66, 30))}),
                  box::Stsz(1000, 0xFFFFFFFFu), 320, 240);
    auto constant = Parse(MovieFile(box::Ftyp("isom"), hugeConstant));
    ASSERT_NE(constant, nullptr);
    // 4294967295 samples over 10 seconds are 429496729.5 frames per second, rounded to the nearest
    // whole number.
    EXPECT_EQ(constant->GetInt(kqvInfo_VideoFrameRate, -1), 429496730);
    // The byte total is 4294967295 * 1000, far beyond 32 bits, so the sum has to be kept in 64
    // bits.
    EXPECT_EQ(constant->GetUInt64(kqvInfo_VideoBitRate, 0), 4294967295000ull / 10u * 8u);

    // An ES descriptor whose length runs past the esds box.
    Bytes esds = box::Esds(0x40, 128000, 128000, kAscLcStereo44);
    // Index 13 is the descriptor's length byte: 8 bytes of box header, 4 of version and flags,
    // then the tag at 12. The value 0x7F claims 127 bytes.
    esds[13] = 0x7F;
    LogCapture log;
    auto info =
        Parse(MovieFile(box::Ftyp("M4A "), AudioTrak(1, box::AudioEntry("mp4a", 2, 44100, esds))));
    ASSERT_NE(info, nullptr);
    // With the descriptor refused, the codec and bit rate are unknown, but the sampling rate is
    // still there because it is read from the sample entry.
    EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), "UNKNOWN");
    EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), 44100u);
    EXPECT_FALSE(info->Has(kqvInfo_AudioBitRate));
    EXPECT_TRUE(log.Contains("MP4Parser: Unknown audio codec (aCoding=mp4a)\n"));
}

TEST(MP4Parser, UnknownStreamSize) {
    Bytes file = MovieFile(box::Ftyp("isom"), AudioTrak(1, AacEntry(2, 44100, kAscLcStereo44)));
    MP4Parser parser(nullptr);
    // The last argument hides the stream's size from the parser, so box sizes cannot be checked
    // against the end of the file.
    auto info = ParseBytes(parser, file, false);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), "AAC_LC");
    // A moov claiming 30 MB on a stream of unknown size is not allocated.
    Bytes lying = box::Cat({box::Ftyp("isom"), box::Box("moov", Bytes(64 * 1024 + 8, 0))});
    // The file type box takes 20 bytes, so this is the second byte of moov's size. It changes from
    // 0x01 to 0xC8, which turns 65552 into 13107216 while only 64 KB of data follow.
    lying[20 + 1] = 0xC8;  // moov size 0x00C8xxxx
    // The same parser object is used again after a successful parse, so nothing kept from the
    // first file may affect the second.
    EXPECT_EQ(ParseBytes(parser, lying, false), nullptr);
}

TEST(MP4Parser, InitialisationFollowsTheParsers) {
    // The counter is shared by the parsers of the process, so the test compares with the starting
    // value instead of assuming 0.
    int before = MP4Parser::GetInitializeCount();
    {
        MP4Parser first(nullptr);
        MP4Parser second(nullptr);
        // Each constructor adds one and each destructor takes one away, so two parsers alive in
        // this block mean two more.
        EXPECT_EQ(MP4Parser::GetInitializeCount(), before + 2);
        EXPECT_TRUE(qvIso_IsInitialized());
    }
    EXPECT_EQ(MP4Parser::GetInitializeCount(), before);
    // The library stays initialised as long as some parser exists, so its release can be checked
    // only if none was alive at the start.
    if (before == 0) {
        EXPECT_FALSE(qvIso_IsInitialized());
    }
}

// Files written by GStreamer's mp4mux, qtmux and 3gppmux (make_gst.sh);
// expected values from ffprobe.
TEST(MP4Parser, GStreamerFiles) {
    struct Case {
        const char* mFile;
        const char* mMime;
        uint32_t mDuration;  // whole seconds, ffprobe's duration cut
        const char* mVideoCodec;
        int mFrameRate;
        // 0 leaves the bit rate unchecked for that row; it does not mean that a rate of 0 is
        // expected.
        qvuint64 mVideoBitRate;
        const char* mAudioCodec;
        uint32_t mRate, mChannels;
        const char* mDLNA;
    };
    const Case cases[] = {
        {"gst_fragmented.mp4", "video/mp4", 3, "AVC1", 25, 36224, "", 0, 0,
         "DLNA.ORG_PN=AVC_MP4_EU"},
        {"gst_hevc.mp4", "video/mp4", 3, "HEVC", 25, 0, "", 0, 0, ""},
        {"gst_amr.3gp", "audio/3gpp", 6, "", 0, 0, "SAMR", 8000, 1, "DLNA.ORG_PN=AMR_3GPP"},
        {"gst_pcm.mov", "audio/mp4", 1, "", 0, 0, "PCM", 8000, 1, ""},
        {"gst_mp3.mp4", "audio/mp4", 2, "", 0, 0, "MP3", 22050, 1, ""},
        {"gst_ac3.mp4", "audio/mp4", 1, "", 0, 0, "AC3", 48000, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mFile);
        Bytes file = ReadDataFile(std::string("mp4/") + c.mFile);
        ASSERT_FALSE(file.empty());
        auto info = Parse(file);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetCString(kqvInfo_MimeType), c.mMime);
        // The fallback 99 differs from the durations in the table, so a missing key fails.
        EXPECT_EQ(info->GetUInt32(kqvInfo_Duration, 99), c.mDuration);
        EXPECT_EQ(info->GetCString(kqvInfo_VideoCodec), c.mVideoCodec);
        // AVC tracks carry a whole rate as int, others the quotient as float.
        if (std::string(c.mVideoCodec) == "AVC1") {
            EXPECT_EQ(info->GetInt(kqvInfo_VideoFrameRate, 0), c.mFrameRate);
        } else {
            // Also runs for files without a video track, where the expected rate and the fallback
            // are both 0.
            EXPECT_EQ(info->GetFloat(kqvInfo_VideoFrameRate, 0), static_cast<float>(c.mFrameRate));
        }
        if (c.mVideoBitRate) {
            EXPECT_EQ(info->GetUInt64(kqvInfo_VideoBitRate, 0), c.mVideoBitRate);
        }
        EXPECT_EQ(info->GetCString(kqvInfo_AudioCodec), c.mAudioCodec);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioSamplingRate, 0), c.mRate);
        EXPECT_EQ(info->GetUInt32(kqvInfo_AudioChannelCount, 0), c.mChannels);
        EXPECT_EQ(info->GetCString(kqvInfo_DLNA), c.mDLNA);
    }
}

TEST(MP4Parser, RealM4aTagsAndCover) {
    Bytes file = ReadDataFile("mp4/aac_tags_cover.m4a");
    Bytes cover = ReadDataFile("mp4/cover.jpg");
    // An empty cover would make the size and content checks below pass without comparing anything.
    ASSERT_FALSE(cover.empty());
    auto info = Parse(file);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->mTitle, "Test Title");
    EXPECT_EQ(info->mCreator, "Test Artist");
    EXPECT_EQ(info->mAlbum, "Test Album");
    EXPECT_EQ(info->mGenre, "Jazz");
    EXPECT_EQ(info->GetCString(kqvInfo_MediaReleasedDateTime), "2009;;;");
    EXPECT_EQ(info->GetTrackNumber(), 7u);
    EXPECT_EQ(info->GetDiscNumber(), 1u);
    EXPECT_EQ(info->mPictureMimeType, "image/jpeg");
    ASSERT_EQ(info->mPictureSize, cover.size());
    // Must hold before the iterators below are formed from the offset.
    ASSERT_LE(info->mPictureOffset + info->mPictureSize, file.size());
    EXPECT_EQ(Bytes(file.begin() + info->mPictureOffset,
                    file.begin() + info->mPictureOffset + cover.size()),
              cover);
    // ffmpeg signals SBR as absent through the sync extension and writes
    // different average and peak rates: the rate is marked variable.
    EXPECT_EQ(info->GetInt(kqvInfo_AudioBitRate, 0), -1);
}

TEST(MP4Parser, EveryTruncationOfTheFixtures) {
    const char* files[] = {"aac_tags_cover.m4a", "avc_bl_cif_aac.mp4", "avc_main_sd.mp4",
                           "h263_aac.3gp",       "fragmented.mp4",     "quicktime.mov"};
    // One parser handles all the prefixes of all the files, so state left behind by a damaged file
    // would disturb the parses after it.
    MP4Parser parser(nullptr);
    for (const char* name : files) {
        SCOPED_TRACE(name);
        Bytes file = ReadDataFile(std::string("mp4/") + name);
        ASSERT_FALSE(file.empty());
        // Every prefix where the boxes other than mdat lie (the first and last
        // 4 KB of these files), a sample of those inside mdat.
        for (size_t size = 0; size < file.size();
             size += (size < 4096 || size + 4096 > file.size()) ? 1 : 97) {
            // The copy holds exactly this many bytes, from an empty file up to one byte short of
            // the whole. Whether a record results is left open: a cut file may give one or null.
            Bytes prefix(file.begin(), file.begin() + size);
            qvMemoryMediaStream stream(prefix.data(), prefix.size());
            std::unique_ptr<qvMediaInfo> info(parser.Parse(stream));
            // Counts the bytes of the whole parse, so it fails not only for reads past the end but
            // also if the same data is fetched repeatedly until the total exceeds the file.
            EXPECT_LE(stream.GetBytesRead(), prefix.size());
            // A picture may be reported only if it lies completely inside the shortened file,
            // since a caller would read it by this offset and size.
            if (info && info->mPictureSize) {
                EXPECT_LE(info->mPictureOffset + info->mPictureSize, prefix.size());
            }
        }
    }
}

TEST(MP4Parser, RejectsOtherData) {
    Bytes noise(4096);
    // A fixed start value makes the noise identical on each run, so a failure can be repeated.
    uint32_t state = 12345;
    for (uint8_t& byte : noise) {
        // Unsigned arithmetic wraps at 2^32 by definition, which the generator relies on. Bits 16
        // to 23 are used because the lowest bits of such a sequence repeat after a few steps.
        state = state * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(state >> 16);
    }
    EXPECT_EQ(Parse(noise), nullptr);
    ByteWriter riff;
    // A RIFF file has its four-character code first and a little-endian size after it, while a box
    // has the size first, so its start must not be taken for a file type box.
    riff.Text("RIFF").LE32(100).Text("WAVEfmt ").LE32(16).Fill(100);
    EXPECT_EQ(Parse(riff.Get()), nullptr);
}

}  // namespace

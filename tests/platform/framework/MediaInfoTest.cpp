/*
 * Checks how qvMediaInfo stores, converts, merges and copies its values, how a track number and a
 * base key give the key of that track, and how qvMediaParser reads its specs level from a property
 * list. Values are often written as one type and read as another, so the expected results fix the
 * conversions and defaults that parsers rely on. Tags also exist as members, which the tests reach
 * both directly and through their keys.
 */
#include <gtest/gtest.h>

#include <memory>

#include "frame/qvInfoKeys.h"
#include "platform/framework/qvMediaInfo.h"
#include "platform/framework/qvMediaParser.h"

namespace {

TEST(MediaInfo, TypedValuesReadBackAcrossIntegerKinds) {
    qvMediaInfo info;
    info.Set(kqvInfo_AudioChannelCount, 2);
    info.Set(kqvInfo_AudioSamplingRate, 48000u);
    info.Set(kqvInfo_Duration, static_cast<qvuint64>(5000000000ull));
    info.Set(kqvInfo_VideoFrameRate, 25);  // written as int, read as float
    info.Set(kqvInfo_VideoAspectRatio, 1.5f);
    info.Set(kqvInfo_MimeType, "audio/wav");
    EXPECT_EQ(info.GetUInt32(kqvInfo_AudioChannelCount, 0), 2u);
    EXPECT_EQ(info.GetInt(kqvInfo_AudioSamplingRate, 0), 48000);
    EXPECT_EQ(info.GetUInt64(kqvInfo_AudioSamplingRate, 0), 48000u);
    EXPECT_EQ(info.GetUInt64(kqvInfo_Duration, 0), 5000000000ull);
    // A value too large for 32 bits saturates: 5000000000 reads as 0xFFFFFFFF, where plain
    // truncation would give the plausible but wrong 705032704.
    EXPECT_EQ(info.GetUInt32(kqvInfo_Duration, 0), 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(info.GetFloat(kqvInfo_VideoFrameRate, 0.f), 25.f);
    EXPECT_FLOAT_EQ(info.GetFloat(kqvInfo_VideoAspectRatio, 0.f), 1.5f);
    EXPECT_EQ(info.GetCString(kqvInfo_MimeType), "audio/wav");
    // Absent keys and keys of another kind give the default.
    EXPECT_EQ(info.GetUInt32(kqvInfo_Width, 77), 77u);
    EXPECT_EQ(info.GetUInt32(kqvInfo_MimeType, 77), 77u);
    // The type mismatch works in this direction too: a number is not turned into the text "2".
    EXPECT_EQ(info.GetCString(kqvInfo_AudioChannelCount, "none"), "none");
    // Keys are exact and case-sensitive.
    info.Set(kqvInfo_TransportSystem, 65);
    EXPECT_FALSE(info.Has(kqvInfo_MPEG_TTS_HasTimeStamps));
    EXPECT_EQ(info.GetInt("TS", 0), 65);
}

TEST(MediaInfo, ReplaceFlagAndTagMembers) {
    qvMediaInfo info;
    info.Set(kqvInfo_Creator, "first", false);
    // With false as the last argument, Set fills a gap but keeps a value that is already there.
    // Without that argument it replaces, as "third" shows.
    info.Set(kqvInfo_Creator, "second", false);
    EXPECT_EQ(info.mCreator, "first");
    info.Set(kqvInfo_Creator, "third");
    EXPECT_EQ(info.GetCString(kqvInfo_Creator), "third");
    // Member and key are two ways to the same tag, so a direct write to mTitle is seen by
    // GetCString.
    info.mTitle = "Direct";
    EXPECT_EQ(info.GetCString(kqvInfo_Title), "Direct");
    info.Set(kqvInfo_Width, 100u);
    info.Set(kqvInfo_Width, 200u, false);
    EXPECT_EQ(info.GetUInt32(kqvInfo_Width, 0), 100u);
    // Malformed keys are refused rather than stored.
    info.Set("toolong", 1);
    info.Set(nullptr, 1);
    info.Set("", 1);
    // The tags count as entries although they live in members. A stored malformed key would raise
    // the number above 3.
    EXPECT_EQ(info.GetEntries().size(), 3u);  // "wi", then "ti" and "cr"
}

TEST(MediaInfo, MergeAllAndDuplicate) {
    qvMediaInfo stream;
    stream.Set(kqvInfo_AudioCodec, "AC3");
    stream.Set(kqvInfo_AudioBitRate, 384000u);
    stream.mAlbum = "Album";
    stream.SetTrackNumber(3);
    qvMediaInfo file;
    file.Set(kqvInfo_AudioCodec, "MP3");
    file.Set(kqvInfo_MimeType, "video/mpeg");
    // The merged-in values win over those present, so "MP3" gives way to "AC3", while keys that
    // the source lacks, such as the MIME type, stay. Album and track number must come along as
    // well.
    file.MergeAll(&stream);
    EXPECT_EQ(file.GetCString(kqvInfo_AudioCodec), "AC3");
    EXPECT_EQ(file.GetUInt32(kqvInfo_AudioBitRate, 0), 384000u);
    EXPECT_EQ(file.GetCString(kqvInfo_MimeType), "video/mpeg");
    EXPECT_EQ(file.mAlbum, "Album");
    EXPECT_EQ(file.GetTrackNumber(), 3);
    file.mPictureMimeType = "image/jpeg";
    // This offset needs 34 bits; a copy that passed through 32 bits would end up as 0.
    file.mPictureOffset = 1ull << 33;
    file.mPictureSize = 1000;
    // The caller owns what Duplicate returns, so it goes straight into a unique_ptr.
    std::unique_ptr<qvMediaInfo> copy(file.Duplicate());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetCString(kqvInfo_AudioCodec), "AC3");
    EXPECT_EQ(copy->mPictureOffset, 1ull << 33);
    EXPECT_EQ(copy->mPictureSize, 1000u);
    EXPECT_EQ(copy->GetEntries().size(), file.GetEntries().size());
}

TEST(InfoAudioID, TrackKeys) {
    // Tracks 0 and 1 both mean the first track, which uses the base key unchanged.
    EXPECT_STREQ(qvInfoAudioID(0, kqvInfo_AudioCodec), "ca");
    EXPECT_STREQ(qvInfoAudioID(1, kqvInfo_AudioCodec), "ca");
    // The two lists run in parallel: index k holds the base key and its form for track 2. The new
    // letter is not simply the first one of the base key: "ar" becomes "r2" and "ac" becomes "h2".
    const char* const firstKeys[] = {"ca", "ar", "ma", "ea", "ac", "bs", "sf", "at", "ua", "al"};
    const char* const secondKeys[] = {"c2", "r2", "m2", "e2", "h2", "b2", "s2", "t2", "u2", "l2"};
    for (size_t k = 0; k < 10; ++k) {
        SCOPED_TRACE(firstKeys[k]);
        EXPECT_STREQ(qvInfoAudioID(2, firstKeys[k]), secondKeys[k]);
        // Tracks 3 to 9 each get a key of their own.
        for (uint32 track = 3; track <= kqvAudioMaxTrack; ++track) {
            const char* key = qvInfoAudioID(track, firstKeys[k]);
            ASSERT_NE(key, nullptr);
            // Comparing with the lower track numbers is enough to cover each pair once. The loop
            // over firstKeys then makes sure that a later track cannot overwrite any kind of value
            // of the first track.
            for (uint32 other = 1; other < track; ++other)
                EXPECT_STRNE(key, qvInfoAudioID(other, firstKeys[k]));
            for (const char* listed : firstKeys) EXPECT_STRNE(key, listed);
        }
    }
    // A track past the last one, or a key that has no per-track form, gives null. Set refuses a
    // null key, so a result passed straight on to it stores nothing.
    EXPECT_EQ(qvInfoAudioID(10, kqvInfo_AudioCodec), nullptr);
    EXPECT_EQ(qvInfoAudioID(2, kqvInfo_Width), nullptr);
}

TEST(InfoSubtitleID, TrackKeysStayApartFromAudio) {
    // From track 2 on, the key is a letter for the kind of value and the track digit. The two ID
    // functions refuse each other's base keys, so neither can hand out a key for the wrong sort of
    // track.
    EXPECT_STREQ(qvInfoSubtitleID(1, kqvInfo_Subtitle), "su");
    EXPECT_STREQ(qvInfoSubtitleID(2, kqvInfo_Subtitle), "x2");
    EXPECT_STREQ(qvInfoSubtitleID(9, kqvInfo_SubtitleLanguage), "y9");
    EXPECT_STREQ(qvInfoSubtitleID(5, kqvInfo_SubtitleFlags), "g5");
    EXPECT_EQ(qvInfoSubtitleID(10, kqvInfo_Subtitle), nullptr);
    EXPECT_EQ(qvInfoSubtitleID(2, kqvInfo_AudioCodec), nullptr);
    EXPECT_EQ(qvInfoAudioID(2, kqvInfo_Subtitle), nullptr);
}

// The smallest concrete parser: it passes its arguments to the base class, so the base getters can
// be tested without any input. Parse is there just because a concrete class needs it.
class NullParser : public qvMediaParser {
  public:
    explicit NullParser(qvPropertyList* aProperties) : qvMediaParser("NULL", aProperties, false) {}
    qvMediaInfo* Parse(qvMediaParserStream&) override { return nullptr; }
};

TEST(MediaParser, SpecsLevelIsClampedToTheLastLevel) {
    // Each pair is the given level and the expected one. 0xFFFFFFFF must end at 3 as well; a
    // signed comparison would take it for -1 and miss the upper limit.
    const std::pair<uint32, uint32> cases[] = {{0, 0}, {2, 2}, {3, 3}, {4, 3}, {0xFFFFFFFF, 3}};
    for (const auto& [given, expected] : cases) {
        qvPropertyList properties;
        properties.SetUInt32(kProperty_Parser_SpecsLevel, given);
        NullParser parser(&properties);
        EXPECT_EQ(parser.GetSpecsLevel(), expected) << given;
    }
    // A parser may be made without a property list; it then works at level 0.
    NullParser noList(nullptr);
    EXPECT_EQ(noList.GetSpecsLevel(), 0u);
    EXPECT_EQ(noList.GetType(), "NULL");
    EXPECT_EQ(noList.GetDLNAInfo(), "");
}

}  // namespace

/*
 * Pins the vocabulary of info keys that the exported lists publish. The first test compares the
 * three lists with literal copies, so a changed key text, a new entry or another order fails. The
 * second goes through a table of the symbolic constants and checks for each its length, its
 * reported name and its place in the lists, then compares totals to find list entries without a
 * row. A key added to a list therefore needs an edit in both tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frame/qvInfoKeys.h"

namespace {

// Copies a list into strings, so that comparisons look at the text and not at the pointers.
std::vector<std::string> Keys(const char* const* aList) {
    std::vector<std::string> keys;
    // The lists carry no length; a null pointer ends them. A list without that terminator would be
    // read past its end, and one holding only the terminator gives an empty result.
    for (size_t i = 0; aList[i]; ++i) keys.push_back(aList[i]);
    return keys;
}

// The three exported lists, whole and in their fixed order.
TEST(KeyLists, AreTheVocabularysListsInOrder) {
    // The texts are written out instead of using the constants, since a constant whose text
    // changed would otherwise change on both sides and go unnoticed.
    const std::vector<std::string> uint32Keys = {
        "wi", "he", "cd", "du", "br", "eb", "mb", "ta", "ar", "ma", "ea", "ac",
        "bs", "sf", "at", "r2", "m2", "e2", "h2", "b2", "s2", "t2", "hi", "vp",
        "vl", "vr", "mv", "ev", "vt", "th", "ru", "ps", "ud", "hr"};
    const std::vector<std::string> uint64Keys = {"fs", "ns", "us"};
    const std::vector<std::string> strKeys = {"ca", "c2", "vc", "mt", "cn", "dl", "pr",
                                              "xe", "su", "fp", "fe", "ti", "cr", "ge",
                                              "an", "md", "rd", "tm", "hh"};
    // Comparing whole vectors checks content, length and order at once: 34, 3 and 19 entries.
    EXPECT_EQ(Keys(aMediaInfoList_Uint32), uint32Keys);
    EXPECT_EQ(Keys(aMediaInfoList_Uint64), uint64Keys);
    EXPECT_EQ(Keys(aMediaInfoList_Str), strKeys);
}

// Every key of the vocabulary under its symbolic name, with the list it
// stands in: a key of no list is in none of the three, and the name a key
// reports is the one it is defined under.
TEST(KeyLists, EveryKeyStandsInItsOwnListOnly) {
    // kNone marks a key that the vocabulary names but no list exports. It is a checked statement,
    // not a gap: such a key fails if it turns up in a list.
    enum List { kNone, kU32, kU64, kStr };
    // mName repeats the constant's identifier as text, because the program cannot recover it from
    // the key's value.
    struct Key {
        const char* mKey;
        const char* mName;
        List mList;
    };
    // A new key that stands in a list must get a row here, or the totals at the end differ. A new
    // key of no list left out of this table is not noticed by the test, so its row has to be
    // remembered.
    const Key keys[] = {
        {kqvInfo_AudioTrackCount, "kqvInfo_AudioTrackCount", kU32},
        {kqvInfo_AudioCodec, "kqvInfo_AudioCodec", kStr},
        {kqvInfo_AudioSubCodec, "kqvInfo_AudioSubCodec", kNone},
        {kqvInfo_AudioFormatTag, "kqvInfo_AudioFormatTag", kU32},
        {kqvInfo_AudioBitRate, "kqvInfo_AudioBitRate", kU32},
        {kqvInfo_AudioMaxBitRate, "kqvInfo_AudioMaxBitRate", kU32},
        {kqvInfo_AudioEstimatedBitRate, "kqvInfo_AudioEstimatedBitRate", kU32},
        {kqvInfo_AudioChannelCount, "kqvInfo_AudioChannelCount", kU32},
        {kqvInfo_AudioBitsPerSample, "kqvInfo_AudioBitsPerSample", kU32},
        {kqvInfo_AudioSamplingRate, "kqvInfo_AudioSamplingRate", kU32},
        {kqvInfo_AudioLanguage, "kqvInfo_AudioLanguage", kNone},
        {kqvInfo_Audio_2_BitRate, "kqvInfo_Audio_2_BitRate", kU32},
        {kqvInfo_Audio_2_MaxBitRate, "kqvInfo_Audio_2_MaxBitRate", kU32},
        {kqvInfo_Audio_2_EstimatedBitRate, "kqvInfo_Audio_2_EstimatedBitRate", kU32},
        {kqvInfo_Audio_2_ChannelCount, "kqvInfo_Audio_2_ChannelCount", kU32},
        {kqvInfo_Audio_2_BitsPerSample, "kqvInfo_Audio_2_BitsPerSample", kU32},
        {kqvInfo_Audio_2_SamplingRate, "kqvInfo_Audio_2_SamplingRate", kU32},
        {kqvInfo_Audio_2_FormatTag, "kqvInfo_Audio_2_FormatTag", kU32},
        {kqvInfo_Audio_2_Codec, "kqvInfo_Audio_2_Codec", kStr},
        {kqvInfo_Audio_2_SubCodec, "kqvInfo_Audio_2_SubCodec", kNone},
        {kqvInfo_Audio_2_Language, "kqvInfo_Audio_2_Language", kNone},
        {kqvInfo_HasVideoTrack, "kqvInfo_HasVideoTrack", kU32},
        {kqvInfo_VideoCodec, "kqvInfo_VideoCodec", kStr},
        {kqvInfo_Width, "kqvInfo_Width", kU32},
        {kqvInfo_Height, "kqvInfo_Height", kU32},
        {kqvInfo_VideoFrameRate, "kqvInfo_VideoFrameRate", kNone},
        {kqvInfo_VideoAspectRatio, "kqvInfo_VideoAspectRatio", kNone},
        {kqvInfo_VideoProfile, "kqvInfo_VideoProfile", kU32},
        {kqvInfo_VideoLevel, "kqvInfo_VideoLevel", kU32},
        {kqvInfo_VideoChroma, "kqvInfo_VideoChroma", kNone},
        {kqvInfo_VideoBitRate, "kqvInfo_VideoBitRate", kU32},
        {kqvInfo_VideoMaxBitRate, "kqvInfo_VideoMaxBitRate", kU32},
        {kqvInfo_VideoEstimatedBitRate, "kqvInfo_VideoEstimatedBitRate", kU32},
        {kqvInfo_ColorDepth, "kqvInfo_ColorDepth", kU32},
        {kqvInfo_Duration, "kqvInfo_Duration", kU32},
        {kqvInfo_BitRate, "kqvInfo_BitRate", kU32},
        {kqvInfo_EstimatedBitRate, "kqvInfo_EstimatedBitRate", kU32},
        {kqvInfo_MaxBitRate, "kqvInfo_MaxBitRate", kU32},
        {kqvInfo_MimeType, "kqvInfo_MimeType", kStr},
        {kqvInfo_ClassName, "kqvInfo_ClassName", kStr},
        {kqvInfo_DLNA, "kqvInfo_DLNA", kStr},
        {kqvInfo_DLNAHTTPRestrictions, "kqvInfo_DLNAHTTPRestrictions", kU32},
        {kqvInfo_MPEG_TTS_HasTimeStamps, "kqvInfo_MPEG_TTS_HasTimeStamps", kNone},
        {kqvInfo_TransportSystem, "kqvInfo_TransportSystem", kNone},
        {kqvInfo_MPEG_PS_HasIFO, "kqvInfo_MPEG_PS_HasIFO", kU32},
        {kqvInfo_Protection, "kqvInfo_Protection", kStr},
        {kqvInfo_XEncryptionData, "kqvInfo_XEncryptionData", kStr},
        {kqvInfo_Subtitle, "kqvInfo_Subtitle", kStr},
        {kqvInfo_Title, "kqvInfo_Title", kStr},
        {kqvInfo_Creator, "kqvInfo_Creator", kStr},
        {kqvInfo_Genre, "kqvInfo_Genre", kStr},
        {kqvInfo_Album, "kqvInfo_Album", kStr},
        {kqvInfo_MediaReleasedDateTime, "kqvInfo_MediaReleasedDateTime", kNone},
        {kqvInfo_FileExtension, "kqvInfo_FileExtension", kStr},
        {kqvInfo_FileSize, "kqvInfo_FileSize", kU64},
        {kqvInfo_FilePath, "kqvInfo_FilePath", kStr},
        {kqvInfo_MediaMetaData, "kqvInfo_MediaMetaData", kStr},
        {kqvInfo_MediaResMetaData, "kqvInfo_MediaResMetaData", kStr},
        {kqvInfo_DLNATransferMode, "kqvInfo_DLNATransferMode", kStr},
        {kqvInfo_DLNAHTTPHeaders, "kqvInfo_DLNAHTTPHeaders", kStr},
        {kqvInfo_Thumbnail, "kqvInfo_Thumbnail", kU32},
        {kqvInfo_ResumeUploadRequested, "kqvInfo_ResumeUploadRequested", kU32},
        {kqvInfo_PlaySingle, "kqvInfo_PlaySingle", kU32},
        {kqvInfo_UserData, "kqvInfo_UserData", kU32},
        {kqvInfo_NetworkSize, "kqvInfo_NetworkSize", kU64},
        {kqvInfo_UploadedFileSize, "kqvInfo_UploadedFileSize", kU64},
        {kqvInfo_DLNALive, "kqvInfo_DLNALive", kNone},
        {kqvInfo_ID, "kqvInfo_ID", kNone},
        {kqvInfo_DurationMs, "kqvInfo_DurationMs", kNone},
        {kqvInfo_Rotation, "kqvInfo_Rotation", kNone},
        {kqvInfo_Orientation, "kqvInfo_Orientation", kNone},
        {kqvInfo_VideoBitDepth, "kqvInfo_VideoBitDepth", kNone},
        {kqvInfo_ColourPrimaries, "kqvInfo_ColourPrimaries", kNone},
        {kqvInfo_TransferCharacteristics, "kqvInfo_TransferCharacteristics", kNone},
        {kqvInfo_MatrixCoefficients, "kqvInfo_MatrixCoefficients", kNone},
        {kqvInfo_HDRMetadata, "kqvInfo_HDRMetadata", kNone},
        {kqvInfo_DolbyVisionProfile, "kqvInfo_DolbyVisionProfile", kNone},
        {kqvInfo_AlbumArtist, "kqvInfo_AlbumArtist", kNone},
        {kqvInfo_Compilation, "kqvInfo_Compilation", kNone},
        {kqvInfo_TrackArtist, "kqvInfo_TrackArtist", kNone},
        {kqvInfo_ServiceName, "kqvInfo_ServiceName", kNone},
        {kqvInfo_EventTitle, "kqvInfo_EventTitle", kNone},
        {kqvInfo_EventDescription, "kqvInfo_EventDescription", kNone},
        {kqvInfo_SubtitleTrackCount, "kqvInfo_SubtitleTrackCount", kNone},
        {kqvInfo_SubtitleLanguage, "kqvInfo_SubtitleLanguage", kNone},
        {kqvInfo_SubtitleFlags, "kqvInfo_SubtitleFlags", kNone},
        {kqvInfo_Subtitle_2_Codec, "kqvInfo_Subtitle_2_Codec", kNone},
        {kqvInfo_Subtitle_2_Language, "kqvInfo_Subtitle_2_Language", kNone},
        {kqvInfo_Subtitle_2_Flags, "kqvInfo_Subtitle_2_Flags", kNone},
        {kqvInfo_Animated, "kqvInfo_Animated", kNone},
    };
    // Returns how often the key occurs, not just whether it does, so an entry listed twice gives 2
    // and fails against the expected 1.
    auto in = [](const char* const* aList, const std::string& aKey) {
        std::vector<std::string> listed = Keys(aList);
        return std::count(listed.begin(), listed.end(), aKey);
    };
    // Counts the rows that claim a place in a list, for the comparison of totals after the loop.
    size_t listed = 0;
    for (const Key& key : keys) {
        SCOPED_TRACE(key.mName);
        // The keys are two characters long, such as "wi" or "c2"; a longer or shorter one fails
        // here.
        EXPECT_EQ(std::string(key.mKey).size(), 2u);
        // The lookup goes from the key's text back to its name. Two constants with the same text
        // would get one name between them, so one of the two rows would fail; this also shows that
        // the rows' keys differ from each other.
        const char* name = qvInfoKeyName(key.mKey);
        // A null result is replaced by a text that matches no row, so an unnamed key fails with a
        // readable message.
        EXPECT_STREQ(name ? name : "(none)", key.mName);
        // All three lists are searched for each row, not only the one it claims, so a key that
        // stands in a second list as well is caught.
        EXPECT_EQ(in(aMediaInfoList_Uint32, key.mKey), key.mList == kU32 ? 1 : 0);
        EXPECT_EQ(in(aMediaInfoList_Uint64, key.mKey), key.mList == kU64 ? 1 : 0);
        EXPECT_EQ(in(aMediaInfoList_Str, key.mKey), key.mList == kStr ? 1 : 0);
        if (key.mList != kNone) ++listed;
    }
    // No list holds a key the vocabulary does not name.
    EXPECT_EQ(listed, Keys(aMediaInfoList_Uint32).size() + Keys(aMediaInfoList_Uint64).size() +
                          Keys(aMediaInfoList_Str).size());
}

}  // namespace

// The DLNA transport stream constraint tables walked as data: list lengths
// and end rows, row counts of every resolution list, well-formed rows, and
// the protocol-info list built from them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "mpeg/dlna/qvDLNAProfileConstraints.h"
#include "mpeg/dlna/qvMPEGTSDLNA.h"
#include "tests/support/LogCapture.h"

namespace {

// Ties a table to the row count it should have. The size is stored because mRows is a plain
// pointer and no longer knows the length of its array.
struct ResList {
    const char* mName;
    const qv_DLNA_video_res_t* mRows;
    size_t mSize;      // array size, end row included
    size_t mRowCount;  // rows the DLNA profile lists give
};

// Must be given the array itself: std::size does not compile on a pointer. The name is also turned
// into text for the failure trace.
#define RES_LIST(name, count) \
    { #name, name, std::size(name), count }
// RowsAreWellFormed takes this as the full set of lists, so a resolution list that a profile uses
// has to be entered here too.
const ResList kResLists[] = {
    RES_LIST(kDLNAVideoRes_MPEG1, 6),
    RES_LIST(kDLNAVideoRes_MPEG_TS_SD_KO, 18),
    RES_LIST(kDLNAVideoRes_MPEG_TS_HD_KO, 10),
    RES_LIST(kDLNAVideoRes_MPEG_TS_NA, 84),
    RES_LIST(kDLNAVideoRes_MPEG_TS_SD_NA, 40),
    RES_LIST(kDLNAVideoRes_MPEG_TS_SD_NA_ATSC, 8),
    RES_LIST(kDLNAVideoRes_MPEG_TS_HD_NA, 36),
    RES_LIST(kDLNAVideoRes_MPEG_TS_SD_EU, 25),
    RES_LIST(kDLNAVideoRes_MPEG_TS_MP_LL, 4),
    RES_LIST(kDLNAVideoRes_MPEG_TS_SD_JP, 6),
    RES_LIST(kDLNAVideoRes_MPEG_TS_JP_H_14, 2),
    RES_LIST(kDLNAVideoRes_MPEG_TS_JP_HL, 6),
    RES_LIST(kDLNAVideoRes_MPEG_TS_SD_50, 10),
    RES_LIST(kDLNAVideoRes_MPEG_TS_SD_60, 12),
    RES_LIST(kDLNAVideoRes_MPEG_TS_HD_50, 1),
    RES_LIST(kDLNAVideoRes_MPEG_TS_HD_60, 1),
    RES_LIST(kDLNAVideoRes_MPEG_TS_HD_X_50, 2),
    RES_LIST(kDLNAVideoRes_MPEG_TS_HD_X_60, 2),
    RES_LIST(kDLNAVideoRes_AVC_TS_EU, 27),
    RES_LIST(kDLNAVideoRes_AVC_TS_NA, 57),
    RES_LIST(kDLNAVideoRes_Any, 0),
};
#undef RES_LIST

// Stops at aSize as well as at a width of 0, so a table without its end row is not read past its
// end.
size_t CountRows(const qv_DLNA_video_res_t* aRows, size_t aSize) {
    size_t count = 0;
    while (count < aSize && aRows[count].mWidth != 0) ++count;
    return count;
}

// Walks each group's list in search order, up to the null entry that ends it. A profile listed
// twice would be returned twice. The walk has no other bound, so it relies on the end entries that
// GroupsAndListsInSearchOrder checks.
std::vector<const qv_DLNA_profile_constraints_t*> AllProfiles() {
    std::vector<const qv_DLNA_profile_constraints_t*> all;
    for (const qv_DLNA_profile_constraints_group_t* group = kDLNAProfileConstraints_TS_All;
         group->mConstraints; ++group) {
        for (const qv_DLNA_profile_constraints_t* const* p = group->mConstraints; *p; ++p)
            all.push_back(*p);
    }
    return all;
}

std::vector<std::string> Split(const std::string& aList) {
    std::vector<std::string> entries;
    size_t start = 0;
    // The <= keeps an empty last entry: "a," gives "a" and "", and an empty string gives one empty
    // entry. A stray comma therefore changes the entry count instead of vanishing.
    while (start <= aList.size()) {
        size_t comma = aList.find(',', start);
        if (comma == std::string::npos) comma = aList.size();
        entries.push_back(aList.substr(start, comma - start));
        start = comma + 1;
    }
    return entries;
}

TEST(DLNAProfileTables, ResolutionListsHoldTheirRowsAndEndRow) {
    for (const ResList& list : kResLists) {
        SCOPED_TRACE(list.mName);
        EXPECT_EQ(CountRows(list.mRows, list.mSize), list.mRowCount);
        // Needed besides the count: a list that lost its end row would still count right, as
        // CountRows stops at the array's end. A row of width 0 in the middle is caught by the
        // count instead.
        EXPECT_EQ(list.mSize, list.mRowCount + 1);
        EXPECT_EQ(list.mRows[list.mSize - 1].mWidth, 0u);
        for (size_t i = 0; i < list.mRowCount; ++i) {
            const qv_DLNA_video_res_t& row = list.mRows[i];
            EXPECT_GT(row.mHeight, 0u) << i;
            // An aspect of 0 is allowed, as it accepts any aspect. The frame rate below has to be
            // set in these lists, though the matching would take a 0 there too.
            EXPECT_GE(row.mAspect, 0.0f) << i;
            EXPECT_GT(row.mFrameRate, 0.0f) << i;
        }
    }
}

TEST(DLNAProfileTables, GroupsAndListsInSearchOrder) {
    const auto& groups = kDLNAProfileConstraints_TS_All;
    ASSERT_EQ(std::size(groups), 4u);
    EXPECT_STREQ(groups[0].mVideoCodec, "MPEG-1");
    EXPECT_EQ(groups[0].mConstraints, kDLNAProfileConstraints_TS_MPEG1);
    EXPECT_STREQ(groups[1].mVideoCodec, "MPEG-2");
    EXPECT_EQ(groups[1].mConstraints, kDLNAProfileConstraints_TS_MPEG2);
    EXPECT_STREQ(groups[2].mVideoCodec, "AVC1");
    EXPECT_EQ(groups[2].mConstraints, kDLNAProfileConstraints_TS_AVC);
    EXPECT_EQ(groups[3].mConstraints, nullptr);

    // One entry per specs level. The loop indexes this by level, so a new level needs its entry
    // here.
    const uint32 mpeg2Offsets[] = {QV_MPEG_TS_CVP2_COUNT, 0, 0, 0};
    for (uint32 level = 0; level < kProperty_Parser_SpecsLevel_Count; ++level) {
        EXPECT_EQ(groups[0].mLevelStartOffset[level], 0u);
        EXPECT_EQ(groups[1].mLevelStartOffset[level], mpeg2Offsets[level]);
        EXPECT_EQ(groups[2].mLevelStartOffset[level], 0u);
    }

    struct List {
        const char* mName;
        const qv_DLNA_profile_constraints_t* const* mEntries;
        size_t mSize;
        size_t mCount;
    };
    const List lists[] = {
        {"MPEG1", kDLNAProfileConstraints_TS_MPEG1, std::size(kDLNAProfileConstraints_TS_MPEG1), 1},
        {"MPEG2", kDLNAProfileConstraints_TS_MPEG2, std::size(kDLNAProfileConstraints_TS_MPEG2),
         34},
        {"AVC", kDLNAProfileConstraints_TS_AVC, std::size(kDLNAProfileConstraints_TS_AVC), 8},
    };
    for (const List& list : lists) {
        SCOPED_TRACE(list.mName);
        // Fatal, because the checks below index up to mCount and would leave the array if it were
        // shorter.
        ASSERT_EQ(list.mSize, list.mCount + 1);
        for (size_t i = 0; i < list.mCount; ++i) EXPECT_NE(list.mEntries[i], nullptr) << i;
        EXPECT_EQ(list.mEntries[list.mCount], nullptr);
    }

    // The MPEG-2 list opens with the Korean profiles, then MPEG_TS_NA, which
    // the normal level leaves out.
    for (uint32 i = 0; i < QV_MPEG_TS_KO_PROFILE_COUNT; ++i)
        EXPECT_NE(std::strstr(kDLNAProfileConstraints_TS_MPEG2[i]->mProfileBaseName, "_KO"),
                  nullptr);
    EXPECT_STREQ(kDLNAProfileConstraints_TS_MPEG2[QV_MPEG_TS_KO_PROFILE_COUNT]->mProfileBaseName,
                 "MPEG_TS_NA");
    for (size_t i = QV_MPEG_TS_KO_PROFILE_COUNT + QV_MPEG_TS_CVP2_COUNT; i < 34; ++i)
        EXPECT_EQ(std::strstr(kDLNAProfileConstraints_TS_MPEG2[i]->mProfileBaseName, "_KO"),
                  nullptr);
}

TEST(DLNAProfileTables, RowsAreWellFormed) {
    // Lists are compared by address, not by content: two lists with equal rows still count as two.
    std::set<const qv_DLNA_video_res_t*> known, used;
    for (const ResList& list : kResLists) known.insert(list.mRows);
    for (const qv_DLNA_profile_constraints_t* profile : AllProfiles()) {
        SCOPED_TRACE(profile->mProfileBaseName);
        // Only the three lowest bits may be set. None at all is valid too; such a profile is
        // announced under its plain name.
        EXPECT_EQ(profile->mSupportedFormats & ~uint32(7), 0u);
        EXPECT_GT(profile->mMaxSystemBitRate, 0u);
        const qv_DLNA_video_constraints_t* video = profile->mVideoConstraints;
        ASSERT_NE(video, nullptr);
        EXPECT_LE(video->mLevelMin, video->mLevelMax);
        EXPECT_LT(video->mMinBitRate, video->mMaxBitRate);
        EXPECT_EQ(video->mChroma, uint32(kVideoChroma_4_2_0));
        EXPECT_EQ(known.count(video->mRes), 1u);
        used.insert(video->mRes);

        const qv_DLNA_audio_constraints_t* audio = profile->mAudioConstraints;
        ASSERT_NE(audio, nullptr);
        ASSERT_NE(audio->mCodec, nullptr);
        EXPECT_GT(std::strlen(audio->mCodec), 0u);
        // Four slots in one of two forms: the marker, a top frequency and two zeros, or one to
        // three frequencies with zeros after them. A zero followed by another frequency is
        // refused, since the zero ends the list.
        const uint32* f = audio->mSampleFreqs;
        if (f[0] == QV_SFREQ_UP_TO_MARKER) {
            EXPECT_GT(f[1], 0u);
            EXPECT_EQ(f[2], 0u);
            EXPECT_EQ(f[3], 0u);
        } else {
            // Up to three frequencies, then the 0 that ends them.
            EXPECT_GT(f[0], 0u);
            EXPECT_EQ(f[3], 0u);
            if (f[1] == 0) {
                EXPECT_EQ(f[2], 0u);
            }
        }
        EXPECT_GT(audio->mMaxChannels, 0u);
        EXPECT_LE(audio->mMaxBitRateMain, audio->mMaxBitRateExtd);
    }
    // Each used list was checked to be a known one, so equal sizes mean the two sets are the same.
    EXPECT_EQ(used.size(), known.size()) << "a resolution list no profile uses";
}

TEST(DLNAProfileTables, AspectRatioRounding) {
    ASSERT_EQ(std::size(kAspectRatioRoundInfo), 10u);
    EXPECT_EQ(kAspectRatioRoundInfo[9].mVal, 0.0f);
    // Entry 9 is the end entry, so this compares the neighbours among the nine real ranges. They
    // may touch but not overlap, which leaves at most one range for a value.
    for (size_t i = 0; i + 1 < 9; ++i) {
        EXPECT_LT(kAspectRatioRoundInfo[i].mMin, kAspectRatioRoundInfo[i].mMax) << i;
        EXPECT_LE(kAspectRatioRoundInfo[i].mMax, kAspectRatioRoundInfo[i + 1].mMin) << i;
    }
    struct Round {
        float mIn, mOut;
    };
    // A range includes its lower end and not its upper one: 1.225 and 1.2749 give 1.25, while
    // 1.275 stays as it is. Values in no range come back unchanged, such as 1.5 between two
    // ranges, or 0 and negative values.
    const Round rounds[] = {
        {1.225f, 1.25f},        {1.2749f, 1.25f}, {1.275f, 1.275f}, {1.30f, 4.0f / 3.0f},
        {1.3699f, 4.0f / 3.0f}, {1.37f, 1.37f},   {1.5f, 1.5f},     {1.74f, 16.0f / 9.0f},
        {1.76f, 16.0f / 9.0f},  {1.825f, 1.85f},  {2.21f, 2.2f},    {2.22f, 2.25f},
        {2.30f, 2.35f},         {2.4499f, 2.40f}, {2.45f, 2.45f},   {1.0f, 1.0f},
        {0.0f, 0.0f},           {-1.76f, -1.76f},
    };
    for (const Round& r : rounds) EXPECT_FLOAT_EQ(RoundAspectRatio(r.mIn), r.mOut) << r.mIn;
    // Checked apart from the table because NaN never compares equal, not even to itself.
    EXPECT_TRUE(std::isnan(RoundAspectRatio(NAN)));
}

TEST(DLNAProfileTables, CompareFloat) {
    // The second argument is the reference. The tolerance lies between 0.0009, which passes, and
    // 0.0011, which fails. Only a reference of 0 is a wildcard: 0 measured against 25 is a
    // mismatch.
    EXPECT_TRUE(qvCompareFloat(29.97003f, 29.97f));
    EXPECT_TRUE(qvCompareFloat(29.9709f, 29.97f));
    EXPECT_FALSE(qvCompareFloat(29.9711f, 29.97f));
    EXPECT_FALSE(qvCompareFloat(29.96f, 29.97f));
    EXPECT_TRUE(qvCompareFloat(12345.0f, 0.0f));  // a reference of 0 accepts any
    EXPECT_TRUE(qvCompareFloat(NAN, 0.0f));
    EXPECT_FALSE(qvCompareFloat(NAN, 25.0f));
    EXPECT_FALSE(qvCompareFloat(0.0f, 25.0f));
}

// A frame rate of 0 in a row accepts any rate, as an aspect of 0 accepts any aspect.
TEST(DLNAProfileTables, WildcardRowsInAProfileOfOurOwn) {
    // Aspect and frame rate are 0 in the first row, so the odd 2.35 and 12.5 of the media below
    // have to pass. The second row ends the list.
    const qv_DLNA_video_res_t rows[] = {{640, 360, 0, 0, false}, {0, 0, 0, 0, false}};
    const qv_DLNA_video_constraints_t video = {4, 8, 8, 10, 0, kDLNABitRate_NoLimit, rows};
    const qv_DLNA_audio_constraints_t audio = {"AC3", {48000, 0, 0, 0}, 2, 192000, 192000};
    const qv_DLNA_profile_constraints_t profile = {"TEST", QV_TS_FORMAT_ISO, 1000000, &video,
                                                   &audio};
    qv_DLNA_video_res_t mediaRes = {640, 360, 2.35f, 12.5f, false};
    qv_DLNA_video_constraints_t mediaVideo = {4, 8, 8, 10, 500000, 500000, &mediaRes};
    qv_DLNA_audio_constraints_t mediaAudio = {"AC3", {48000, 0, 0, 0}, 2, 192000, 192000};
    qv_DLNA_media_profile_t media = {0, false, true, &mediaVideo, &mediaAudio};
    EXPECT_TRUE(qvMPEGTS_CheckDLNAProfileConstraints(&profile, &media));
    // The media profile points at mediaRes, so this changes what the next check sees. Width and
    // height still have to match.
    mediaRes.mHeight = 368;
    EXPECT_FALSE(qvMPEGTS_CheckDLNAProfileConstraints(&profile, &media));
    // Put back, so that the next refusal can only come from the bit rate, one above the limit of
    // 1000000.
    mediaRes.mHeight = 360;
    media.mMaxSystemBitRate = 1000001;
    EXPECT_FALSE(qvMPEGTS_CheckDLNAProfileConstraints(&profile, &media));
}

TEST(DLNAProtocolInfo, ListsEveryProfileInEveryVariant) {
    const std::string list = qvMPEGTS_BuildDLNAInfo(kProperty_Parser_SpecsLevel_Normal).Str();
    const std::vector<std::string> entries = Split(list);
    // MPEG1 1; MPEG-2: 12 Korean, 1 NA, 6 + 4 + 6 + 2 + 15 SD/HD NA and EU, 8 JP
    // and 50/60 Hz SD, 8 50/60 Hz HD, 5 DTS; AVC: 4 EU, 8 NA.
    EXPECT_EQ(entries.size(), 80u);
    EXPECT_EQ(list.find(' '), std::string::npos);
    EXPECT_EQ(entries.front(), "video/vnd.dlna.mpeg-tts:DLNA.ORG_PN=MPEG1");
    EXPECT_EQ(entries[1], "video/mpeg:DLNA.ORG_PN=MPEG_TS_SD_KO_ISO");
    EXPECT_EQ(entries[2], "video/vnd.dlna.mpeg-tts:DLNA.ORG_PN=MPEG_TS_SD_KO");
    EXPECT_EQ(entries[3], "video/vnd.dlna.mpeg-tts:DLNA.ORG_PN=MPEG_TS_SD_KO_T");
    // Index 13 follows the MPEG1 entry and the 12 Korean ones.
    EXPECT_EQ(entries[13], "video/mpeg:DLNA.ORG_PN=MPEG_TS_NA_ISO");
    EXPECT_NE(
        list.find("video/mpeg:DLNA.ORG_PN=MPEG_TS_SD_NA_ISO,video/vnd.dlna.mpeg-tts:"
                  "DLNA.ORG_PN=MPEG_TS_SD_NA,video/vnd.dlna.mpeg-tts:DLNA.ORG_PN=MPEG_TS_SD_NA_T,"),
        std::string::npos);
    EXPECT_EQ(entries.back(), "video/vnd.dlna.mpeg-tts:DLNA.ORG_PN=AVC_TS_NA_T");

    // Rows that share a base name list it again.
    size_t sdNa = 0;
    for (const std::string& entry : entries)
        sdNa += entry == "video/mpeg:DLNA.ORG_PN=MPEG_TS_SD_NA_ISO";
    EXPECT_EQ(sdNa, 2u);

    for (const qv_DLNA_profile_constraints_t* profile : AllProfiles()) {
        SCOPED_TRACE(profile->mProfileBaseName);
        const std::string name = profile->mProfileBaseName;
        const uint32 f = profile->mSupportedFormats;
        // Compares whole entries. A search in the joined text would find MPEG_TS_SD_KO inside
        // MPEG_TS_SD_KO_ISO and report a variant that is not listed.
        auto listed = [&](const std::string& anEntry) {
            for (const std::string& entry : entries)
                if (entry == anEntry) return true;
            return false;
        };
        // Checked in both directions, so a variant without its format bit must be absent. Profiles
        // that share a base name need the same formats for this to hold, as an entry from one also
        // counts for the other.
        EXPECT_EQ(listed("video/mpeg:DLNA.ORG_PN=" + name + "_ISO"), (f & QV_TS_FORMAT_ISO) != 0);
        EXPECT_EQ(listed("video/vnd.dlna.mpeg-tts:DLNA.ORG_PN=" + name + "_T"),
                  (f & QV_TS_FORMAT_TTS) != 0);
        EXPECT_EQ(listed("video/vnd.dlna.mpeg-tts:DLNA.ORG_PN=" + name),
                  (f & QV_TS_FORMAT_ZTTS) != 0 || f == 0);
    }
}

// The Korean and CVP2 profiles are listed at every level, so the list does
// not change with the level.
TEST(DLNAProtocolInfo, SameAtEveryLevel) {
    const qvCString normal = qvMPEGTS_BuildDLNAInfo(kProperty_Parser_SpecsLevel_Normal);
    for (uint32 level = 1; level < kProperty_Parser_SpecsLevel_Count; ++level)
        EXPECT_EQ(qvMPEGTS_BuildDLNAInfo(level), normal) << level;

    // Created only now, so the message it finds comes from the call below. The count is the first
    // value past the valid levels: it is reported, and the same list is still returned.
    LogCapture log;
    EXPECT_EQ(qvMPEGTS_BuildDLNAInfo(kProperty_Parser_SpecsLevel_Count), normal);
    EXPECT_TRUE(log.Contains("Assertion failed: aSpecLevel < kProperty_Parser_SpecsLevel_Count\n"));
}

}  // namespace

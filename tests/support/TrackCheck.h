// Checks of a record's audio and subtitle tracks against expected lists,
// track 1 under the plain keys and tracks 2 to 9 under the per-track keys.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/qvInfoKeys.h"
#include "platform/framework/qvMediaInfo.h"

// An entry's place in the list is its track number less one, so the first entry is track 1. mRate
// and mChannels are compared with a read that falls back to 0; an entry of 0 therefore accepts a
// missing key as well as a stored 0.
struct ExpectedAudio {
    const char* mCodec;  // nullptr: no codec key
    uint32 mRate;
    uint32 mChannels;
    const char* mLanguage;  // nullptr: no language key
};

struct ExpectedSubtitle {
    const char* mCodec;
    const char* mLanguage;
    uint32 mFlags;
};

// A nullptr value demands that the key is absent and prints the text found if it is not. An empty
// string is a different expectation: it compares the text and does not ask whether the key exists.
inline void ExpectText(const qvMediaInfo& aInfo, const char* aKey, const char* aValue) {
    SCOPED_TRACE(aKey);
    if (aValue) {
        EXPECT_EQ(aInfo.GetCString(aKey), aValue);
    } else {
        EXPECT_FALSE(aInfo.Has(aKey)) << aInfo.GetCString(aKey).CStr();
    }
}

// The count is read with 0 as fallback, so an empty list passes on a record without the count key.
inline void ExpectAudioTracks(const qvMediaInfo& aInfo, const std::vector<ExpectedAudio>& aTracks) {
    EXPECT_EQ(aInfo.GetUInt32(kqvInfo_AudioTrackCount, 0), aTracks.size());
    for (uint32 i = 0; i < aTracks.size() && i < kqvAudioMaxTrack; ++i) {
        SCOPED_TRACE("audio track " + std::to_string(i + 1));
        const ExpectedAudio& track = aTracks[i];
        ExpectText(aInfo, qvInfoAudioID(i + 1, kqvInfo_AudioCodec), track.mCodec);
        EXPECT_EQ(aInfo.GetUInt32(qvInfoAudioID(i + 1, kqvInfo_AudioSamplingRate), 0), track.mRate);
        EXPECT_EQ(aInfo.GetUInt32(qvInfoAudioID(i + 1, kqvInfo_AudioChannelCount), 0),
                  track.mChannels);
        ExpectText(aInfo, qvInfoAudioID(i + 1, kqvInfo_AudioLanguage), track.mLanguage);
    }
    // Catches a track too many even when the count is right: after two expected tracks the codec
    // key of track 3 must be absent. An empty list (next is 1) and a full one, which has no key
    // for a further track, skip this.
    const uint32 next = static_cast<uint32>(aTracks.size()) + 1;
    if (next <= kqvAudioMaxTrack && next > 1) {
        EXPECT_FALSE(aInfo.Has(qvInfoAudioID(next, kqvInfo_AudioCodec)));
    }
}

inline void ExpectSubtitleTracks(const qvMediaInfo& aInfo,
                                 const std::vector<ExpectedSubtitle>& aTracks) {
    // Stricter than for audio: without subtitles the count key itself must be missing, and a
    // stored 0 fails.
    if (aTracks.empty()) {
        EXPECT_FALSE(aInfo.Has(kqvInfo_SubtitleTrackCount));
        EXPECT_FALSE(aInfo.Has(kqvInfo_SubtitleLanguage));
        return;
    }
    EXPECT_EQ(aInfo.GetUInt32(kqvInfo_SubtitleTrackCount, 0), aTracks.size());
    for (uint32 i = 0; i < aTracks.size() && i < kqvAudioMaxTrack; ++i) {
        SCOPED_TRACE("subtitle track " + std::to_string(i + 1));
        const ExpectedSubtitle& track = aTracks[i];
        ExpectText(aInfo, qvInfoSubtitleID(i + 1, kqvInfo_Subtitle), track.mCodec);
        ExpectText(aInfo, qvInfoSubtitleID(i + 1, kqvInfo_SubtitleLanguage), track.mLanguage);
        // The fallback 99 tells a missing flags key from stored flags of 0, which an expected 0
        // would otherwise accept.
        EXPECT_EQ(aInfo.GetUInt32(qvInfoSubtitleID(i + 1, kqvInfo_SubtitleFlags), 99),
                  track.mFlags);
    }
}

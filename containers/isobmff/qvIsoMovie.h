// The movie of an ISO base media file, read from the bytes of its "moov" box:
// the movie header, the fragment defaults of "mvex", the tracks with their
// headers, sample tables and sample descriptions, the DECE "ainf" and "pssh"
// boxes and the descriptive metadata.
#pragma once

#include <vector>

#include "containers/isobmff/qvIsoMetaData.h"
#include "containers/isobmff/qvIsoSampleEntry.h"

class qvIsoTrack {
  public:
    enum Type {
        TYPE_UNKNOWN,
        TYPE_AUDIO,
        TYPE_VIDEO,
        TYPE_SYSTEM,
        TYPE_HINT,
        TYPE_TEXT,
        TYPE_JPEG
    };

    Type GetType() const { return mType; }
    uint32 GetHandlerType() const { return mHandlerType; }
    uint32 GetId() const { return mId; }
    // 16.16 fixed point, from the track header.
    uint32 GetWidth() const { return mWidth; }
    uint32 GetHeight() const { return mHeight; }
    uint32 GetSampleCount() const { return mSampleCount; }
    // Clockwise degrees of the track header's matrix (90, 180 or 270), or
    // qvVideoFacts::kUnknown.
    uint32 GetRotation() const { return mRotation; }
    // From the track header, in the movie's time scale.
    qvuint64 GetDurationMs() const;
    uint32 GetMediaTimeScale() const { return mMediaTimeScale; }
    qvuint64 GetMediaDuration() const { return mMediaDuration; }
    bool HasSampleTable() const { return mfHasSampleTable; }
    // The size in bytes of all samples listed by the sample table.
    qvuint64 GetTotalSampleSize() const { return mTotalSampleSize; }
    // NULL past the last description.
    const qvIsoSampleDescription* GetSampleDescription(size_t aIndex) const {
        return aIndex < mDescriptions.size() ? &mDescriptions[aIndex] : nullptr;
    }

    // The track header's track_enabled flag (ISO/IEC 14496-12 8.3.2); true
    // without a track header.
    bool IsEnabled() const { return mfEnabled; }
    // The ISO 639-2 language of the media header, or of the extended
    // language box when there is one; empty for "und" or none.
    const char* GetLanguage() const { return mLanguage; }

    // This track as its movie fragments describe it, for a track whose "moov"
    // lists no samples: aSamples samples of aBytes in all over aDuration units
    // of the media time scale.
    qvIsoTrack WithFragmentSamples(qvuint64 aSamples, qvuint64 aBytes, qvuint64 aDuration) const;

  private:
    friend class qvIsoMovie;

    Type mType = TYPE_UNKNOWN;
    uint32 mHandlerType = 0;
    uint32 mId = 0;
    uint32 mWidth = 0;
    uint32 mHeight = 0;
    qvuint64 mDuration = 0;
    uint32 mMovieTimeScale = 0;
    uint32 mSampleCount = 0;
    uint32 mMediaTimeScale = 0;
    qvuint64 mMediaDuration = 0;
    bool mfHasSampleTable = false;
    qvuint64 mTotalSampleSize = 0;
    std::vector<qvIsoSampleDescription> mDescriptions;
    uint32 mRotation = qvVideoFacts::kUnknown;
    bool mfEnabled = true;
    char mLanguage[4] = {};
};

struct qvIsoTrackExtends {
    uint32 mTrackId = 0;
    uint32 mDefaultSampleDuration = 0;
    uint32 mDefaultSampleSize = 0;
};

class qvIsoMovie {
  public:
    // aMoov is the payload of the "moov" box, which starts at aFileOffset in
    // the file. False without a movie header.
    bool Parse(qvByteCursor aMoov, qvuint64 aFileOffset);

    uint32 GetTimeScale() const { return mTimeScale; }
    qvuint64 GetDuration() const { return mDuration; }
    qvuint64 GetDurationMs() const;
    bool HasFragments() const { return mfHasMvex; }
    bool HasMehd() const { return mfHasMehd; }
    qvuint64 GetMehdDuration() const { return mMehdDuration; }
    // The "trex" default sample duration of a track, 0 without one.
    uint32 GetDefaultSampleDuration(uint32 aTrackId) const;
    // The "trex" default sample size of a track, 0 without one.
    uint32 GetDefaultSampleSize(uint32 aTrackId) const;

    const std::vector<qvIsoTrack>& GetTracks() const { return mTracks; }
    // The aIndex-th track of a type (from 0), or NULL.
    const qvIsoTrack* GetTrack(qvIsoTrack::Type aType, size_t aIndex) const;

    bool HasAinf() const { return mfHasAinf; }
    uint32 GetAinfProfileVersion() const { return mAinfProfileVersion; }
    bool HasPssh() const { return mfHasPssh; }
    const std::vector<qvIsoMetaEntry>& GetMetaData() const { return mMetaData; }

  private:
    void ParseMvhd(qvByteCursor aPayload);
    void ParseMvex(qvByteCursor aPayload);
    void ParseAinf(qvByteCursor aPayload);
    void ParseTrak(qvByteCursor aPayload);
    void ParseMdia(qvByteCursor aPayload, qvIsoTrack& aTrack);
    void ParseStbl(qvByteCursor aPayload, qvIsoTrack& aTrack);

    uint32 mTimeScale = 0;
    qvuint64 mDuration = 0;
    bool mfHasMvhd = false;
    bool mfHasMvex = false;
    bool mfHasMehd = false;
    qvuint64 mMehdDuration = 0;
    std::vector<qvIsoTrackExtends> mTrackExtends;
    std::vector<qvIsoTrack> mTracks;
    bool mfHasAinf = false;
    uint32 mAinfProfileVersion = 0;
    bool mfHasPssh = false;
    std::vector<qvIsoMetaEntry> mMetaData;
};

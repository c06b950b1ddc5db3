/*
 * Turns the payload of a "moov" box into a movie object. Parse() walks the child boxes and hands
 * each kind it knows to a reader working on its own copy of the cursor, so a reader that gives up
 * early does not disturb the walk over the siblings. A track is built in one local object that
 * passes from ParseTrak through ParseMdia to ParseStbl and is then appended to the movie. Damage
 * inside a box costs the fields it carries, not the movie: the result of Parse() rests on the
 * movie header alone. The getters search or convert what was stored.
 */
#include "containers/isobmff/qvIsoMovie.h"

#include <cstring>

#include "containers/isobmff/qvIsoBox.h"
#include "containers/isobmff/qvIsoVideoBoxes.h"
#include "frame/qvLanguage.h"
#include "frame/qvNumeric.h"

namespace {

// More tracks than this is not a real movie; the rest are ignored.
constexpr size_t kMaxTracks = 64;
// Later "trex" boxes are dropped, and the default lookups then answer 0 for their tracks.
constexpr size_t kMaxTrackExtends = 64;

struct qvHandlerType {
    uint32 mHandler;
    qvIsoTrack::Type mType;
};

// Several handlers share a type, so GetTrack() with TYPE_TEXT counts "text", "sbtl" and "subt"
// tracks in one sequence, in file order.
constexpr qvHandlerType sHandlerTypes[] = {
    {qvIsoFourCC("soun"), qvIsoTrack::TYPE_AUDIO},  {qvIsoFourCC("vide"), qvIsoTrack::TYPE_VIDEO},
    {qvIsoFourCC("odsm"), qvIsoTrack::TYPE_SYSTEM}, {qvIsoFourCC("sdsm"), qvIsoTrack::TYPE_SYSTEM},
    {qvIsoFourCC("hint"), qvIsoTrack::TYPE_HINT},   {qvIsoFourCC("text"), qvIsoTrack::TYPE_TEXT},
    {qvIsoFourCC("sbtl"), qvIsoTrack::TYPE_TEXT},   {qvIsoFourCC("subt"), qvIsoTrack::TYPE_TEXT},
    {qvIsoFourCC("jpeg"), qvIsoTrack::TYPE_JPEG},
};

qvIsoTrack::Type TrackTypeOf(uint32 aHandler) {
    for (const qvHandlerType& row : sHandlerTypes) {
        if (row.mHandler == aHandler) return row.mType;
    }
    // The track is still kept; GetHandlerType() returns the handler's own code.
    return qvIsoTrack::TYPE_UNKNOWN;
}

// Version 1 of the movie, track and media headers carries 64-bit times.
bool ReadTime(qvByteCursor& aCursor, uint8 aVersion, qvuint64& aValue) {
    if (aVersion == 1) return aCursor.BE64(aValue);
    // Versions other than 1 are read as 32 bits; a short read leaves aValue as it was.
    uint32 value = 0;
    if (!aCursor.BE32(value)) return false;
    aValue = value;
    return true;
}

// Creation and modification times, then the time scale and the duration.
bool ReadScaleAndDuration(qvByteCursor aPayload, uint32& aTimeScale, qvuint64& aDuration) {
    uint8 version = 0;
    uint32 flags = 0;
    qvuint64 creation = 0, modification = 0;
    // The chain reads the fields in file order and stops at the first that is cut. A header that
    // ends before its duration can therefore leave aTimeScale set although the result is false.
    return qvIsoFullBoxHeader(aPayload, version, flags) && ReadTime(aPayload, version, creation) &&
           ReadTime(aPayload, version, modification) && aPayload.BE32(aTimeScale) &&
           ReadTime(aPayload, version, aDuration);
}

// The media header's language (ISO/IEC 14496-12 8.4.2): after the duration,
// a pad bit and three letters of five bits, each offset by 0x60. Values
// below 0x400 are QuickTime's Macintosh language codes, not letters.
void ReadMdhdLanguage(qvByteCursor aPayload, char (&aLanguage)[4]) {
    uint8 version = 0;
    uint32 flags = 0, timeScale = 0;
    qvuint64 skipped = 0;
    uint16 packed = 0;
    if (!qvIsoFullBoxHeader(aPayload, version, flags) || !ReadTime(aPayload, version, skipped) ||
        !ReadTime(aPayload, version, skipped) || !aPayload.BE32(timeScale) ||
        !ReadTime(aPayload, version, skipped) || !aPayload.BE16(packed) || packed < 0x400)
        return;
    // For example 0x15C7 splits into 5, 14 and 7, which gives 0x65, 0x6E and 0x67: "eng".
    const char letters[3] = {static_cast<char>(0x60 + ((packed >> 10) & 0x1F)),
                             static_cast<char>(0x60 + ((packed >> 5) & 0x1F)),
                             static_cast<char>(0x60 + (packed & 0x1F))};
    qvLanguage_ToISO639_2(letters, 3, aLanguage);
}

// The extended language box (ISO/IEC 14496-12 8.4.6): a BCP 47 tag,
// NUL-terminated. It replaces the media header's language when it names one.
void ReadElngLanguage(qvByteCursor aPayload, char (&aLanguage)[4]) {
    uint8 version = 0;
    uint32 flags = 0;
    if (!qvIsoFullBoxHeader(aPayload, version, flags)) return;
    const char* tag = reinterpret_cast<const char*>(aPayload.Here());
    uint32 length = 0;
    // Bounds the scan below, so a tag without its NUL ends with the payload.
    const size_t left = aPayload.Size() - aPayload.Position();
    while (length < left && tag[length] != '\0') ++length;
    // Converted into a local buffer, so a tag that names no language leaves the one from the media
    // header in place.
    char language[4];
    if (qvLanguage_ToISO639_2(tag, length, language)) std::memcpy(aLanguage, language, 4);
}

// For example 1500 units at a scale of 600 are 2500 ms.
qvuint64 ToMs(qvuint64 aDuration, uint32 aTimeScale) {
    // Saturates where the milliseconds do not fit in 64 bits; 0 without a scale.
    return qvSatMulDiv64(aDuration, 1000, aTimeScale);
}

// Sample sizes of "stsz" (ISO/IEC 14496-12 8.7.3.2) and "stz2" (8.7.3.3). A
// table that cannot fit its box is damage: the track is then described
// without sample sizes. Totals beyond the file are kept: a file still being
// written or copied has its sample tables complete before its samples.
bool ReadSampleSizes(qvByteCursor aPayload, bool afCompact, uint32& aCount, qvuint64& aTotal) {
    uint8 version = 0;
    uint32 flags = 0, sampleSize = 0, count = 0, fieldSize = 32;
    if (!qvIsoFullBoxHeader(aPayload, version, flags)) return false;
    if (afCompact) {
        uint8 field = 0;
        // The compact box has three reserved bytes and an 8-bit field width where "stsz" has a
        // 32-bit common sample size. sampleSize thus stays 0 here and the table below is read.
        if (!aPayload.Skip(3) || !aPayload.U8(field)) return false;
        if (field != 4 && field != 8 && field != 16) return false;
        fieldSize = field;
    } else if (!aPayload.BE32(sampleSize)) {
        return false;
    }
    if (!aPayload.BE32(count)) return false;
    qvuint64 total = 0;
    // A common size means that no table follows. The product of two 32-bit values fits in 64 bits.
    if (sampleSize != 0) {
        total = static_cast<qvuint64>(sampleSize) * count;
    } else {
        qvuint64 tableBits = static_cast<qvuint64>(count) * fieldSize;
        // Checked before the loops, so a damaged count cannot start a long walk. Counting in bits
        // also covers the half byte of an odd count: three 4-bit sizes are 12 bits, which one byte
        // cannot hold but two can.
        if (tableBits > static_cast<qvuint64>(aPayload.Remaining()) * 8) return false;
        qvByteCursor table = aPayload;
        if (fieldSize == 4) {
            // Two 4-bit sizes per byte, the first in the high half.
            for (uint32 i = 0; i < count; i += 2) {
                uint8 pair = 0;
                if (!table.U8(pair)) return false;
                total += pair >> 4;
                // With an odd count the low half of the last byte is padding: for a count of 3,
                // the second byte adds just its high half.
                if (i + 1 < count) total += pair & 0x0Fu;
            }
        } else {
            for (uint32 i = 0; i < count; ++i) {
                qvuint64 value = 0;
                if (!table.BEN(fieldSize / 8, value)) return false;
                total += value;
            }
        }
    }
    // Both results are written here, after the whole table was read, so a failure leaves the
    // caller's values untouched.
    aCount = count;
    aTotal = total;
    return true;
}

}  // namespace

qvuint64 qvIsoTrack::GetDurationMs() const {
    // mDuration and mMovieTimeScale must belong together. Parse() sets the scale once all boxes
    // are read, and WithFragmentSamples() replaces both.
    return ToMs(mDuration, mMovieTimeScale);
}

qvuint64 qvIsoMovie::GetDurationMs() const {
    return ToMs(mDuration, mTimeScale);
}

uint32 qvIsoMovie::GetDefaultSampleDuration(uint32 aTrackId) const {
    // With duplicate track ids the first "trex" wins.
    for (const qvIsoTrackExtends& trex : mTrackExtends) {
        if (trex.mTrackId == aTrackId) return trex.mDefaultSampleDuration;
    }
    // A "trex" may itself hold 0, so the caller cannot tell that from a missing one.
    return 0;
}

uint32 qvIsoMovie::GetDefaultSampleSize(uint32 aTrackId) const {
    for (const qvIsoTrackExtends& trex : mTrackExtends) {
        if (trex.mTrackId == aTrackId) return trex.mDefaultSampleSize;
    }
    return 0;
}

qvIsoTrack qvIsoTrack::WithFragmentSamples(qvuint64 aSamples, qvuint64 aBytes,
                                           qvuint64 aDuration) const {
    // Works on a copy; the movie's own track keeps the values from "moov".
    qvIsoTrack track = *this;
    track.mSampleCount = qvClampU32(aSamples);
    track.mTotalSampleSize = aBytes;
    track.mfHasSampleTable = true;
    // The duration in the media's own time scale.
    track.mDuration = aDuration;
    // GetDurationMs() divides by this field, so it has to change along with the duration. 96000
    // units at a media scale of 48000 are 2000 ms; left at a movie scale of 1000 they would come
    // out as 96000 ms.
    track.mMovieTimeScale = mMediaTimeScale;
    return track;
}

// aIndex counts down on tracks of the wanted type: with video, audio, audio, index 1 of TYPE_AUDIO
// is the third track. The pointer refers into mTracks and does not outlive the movie or its next
// Parse().
const qvIsoTrack* qvIsoMovie::GetTrack(qvIsoTrack::Type aType, size_t aIndex) const {
    for (const qvIsoTrack& track : mTracks) {
        if (track.mType != aType) continue;
        if (aIndex == 0) return &track;
        --aIndex;
    }
    return nullptr;
}

// The object is reset first, so nothing remains of an earlier movie, even when this call returns
// false.
bool qvIsoMovie::Parse(qvByteCursor aMoov, qvuint64 aFileOffset) {
    *this = qvIsoMovie();
    // The payload's cursor carries its file offset from here on.
    qvByteCursor moov(aMoov.Data(), aMoov.Size(), aFileOffset);
    qvIsoBoxHeader header;
    qvByteCursor payload;
    // Boxes are read in file order; the movie header is required wherever it is.
    while (qvIsoNextBox(moov, header, payload)) {
        switch (header.mType) {
            case qvIsoFourCC("mvhd"):
                ParseMvhd(payload);
                break;
            case qvIsoFourCC("mvex"):
                ParseMvex(payload);
                break;
            case qvIsoFourCC("trak"):
                // Past the limit a track is skipped but the walk goes on, so a movie header or
                // metadata behind it is still read.
                if (mTracks.size() < kMaxTracks) ParseTrak(payload);
                break;
            case qvIsoFourCC("ainf"):
                ParseAinf(payload);
                break;
            case qvIsoFourCC("pssh"):
                mfHasPssh = true;
                break;
            case qvIsoFourCC("udta"):
                // The payload's own file offset is passed on so that entries can record where
                // their values lie in the file.
                qvIsoParseUserData(payload, payload.FileOffset(), mMetaData);
                break;
            default:
                break;
        }
    }
    // Done after the loop because a "trak" may come before "mvhd", when the scale is not known
    // yet.
    for (qvIsoTrack& track : mTracks) track.mMovieTimeScale = mTimeScale;
    return mfHasMvhd;
}

void qvIsoMovie::ParseMvhd(qvByteCursor aPayload) {
    // The flag is set once a header was read in full; a cut one does not count as a movie header.
    if (ReadScaleAndDuration(aPayload, mTimeScale, mDuration)) mfHasMvhd = true;
}

void qvIsoMovie::ParseMvex(qvByteCursor aPayload) {
    // Set by the box's presence, even if it is empty, so HasFragments() does not depend on a
    // readable "trex".
    mfHasMvex = true;
    qvIsoBoxHeader header;
    qvByteCursor payload;
    while (qvIsoNextBox(aPayload, header, payload)) {
        uint8 version = 0;
        uint32 flags = 0;
        if (!qvIsoFullBoxHeader(payload, version, flags)) continue;
        if (header.mType == qvIsoFourCC("mehd")) {
            if (ReadTime(payload, version, mMehdDuration)) mfHasMehd = true;
        } else if (header.mType == qvIsoFourCC("trex") && mTrackExtends.size() < kMaxTrackExtends) {
            qvIsoTrackExtends trex;
            uint32 descriptionIndex = 0;
            // The description index is read just to step over it; the defaults follow it.
            if (payload.BE32(trex.mTrackId) && payload.BE32(descriptionIndex) &&
                payload.BE32(trex.mDefaultSampleDuration)) {
                // A box cut before the default size still gives the duration.
                if (!payload.BE32(trex.mDefaultSampleSize)) trex.mDefaultSampleSize = 0;
                mTrackExtends.push_back(trex);
            }
        }
    }
}

// DECE asset information (Common File Format 2.1.3): full box, then the
// profile version as four characters.
void qvIsoMovie::ParseAinf(qvByteCursor aPayload) {
    uint8 version = 0;
    uint32 flags = 0, profile = 0;
    // The first readable box wins. A cut one leaves the flag clear, so a later one can still
    // count.
    if (mfHasAinf || !qvIsoFullBoxHeader(aPayload, version, flags) || !aPayload.BE32(profile))
        return;
    mfHasAinf = true;
    mAinfProfileVersion = profile;
}

void qvIsoMovie::ParseTrak(qvByteCursor aPayload) {
    // Appended below whatever could be read, so a track with a missing or damaged header still
    // takes its place in file order.
    qvIsoTrack track;
    qvByteCursor tkhd, mdia;
    if (qvIsoFindChild(aPayload, qvIsoFourCC("tkhd"), tkhd)) {
        // Called while the cursor still stands at the start of the payload; the reads below move
        // it.
        track.mRotation = qvIsoTrackHeaderRotation(tkhd);
        uint8 version = 0;
        uint32 flags = 0, reserved = 0;
        qvuint64 creation = 0, modification = 0;
        // The skipped bytes are 8 reserved, 8 for layer, group, volume and padding, and 36 for the
        // matrix. They lie between the duration and the width.
        if (qvIsoFullBoxHeader(tkhd, version, flags) && ReadTime(tkhd, version, creation) &&
            ReadTime(tkhd, version, modification) && tkhd.BE32(track.mId) && tkhd.BE32(reserved) &&
            ReadTime(tkhd, version, track.mDuration) && tkhd.Skip(8 + 8 + 36)) {
            // Width and height count as a pair: if either is cut, both become 0.
            if (!tkhd.BE32(track.mWidth) || !tkhd.BE32(track.mHeight))
                track.mWidth = track.mHeight = 0;
        }
        // Taken outside the chain above, so a header cut after its flags still tells whether the
        // track is enabled.
        track.mfEnabled = (flags & 1) != 0;
    }
    if (qvIsoFindChild(aPayload, qvIsoFourCC("mdia"), mdia)) ParseMdia(mdia, track);
    mTracks.push_back(std::move(track));
}

void qvIsoMovie::ParseMdia(qvByteCursor aPayload, qvIsoTrack& aTrack) {
    qvByteCursor mdhd, hdlr, minf, stbl, elng;
    if (qvIsoFindChild(aPayload, qvIsoFourCC("mdhd"), mdhd)) {
        // Both readers take the cursor by value, so the second starts again at the top of the box.
        ReadScaleAndDuration(mdhd, aTrack.mMediaTimeScale, aTrack.mMediaDuration);
        ReadMdhdLanguage(mdhd, aTrack.mLanguage);
    }
    // Has to follow the media header, whose language it overrides.
    if (qvIsoFindChild(aPayload, qvIsoFourCC("elng"), elng))
        ReadElngLanguage(elng, aTrack.mLanguage);
    // Must come before "stbl": the sample entries carry no mark of their media type, and
    // ParseStbl() picks their layout by mType.
    if (qvIsoFindChild(aPayload, qvIsoFourCC("hdlr"), hdlr)) {
        uint8 version = 0;
        uint32 flags = 0, preDefined = 0, handler = 0;
        if (qvIsoFullBoxHeader(hdlr, version, flags) && hdlr.BE32(preDefined) &&
            hdlr.BE32(handler)) {
            aTrack.mHandlerType = handler;
            aTrack.mType = TrackTypeOf(handler);
        }
    }
    if (qvIsoFindChild(aPayload, qvIsoFourCC("minf"), minf) &&
        qvIsoFindChild(minf, qvIsoFourCC("stbl"), stbl))
        ParseStbl(stbl, aTrack);
}

void qvIsoMovie::ParseStbl(qvByteCursor aPayload, qvIsoTrack& aTrack) {
    aTrack.mfHasSampleTable = true;
    qvIsoBoxHeader header;
    qvByteCursor payload;
    while (qvIsoNextBox(aPayload, header, payload)) {
        if (header.mType == qvIsoFourCC("stsd")) {
            // A second "stsd" replaces the first instead of adding to it.
            aTrack.mDescriptions.clear();
            qvIsoParseSampleDescriptions(payload, aTrack.mType == qvIsoTrack::TYPE_AUDIO,
                                         aTrack.mType == qvIsoTrack::TYPE_VIDEO,
                                         aTrack.mDescriptions);
        } else if (header.mType == qvIsoFourCC("stsz") || header.mType == qvIsoFourCC("stz2")) {
            if (!ReadSampleSizes(payload, header.mType == qvIsoFourCC("stz2"), aTrack.mSampleCount,
                                 aTrack.mTotalSampleSize)) {
                // ReadSampleSizes() leaves its outputs alone on failure, so the values of an
                // earlier size box would otherwise remain.
                aTrack.mSampleCount = 0;
                aTrack.mTotalSampleSize = 0;
            }
        }
    }
}
